#include "import/importthread.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>
#include <vector>

#include "import/cppimport.h"
#include "import/pasimport.h"
#include "model/helptopic.h"
#include "model/messages.h"
#include "platform/collation.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/stringlist.h"
#include "platform/treeview.h"
#include "services/busyform.h"
#include "services/options.h"
#include "services/quorvelform.h"

namespace qv {

namespace {

constexpr char kImportCaption[] = "Importing Header File(s)";
constexpr char kTitleKey[] = "import.title";

// The modal results of the buttons a box offers.
bool Offers(TMsgDlgButtons buttons, int result) {
  for (TMsgDlgButtons bit = 1; bit != 0 && bit <= buttons; bit <<= 1)
    if ((buttons & bit) != 0 && bit != mbHelp && ButtonResult(bit) == result) return true;
  return false;
}

}  // namespace

std::optional<TImporterKind> ImporterKindForFile(std::string_view path) {
  const std::string ext = AnsiLowerCase(ExtractFileExt(path));
  if (ext == ".pas" || ext == ".pp") return TImporterKind::Pascal;
  if (ext == ".hpp" || ext == ".h" || ext == ".cpp" || ext == ".c") return TImporterKind::Cpp;
  return std::nullopt;
}

std::unique_ptr<TImport> CreateImporter(TImporterKind kind, TImportThread& thread) {
  switch (kind) {
    case TImporterKind::Cpp:
      return std::make_unique<TCppImport>(&thread);
    case TImporterKind::Pascal:
      return std::make_unique<TPasImport>(&thread);
  }
  return nullptr;
}

TImportThread::TImportThread(bool createSuspended)
    : TThread(createSuspended), ImporterFactory(CreateImporter) {}

TImportThread::~TImportThread() { TerminateAndWait(); }

int TImportThread::SyncMessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                                  int helpContext) {
  FlushHeldLogs();  // the log shows what led up to the question
  DialogText = text;
  DialogType = type;
  DialogButtons = buttons;
  DialogHelpContext = helpContext;
  DialogResult = -1;
  Synchronize([this] {
    const int answer = Dlg().MessageDlg(DialogText, DialogType, DialogButtons, DialogHelpContext);
    // Esc and the close box give a result no offered button stands for.
    DialogResult = Offers(DialogButtons, answer) ? answer : mrNo;
  });
  return DialogResult;
}

void TImportThread::ImportThreadLog(const std::string& a, const std::string& b) {
  FlushHeldLogs();  // the importers' lines came first
  LogTo(ErrorLog, a + b);
}

void TImportThread::FlushHeldLogs() {
  for (TImport* importer : {CppImporter.get(), PasImporter.get()})
    if (importer != nullptr) importer->FlushLog();
  lastLogFlush_ = std::chrono::steady_clock::now();
}

void TImportThread::LogFileOutcome(TImport* importer, const std::string& line) {
  // The line joins the file's own lines when both go to the same log; they
  // are handed on together every few dozen milliseconds, not per file: a
  // blocking hand-off per file costs each file a wake-up of the GUI thread.
  if (importer == nullptr || !importer->HoldFileLog || importer->ErrorLog != ErrorLog) {
    ImportThreadLog(line);
    return;
  }
  importer->HoldLogLine(line);
  if (std::chrono::steady_clock::now() - lastLogFlush_ >= kLogFlushInterval) FlushHeldLogs();
}

void TImportThread::LogQuietly(const std::string& a, const std::string& b) noexcept {
  try {
    ImportThreadLog(a, b);
  } catch (...) {
    // Nothing more can be reported; the run goes on to close the dialog.
  }
}

void TImportThread::CloseBusyForm() {
  if (BusyForm != nullptr) BusyForm->SetModalResult(mrOk);
}

void TImportThread::Execute() {
  CppSeen = DelphiSeen = CsSeen = false;
  try {
    CppImporter = ImporterFactory ? ImporterFactory(TImporterKind::Cpp, *this) : nullptr;
    PasImporter = ImporterFactory ? ImporterFactory(TImporterKind::Pascal, *this) : nullptr;
    for (TImport* importer : {CppImporter.get(), PasImporter.get()})
      if (importer != nullptr) importer->AskBeforeReplacingText = AskBeforeReplacingText;

    Synchronize([this] {
      for (TTreeView* tree : {ContentsTree, TopicsTreeView, HierarchyTree}) {
        if (tree == nullptr) continue;
        tree->SetSortType(stNone);
        tree->Items.BeginUpdate();
      }
      bracketsOpen_ = true;
    });
    for (TImport* importer : {CppImporter.get(), PasImporter.get()}) {
      if (importer == nullptr) continue;
      importer->DeletedTopics = DeletedTopics;
      importer->UnitList = UnitList;
      importer->FileList = FileList;
      importer->ExamplesMode = ExamplesMode;
      importer->HoldFileLog = true;
      importer->SettleTextsPerFile = false;
    }
    lastLogFlush_ = std::chrono::steady_clock::now();
    ImportFiles();
  } catch (const std::exception& e) {
    LogQuietly(kMsgInternalError, e.what());
  } catch (...) {
    LogQuietly(kMsgInternalError, "import run");
  }
  FinishRun();
}

namespace {

// "... Import completed", with the file's errors and the sections whose
// earlier text source comments replaced (or the author kept).
std::string CompletedLine(const TImport& importer, int errors) {
  std::string line = _("... Import completed");
  if (errors > 0) line += _(" with errors: ") + std::to_string(errors);
  if (importer.ReplacedSections > 0 || importer.KeptSections > 0) {
    line += ": " + std::to_string(importer.ReplacedSections) +
            _(" section(s) of earlier text replaced by source comments");
    if (importer.KeptSections > 0)
      line += ", " + std::to_string(importer.KeptSections) + _(" kept");
  }
  return line;
}

}  // namespace

void TImportThread::ImportFiles() {
  const int count = FileList != nullptr ? FileList->Count() : 0;
  int i = 0;
  bool abortLogged = false;
  TImport* lastImporter = nullptr;
  for (; i < count && !Terminated(); ++i) {
    const std::string path = FileList->Strings(i);
    CurrentFileName = ExtractFileName(path);
    QueueLatest(kTitleKey, [name = CurrentFileName] {
      if (QuorvelForm != nullptr)
        QuorvelForm->SetApplicationTitle("Importing: " + name + " - QuorvelPro");
    });
    BusyFileLine(CurrentFileName);
    BusyStatusLine("File " + std::to_string(i + 1) + " of " + std::to_string(count));

    const std::optional<TImporterKind> kind = ImporterKindForFile(path);
    TImport* importer = !kind                            ? nullptr
                        : *kind == TImporterKind::Pascal ? PasImporter.get()
                                                         : CppImporter.get();
    // The lines held by the other importer come before this file's.
    if (importer != lastImporter && lastImporter != nullptr) lastImporter->FlushLog();
    lastImporter = importer;
    bool parsed = false;
    bool failed = false;
    if (!FileExists(path)) {
      ImportThreadLog(_("Import ERROR: Can't find file: "), path);
    } else if (importer != nullptr) {
      try {
        failed = importer->ImportFile(path);
      } catch (const std::exception& e) {
        ImportThreadLog(kMsgInternalError, std::string(e.what()) + " in file " + CurrentFileName);
        failed = true;
      }
      parsed = true;
      (*kind == TImporterKind::Pascal ? DelphiSeen : CppSeen) = true;
    } else {
      ImportThreadLog(_("Don't know how to import from file: "), path);
    }
    // "completed" only for a file that was read to its end.
    if (Terminated()) {
      ImportThreadLog(_("... Import ABORTED!"));
      abortLogged = true;
    } else if (parsed && !failed) {
      LogFileOutcome(importer, CompletedLine(*importer, importer->FileErrors));
    }
  }
  // The sections whose earlier text a comment of the run replaced, judged
  // now that every file of the run stored what it has for them.
  for (TImport* importer : {CppImporter.get(), PasImporter.get()}) {
    if (importer == nullptr) continue;
    importer->ReplacedSections = importer->KeptSections = 0;
    importer->SettleHeldTexts();
    if (importer->ReplacedSections > 0 || importer->KeptSections > 0)
      LogFileOutcome(importer, CompletedLine(*importer, 0));
  }
  FlushHeldLogs();
  // Stopped between two files (Esc or Cancel while no file was being read):
  // the files left out make it an aborted run as well.
  if (i < count && !abortLogged) ImportThreadLog(_("... Import ABORTED!"));
}

void TImportThread::TidyContents() {
  TTreeNode* types = PasImporter ? PasImporter->TypesContentsNode.get() : nullptr;
  if (types == nullptr && CppImporter) types = CppImporter->TypesContentsNode.get();
  if (types == nullptr) return;
  for (TTreeNode* n = types->getNextSibling(); n != nullptr; n = n->getNextSibling()) {
    if (!n->HasChildren()) {
      types->MoveTo(types, naAdd);  // to the end of its level
      return;
    }
  }
}

void TImportThread::FinishRun() {
  // Every step runs whatever happened before it, so the trees are left in
  // order and the dialog is always closed.
  auto guarded = [this](const std::function<void()>& step) {
    try {
      step();
    } catch (const std::exception& e) {
      LogQuietly(kMsgInternalError, e.what());
    } catch (...) {
      LogQuietly(kMsgInternalError, "import run");
    }
  };
  guarded([this] { FlushHeldLogs(); });
  guarded([this] {
    Synchronize([this] {
      try {
        TidyContents();
      } catch (...) {
        ImportThreadLog("INTERNAL: ", "Correct Contents Assertion!");
      }
      if (ContentsTree != nullptr && FixContentsOrder(ContentsTree->Items.GetFirstNode()))
        ImportThreadLog(kMsgContentsCorrected);
      if (bracketsOpen_) {
        bracketsOpen_ = false;
        for (TTreeView* tree : {HierarchyTree, TopicsTreeView, ContentsTree})
          if (tree != nullptr) tree->Items.EndUpdate();
      }
      for (TTreeView* tree : {TopicsTreeView, HierarchyTree})
        if (tree != nullptr) tree->SetSortType(stBoth);
    });
  });
  guarded([this] { Synchronize([this] { ApplyImportedLanguages(CppSeen, DelphiSeen, CsSeen); }); });
  guarded([this] {
    CppImporter.reset();
    PasImporter.reset();
  });
  QueueLatest(kTitleKey, [] {
    if (QuorvelForm != nullptr) QuorvelForm->SetApplicationTitle(QuorvelForm->Caption() + " *");
  });
  guarded([this] { Synchronize([this] { CloseBusyForm(); }); });
}

void SetupImportThread(TImportThread& thread, TStringList& files, bool examplesMode) {
  thread.FileList = &files;
  thread.ExamplesMode = examplesMode;
  if (QuorvelForm != nullptr) {
    TQuorvelForm& f = *QuorvelForm;
    thread.TopicsTreeView = &f.TopicsTreeView;
    thread.HierarchyTree = &f.HierarchyTree;
    thread.ContentsTree = &f.ContentsTree;
    thread.ErrorLog = &f.ErrorLog;
    thread.DeletedTopics = &f.DeletedTopics;
    thread.UnitList = f.UnitList;
    thread.ImportHierarchyOnly = f.ImportHierarchyOnly.Checked;
    thread.ImportSDKHierarchyOnly = f.ImportSDKHierarchyOnly.Checked;
    thread.ImportIgnoreGetSet = f.ImportIgnoreGetSet.Checked;
    thread.IgnorePropFuncs = f.IgnorePropFuncs.Checked;
    thread.CreateDestroyInherited = f.CreateDestroyInherited.Checked;
  }
  if (OptionsForm != nullptr) thread.NoPMEContents = OptionsForm->NoPMEContents.Checked;
}

int RunImport(TImportThread& thread) {
  struct Detached {
    TTreeView* Tree;
    std::vector<TTreeObserver*> Observers;
    std::function<void(TTreeNode*, bool&)> OnChanging;
    std::function<void(TTreeNode*)> OnChange;
  };
  // No view or selection handler may run while the run owns the trees.
  std::vector<Detached> detached;
  for (TTreeView* tree : {thread.TopicsTreeView, thread.HierarchyTree, thread.ContentsTree}) {
    if (tree == nullptr || std::any_of(detached.begin(), detached.end(),
                                       [tree](const Detached& d) { return d.Tree == tree; }))
      continue;
    detached.push_back(
        {tree, tree->DetachObservers(), std::move(tree->OnChanging), std::move(tree->OnChange)});
    tree->OnChanging = nullptr;
    tree->OnChange = nullptr;
  }
  int result = mrOk;
  if (BusyForm != nullptr) {
    BusyForm->FileProgressBar.SetPosition(0);
    result = BusyForm->RunWorker(thread, kImportCaption);
  } else {
    thread.Start();
    thread.WaitFor();
  }
  for (Detached& d : detached) {
    d.Tree->OnChanging = std::move(d.OnChanging);
    d.Tree->OnChange = std::move(d.OnChange);
    d.Tree->AttachObservers(d.Observers);
  }
  return result;
}

}  // namespace qv
