// TImportThread: one import of a list of source files on a worker thread,
// behind the modal progress dialog.
//
// The starter (the main window's import command, a command script, the
// import benchmark) creates it suspended, fills the public fields, and runs
// it with RunImport below, which detaches the views and selection handlers of
// the three trees, starts the worker, shows the progress dialog with the
// caption "Importing Header File(s)", terminates and waits for the worker
// after Cancel, and re-attaches the views.  The starter then deletes the
// thread; rebuilding the project's class hierarchy and clearing the import
// marks are the starter's own steps after the run (the main window's import
// command does them), not the run's.
//
// The run creates one C++ and one Pascal importer, gives each file to the
// importer its lower-cased extension names (".pas", ".pp" Pascal; ".hpp", ".h",
// ".cpp", ".c" C++), logs each file's outcome, and at the end tidies the
// contents tree, sorts the topic and hierarchy trees again, records which
// languages were imported in the output options and closes the progress
// dialog with OK.  Whatever ends the run, the dialog is closed.
//
// Hand-offs (platform/thread.h): log lines, questions, the tree brackets and
// sorts, the option writes and the dialog's close run on the GUI thread, in
// order, and the worker waits for each; the file line, the status line and
// the application title change once per file and the importers move the
// progress bar once per source line: those do not wait and a later value
// replaces one not yet shown.  The log lines of the files read (each
// file's own and its closing line) are held and handed on in one go every
// few dozen milliseconds, before any other log line or question, and when
// the files are done.  Between the brackets the importers change the
// headless trees directly on the worker: no view or handler is attached then,
// and each view let go of its rows when it was detached (TreeDetached), so no
// paint or timer of the window reads a tree until the run gave it back.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "import/import.h"
#include "platform/dialogs.h"
#include "platform/thread.h"

namespace qv {

class TMessageLog;
class TStringList;
class TTreeView;
class TUnitList;
class TImportThread;

enum class TImporterKind { Cpp, Pascal };

// The importer that handles a file, by its extension in lower case; none for
// a file of another kind.
std::optional<TImporterKind> ImporterKindForFile(std::string_view path);

// Makes the importer of one language for a run of `thread`; null when the
// program has none for that language (its files are then logged as files it
// does not know how to import).
using TImporterFactory = std::function<std::unique_ptr<TImport>(TImporterKind, TImportThread&)>;
// The program's own importers.
std::unique_ptr<TImport> CreateImporter(TImporterKind kind, TImportThread& thread);

class TImportThread : public TThread, public TImportWorker {
 public:
  explicit TImportThread(bool createSuspended = true);
  ~TImportThread() override;

  // Asks the user on the GUI thread and waits for the answer: the modal
  // result of the button chosen (Yes 6, No 7, No to all 9, Yes to all 10).
  // Esc or closing the box (any result that is not one of the offered
  // buttons) is No.
  int SyncMessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                     int helpContext) override;
  bool ImportTerminated() const override { return Terminated(); }

  // Adds the line a + b to ErrorLog and selects it (nothing without a log).
  void ImportThreadLog(const std::string& a, const std::string& b = {});
  // On the GUI thread: ends the progress dialog's modal showing with OK.
  void CloseBusyForm();

  // --- The pending question (SyncMessageDlg).
  std::string DialogText;
  TMsgDlgType DialogType = mtCustom;
  TMsgDlgButtons DialogButtons = 0;
  int DialogHelpContext = 0;
  int DialogResult = -1;  // -1 while no answer is there

  // --- The run's importers (owned for the length of Execute).
  std::unique_ptr<TImport> CppImporter;
  std::unique_ptr<TImport> PasImporter;
  std::string CurrentFileName;  // the file being imported, without folder

  // --- Inputs, set by the starter before Start (none owned).  The six
  // import flags are TImportWorker's.
  TStringList* FileList = nullptr;  // full paths, in order
  TTreeView* TopicsTreeView = nullptr;
  TTreeView* HierarchyTree = nullptr;
  TTreeView* ContentsTree = nullptr;
  TMessageLog* ErrorLog = nullptr;  // may be null
  TStringList* DeletedTopics = nullptr;
  TUnitList* UnitList = nullptr;
  bool ExamplesMode = false;  // the files are example texts
  // The importers ask before a source comment replaces earlier text of a
  // section (TImport::AskBeforeReplacingText): the window's imports do.
  bool AskBeforeReplacingText = false;
  // Makes the importers; CreateImporter unless a caller (a test) sets another.
  TImporterFactory ImporterFactory;

  // Languages met by the last run (set by Execute).
  bool CppSeen = false;
  bool DelphiSeen = false;
  bool CsSeen = false;

 protected:
  void Execute() override;

 private:
  void ImportFiles();
  void FinishRun();
  // Hands on the log lines the importers hold.
  void FlushHeldLogs();
  // Logs the closing line of a file the importer read.
  void LogFileOutcome(TImport* importer, const std::string& line);
  static constexpr std::chrono::milliseconds kLogFlushInterval{50};
  std::chrono::steady_clock::time_point lastLogFlush_{};
  void TidyContents();
  // ImportThreadLog for the error paths of the run: never throws.
  void LogQuietly(const std::string& a, const std::string& b = {}) noexcept;

  bool bracketsOpen_ = false;  // the trees' update brackets of this run
};

// Points a suspended thread at the main window's trees, log and lists, the
// import flags of the main window and the options dialog, and `files`.
void SetupImportThread(TImportThread& thread, TStringList& files, bool examplesMode);

// The starter's part of a run, on the GUI thread: detaches the views and
// the selection handlers of the thread's three trees, runs the thread behind
// the progress dialog (caption "Importing Header File(s)"; without a progress
// dialog it only starts and waits), then re-attaches them.  Returns the
// modal result: 1 when the run ended, 2 when it was cancelled.
int RunImport(TImportThread& thread);

}  // namespace qv
