/*
 * Runs a help generation on a worker thread. MakeGenerationSetup gathers the choices from the
 * forms and the project into one record, Setup copies it into the thread object, and Execute makes
 * a pass for the selected versions and languages. RunPass sets the mode of the pass; CompileHelp
 * swaps the project file name for the base name of the pass, generates the sources and, when
 * allowed, calls RunCompiler. Errors add up in ErrorCount, which decides whether the listed files
 * are deleted at the end.
 */
#include "output/helpfile.h"

#include <exception>
#include <utility>
#include <vector>

#include "model/messages.h"
#include "model/misc.h"
#include "model/project.h"
#include "platform/confine.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/process.h"
#include "platform/scopes.h"
#include "platform/textutil.h"
#include "platform/treeview.h"
#include "services/busyform.h"
#include "services/options.h"
#include "services/quorvelform.h"

namespace qv {

// Shared by the whole process: Setup overwrites it from the debug setting and RunCompiler reads it
// on the worker thread, so the access has to be atomic.
std::atomic<bool> VerboseCompile{false};

namespace {

constexpr char kMsgHelpNotCreated[] = "Help file not created: ";

// The help file's stamp: a missing file or another kind of entry stamps as missing.
TFileStamp HelpFileStamp(const std::string& path) {
  TFileStamp s = FileStampOf(ToNativePath(path));
  return s.Type == TFileStamp::File ? s : TFileStamp();
}

// True when `after` is a file written (or replaced) since `before`: also when
// the writer kept its size and time, as the status change time tells.
bool WrittenSince(const TFileStamp& before, const TFileStamp& after) {
  if (!after.Exists()) return false;
  if (!before.Exists()) return true;
  return !(before == after) || !(before.StatusChanged == after.StatusChanged);
}

// The switches of a command line as separate arguments (split at blanks).
std::vector<std::string> SplitSwitches(const std::string& switches) {
  // Quotes have no meaning here, so a blank always separates. "/c  /e " gives "/c" and "/e"; after
  // the last blank the end equals the start and nothing is added.
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < switches.size()) {
    while (i < switches.size() && switches[i] == ' ') ++i;
    std::size_t end = switches.find(' ', i);
    if (end == std::string::npos) end = switches.size();
    if (end > i) out.push_back(switches.substr(i, end - i));
    i = end;
  }
  return out;
}

// An index other than 0 or 1, such as -1 for no selection, means combined help.
TLanguageMode ModeOfFilesCreated(int itemIndex) {
  switch (itemIndex) {
    case 0:
      return kModeApplication;
    case 1:
      return kModePerLanguage;
    default:
      return kModeCombined;
  }
}

}  // namespace

// Plain settings are copied, but the trees, the log, the progress bar, the help file list and the
// topic groups are handed over as pointers, so these must outlive the run. A form or project that
// does not exist leaves its fields at their defaults.
GenerationSetup MakeGenerationSetup(TGenerationKind kind, const std::string& templateName,
                                    bool dontRunCompiler, const std::string& outputFolder) {
  const bool html = kind == TGenerationKind::Html;
  GenerationSetup s;
  s.TemplateFolder = GetTemplatesFolder();
  // An HTML run never starts the compiler, and the same flag keeps DeleteListedFiles from deleting
  // anything after it.
  s.DontRunCompiler = html || dontRunCompiler;
  if (html) s.OutputFolder = outputFolder;
  if (BusyForm != nullptr) s.ProgressBar = &BusyForm->FileProgressBar;
  if (QuorvelForm != nullptr) {
    TQuorvelForm& f = *QuorvelForm;
    s.ProjectFile = f.ProjectFileName;
    s.TopicsTree = &f.TopicsTreeView;
    s.ContentsTree = &f.ContentsTree;
    s.HierarchyTree = &f.HierarchyTree;
    s.Log = &f.ErrorLog;
    s.UnitList = f.UnitList;
    s.IgnorePropGetSet = f.HelpIgnorePropGetSet.Checked;
    s.IgnoreProtectedMethods = f.HelpIgnoreProtectedMethods.Checked;
    s.AddEventTypes = f.HelpAddEventTypes.Checked;
    s.CreateHelpIfErrors = f.CreateHelpIfErrors.Checked;
    s.HelpFiles = &f.HelpFiles;
    if (TProject* project = f.Project) {
      const TProjectSettings& p = project->Settings;
      s.TopicGroupList = &project->TopicGroupList;
      s.TemplateName =
          templateName.empty() ? (html ? p.HtmlTemplate : p.WinHelpTemplate) : templateName;
      // A mask of 0 makes Execute do a single round with version 0, which PassBaseName leaves out
      // of the file names.
      s.VclVersionMask = html ? 0u : static_cast<std::uint32_t>(p.VclVersionMask);
      s.SingleVclVersion = p.NoVclVersion;
      s.Title = p.HelpTitle;
      s.DefaultTopic = Trim(p.DefaultTopic);
      s.Copyright = p.HelpCopyright;
      s.TemplateVars = p.TemplateVars;
      s.Footer = p.Footer;
      if (!html) {
        s.Citation = p.Citation;
        s.WindowDefinitions = p.WindowSizes;
        s.Charset = p.Charset;
        s.HelpLanguage = p.HelpLanguage;
        s.IgnoreNonSpacing = p.IgnoreNonSpacing;
        s.IgnoreSymbols = p.IgnoreSymbols;
        s.IndexSeparators = p.IndexSeparators;
        s.DontCompress = p.DontCompress;
      }
    } else if (!templateName.empty()) {
      s.TemplateName = templateName;
    }
  }
  if (OptionsForm != nullptr) {
    TOptionsForm& o = *OptionsForm;
    s.LanguageMode =
        ModeOfFilesCreated(html ? o.HtmlFilesCreated.ItemIndex : o.WinFilesCreated.ItemIndex);
    s.WantDelphi = html ? o.HtmlDelphiCheck.Checked : o.WinDelphiCheck.Checked;
    s.WantCpp = html ? o.HtmlCppCheck.Checked : o.WinCppCheck.Checked;
    s.WantCSharp = html ? o.HtmlCsCheck.Checked : o.WinCsCheck.Checked;
  }
  return s;
}

THelpFile::THelpFile() : TThread(true) {
  // A name listed by several passes is kept once, so it is deleted and logged once.
  DeleteList.SetSorted(true);
  DeleteList.SetDuplicates(TDuplicates::dupIgnore);
}

// The worker must have ended before the members go, since Execute uses them until its last line.
THelpFile::~THelpFile() { TerminateAndWait(); }

void THelpFile::Setup(const GenerationSetup& s) {
  ProjectFile = s.ProjectFile;
  TemplateName = s.TemplateName;
  LanguageMode = s.LanguageMode;
  VclVersionMask = s.VclVersionMask;
  TopicsTree = s.TopicsTree;
  ContentsTree = s.ContentsTree;
  HierarchyTree = s.HierarchyTree;
  Log = s.Log;
  ProgressBar = s.ProgressBar;
  UnitList = s.UnitList;
  IgnorePropGetSet = s.IgnorePropGetSet;
  IgnoreProtectedMethods = s.IgnoreProtectedMethods;
  AddEventTypes = s.AddEventTypes;
  SingleVclVersion = s.SingleVclVersion;
  Title = s.Title;
  DefaultTopic = s.DefaultTopic;
  Copyright = s.Copyright;
  Citation = s.Citation;
  WindowDefinitions = s.WindowDefinitions;
  TemplateVars = s.TemplateVars;
  Footer = s.Footer;
  DontRunCompiler = s.DontRunCompiler;
  CreateHelpIfErrors = s.CreateHelpIfErrors;
  HelpFiles = s.HelpFiles;
  TopicGroupList = s.TopicGroupList;
  Charset = s.Charset;
  HelpLanguage = s.HelpLanguage;
  IgnoreNonSpacing = s.IgnoreNonSpacing;
  IgnoreSymbols = s.IgnoreSymbols;
  IndexSeparators = s.IndexSeparators;
  DontCompress = s.DontCompress;
  OutputFolder = s.OutputFolder;
  TemplateFolder = s.TemplateFolder;
  wantDelphi_ = s.WantDelphi;
  wantCpp_ = s.WantCpp;
  wantCSharp_ = s.WantCSharp;

  // Read anew for each run, so a changed debug setting takes effect without a restart.
  VerboseCompile = ReadDebugSetting("Compiler") != 0;
  ThreadLog(_("Using template: "), TemplateName);
}

void THelpFile::ThreadLog(const std::string& a, const std::string& b) {
  if (Log != nullptr) LogTo(Log, a + b);
}

// Called from the exception handlers of Execute, where a second exception from logging would leave
// the thread function and skip GenerateDone.
void THelpFile::LogQuietly(const std::string& a, const std::string& b) noexcept {
  try {
    ThreadLog(a, b);
  } catch (...) {
    // Nothing more can be reported; the run still sends its end signal.
  }
}

void THelpFile::GenerateDone() { BusyDone(); }

// Gives the passes of one run distinct file names. For Box.x and version 6, Delphi gives Boxd6,
// C++ Boxb6, C# Boxs6 and combined Box6; with a single VCL version the Delphi name is just Boxd.
// An application pass gets Box whatever its version.
std::string THelpFile::PassBaseName(const std::string& projectFile, TLanguageMode languageMode,
                                    int version, bool singleVclVersion) {
  std::string base = ChangeFileExt(projectFile, "");
  const std::string number = singleVclVersion || version == 0 ? "" : std::to_string(version);
  switch (languageMode) {
    case kModeDelphi:
      return base + "d" + number;
    case kModeCpp:
      return base + "b" + number;
    case kModeCSharp:
      return base + "s" + number;
    case kModeCombined:
      return base + number;
    default:
      return base;
  }
}

void THelpFile::Execute() {
  try {
    ErrorCount = 0;
    // RunPass overwrites LanguageMode with the mode of each pass, so the loop has to test this
    // copy; otherwise a per-language run would look like a Delphi run after its first pass.
    const TLanguageMode m = LanguageMode;
    // Without a chosen version an application file is made for version 3: bit 3 makes the loop
    // skip 0 to 2.
    if (m == kModeApplication && VclVersionMask == 0) VclVersionMask = 1u << 3;
    if (ProgressBar != nullptr) Synchronize([bar = ProgressBar] { bar->SetVisible(true); });

    // Each set bit of the mask is a version, taken in rising order: a mask of 0x50 gives passes
    // for 4 and then 6.
    for (int v = 0; v <= 31; ++v) {
      if (VclVersionMask != 0 && (VclVersionMask & (1u << v)) == 0) continue;
      if (m == kModePerLanguage) {
        // RunPass returns false only when the thread is terminated, not when the pass had errors,
        // so a faulty Delphi pass does not hold back the C++ one. The break leaves the version
        // loop.
        if (WantDelphi() && !RunPass(kModeDelphi, "Creating Help for Delphi: ", v)) break;
        if (WantCpp() && !RunPass(kModeCpp, "Creating Help for C++: ", v)) break;
        if (WantCSharp() && !RunPass(kModeCSharp, "Creating Help for C#: ", v)) break;
      } else if (m == kModeCombined || m == kModeApplication) {
        if (!RunPass(m,
                     m == kModeCombined ? "Creating Combined Help: " : "Creating Normal Help: ", v))
          break;
      }
      // These runs make one round only; with several bits set, the lowest version is the one used.
      if (m == kModeApplication || SingleVclVersion || VclVersionMask == 0) break;
    }

    DeleteListedFiles();
  } catch (const std::exception& e) {
    // Counted before logging, so the run is known as failed even when the message cannot be
    // written.
    ++ErrorCount;
    LogQuietly(kMsgInternalError, e.what());
  } catch (...) {
    ++ErrorCount;
    LogQuietly(kMsgInternalError, "generation run");
  }
  try {
    if (ProgressBar != nullptr) Synchronize([bar = ProgressBar] { bar->SetVisible(false); });
    if (IsTerminated()) ThreadLog(_("... Generate ABORTED!"));
  } catch (...) {
    // The end signal below is what matters now.
  }
  GenerateDone();
}

// ErrorCount covers the whole run, so one error in one pass keeps the listed files of all passes.
void THelpFile::DeleteListedFiles() {
  // Only a WinHelp run gets here with DontRunCompiler clear.  Its output
  // folder is the project's, where the help sources are written.
  if (DontRunCompiler || ErrorCount != 0) return;
  DeleteListedFilesIn(ExtractFilePath(ProjectFile));
}

void THelpFile::DeleteListedFilesIn(const std::string& outputFolder) {
  const std::string folder =
      IncludeTrailingPathDelimiter(outputFolder.empty() ? GetCurrentDir() : outputFolder);
  // A folder the walk may empty: the output folder or one inside it, as the
  // folder resolves.
  const auto insideOutput = [&](const std::string& dir) {
    std::string resolved;
    return ResolvesInside(folder, dir, resolved, TFolderItself::Inside);
  };
  for (int i = 0; i < DeleteList.Count(); ++i) {
    const std::string& name = DeleteList.Strings(i);
    // A leading delimiter or a drive such as "C:" marks a full path, which is checked as it
    // stands. Other names are taken relative to the output folder, not to the current one.
    const bool absolute =
        !name.empty() && (IsPathDelimiterChar(name[0]) || (name.size() > 1 && name[1] == ':'));
    std::string inside;
    // Joining the folder and the name proves nothing, as the name may hold ".." parts; only the
    // resolved path tells whether it stays inside. A refused name is skipped and the others still
    // go on.
    if (!ResolvesInside(folder, absolute ? name : folder + name, inside)) {
      ThreadLog(_("Refused to delete files outside the export folder: "), name);
      continue;
    }
    ThreadLog(_("Deleting: "), name);
    // A link met on the way is deleted as a file, never followed.
    DeleteFolderTree(inside, [&](const std::string& path) {
      // The parent folder is tested, not the entry: a link that lies in the output folder passes
      // even when its target is elsewhere, while an entry reached through such a link does not.
      return !insideOutput(ExcludeTrailingPathDelimiter(ExtractFilePath(path)));
    });
    // A name without wildcards that is still there was not deleted: a folder
    // goes only with everything in it.
    if (name.find_first_of("*?") != std::string::npos) continue;
    if (DirectoryExists(inside))
      ThreadLog(_("Not deleted (a folder that still holds files): "), name);
    else if (FileExists(inside))
      ThreadLog(_("Not deleted: "), name + " (" + LastFileError() + ")");
  }
}

// Sets the mode that CompileHelp reads, so it must come first. The result says whether the run may
// go on; errors go into ErrorCount instead.
bool THelpFile::RunPass(std::uint8_t mode, const char* line, int version) {
  LanguageMode = mode;
  // The line names what the pass makes: its files' base name.
  ThreadLog(_(line), ExtractFileName(PassBaseName(ProjectFile, mode, version, SingleVclVersion)));
  ErrorCount += CompileHelp(version);
  return !IsTerminated();
}

int THelpFile::CompileHelp(int version) {
  int errors = 0;
  VclVersion = version;
  // For the rest of this call ProjectFile is the base name of the pass, to which the file names
  // are built by adding an extension. It is put back on every way out; otherwise a C++ pass after
  // a Delphi one would start from Boxd6 and write Boxd6b6.
  TRestoreScope<std::string> restore(
      ProjectFile, PassBaseName(ProjectFile, LanguageMode, version, SingleVclVersion));

  compilerWarnings_ = 0;
  compilerRan_ = false;
  // Taken before the pass logs anything from its sources, so that earlier passes' warnings stay
  // out of its summary.
  passLogStart_ = LogLineCount();
  std::vector<TFileStamp> before;
  // The stamps must be taken before GenerateSource writes, as the summary counts files by
  // comparing old and new stamps.
  if (MakesHelpFile())
    for (const std::string& file : PassFiles()) before.push_back(HelpFileStamp(file));

  try {
    errors += GenerateSource();
  } catch (const std::exception& e) {
    // An unwritten help project or keyword file would otherwise end as a
    // sound pass.
    ++errors;
    ThreadLog(_("ERROR creating help source file(s)..."), std::string(" ") + e.what());
  }
  if (errors != 0 && MakesHelpFile()) {
    if (CreateHelpIfErrors)
      ThreadLog(_("Errors Found!"));
    else
      ThreadLog(kMsgErrorsNoHelpFile);
  }
  // A cancelled pass drops the errors counted so far and gets no summary; RunPass then ends the
  // loop.
  if (IsTerminated()) return 0;
  const bool compile = !DontRunCompiler && (errors == 0 || CreateHelpIfErrors);
  if (compile) errors += RunCompiler();
  if (MakesHelpFile()) LogPassSummary(before, errors, compile);
  return errors;
}

std::vector<std::string> THelpFile::PassFiles() const {
  std::vector<std::string> files;
  // LogPassSummary pairs these names with the earlier stamps by position, so both calls must give
  // the same order.
  for (const char* ext : {".rtf", ".cnt", ".hpj", ".als", ".hlp"})
    files.push_back(ProjectFile + ext);
  return files;
}

void THelpFile::LogPassSummary(const std::vector<TFileStamp>& before, int errors, bool compiled) {
  const std::vector<std::string> files = PassFiles();
  int written = 0;
  for (std::size_t i = 0; i < files.size() && i < before.size(); ++i)
    if (WrittenSince(before[i], HelpFileStamp(files[i]))) ++written;
  std::string line = ExtractFileName(ProjectFile) + ": " + std::to_string(written) +
                     " files written, " + std::to_string(errors) + " errors, " +
                     std::to_string(compilerWarnings_ + OwnWarningsSince(passLogStart_)) +
                     " warnings, ";
  // The parameter only tells that RunCompiler was called. A missing project file, compiler or wine
  // returns before the process starts, which is the "not started" case.
  if (compilerRan_)
    line += "compiler run";
  else if (compiled)
    line += "compiler not run (not started)";
  else if (DontRunCompiler)
    line += "compiler not run (Don't Run Compiler)";
  else
    line += "compiler not run (errors in the sources)";
  ThreadLog(_("Pass ended: "), line);
}

// Reads the log through Synchronize, as other threads may append to it; without a log the count is
// 0.
int THelpFile::LogLineCount() {
  int count = 0;
  if (Log != nullptr) Synchronize([&] { count = Log->Count(); });
  return count;
}

int THelpFile::OwnWarningsSince(int from) {
  if (Log == nullptr) return 0;
  const std::string translated = _("WARNING");
  int count = 0;
  Synchronize([&] {
    // A log cleared meanwhile holds only lines of the pass.
    for (int i = from <= Log->Count() ? from : 0; i < Log->Count(); ++i) {
      const std::string& line = Log->Line(i);
      if (line.starts_with("WARNING") || (!translated.empty() && line.starts_with(translated)))
        ++count;
    }
  });
  return count;
}

int CountCompilerWarnings(const TStringList& lines) {
  int count = 0;
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string& line = lines.Strings(i);
    // The word stands at the start of a line or after a file name and colon. A line that fits both
    // forms counts once.
    if (line.rfind("Warning:", 0) == 0 || line.find(": Warning:") != std::string::npos) ++count;
  }
  return count;
}

int THelpFile::RunCompiler() {
  const std::string hlp = ProjectFile + ".hlp";
  const TFileStamp before = HelpFileStamp(hlp);
  // Every way out that leaves no new help file is one error.
  auto notCreated = [&] {
    ThreadLog(_(kMsgHelpNotCreated), hlp);
    return 1;
  };

  // A log left by an earlier run must go first, because finding the file after the run is taken as
  // proof that this run wrote it.
  DeleteFile(LogFile);
  if (!FileExists(HpjFile)) {
    ThreadLog(_("Couldn't find project file: "), HpjFile);
    return notCreated();
  }
  const std::string compiler = FindCompiler(true);
  if (compiler.empty()) {
    ThreadLog(_("ERROR: No compiler found"));
    return notCreated();
  }
  ThreadLog(_("Compiling file(s)..."));
  BusyFileLine(ExtractFileName(HpjFile));
  BusyStatusLine("Compiling help file");

  // A Windows compiler runs under wine and sees the project in Windows form.
  const bool underWine = IsWindowsProgram(ToNativePath(compiler));
  std::vector<std::string> args = SplitSwitches(CompilerSwitches);
  // The project file has to follow the switches as the last argument.
  args.push_back(underWine ? CompilerPath(HpjFile) : ToNativePath(HpjFile));
  if (underWine && FindProgramOnPath("wine").empty()) {
    ThreadLog(_("Couldn't run compiler/path: "), compiler);
    ThreadLog(_("A Windows help compiler needs wine: install the package "), "\"wine\"");
    return notCreated();
  }
  if (VerboseCompile) {
    std::string cmd = underWine ? "wine " + compiler : compiler;
    for (const std::string& a : args) cmd += " " + a;
    ThreadLog(_("Using: "), compiler);
    ThreadLog(_("Cmd Line: "), cmd);
  }

  ProcessOptions options;
  options.NewProcessGroup = true;
  options.NullStdStreams = true;
  // Terminating the thread reaches the running compiler through this callback; run.Stopped then
  // tells a cancel from a normal end.
  options.StopRequested = [this] { return IsTerminated(); };
  const ProcessResult run = RunProcess(compiler, args, options);
  if (!run.Started) {
    ThreadLog(_("Couldn't run compiler/path: "), compiler);
    if (!run.Error.empty()) ThreadLog(run.Error);
    return notCreated();
  }
  compilerRan_ = true;
  if (VerboseCompile) ThreadLog("ExecInfo.hProcess: ", std::to_string(run.Pid));
  if (run.Stopped) {
    // Cancelled: what the compiler left is not a help file.
    DeleteFile(hlp);
    // A cancel is not an error.
    return 0;
  }
  if (VerboseCompile) {
    ThreadLog("WAIT_OBJECT_0");
    ThreadLog("Exit code: ", std::to_string(run.ExitCode));
  }
  // Judged before AfterCompile, whose renames touch the file either way.
  const bool created = WrittenSince(before, HelpFileStamp(hlp));

  // The causes add up: exit code 1, two errors from the log and no new help file give 1 + 2 + 1 =
  // 4.
  int errors = 0;
  // A compiler that says it failed has failed, whatever file it left.
  if (run.ExitCode != 0) {
    ThreadLog(_(kMsgCompilerExitCode), std::to_string(run.ExitCode));
    ++errors;
  }
  if (FileExists(LogFile) && !FileIsReadOnly(LogFile)) {
    TStringList lines;
    lines.LoadFromFile(LogFile);
    // Runs before the lines are shown and counted, so both use the list as the filter leaves it.
    errors += FilterCompileLog(lines);
    if (Log != nullptr) {
      // The list is captured by reference, which works because Synchronize returns only after the
      // lines have been appended.
      Synchronize([this, &lines] {
        for (int i = 0; i < lines.Count(); ++i) Log->Append(lines.Strings(i));
      });
    }
    compilerWarnings_ = CountCompilerWarnings(lines);
    if (compilerWarnings_ > 0)
      ThreadLog(_(kMsgCompilerWarnings), std::to_string(compilerWarnings_));
    AfterCompile();
    if (created) {
      ThreadLog(_("Generated Help file"));
      ThreadLog("");
      return errors;
    }
  } else if (FileExists(LogFile)) {
    ThreadLog(_("compiler aborted: Log file locked: "), LogFile);
  } else {
    ThreadLog(_("compiler has aborted: Log file missing: "), LogFile);
  }
  // Also reached with a locked or missing log: a newly written help file then adds no further
  // error, and the exit code alone decides the count.
  return created ? errors : errors + notCreated();
}

}  // namespace qv
