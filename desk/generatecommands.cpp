/*
 * Turns the open project into WinHelp or HTML output and shows the result, with the ticks and
 * enabled states of the action rows holding the choices between calls. Both starters put the
 * templates page away, require a project file name, commit the current topic, set up a worker and
 * hand it to RunJob. HelpGenerated links them to the viewer: LeaveTemplates clears it, the end of
 * a WinHelp run sets it, and HelpButtonClick does nothing without it. The ticked view item decides
 * the file name HelpFileToView builds, which ShowWinHelp passes to a viewer. QuorvelForm must
 * exist, and RegisterGenerateCommands must have added the rows before the commands run.
 */
#include "desk/generatecommands.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "desk/importcommands.h"
#include "desk/mainform.h"
#include "desk/projectcommands.h"
#include "desk/projectoptions.h"
#include "desk/starter.h"
#include "desk/topicpanel.h"
#include "model/vclhierarchy.h"
#include "model/project.h"
#include "output/helpfile.h"
#include "output/htmlhelpfile.h"
#include "output/winhelpfile.h"
#include "platform/collation.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/scopes.h"
#include "services/globals.h"

namespace qv {

namespace {

constexpr char kSettingsKey[] = "Software\\Kestrane\\QuorvelPro";
constexpr char kHierarchyFileName[] = "HierarchyX.trv";

TActionList& Actions() { return QuorvelForm->Actions; }

// A name without a row is skipped, so callers may name rows that another module registers, such as
// kFindTopicId.
void EnableIfPresent(const char* name, bool enabled) {
  if (Actions().Find(name) != nullptr) Actions().SetEnabled(name, enabled);
}

// One view choice: the drop-down item, its Help-menu twin, and the pass the
// file it names comes from.
struct TViewChoice {
  // The texts are kept untranslated because the table is a compile-time constant;
  // RegisterGenerateCommands passes them through _() when it makes the rows.
  const char* Item;
  const char* Twin;
  const char* Caption;
  const char* Hint;
  TLanguageMode Mode;
};
// In the order the hint follows them: a later checked item wins.
constexpr TViewChoice kViewChoices[] = {
    {kViewHelpBcb, kViewHelpBcb1, "&C++", "View WinHelp: C++", kModeCpp},
    {kViewHelpCs, kViewHelpCs1, "C&#", "View WinHelp: C#", kModeCSharp},
    {kViewHelpDelphi, kViewHelpDelphi1, "&Delphi", "View WinHelp: Delphi", kModeDelphi},
    {kViewHelpNormal, kViewHelpNormal1, "&Normal", "View WinHelp: Normal", kModeApplication},
    {kViewHelpCombined, kViewHelpCombined1, "C&ombined", "View WinHelp: Combined Delphi, C++ & C#",
     kModeCombined},
};

// The result points into kViewChoices. It is null for a name that is no view item, kHelpButton
// among them; callers that pass a table constant dereference it unchecked.
const TViewChoice* ViewChoiceOf(const std::string& name) {
  for (const TViewChoice& c : kViewChoices)
    if (name == c.Item || name == c.Twin) return &c;
  return nullptr;
}

// Checks one choice in both radio groups.
void CheckViewChoice(const TViewChoice& choice) {
  // Entries are compared by address, so the argument must be an element of kViewChoices: a copy
  // would match nothing and leave both groups without a tick. Setting the whole table also keeps
  // exactly one choice ticked, on which HelpFileToView and UpdateHelpButtonHint rely, since they
  // walk the items in different orders.
  for (const TViewChoice& c : kViewChoices) {
    Actions().SetChecked(c.Item, &c == &choice);
    Actions().SetChecked(c.Twin, &c == &choice);
  }
}

// Null while no project is open; callers test for that before they touch a mask.
TProjectSettings* Settings() {
  return QuorvelForm->Project != nullptr ? &QuorvelForm->Project->Settings : nullptr;
}

bool HasTopics() { return QuorvelForm->TopicsTreeView.Items.Count() > 0; }

// The window around a job: hourglass and tool bars off, back on every way out.
class JobWindowScope {
 public:
  // Without a host, as when a script runs with no window, both ends do nothing. The destructor
  // asks for the host again instead of keeping a pointer across the job.
  JobWindowScope() {
    if (TMainWindowHost* host = MainWindowHost()) {
      host->SetToolBarsEnabled(false);
      host->SetBusyCursor(true);
      host->FocusErrorLog();
    }
  }
  ~JobWindowScope() {
    if (TMainWindowHost* host = MainWindowHost()) {
      host->SetBusyCursor(false);
      host->SetToolBarsEnabled(true);
    }
  }
  // A copy would give the tool bars and cursor back twice, the first time while the job still
  // runs.
  JobWindowScope(const JobWindowScope&) = delete;
  JobWindowScope& operator=(const JobWindowScope&) = delete;
};

// Steps shared by the starters: the Help Topics page in front, the help
// file no longer current.
void LeaveTemplates() {
  if (Actions().Find(kViewTemplatesAction) != nullptr)
    Actions().SetChecked(kViewTemplatesAction, false);
  if (MainWindowHost() != nullptr) MainWindowHost()->ShowHelpTopicsPage();
  // Viewing stays off from here until a WinHelp run ends; an HTML export does not turn it on
  // again.
  GenerateState().HelpGenerated = false;
}

// A project with topics and no name is saved first; false when it still has
// no name (never saved, or Save As cancelled).
bool EnsureProjectNamed() {
  // An unnamed project without topics brings up no dialog and simply gives false.
  if (QuorvelForm->ProjectFileName.empty() && HasTopics()) SaveAsClick();
  return !QuorvelForm->ProjectFileName.empty();
}

// The words of the viewer setting: blanks separate, double quotes group.
std::vector<std::string> SplitCommandWords(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false;
  // Tells a word that has begun from the gap between words, so a quoted empty string still counts
  // as a word. For example, "C:\My Tools\v.exe" in quotes followed by -x "" gives three words, the
  // last one empty. Quotes may also open inside a word, and an unclosed one runs to the end of the
  // text.
  bool any = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (any) words.push_back(std::move(word));
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  if (any) words.push_back(std::move(word));
  return words;
}

std::string ReplaceAll(std::string text, const std::string& what, const std::string& with) {
  // The search goes on behind the inserted text, so a replacement that itself contains the pattern
  // is not expanded again. The pattern must not be empty: it would match at every step and the
  // loop would not end.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

// A missing key, a missing or blank value and a registry error all count as no viewer set, which
// sends ShowWinHelp to its other ways. Because blank values are dropped here, splitting the result
// gives at least one word.
std::optional<std::string> StoredViewer() {
  try {
    TRegistry reg;
    if (!reg.OpenKeyReadOnly(kSettingsKey)) return std::nullopt;
    std::optional<std::string> value = reg.TryReadString(kWinHelpViewerValue);
    if (value && Trim(*value).empty()) return std::nullopt;
    return value;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void ToggleRow(const char* name) { Actions().SetChecked(name, !Actions().Checked(name)); }

// The version item of a group with `tag`, toggled; then the mask's bit.
void VersionClick(const char* group, int tag, int TProjectSettings::*mask) {
  // Stays false when no row has this group and tag; the mask's bit is then cleared.
  bool checked = false;
  for (const auto& row : Actions().Rows()) {
    if (row->Group != group || row->Tag != tag) continue;
    checked = !row->Checked;
    Actions().SetChecked(row->Name, checked);
    break;
  }
  TProjectSettings* settings = Settings();
  // Versions are bits of a 32-bit mask: another tag has no bit to change.
  if (settings == nullptr || tag < 0 || tag > 31) return;
  // The arithmetic is unsigned so that bit 31 can be shifted and inverted without touching a sign.
  // With a mask of 4, ticking tag 3 gives 4 | 8 = 12, and unticking it gives 12 & ~8 = 4 again.
  const unsigned bit = 1u << tag;
  unsigned value = static_cast<unsigned>(settings->*mask);
  value = checked ? value | bit : value & ~bit;
  settings->*mask = static_cast<int>(value);
  // The mask has changed in either case; only the modified mark depends on the contents tree
  // having entries.
  if (QuorvelForm->ContentsTree.Items.Count() > 0) MarkProjectModified();
}

// Rows whose tag is outside 0 to 31 keep their tick, because a shift by such a tag would be
// undefined.
void VersionShow(const char* group, int mask) {
  for (const auto& row : Actions().Rows())
    if (row->Group == group && row->Tag >= 0 && row->Tag <= 31)
      Actions().SetChecked(row->Name, (static_cast<unsigned>(mask) >> row->Tag) & 1u);
}

}  // namespace

TGenerateState& GenerateState() {
  static TGenerateState state;
  return state;
}

TViewerRunner& ViewerRunner() {
  static TViewerRunner runner = [](const std::string& program,
                                   const std::vector<std::string>& args) {
    // StartDetached reports success as a bool, while a runner reports it as an empty string; this
    // converts one into the other.
    std::string error;
    return StartDetached(program, args, &error) ? std::string() : error;
  };
  return runner;
}

TDesktopOpener& DesktopOpener() {
  static TDesktopOpener opener = [](const std::string& target) {
    // The runner is looked up at the time of the call, so a replaced ViewerRunner also receives
    // the xdg-open starts.
    return ViewerRunner()("xdg-open", {target});
  };
  return opener;
}

std::function<void(THelpFile&)>& GenerationWorkerHook() {
  static std::function<void(THelpFile&)> hook;
  return hook;
}

std::function<std::optional<TReportOptions>()>& ReportOptionsDialog() {
  static std::function<std::optional<TReportOptions>()> dialog;
  return dialog;
}

FileDialogRequest& ReportSaveDialog() {
  // One request lives for the whole run and is filled at the first call, when its filter text is
  // translated. ReportClick sets the folder anew each time and reads the file name from this same
  // object.
  static FileDialogRequest request = [] {
    FileDialogRequest r;
    r.DefaultExt = ".txt";
    r.FileName = "Report.txt";
    r.Filter = _("Text files") + "|*.txt";
    r.OverwritePrompt = true;
    r.HelpContext = 3;
    return r;
  }();
  return request;
}

void RegisterGenerateCommands() {
  TActionList& a = Actions();
  // This row, the report and the help button start disabled. EnableGenerateCommands releases the
  // first two, and the end of a WinHelp run releases the help button.
  a.Add(ActionRow(kGenWinHelpAction, _("&WinHelp Files"), "Generate", CompileButtonClick,
                  _("Create selected WinHelp file")))
      .Enabled = false;
  a.Add(ActionRow(kFileExportHtmlAction, _("&Export HTML..."), "Generate",
                  FileExportHtmlActionExecute, _("Export Topics as HTML File(s)")));
  TAction& dont =
      a.Add(ActionRow(kDontRunCompiler, _("Don't &Run Compiler"), "Generate", DontRunCompilerClick,
                      _("Generate all files except final help file")));
  dont.Checkable = true;
  a.Add(ActionRow(kViewHelpAfterCompile, _("&Show Help After Compile"), "Generate",
                  ViewHelpAfterCompileClick))
      .Checkable = true;
  a.Add(ActionRow(kReport, _("&Report"), "Generate", ReportClick, _("Generate Report"))).Enabled =
      false;
  a.Add(ActionRow(
      kSaveVCLhierarchy, _("Save .NET/VCL &Hierarchy"), "File", [] { SaveVCLhierarchyClick(); },
      _("Save new VCL/.NET hierarchy to internal file")));
  a.Add(ActionRow(kViewHtmlAction, _("View Html Contents"), "Help", ViewHtmlActionExecute,
                  _("View HTML (Contents)")));
  a.Add(ActionRow(
            kHelpButton, _("View Help File"), kHelpPopup, [] { HelpButtonClick(kHelpButton); },
            _("View Help File for this Help Topic File")))
      .Enabled = false;
  for (const TViewChoice& c : kViewChoices) {
    // Each choice gets two rows with the same caption and hint, one in the help button's drop-down
    // and one in the Help menu. Each handler passes its own row's name, from which HelpButtonClick
    // finds the choice.
    for (auto [name, group] : {std::pair{c.Item, kHelpPopup}, std::pair{c.Twin, "Help"}}) {
      const std::string item = name;
      // The Help menu shows its twins in its "View Help File" sub-menu.
      TAction& row = a.Add(ActionRow(
          name, _(c.Caption), group, [item] { HelpButtonClick(item); }, _(c.Hint)));
      row.Checkable = true;
      // C++ is the choice until a generation or a click changes it, ticked in both groups alike.
      row.Checked = c.Mode == kModeCpp;
    }
  }
  // A hook bound already (a test's, a later part's) stays bound.
  TMainFormHooks& hooks = MainFormHooks();
  if (!hooks.RefreshGenerateHints) {
    hooks.RefreshGenerateHints = [] {
      UpdateCompileButtonHint();
      UpdateHelpButtonHint();
    };
  }
}

void EnableGenerateCommands() {
  EnableIfPresent(kGenWinHelpAction, true);
  EnableIfPresent(kReport, true);
}

void CompileButtonClick() {
  TQuorvelForm& f = *QuorvelForm;
  LeaveTemplates();
  if (!EnsureProjectNamed()) return;
  CommitCurrentTopic();
  {
    JobWindowScope window;
    TWinHelpFile worker;
    if (GenerationWorkerHook()) GenerationWorkerHook()(worker);
    // Without an options form the index is 2, which takes the last branch below and selects the
    // combined view.
    const int filesCreated = OptionsForm != nullptr ? OptionsForm->WinFilesCreated.ItemIndex : 2;
    if (filesCreated == 0) {
      CheckViewChoice(*ViewChoiceOf(kViewHelpNormal));
    } else if (filesCreated == 1) {
      // The first ticked language in the order Delphi, C++, C# becomes the view choice; with none
      // ticked the previous choice stays. UpdateCompileButtonHint tests in the same order, so its
      // hint names the same language.
      if (OptionsForm->WinDelphiCheck.Checked)
        CheckViewChoice(*ViewChoiceOf(kViewHelpDelphi));
      else if (OptionsForm->WinCppCheck.Checked)
        CheckViewChoice(*ViewChoiceOf(kViewHelpBcb));
      else if (OptionsForm->WinCsCheck.Checked)
        CheckViewChoice(*ViewChoiceOf(kViewHelpCs));
    } else {
      CheckViewChoice(*ViewChoiceOf(kViewHelpCombined));
    }
    UpdateHelpButtonHint();
    worker.Setup(MakeGenerationSetup(TGenerationKind::WinHelp, GenerateState().ScriptTemplate,
                                     Actions().Checked(kDontRunCompiler)));
    // The hierarchy loads of this run step the dialog's bar.
    TRestoreScope<TProgressBar*> bar(ClassHierarchy.ProgressBar,
                                     BusyForm != nullptr ? &BusyForm->FileProgressBar : nullptr);
    const int result = RunJob(worker, "Creating WinHelp File", f.TopicsTreeView.Items.Count());
    const bool failed = result == mrCancel || worker.ErrorCount != 0;
    // Set after a failed or cancelled run too, so the help button works then as well;
    // HelpButtonClick checks that the file exists.
    GenerateState().HelpGenerated = true;
    EnableIfPresent(kFindTopicId, true);
    Actions().SetEnabled(kHelpButton, true);
    if (failed) return;
  }
  // Runs after the block above has closed, so the tool bars and cursor are back before a viewer
  // starts. The help button is no view item, so the choice ticked above is the one shown.
  if (Actions().Checked(kViewHelpAfterCompile) && !Actions().Checked(kDontRunCompiler))
    HelpButtonClick(kHelpButton);
}

std::string HelpFileToView() {
  const TProjectSettings* settings = Settings();
  const unsigned mask = settings != nullptr ? static_cast<unsigned>(settings->VclVersionMask) : 0;
  // The highest bit set wins: a mask of 12 has bits 2 and 3, so the version is 3. Bit 0 is not
  // looked at, and with no higher bit the version stays 0.
  int version = 0;
  for (int n = 1; n <= 31; ++n)
    if ((mask >> n) & 1u) version = n;
  // Holds when no view item is ticked; otherwise the first ticked one gives the mode.
  TLanguageMode mode = kModeApplication;
  for (const char* item :
       {kViewHelpBcb, kViewHelpDelphi, kViewHelpCs, kViewHelpCombined, kViewHelpNormal}) {
    if (Actions().Checked(item)) {
      mode = ViewChoiceOf(item)->Mode;
      break;
    }
  }
  const bool single = settings != nullptr && settings->NoVclVersion;
  return THelpFile::PassBaseName(QuorvelForm->ProjectFileName, mode, version, single) + ".hlp";
}

void HelpButtonClick(const std::string& sender) {
  // Comes before the choice is handled, so until a generation has ended a view item does not
  // change the choice here either.
  if (!GenerateState().HelpGenerated) return;
  if (const TViewChoice* choice = ViewChoiceOf(sender)) {
    CheckViewChoice(*choice);
    UpdateHelpButtonHint();
  }
  const std::string file = HelpFileToView();
  if (!FileExists(file)) {
    LogMessage(_("Can't find help file: "), file);
    return;
  }
  ShowWinHelp(file);
}

// Tries the stored viewer, then wine, then the desktop's handler. The way is picked by what is
// present, not by what works: a stored viewer that fails to start is logged and the others are not
// tried.
void ShowWinHelp(const std::string& file, const std::string& keyword) {
  std::string program;
  std::vector<std::string> args;
  std::string error;
  if (std::optional<std::string> viewer = StoredViewer()) {
    std::vector<std::string> words = SplitCommandWords(*viewer);
    program = words.front();
    // A program ending in .exe, in upper or lower case, gets the file in the CompilerPath form, as
    // the wine branch does; other programs get the native path.
    const bool windows = AnsiLowerCase(ExtractFileExt(program)) == ".exe";
    const std::string fileArg = windows ? CompilerPath(file) : ToNativePath(file);
    // Records whether an argument held "%f", so the file is appended only when the setting did not
    // place it.
    bool named = false;
    for (size_t i = 1; i < words.size(); ++i) {
      named = named || words[i].find("%f") != std::string::npos;
      std::string arg = ReplaceAll(ReplaceAll(words[i], "%f", fileArg), "%k", keyword);
      // A keyword word of a contents view stands for nothing.
      if (!arg.empty() || words[i].empty()) args.push_back(std::move(arg));
    }
    if (!named) args.push_back(fileArg);
    error = ViewerRunner()(program, args);
  } else if (!FindProgramOnPath("wine").empty()) {
    program = "wine";
    args = {"winhlp32.exe"};
    if (!keyword.empty()) args.insert(args.end(), {"-k", keyword});
    args.push_back(CompilerPath(file));
    error = ViewerRunner()(program, args);
  } else {
    // The desktop's handler receives the file alone, so the keyword has no effect on this way.
    error = DesktopOpener()(ToNativePath(file));
  }
  if (!error.empty()) LogMessage(_("Can't start the help viewer: "), error);
}

void UpdateCompileButtonHint() {
  if (OptionsForm == nullptr || Actions().Find(kGenWinHelpAction) == nullptr) return;
  const TOptionsForm& o = *OptionsForm;
  std::string hint;
  switch (o.WinFilesCreated.ItemIndex) {
    case 0:
      hint = _("Generate Application Help File");
      break;
    case 1:
      if (o.WinDelphiCheck.Checked)
        hint = _("Generate Delphi Help File");
      else if (o.WinCppCheck.Checked)
        hint = _("Generate C++ Help File");
      else if (o.WinCsCheck.Checked)
        hint = _("Generate C# Help File");
      break;
    case 2:
      hint = _("Generate Help for Combined Languages");
      break;
    default:
      break;
  }
  // An unknown index, or single languages with none ticked, leaves the previous hint in place.
  if (!hint.empty()) Actions().SetHint(kGenWinHelpAction, hint);
}

void UpdateHelpButtonHint() {
  if (Actions().Find(kHelpButton) == nullptr) return;
  // The hint is read from the row rather than the table because the row holds the translated text.
  for (const TViewChoice& c : kViewChoices)
    if (Actions().Checked(c.Item)) Actions().SetHint(kHelpButton, Actions()[c.Item].Hint);
}

// "Web" gives false, while "./Web", "/out/Web" and "D:Web" give true. The length test keeps the
// drive check from reading past a shorter name.
bool HasFolderPart(const std::string& folder) {
  return folder.find_first_of("/\\") != std::string::npos ||
         (folder.size() >= 2 && folder[1] == ':');
}

void FileExportHtmlActionExecute() {
  if (!EnsureProjectNamed()) return;
  std::string folder, error;
  if (!ProjectExportFolder(QuorvelForm->ProjectFileName, QuorvelForm->HtmlDirectory, folder,
                           error)) {
    LogMessage(error);
    Dlg().MessageDlg(error, mtError, mbOK, 0);
    return;
  }
  ExportHtml(folder);
}

void ExportHtml(const std::string& folder) {
  TQuorvelForm& f = *QuorvelForm;
  // The folder is stored before the checks below, so it is remembered even when the export then
  // ends for want of a project name.
  f.HtmlDirectory = folder;
  CommitCurrentTopic();
  // Relative names of the templates resolve against the project's folder;
  // the current folder is the GUI thread's to change.
  TCurrentDirScope dir(f.ProjectFileName.empty() ? std::string()
                                                 : ExtractFileDir(f.ProjectFileName));
  LeaveTemplates();
  if (!EnsureProjectNamed()) return;
  CommitCurrentTopic();
  JobWindowScope window;
  THtmlFile worker;
  if (GenerationWorkerHook()) GenerationWorkerHook()(worker);
  // The compiler switch is passed as true whatever the menu says: an HTML export runs no help
  // compiler.
  worker.Setup(MakeGenerationSetup(TGenerationKind::Html, GenerateState().ScriptTemplate, true,
                                   f.HtmlDirectory));
  TRestoreScope<TProgressBar*> bar(ClassHierarchy.ProgressBar,
                                   BusyForm != nullptr ? &BusyForm->FileProgressBar : nullptr);
  RunJob(worker, "Creating Html File(s)");
}

void ViewHtmlActionExecute() {
  const TQuorvelForm& f = *QuorvelForm;
  if (f.HtmlDirectory.empty() || f.ProjectFileName.empty()) return;
  // The page the export's first pass writes from the set's main template:
  // the pass's name, its file name cut at the first dot.
  const GenerationSetup s = MakeGenerationSetup(
      TGenerationKind::Html, GenerateState().ScriptTemplate, true, f.HtmlDirectory);
  // A set that writes one pass per language starts with the first wanted one of Delphi, C++ and
  // C#, so that pass names the page; with none wanted the mode stays as it was.
  TLanguageMode mode = s.LanguageMode;
  if (mode == kModePerLanguage)
    mode = s.WantDelphi ? kModeDelphi : s.WantCpp ? kModeCpp : s.WantCSharp ? kModeCSharp : mode;
  std::string name = ExtractFileName(THelpFile::PassBaseName(f.ProjectFileName, mode, 0, true));
  // A pass name of "Tool.v2" becomes "Tool", and the page is "Tool.htm". Without a dot, find gives
  // npos, which erase would reject with an exception; the minimum turns it into the length, where
  // erase removes nothing.
  name.erase(std::min(name.find('.'), name.size()));
  DesktopOpener()(ToNativePath(IncludeTrailingPathDelimiter(f.HtmlDirectory) + name + ".htm"));
}

void DontRunCompilerClick() { ToggleRow(kDontRunCompiler); }
void ViewHelpAfterCompileClick() { ToggleRow(kViewHelpAfterCompile); }

void VCLversionShowClick() {
  if (const TProjectSettings* s = Settings()) VersionShow(kVclVersionItems, s->VclVersionMask);
}

void DotNetVersionsClick() {
  if (const TProjectSettings* s = Settings())
    VersionShow(kDotNetVersionItems, s->DotNetVersionMask);
}

void VCLversionClick(int tag) {
  VersionClick(kVclVersionItems, tag, &TProjectSettings::VclVersionMask);
}

void DotNetVersionClick(int tag) {
  VersionClick(kDotNetVersionItems, tag, &TProjectSettings::DotNetVersionMask);
}

void ReportClick() {
  std::optional<TReportOptions> options =
      ReportOptionsDialog() ? ReportOptionsDialog()() : ReadReportOptions();
  // Cancel ends the command before the current topic is committed.
  if (!options) return;
  CommitCurrentTopic();
  FileDialogRequest& save = ReportSaveDialog();
  save.InitialDir = ExtractFileDir(QuorvelForm->ProjectFileName);
  if (options->SaveReportToFile && !Dlg().SaveFileDialog(save)) return;
  THlpReport report;
  report.Log = &QuorvelForm->ErrorLog;
  // Created after both dialogs, so the hourglass and the disabled tool bars cover only the report
  // itself.
  JobWindowScope window;
  report.GenerateReport(QuorvelForm->TopicsTreeView, save.FileName, *options);
}

std::optional<std::string> SaveVCLhierarchyClick() {
  TQuorvelForm& f = *QuorvelForm;
  const std::string folder = HierarchyFolders().front();
  // Joined without a separator, so the folder from HierarchyFolders has to end with one.
  const std::string fileName = folder + kHierarchyFileName;
  bool written = false;
  {
    JobWindowScope window;
    // Bound to the project's tree for this call only: a later load empties
    // whatever tree the hierarchy is bound to, and must never meet topics.
    TRestoreScope<TTreeView*> tree(ClassHierarchy.Tree, &f.HierarchyTree);
    // The folder is created first; if that fails, no save is tried.
    written = ForceDirectories(folder) && ClassHierarchy.SaveHierarchy(fileName);
  }
  // The scope above has just put the earlier binding back; this line binds TreeView1 whatever that
  // was.
  ClassHierarchy.Tree = &f.TreeView1;
  if (!written) {
    // An empty hierarchy tree ends without a log entry; otherwise the log gets the path and the
    // system's reason.
    if (f.HierarchyTree.Items.Count() > 0)
      LogMessage(_("Can't save file: "), fileName + ": " + LastFileError());
    return std::nullopt;
  }
  Dlg().MessageDlg(_("Hierarchy File saved as: ") + fileName, mtInformation, mbOK, 0);
  return fileName;
}

}  // namespace qv
