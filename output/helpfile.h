// THelpFile: the generation worker, one thread per run behind the progress
// dialog.  Two kinds derive from it: TWinHelpFile (output/winhelpfile.h)
// writes the WinHelp sources of the project and runs the help compiler on
// them; THtmlFile (output/htmlhelpfile.h) exports the project as HTML pages
// through the template engine and runs no compiler.
//
// Life of one run: the starter creates the worker suspended, hands it every
// input in one Setup call (on the GUI thread), starts it behind the progress
// dialog (TBusyForm::RunWorker, caption "Creating WinHelp File" or
// "Creating Html File(s)") and deletes it after it has ended.  Execute makes
// one pass per selected VCL version and per language (Delphi, C++, C# in
// that order) or one combined or application-file pass, sums the passes'
// errors into ErrorCount, and always ends with GenerateDone, the progress
// dialog's end signal.
//
// Threading: Setup runs on the GUI thread before the start; afterwards the
// worker is the only writer of its fields.  Every change of a control (log
// lines, the progress dialog's lines and bar, the end signal) and the
// compiler question are hand-offs to the GUI thread through the same
// helpers the import worker uses (LogTo, BusyFileLine/BusyStatusLine,
// BusyDone, Synchronize); output/ never reaches the windows themselves.  The
// template engine and the hierarchy loader see the worker as a TThread.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <string>

#include "model/languagemode.h"
#include "platform/files.h"
#include "platform/stringlist.h"
#include "platform/thread.h"

namespace qv {

class TMessageLog;
class TProgressBar;
class TTreeView;
class TUnitList;
struct TTopicGroup;
using TTopicGroupList = std::list<TTopicGroup>;

// Logged (translated) with the number when the help compiler exits with a
// code other than 0 (counted as one error), and with the count of the
// warnings its log reports.
inline constexpr char kMsgCompilerExitCode[] = "Help compiler failed, exit code: ";
inline constexpr char kMsgCompilerWarnings[] = "Help compiler warnings: ";
// Logged (translated) by a WinHelp pass over a project without topics,
// which writes no sources and counts one error.
inline constexpr char kMsgNothingToGenerate[] = "Nothing to generate: the project has no topics";

// Whether `version` is a chosen version below `limit` (older versions get
// their own look); 0, no version chosen, is none.
inline bool IsOlderVclVersion(int version, int limit) { return version > 0 && version < limit; }

class TStringList;
// The lines of a filtered compiler log that report a warning ("Warning:" at
// the start, or after a message number as in "HC3025: Warning: ...").
int CountCompilerWarnings(const TStringList& lines);

// Everything a run needs, copied by the starter from the main window, the
// options dialog and the project in one place (MakeGenerationSetup).  The
// first 31 fields are the worker's inputs in Setup order; pointers are
// borrowed for the life of the worker.  The progress dialog is modal, so
// nothing here changes while the worker runs: copying the three language
// choices once equals reading them at every pass.
struct GenerationSetup {
  std::string ProjectFile;                     // 1: full path of the project file
  std::string TemplateName;                    // 2: template set
  TLanguageMode LanguageMode = kModeCombined;  // 3: 2, 3 or 4
  std::uint32_t VclVersionMask = 0;            // 4: bit n = VCL version n
  TTreeView* TopicsTree = nullptr;             // 5: class/topic tree
  TTreeView* ContentsTree = nullptr;           // 6
  TTreeView* HierarchyTree = nullptr;          // 7
  TMessageLog* Log = nullptr;                  // 8: may be null (nothing is logged)
  TProgressBar* ProgressBar = nullptr;         // 9: the progress dialog's bar; may be null
  TUnitList* UnitList = nullptr;               // 10
  bool IgnorePropGetSet = false;               // 11
  bool IgnoreProtectedMethods = false;         // 12
  bool AddEventTypes = false;                  // 13
  bool SingleVclVersion = false;               // 14: one output for every version
  std::string Title;                           // 15
  std::string DefaultTopic;                    // 16
  std::string Copyright;                       // 17
  std::string Citation;                        // 18
  std::string WindowDefinitions;               // 19: one definition line per line
  std::string TemplateVars;                    // 20
  std::string Footer;                          // 21
  bool DontRunCompiler = false;                // 22: write the sources only
  bool CreateHelpIfErrors = false;             // 23: compile even with errors
  const TStringList* HelpFiles = nullptr;      // 24: extra help files; may be null
  TTopicGroupList* TopicGroupList = nullptr;   // 25
  int Charset = 0;                             // 26
  int HelpLanguage = 0;                        // 27: Windows language identifier
  bool IgnoreNonSpacing = false;               // 28
  bool IgnoreSymbols = false;                  // 29
  std::string IndexSeparators;                 // 30
  bool DontCompress = false;                   // 31

  std::string OutputFolder;    // the HTML export's folder
  std::string TemplateFolder;  // the template engine's base folder
  bool WantDelphi = false;     // the kind's "Files Created" language choices
  bool WantCpp = false;
  bool WantCSharp = false;
};

enum class TGenerationKind { WinHelp, Html };

// The starter's one place that reads the main window, the options dialog and
// the progress dialog (the globals) into a setup.  `templateName` is a
// command script's TEMPLATE= value, empty for the project's own set;
// `dontRunCompiler` is the main window's "don't run the compiler" tick
// (ignored for an export, which never runs one); `outputFolder` the export
// folder (HTML only).
GenerationSetup MakeGenerationSetup(TGenerationKind kind, const std::string& templateName = {},
                                    bool dontRunCompiler = false,
                                    const std::string& outputFolder = {});

// Makes the compiler run log its command line, its process and its wait and
// exit results.  Written by Setup on the GUI thread before a worker starts.
extern std::atomic<bool> VerboseCompile;

class THelpFile : public TThread {
 public:
  ~THelpFile() override;

  // Copies the setup (on the GUI thread, before the start), sets
  // VerboseCompile from the per-user debug value "Compiler", and logs
  // "Using template: " + the template name.
  void Setup(const GenerationSetup& setup);

  // One pass for `version`: names the pass's files, writes its sources and,
  // unless told not to or its sources had errors, compiles them.  Returns
  // the pass's own errors (0 when the run was cancelled during the sources).
  virtual int CompileHelp(int version);

  // The pass's base name: the project path without its extension (taken
  // from the file name only, never from a folder), then "d", "b" or "s" for
  // a Delphi, C++ or C# pass and the version number (unless one output
  // serves every version or the version is 0); a combined pass adds the
  // number alone, an application-file pass nothing.
  static std::string PassBaseName(const std::string& projectFile, TLanguageMode languageMode,
                                  int version, bool singleVclVersion);

  // --- The kind's operations.
  // Writes the pass's sources; returns this pass's errors.
  virtual int GenerateSource() = 0;
  // Edits the compiler's log lines in place; returns the errors it counted.
  virtual int FilterCompileLog(TStringList& lines) = 0;
  // After a successful compile.
  virtual void AfterCompile() = 0;
  // Full path of the help compiler, or empty.  With `ask` false no question
  // is ever put to the user.
  virtual std::string FindCompiler(bool ask) = 0;
  // Whether the kind's passes end in a help file (an export writes pages
  // only, so its log never speaks of one).
  virtual bool MakesHelpFile() const { return true; }
  // After every pass: deletes what the templates put on DeleteList (a
  // compiled WinHelp run without errors only).
  virtual void DeleteListedFiles();
  // Deletes what DeleteList names (names relative to the folder count from
  // it), only inside `outputFolder`, as each name resolves: a name that
  // leads out, by "..", an absolute name or a link, is refused with a log
  // line, and a link met inside is deleted, never followed.
  void DeleteListedFilesIn(const std::string& outputFolder);
  virtual bool IsTerminated() const { return Terminated(); }
  virtual bool WantDelphi() const { return wantDelphi_; }
  virtual bool WantCpp() const { return wantCpp_; }
  virtual bool WantCSharp() const { return wantCSharp_; }

  // Appends a + b to the message log and selects it, on the GUI thread (at
  // once when called there); nothing without a log.
  void ThreadLog(const std::string& a, const std::string& b = {});
  // The end signal: the progress dialog's modal result becomes OK.
  void GenerateDone();

  // --- Fields (Setup fills them; a pass changes the pass state).
  std::string ProjectFile;  // during a pass: the pass's base name
  std::string TemplateName;
  std::string HpjFile;  // the current pass's help project file
  std::string LogFile;  // the current pass's compiler log
  TLanguageMode LanguageMode = kModeCombined;
  std::string CompilerSwitches;
  TProgressBar* ProgressBar = nullptr;
  TTreeView* TopicsTree = nullptr;
  TTreeView* ContentsTree = nullptr;
  TTreeView* HierarchyTree = nullptr;
  TMessageLog* Log = nullptr;
  bool IgnorePropGetSet = false;
  bool IgnoreProtectedMethods = false;
  bool SingleVclVersion = false;
  bool AddEventTypes = false;
  bool CreateHelpIfErrors = false;
  std::uint32_t VclVersionMask = 0;
  int VclVersion = 0;
  bool DontRunCompiler = false;
  int Charset = 0;
  int HelpLanguage = 0;
  bool IgnoreNonSpacing = false;
  bool IgnoreSymbols = false;
  std::string IndexSeparators;
  bool DontCompress = false;
  const TStringList* HelpFiles = nullptr;
  TStringList DeleteList;  // sorted, duplicates ignored; only templates add to it
  TUnitList* UnitList = nullptr;
  TTopicGroupList* TopicGroupList = nullptr;
  std::string Title;
  std::string DefaultTopic;
  std::string Citation;
  std::string Copyright;
  std::string WindowDefinitions;
  std::string TemplateVars;
  std::string Footer;
  std::string OutputFolder;
  std::string TemplateFolder;
  int ErrorCount = 0;  // the run's errors; only whether it is 0 matters

 protected:
  THelpFile();
  void Execute() override;

 private:
  // One pass with its log line; false when the run is to stop.
  bool RunPass(std::uint8_t mode, const char* line, int version);
  // The compile steps of a pass (from deleting the old log on).
  int RunCompiler();
  // The pass's closing line: the files written of its sources and help file,
  // its errors, its warnings (its own and the compiler's), and whether the
  // compiler ran (and why not; `compiled`: it was to run).  `before` holds
  // the stamps of PassFiles before the pass.
  void LogPassSummary(const std::vector<TFileStamp>& before, int errors, bool compiled);
  std::vector<std::string> PassFiles() const;
  // Logs through ThreadLog; never throws (the error paths of Execute).
  void LogQuietly(const std::string& a, const std::string& b = {}) noexcept;

  // Lines of the message log (read on the GUI thread); 0 without a log.
  int LogLineCount();
  // The pass's own warnings: the log's lines from `from` on that begin with
  // "WARNING" (the compiler's own lines begin "Warning:" and count apart).
  int OwnWarningsSince(int from);

  int compilerWarnings_ = 0;  // of the pass's compile
  int passLogStart_ = 0;      // the log's line count when the pass began
  bool compilerRan_ = false;  // the pass's compiler was started
  bool wantDelphi_ = false;
  bool wantCpp_ = false;
  bool wantCSharp_ = false;
};

}  // namespace qv
