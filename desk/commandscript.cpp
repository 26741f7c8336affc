#include "desk/commandscript.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "desk/generatecommands.h"
#include "desk/importcommands.h"
#include "desk/mainform.h"
#include "desk/optionscommands.h"
#include "desk/projectcommands.h"
#include "desk/projectfile.h"
#include "desk/projectlists.h"
#include "desk/projectoptions.h"
#include "desk/starter.h"
#include "desk/topicpanel.h"
#include "model/helptopicfile.h"
#include "model/misc.h"
#include "output/hlpreport.h"
#include "output/htmlhelpfile.h"
#include "output/winhelpfile.h"
#include "platform/dialogs.h"
#include "platform/confine.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/scopes.h"
#include "platform/textutil.h"
#include "services/globals.h"

namespace qv {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Splitting a line

namespace {

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

}  // namespace

TScriptTokens SplitScriptLine(std::string_view line) {
  // One pass over the line: `at` is where the rest of the line begins, and
  // nothing of the rest is copied or moved while it is split.
  TScriptTokens out;
  const std::string_view text = TrimView(line);
  const std::size_t n = text.size();
  const auto endOfWord = [&](std::size_t i) {  // the next blank, tab or quote from i
    while (i < n && !IsBlankOrTab(text[i]) && text[i] != '"') ++i;
    return i;
  };
  std::size_t at = 0;
  while (at < n) {
    std::string token;
    if (text[at] == '"') {
      const std::size_t close = text.find('"', at + 1);
      if (close == std::string_view::npos) {
        token = text.substr(at + 1);
        at = n;
      } else {
        token = text.substr(at + 1, close - at - 1);
        at = close + 1;
        if (at < n && IsBlankOrTab(text[at])) token += text[at++];
      }
    } else if (const std::size_t q = endOfWord(at); q == n || text[q] != '"') {
      // A token ends at its first blank or tab, which it keeps.
      const std::size_t end = q < n ? q + 1 : q;
      token = text.substr(at, end - at);
      at = end;
    } else {
      // A quote inside the token is dropped; a second one ends the token and
      // the rest goes on after it.
      token = text.substr(at, q - at);
      const std::size_t q2 = endOfWord(q + 1);
      if (q2 < n && text[q2] == '"') {
        token += text.substr(q + 1, q2 - q - 1);
        at = q2 + 1;
      } else {
        const std::size_t end = q2 < n ? q2 + 1 : q2;
        token += text.substr(q + 1, end - q - 1);
        at = end;
        if (const std::size_t r = text.find('"', at); r != std::string_view::npos) {
          token += text.substr(at, r - at);
          at = std::min(n, r + 2);
        } else {
          out.Unterminated.push_back(token);
        }
      }
    }
    out.Tokens.push_back(std::move(token));
    while (at < n && IsTrimmedByte(text[at])) ++at;
  }
  return out;
}

// ---------------------------------------------------------------------------
// Hooks and outcome

TScriptActions& ScriptActions() {
  static TScriptActions actions;
  return actions;
}

std::string& ScriptTemplate() {
  static std::string name;
  return name;
}

TScriptOutcome& ScriptOutcome() {
  static TScriptOutcome outcome;
  return outcome;
}

int ScriptExitCode() {
  const TScriptOutcome& o = ScriptOutcome();
  if (o.NotRun) return 2;
  if (o.Aborted) return 3;
  return o.Failed ? 1 : 0;
}

namespace {

// The beginnings of the lines that say a file could not be read or written
// (a source, a template page, a project, a page or a picture written, ...),
// each as the code that logs it spells it: such a line fails a run whatever
// word it begins with.  One row per message.
constexpr std::string_view kFileFailureMessages[] = {
    // read
    "Import ERROR: Can't open file: ",
    "Import ERROR: Can't find file: ",
    "Cannot read template file: ",
    "Template file could not be read: ",
    "Can't read command file: ",
    "Couldn't find file: ",
    "Can't open file: ",
    "Can't open Bitmap: ",
    "INTERNAL: Can't read hierarchy file: ",
    "Can't read the bullet settings: ",
    "Can't read the Find settings: ",
    // written
    "Can't save file: ",
    "Cannot write file ",
    "Cannot create file ",
    "Couldn't create file: ",
    "Couldn't copy file: ",
    "Template file could not be written: ",
    "Can't write to help project file:",
    "Can't write to help file:",
    "Can't create new WinHelp file - is the File already Open? ",
    "Can't save the bullet settings: ",
    "Can't write the Find settings: ",
};

bool BeginsWithMessage(std::string_view line, std::string_view message) {
  if (line.starts_with(message)) return true;
  const std::string translated = _(std::string(message));
  return !translated.empty() && translated != message && line.starts_with(translated);
}

}  // namespace

std::span<const std::string_view> FileFailureMessages() { return kFileFailureMessages; }

bool IsFailureLine(std::string_view line) {
  if (BeginsWithMessage(line, "ERROR")) return true;
  return std::any_of(std::begin(kFileFailureMessages), std::end(kFileFailureMessages),
                     [&](std::string_view message) { return BeginsWithMessage(line, message); });
}

namespace {

// The longest chain of INCLUDEs, the top-level script counted.
constexpr std::size_t kMaxIncludeDepth = 16;

// Full names of the scripts running, the top-level one first.
std::vector<std::string>& IncludeStack() {
  static std::vector<std::string> stack;
  return stack;
}

// Where DELETE may act: the folder of the top-level script and the folders
// of the projects loaded before and during the run.  Saving a project
// elsewhere adds nothing.
std::vector<std::string>& DeleteRoots() {
  static std::vector<std::string> roots;
  return roots;
}

// The state of one run of one script.
struct TScriptRun {
  std::string FileName;
  int Line = 0;      // 1-based
  std::string Text;  // the trimmed line
  std::vector<std::string> Tokens;
  bool Quit = false;
  bool Stop = false;   // the run's result
  bool Ended = false;  // the command ended the run

  // Argument i (1 = the first after the command), trimmed; empty when missing.
  std::string Arg(std::size_t i) const { return i < Tokens.size() ? Trim(Tokens[i]) : ""; }
  // Argument i as written, without the blank that ended its token.
  std::string ArgAsWritten(std::size_t i) const {
    return i < Tokens.size() ? TrimRight(Tokens[i]) : "";
  }
  std::size_t ArgCount() const { return Tokens.empty() ? 0 : Tokens.size() - 1; }
};

TQuorvelForm& Form() { return *QuorvelForm; }
TProjectSettings& Settings() { return OpenProject->Settings; }

void Log(const std::string& line) { LogMessage(line); }

// A command's failure line: logged, and the run has failed.
void Fail(const std::string& line) {
  LogMessage(line);
  ScriptOutcome().Failed = true;
}

// Whether the program bound the hook a command needs; when not, the
// command logs that it is not available, which fails the run.
template <class Hook>
bool Available(const Hook& hook, const char* keyword) {
  if (hook) return true;
  Fail("ERROR: Command not available: " + std::string(keyword));
  return false;
}

void FilesCreatedChanged() {
  if (ScriptActions().FilesCreatedClick) ScriptActions().FilesCreatedClick();
}

bool IsAbsoluteName(const std::string& name) {
  return !name.empty() && (IsPathDelimiterChar(name[0]) || (name.size() > 1 && name[1] == ':'));
}

// A relative name against the current folder.
std::string FullName(const std::string& name) {
  if (IsAbsoluteName(name)) return name;
  return IncludeTrailingPathDelimiter(GetCurrentDir()) + name;
}

// A stored or relative path as an absolute native one, normalised, with
// every symbolic link resolved (as far as the path exists).
fs::path ResolvedPath(const std::string& path) {
  fs::path p = ToNativePath(path);
  if (p.is_relative()) p = fs::path(GetCurrentDir()) / p;
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(p, ec);
  return ec ? p.lexically_normal() : resolved;
}

// ---------------------------------------------------------------------------
// The commands

// A LOAD or APPEND that failed ends the whole run (an including script as
// well): what follows would work on a project other than the one named, and
// an export or a save could overwrite good output with it.
void EndRunAfterFailedLoad(TScriptRun& run, bool clear) {
  ScriptOutcome().Failed = true;
  Log(std::string("ERROR: Command file stopped: ") + (clear ? "LOAD" : "APPEND") + " failed" +
      " at Line " + std::to_string(run.Line));
  run.Stop = true;
  run.Ended = true;
}

void LoadOrAppend(TScriptRun& run, bool clear) {
  const std::string name = run.ArgAsWritten(1);
  if (name.empty()) {
    Fail(clear ? _("LOAD: No file specified")
               : _("APPEND: No file specified/doesn't exist") + " " + name);
    EndRunAfterFailedLoad(run, clear);
    return;
  }
  const std::string file = FullName(name);
  if (DirectoryExists(file)) {
    Fail((clear ? "LOAD: " : "APPEND: ") + file + _(" is a folder, not a project file"));
    return;
  }
  if (!FileExists(file)) {
    Fail(clear ? _("LOAD: File doesn't exist: ") + file
               : _("APPEND: No file specified/doesn't exist") + " " + name);
    EndRunAfterFailedLoad(run, clear);
    return;
  }
  Log((clear ? "LOAD:" : "APPEND:") + file);
  if (!Available(ScriptActions().LoadTopicFile, clear ? "LOAD" : "APPEND")) {
    EndRunAfterFailedLoad(run, clear);
    return;
  }
  if (!ScriptActions().LoadTopicFile(file, clear)) {
    EndRunAfterFailedLoad(run, clear);
    return;
  }
  DeleteRoots().push_back(ExtractFileDir(ResolvedPath(file).string()));
  if (!clear) {
    // The combined project is saved under a name of its own (SAVE file).
    Form().ProjectFileName.clear();
    Form().SetCaption("Combined Topics - Quorvel");
    Form().SetApplicationTitle(Form().Caption());
    MarkProjectModified();
  }
}

void CmdLoad(TScriptRun& run) { LoadOrAppend(run, true); }
void CmdAppend(TScriptRun& run) { LoadOrAppend(run, false); }

void CmdInclude(TScriptRun& run) {
  const std::string name = run.Arg(1);
  if (name.empty()) {
    Fail(_("INCLUDE: No file specified"));
    return;
  }
  const std::string folder = GetCurrentDir();
  if (RunCommandFile(name, true)) {
    run.Stop = true;
    run.Ended = true;
    return;
  }
  SetCurrentDir(folder);
}

void CmdSaveVcl(TScriptRun& run) {
  Log(TrimRight(run.Tokens[0]) + ":");
  if (Available(ScriptActions().SaveVclHierarchy, "SAVE_VCL")) ScriptActions().SaveVclHierarchy();
}

void CmdSaveErrors(TScriptRun& run) {
  const std::string name = run.ArgAsWritten(1);
  if (name.empty()) {
    Fail(_("SAVE_ERRORS: No file specified"));
    return;
  }
  Log(_("SAVE_ERRORS:" + name));
  if (!Form().ErrorLog.Items().SaveToFile(name))
    Fail(_("Can't save file: ") + name + ": " + LastFileError());
}

void CmdClearErrors(TScriptRun&) { Form().ErrorLog.Clear(); }

void CmdNew(TScriptRun&) {
  if (Available(ScriptActions().NewTopicFile, "NEW")) ScriptActions().NewTopicFile();
}

// Makes a name from a listed file absolute, in the file system's form.
std::string AbsoluteFileName(const std::string& name) {
  fs::path p = ToNativePath(name);
  if (p.is_relative()) p = fs::path(GetCurrentDir()) / p;
  return p.lexically_normal().string();
}

void CmdSave(TScriptRun& run) {
  const std::string name = run.ArgAsWritten(1);
  TQuorvelForm& w = Form();
  const std::string previous = w.ProjectFileName;
  if (!name.empty()) {
    w.ProjectFileName = AbsoluteFileName(name);
    Log(_("SAVE:") + w.ProjectFileName);
  } else if (!w.ProjectFileName.empty()) {
    Log(_("SAVE (AS):") + w.ProjectFileName);
  } else {
    Fail(_("SAVE: No file specified"));
    return;
  }
  if (Available(ScriptActions().SaveTopicFile, "SAVE") && ScriptActions().SaveTopicFile()) {
    // Nothing was written: the project keeps the name it has a file under.
    w.ProjectFileName = previous;
    ScriptOutcome().Failed = true;
  }
}

// The text of DEFAULT, TITLE, COPYRIGHT, CITATION and FOOTER: the line from
// the second character after the keyword, trimmed, quotes and all.
std::string LineValue(const TScriptRun& run, std::string_view keyword) {
  const std::size_t from = keyword.size() + 1;
  if (run.Text.size() <= from) return {};
  return Trim(std::string_view(run.Text).substr(from, 9999));
}

void CmdDefault(TScriptRun& run) { Settings().DefaultTopic = LineValue(run, "DEFAULT"); }
void CmdTitle(TScriptRun& run) { Settings().HelpTitle = LineValue(run, "TITLE"); }
void CmdCopyright(TScriptRun& run) { Settings().HelpCopyright = LineValue(run, "COPYRIGHT"); }
void CmdCitation(TScriptRun& run) { Settings().Citation = LineValue(run, "CITATION"); }
void CmdFooter(TScriptRun& run) { Settings().Footer = LineValue(run, "FOOTER"); }

// A word of a GENERATE or IMPORT line that sets one option.
struct TOptionWord {
  const char* Word;
  void (*Apply)();
};

TOptionsForm& Options() { return *OptionsForm; }
void SetDontRunCompiler(bool on) { Form().Actions.SetChecked(kDontRunCompiler, on); }

const TOptionWord kGenerateOptions[] = {
    {"-ADD_PROP_FUNCS", [] { Form().HelpIgnorePropGetSet.Checked = false; }},
    {"-NO_ADD_PROP_FUNCS", [] { Form().HelpIgnorePropGetSet.Checked = true; }},
    {"-ADD_EVENT_TYPES", [] { Form().HelpAddEventTypes.Checked = true; }},
    {"-NO_ADD_EVENT_TYPES", [] { Form().HelpAddEventTypes.Checked = false; }},
    {"-COMPRESS_HELP", [] { Settings().DontCompress = false; }},
    {"-NO_COMPRESS_HELP", [] { Settings().DontCompress = true; }},
    {"-SINGLE_VCL_VERSION", [] { Settings().NoVclVersion = true; }},
    {"-NO_SINGLE_VCL_VERSION", [] { Settings().NoVclVersion = false; }},
    {"-PROTECTED_METHODS", [] { Form().HelpIgnoreProtectedMethods.Checked = false; }},
    {"-NO_PROTECTED_METHODS", [] { Form().HelpIgnoreProtectedMethods.Checked = true; }},
    {"-NO_COMPILE", [] { SetDontRunCompiler(true); }},
    {"-COMPILE", [] { SetDontRunCompiler(false); }},
    {"-FORCE_COMPILE", [] { Form().CreateHelpIfErrors.Checked = true; }},
    {"-NO_FORCE_COMPILE", [] { Form().CreateHelpIfErrors.Checked = false; }},
};

// Checking one of the three documentation-comment kinds unchecks the others.
void CheckDocType(TCheckBox TOptionsForm::*box, bool on) {
  TOptionsForm& o = Options();
  (o.*box).Checked = on;
  if (!on) return;
  for (TCheckBox TOptionsForm::*other :
       {&TOptionsForm::JavaDoc, &TOptionsForm::XmlDoc, &TOptionsForm::PasDoc})
    if (other != box) (o.*other).Checked = false;
}

void SetCommentTokens(bool on) {
  Options().SpecialCommentTokens.Checked = on;
  Options().SpecialCommentToken.Enabled = on;
}

void SetIgnoreTokens(bool on) {
  Options().SpecialIgnoreTokens.Checked = on;
  Options().SpecialIgnoreToken.Enabled = on;
}

void SetHierarchyOnly(bool on) {
  Form().ImportHierarchyOnly.Checked = on;
  if (on) Form().ImportSDKHierarchyOnly.Checked = false;
}

const TOptionWord kImportOptions[] = {
    {"-PROP_FUNCS", [] { Form().ImportIgnoreGetSet.Checked = false; }},
    {"-NO_PROP_FUNCS", [] { Form().ImportIgnoreGetSet.Checked = true; }},
    {"-PROP_FUNCS_IN_METHODS", [] { Form().IgnorePropFuncs.Checked = false; }},
    {"-NO_PROP_FUNCS_IN_METHODS", [] { Form().IgnorePropFuncs.Checked = true; }},
    {"-HIERARCHY_ONLY", [] { SetHierarchyOnly(true); }},
    {"-NO_HIERARCHY_ONLY", [] { SetHierarchyOnly(false); }},
    {"-PROTECTED_METHODS", [] { Options().ImportProtectedFuncs.Checked = true; }},
    {"-NO_PROTECTED_METHODS", [] { Options().ImportProtectedFuncs.Checked = false; }},
    {"-LOCAL_VARS", [] { Options().ImportLocalVars.Checked = true; }},
    {"-NO_LOCAL_VARS", [] { Options().ImportLocalVars.Checked = false; }},
    {"-LOCAL_FUNCS", [] { Options().ImportLocalFuncs.Checked = true; }},
    {"-NO_LOCAL_FUNCS", [] { Options().ImportLocalFuncs.Checked = false; }},
    {"-PROTECTED_VARS", [] { Options().ImportProtectedVars.Checked = true; }},
    {"-NO_PROTECTED_VARS", [] { Options().ImportProtectedVars.Checked = false; }},
    {"-PRIVATE_VARS", [] { Options().ImportPrivateVars.Checked = true; }},
    {"-NO_PRIVATE_VARS", [] { Options().ImportPrivateVars.Checked = false; }},
    {"-PTR_BUTTS_UP_TO_VARS", [] { Options().PtrButtsVars.Checked = true; }},
    {"-PTR_BUTTS_UP_TO_TYPE", [] { Options().PtrButtsVars.Checked = false; }},
    {"-PRIVATE_FUNCS", [] { Options().ImportPrivateFuncs.Checked = true; }},
    {"-NO_PRIVATE_FUNCS", [] { Options().ImportPrivateFuncs.Checked = false; }},
    {"-NO_CREATE_DESTROY_INHERITED", [] { Form().CreateDestroyInherited.Checked = false; }},
    {"-CREATE_DESTROY_INHERITED", [] { Form().CreateDestroyInherited.Checked = true; }},
    {"-PME_CONTENTS", [] { Options().NoPMEContents.Checked = false; }},
    {"-NO_PME_CONTENTS", [] { Options().NoPMEContents.Checked = true; }},
    {"-COMMENTS_BEFORE", [] { Options().CommentPos.ItemIndex = 0; }},
    {"-COMMENTS_AFTER", [] { Options().CommentPos.ItemIndex = 1; }},
    {"-FUNC_COMMENTS_DECL", [] { Options().FunctionComments.ItemIndex = 0; }},
    {"-FUNC_COMMENTS_IMPL", [] { Options().FunctionComments.ItemIndex = 1; }},
    {"-FUNC_COMMENTS_BOTH", [] { Options().FunctionComments.ItemIndex = 2; }},
    {"-IGNORE_COMMENTS", [] { Options().IgnoreAllComments.Checked = true; }},
    {"-IMPORT_COMMENTS", [] { Options().IgnoreAllComments.Checked = false; }},
    {"-JAVADOC_COMMENTS", [] { CheckDocType(&TOptionsForm::JavaDoc, true); }},
    {"-NO_JAVADOC_COMMENTS", [] { CheckDocType(&TOptionsForm::JavaDoc, false); }},
    {"-XMLDOC_COMMENTS", [] { CheckDocType(&TOptionsForm::XmlDoc, true); }},
    {"-NO_XMLDOC_COMMENTS", [] { CheckDocType(&TOptionsForm::XmlDoc, false); }},
    {"-PASDOC_COMMENTS", [] { CheckDocType(&TOptionsForm::PasDoc, true); }},
    {"-NO_PASDOC_COMMENTS", [] { CheckDocType(&TOptionsForm::PasDoc, false); }},
    {"-SPEC_COMMENT_TOKEN", [] { SetCommentTokens(true); }},
    {"-NO_SPEC_COMMENT_TOKEN", [] { SetCommentTokens(false); }},
    {"-IGNORE_COMMENT_TOKEN", [] { SetIgnoreTokens(true); }},
    {"-NO_IGNORE_COMMENT_TOKEN", [] { SetIgnoreTokens(false); }},
    {"-NO_DIFF_OVERWRITE", [] {}},
    {"-DIFF_OVERWRITE", [] {}},
};

template <std::size_t N>
bool ApplyOption(const TOptionWord (&table)[N], const std::string& word) {
  for (const TOptionWord& row : table)
    if (word == row.Word) {
      row.Apply();
      return true;
    }
  return false;
}

// A whole number as the version argument reads one: an optional sign and
// decimal digits, nothing else.
bool IsWholeNumber(const std::string& s) {
  std::size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
  if (i == s.size()) return false;
  for (; i < s.size(); ++i)
    if (!IsAsciiDigit(s[i])) return false;
  return true;
}

std::string LineSuffix(const TScriptRun& run) { return " at Line " + std::to_string(run.Line); }

// The language checks of one output, in the order Delphi, C++, C#.
struct TLanguageChecks {
  TCheckBox* Delphi;
  TCheckBox* Cpp;
  TCheckBox* Cs;
  TRadioGroup* FilesCreated;
};

// The words both GENERATE and EXPORT_HTML know: languages and "Files
// Created" choices.  True when `word` was one of them.
bool ApplyLanguageWord(const std::string& word, const TLanguageChecks& c) {
  if (word == "BCB" || word == "CPP") {
    c.Cpp->Checked = true;
  } else if (word == "DELPHI") {
    c.Delphi->Checked = true;
  } else if (word == "C#") {
    c.Cs->Checked = true;
  } else if (word == "BOTH" || word == "ALL") {
    c.FilesCreated->ItemIndex = 1;
    c.Delphi->Checked = c.Cpp->Checked = c.Cs->Checked = true;
  } else if (word == "NORMAL") {
    c.FilesCreated->ItemIndex = 0;
  } else if (word == "COMBINED") {
    c.FilesCreated->ItemIndex = 2;
  } else {
    return false;
  }
  FilesCreatedChanged();
  return true;
}

void CmdGenerate(TScriptRun& run) {
  TOptionsForm& o = Options();
  TProjectSettings& s = Settings();
  const TLanguageChecks checks{&o.WinDelphiCheck, &o.WinCppCheck, &o.WinCsCheck,
                               &o.WinFilesCreated};
  const int savedMask = s.VclVersionMask;
  const bool savedDontRun = Form().Actions.Checked(kDontRunCompiler);
  const std::array<bool, 3> savedChecks{o.WinDelphiCheck.Checked, o.WinCppCheck.Checked,
                                        o.WinCsCheck.Checked};
  s.VclVersionMask = 0;
  o.WinDelphiCheck.Checked = o.WinCppCheck.Checked = o.WinCsCheck.Checked = false;
  bool report = false, otherOutput = false;
  std::string reportFile, otherWord;

  for (std::size_t i = 1; i < run.Tokens.size(); ++i) {
    const std::string arg = run.Arg(i);
    if (ApplyLanguageWord(arg, checks)) {
      Log("GENERATE:" + arg);
    } else if (arg.starts_with("TEMPLATE=")) {
      ScriptTemplate() = arg.substr(9);
      Log(arg);
    } else if (arg.starts_with("HTMLDIR=")) {
      Log(arg);
    } else if (arg == "REPORT") {
      if (i + 1 < run.Tokens.size()) {
        report = true;
        reportFile = run.Arg(++i);
        Log("GENERATE:" + arg);
      } else {
        Fail(_("No REPORT filename"));
      }
    } else if (arg == "HTMLHELP" || arg == "MANUAL") {
      if (!otherOutput) otherWord = arg;
      otherOutput = true;
      Log(_("GENERATE:") + arg);
    } else if (ApplyOption(kGenerateOptions, arg)) {
    } else if (IsWholeNumber(arg)) {
      // Versions are bits of a 32-bit mask: a negative one, or one without
      // a bit of its own, is not a version.
      int n = 0;
      const bool fits = ParseInt(arg, n);
      if (fits && n > 0 && n < 32)
        s.VclVersionMask = static_cast<int>(static_cast<unsigned>(s.VclVersionMask) | (1u << n));
      else if (!fits || n != 0)
        Fail(_("Invalid VCL version: ") + arg);
    } else if (arg.starts_with("-")) {
      Log("WARNING: Unknown generate option: " + arg + LineSuffix(run));
    } else {
      // A misspelt language ("DELHPI") would silently leave it out.
      Fail("ERROR: Unknown generate word: " + arg + LineSuffix(run));
    }
  }

  // "Single file per Language" with no language chosen would make nothing.
  const bool noLanguage = o.WinFilesCreated.ItemIndex == fcSingleFilePerLanguage &&
                          !o.WinDelphiCheck.Checked && !o.WinCppCheck.Checked &&
                          !o.WinCsCheck.Checked;
  if (report) {
    if (Available(ScriptActions().GenerateReport, "GENERATE REPORT"))
      ScriptActions().GenerateReport(reportFile);
  } else if (otherOutput) {
    Fail("ERROR: Output not available: " + otherWord);
  } else if (noLanguage) {
    Fail(
        "ERROR: GENERATE: no language chosen (DELPHI, BCB, C#, BOTH or ALL), nothing to "
        "generate" +
        LineSuffix(run));
    s.VclVersionMask = savedMask;
  } else {
    if (Available(ScriptActions().GenerateWinHelp, "GENERATE") &&
        ScriptActions().GenerateWinHelp(ScriptTemplate()))
      ScriptOutcome().Failed = true;
    s.VclVersionMask = savedMask;
  }
  o.WinDelphiCheck.Checked = savedChecks[0];
  o.WinCppCheck.Checked = savedChecks[1];
  o.WinCsCheck.Checked = savedChecks[2];
  FilesCreatedChanged();
  ScriptTemplate().clear();
  SetDontRunCompiler(savedDontRun);
}

void CmdDelete(TScriptRun& run) {
  for (std::size_t i = 1; i < run.Tokens.size(); ++i) {
    const std::string mask = run.ArgAsWritten(i);
    Log("DELETE: " + mask);
    // Only what lies in the script's or a loaded project's folder tree goes,
    // the folder itself included.
    // ".." would name the folder above the one the mask lies in.
    if (ExtractFileName(mask) == "..") {
      Fail("ERROR: DELETE refused: " + mask + _(" names a parent folder"));
      continue;
    }
    const std::string folder = ExtractFilePath(mask);
    std::string where;
    if (std::none_of(DeleteRoots().begin(), DeleteRoots().end(), [&](const std::string& root) {
          return ResolvesInside(root, folder.empty() ? "." : folder, where, TFolderItself::Inside);
        })) {
      Fail("ERROR: DELETE refused: " + mask);
      continue;
    }
    DeleteFolderTree((fs::path(where) / ExtractFileName(mask)).string());
  }
}

void CmdImport(TScriptRun& run) {
  const bool reimport = run.Tokens[0].starts_with("REIMPORT");
  TOptionsForm& o = Options();
  TStringList files;
  bool examples = false;
  for (std::size_t i = 1; i < run.Tokens.size(); ++i) {
    const std::string arg = run.Arg(i);
    if (arg.empty()) continue;
    const bool hasNext = i + 1 < run.Tokens.size();
    if (arg == "-EXAMPLES") {
      examples = true;
    } else if (ApplyOption(kImportOptions, arg)) {
    } else if (arg == "-SPEC_COMMENT" && hasNext) {
      o.SpecialCommentToken.Text = run.Arg(++i);
    } else if (arg == "-IGNORE_COMMENT" && hasNext) {
      o.SpecialIgnoreToken.Text = run.Arg(++i);
    } else if (arg.starts_with("-")) {
      Log("WARNING: Unknown import option: " + arg + LineSuffix(run));
    } else {
      Log("IMPORT:" + arg);
      if (ScanFolderTree(arg, files, false) == 0) Fail("ERROR: Could not import:" + arg);
    }
  }
  // Options given in a script become the user's stored settings.
  if (ScriptActions().StoreUserSettings) ScriptActions().StoreUserSettings();
  TStringList absolute;
  for (const std::string& f : files) absolute.Add(AbsoluteFileName(f));

  const TQuorvelForm& w = Form();
  if (reimport) {
    if (w.ImportedFiles.Empty() && w.ImportedExampleFiles.Empty())
      Fail(_("No previous imported files: Line ") + std::to_string(run.Line));
    else if (Available(ScriptActions().ReImportFiles, "REIMPORT"))
      ScriptActions().ReImportFiles();
    return;
  }
  if (absolute.Empty()) return;
  if (!Available(ScriptActions().ImportFiles, "IMPORT")) return;
  if (ScriptActions().ImportFiles(absolute, examples)) {
    Log(_("IMPORT aborted by user."));
    ScriptOutcome().Aborted = true;
    run.Ended = true;
  }
}

void CmdExportHtml(TScriptRun& run) {
  TOptionsForm& o = Options();
  const TLanguageChecks checks{&o.HtmlDelphiCheck, &o.HtmlCppCheck, &o.HtmlCsCheck,
                               &o.HtmlFilesCreated};
  std::string folder;
  bool haveFolder = false;
  for (std::size_t i = 1; i < run.Tokens.size(); ++i) {
    const std::string arg = run.Arg(i);
    if (arg.starts_with("TEMPLATE=")) {
      ScriptTemplate() = arg.substr(9);
      Log(arg);
    } else if (arg.starts_with("HTMLDIR=")) {
      folder = arg.substr(8);
      haveFolder = true;
      Log(arg);
    } else if (ApplyLanguageWord(arg, checks)) {
      Log("WEB EXPORT:" + arg);
    }
  }
  TQuorvelForm& w = Form();
  const std::string projectFolder =
      w.ProjectFileName.empty() ? GetCurrentDir() : ExtractFileDir(w.ProjectFileName);
  SetCurrentDir(projectFolder);
  std::string target;
  if (haveFolder) {
    // A relative folder counts from the project's folder; an absolute one
    // is made where it points.
    target = IsAbsoluteName(folder) ? folder : IncludeTrailingPathDelimiter(projectFolder) + folder;
    if (!DirectoryExists(target)) ForceDirectories(target);
    if (!DirectoryExists(target)) {
      Fail("ERROR: Can't create Export Directory: " + folder);
      return;
    }
  } else {
    // Where the menu command exports: under the project's folder only.
    folder = w.HtmlDirectory;
    std::string error;
    if (!ProjectExportFolder(w.ProjectFileName, folder, target, error)) {
      Fail(error);
      return;
    }
  }
  Log("EXPORT:" + folder);
  if (!Available(ScriptActions().ExportHtml, "EXPORT_HTML")) return;
  if (ScriptActions().ExportHtml(target, ScriptTemplate())) ScriptOutcome().Failed = true;
}

void CmdStop(TScriptRun& run) {
  Log("STOP: Command file read stopped");
  run.Ended = true;
}

void CmdQuit(TScriptRun& run) {
  run.Quit = true;
  run.Ended = true;
}

void CmdLogComment(TScriptRun& run) {
  std::string text;
  for (std::size_t i = 1; i < run.Tokens.size(); ++i) text += run.Arg(i) + " ";
  Log(text);
}

struct TScriptCommand {
  const char* Keyword;
  void (*Run)(TScriptRun&);
};

// In the order they are tested: the first keyword the command token begins
// with wins.
constexpr TScriptCommand kCommands[] = {
    {"LOAD", CmdLoad},
    {"INCLUDE", CmdInclude},
    {"APPEND", CmdAppend},
    {"SAVE_VCL", CmdSaveVcl},
    {"SAVE_ERRORS", CmdSaveErrors},
    {"CLEAR_ERRORS", CmdClearErrors},
    {"NEW", CmdNew},
    {"SAVE", CmdSave},
    {"DEFAULT", CmdDefault},
    {"TITLE", CmdTitle},
    {"COPYRIGHT", CmdCopyright},
    {"CITATION", CmdCitation},
    {"FOOTER", CmdFooter},
    {"GENERATE", CmdGenerate},
    {"DELETE", CmdDelete},
    {"IMPORT", CmdImport},
    {"REIMPORT", CmdImport},
    {"EXPORT_HTML", CmdExportHtml},
    {"STOP", CmdStop},
    {"QUIT", CmdQuit},
    {"LOG_COMMENT", CmdLogComment},
};

void SetStatusPanel(const std::string& text) {
  if (ScriptActions().SetStatusPanel) ScriptActions().SetStatusPanel(text);
}

// Every line a top-level run logs that records an error fails the run.
class TFailureWatch {
 public:
  TFailureWatch() {
    id_ = Form().ErrorLog.OnChange.Subscribe([](TMessageLog::Change change, int line) {
      if (change == TMessageLog::Change::Added && line >= 0 &&
          IsFailureLine(Form().ErrorLog.Line(line)))
        ScriptOutcome().Failed = true;
    });
  }
  ~TFailureWatch() {
    if (QuorvelForm != nullptr) QuorvelForm->ErrorLog.OnChange.Unsubscribe(id_);
  }
  TFailureWatch(const TFailureWatch&) = delete;
  TFailureWatch& operator=(const TFailureWatch&) = delete;

 private:
  int id_ = 0;
};

}  // namespace

// ---------------------------------------------------------------------------
// Running

bool RunCommandFile(const std::string& name, bool nested) {
  if (QuorvelForm == nullptr || OptionsForm == nullptr || OpenProject == nullptr) return false;
  if (!nested) {
    ScriptOutcome() = {};
    Form().ErrorLog.Clear();
  }
  std::string file = name;
  if (!FileExists(file) && ExtractFileName(file).find('.') == std::string::npos) file += ".tpcc";
  if (!FileExists(file)) {
    Dlg().MessageDlg("Command File: " + name + " doesn't exist!", mtWarning, mbOK, 0);
    SetStatusPanel("");
    (nested ? ScriptOutcome().Failed : ScriptOutcome().NotRun) = true;
    return false;
  }
  const std::string fullName = ResolvedPath(file).string();
  std::vector<std::string>& stack = IncludeStack();
  // A script already running (itself, or a loop) or one level too many is
  // not run: the including script goes on with its next line, and the run
  // has failed.
  if (nested && std::find(stack.begin(), stack.end(), fullName) != stack.end()) {
    Fail("ERROR: INCLUDE refused: " + name + " is running already (a loop of INCLUDEs)");
    return false;
  }
  if (nested && stack.size() >= kMaxIncludeDepth) {
    Fail("ERROR: INCLUDE refused: " + name + " would be more than " +
         std::to_string(kMaxIncludeDepth) + " scripts deep");
    return false;
  }
  if (const std::string folder = ExtractFileDir(file); !ExtractFilePath(file).empty())
    SetCurrentDir(folder);
  TStringList lines;
  if (!lines.LoadFromFile(fullName)) {
    Fail(_("Can't read command file: ") + name + ": " + LastFileError());
    if (!nested) ScriptOutcome().NotRun = true;
    return false;
  }

  std::optional<TFailureWatch> watch;
  if (!nested) {
    watch.emplace();
    DeleteRoots() = {ExtractFileDir(fullName)};
    if (!Form().ProjectFileName.empty())
      DeleteRoots().push_back(ExtractFileDir(ResolvedPath(Form().ProjectFileName).string()));
    if (ScriptActions().RestoreUserSettings) ScriptActions().RestoreUserSettings();
  }
  stack.push_back(fullName);
  if (BusyForm != nullptr) BusyForm->SetCancelled(false);

  TScriptRun run;
  run.FileName = fullName;
  const int count = lines.Count();
  const std::string shortName = ExtractFileName(fullName);
  for (run.Line = 1; run.Line <= count; ++run.Line) {
    if (BusyForm != nullptr && BusyForm->Cancelled()) {
      ScriptOutcome().Aborted = true;
      break;
    }
    run.Text = Trim(lines.Strings(run.Line - 1));
    if (run.Text.empty() || run.Text[0] == '#') continue;
    char status[96];
    std::snprintf(status, sizeof status, ": Line %d of %d - Hold down 'Esc' to Abort", run.Line,
                  count);
    SetStatusPanel(shortName + status);
    TScriptTokens split = SplitScriptLine(run.Text);
    for (const std::string& t : split.Unterminated) Fail(_("Un-terminated string: ") + t);
    run.Tokens = std::move(split.Tokens);
    const auto command =
        std::find_if(std::begin(kCommands), std::end(kCommands),
                     [&](const TScriptCommand& c) { return run.Tokens[0].starts_with(c.Keyword); });
    if (command != std::end(kCommands))
      command->Run(run);
    else
      Fail("ERROR: Unknown command: " + TrimRight(run.Tokens[0]) + LineSuffix(run));
    if (run.Ended) break;
    if (ScriptActions().ProcessEvents) ScriptActions().ProcessEvents();
    if (ScriptActions().EscapeHeld && ScriptActions().EscapeHeld()) {
      Log("ERROR: Aborted Command File");
      ScriptOutcome().Aborted = true;
      run.Stop = true;
      break;
    }
  }
  stack.pop_back();
  // A job cancelled on the last line aborted the run as well.
  if (BusyForm != nullptr && BusyForm->Cancelled()) ScriptOutcome().Aborted = true;
  SetStatusPanel("");
  if (run.Quit) {
    ScriptOutcome().Quit = true;
    if (ScriptActions().CloseMainWindow) ScriptActions().CloseMainWindow();
  }
  return run.Stop;
}

bool CommandScriptRunning() { return !IncludeStack().empty(); }

void RunTopLevelScript(const std::string& name) {
  TScriptActions& a = ScriptActions();
  if (a.ScriptRunning) a.ScriptRunning(true);
  try {
    RunCommandFile(name, false);
  } catch (...) {
    IncludeStack().clear();
    if (a.ScriptRunning) a.ScriptRunning(false);
    throw;
  }
  if (a.ScriptRunning) a.ScriptRunning(false);
}

// ---------------------------------------------------------------------------
// The program's own operations

namespace {

bool GenerateWithWorker(const std::string& templateName) {
  TQuorvelForm& w = Form();
  if (w.ProjectFileName.empty()) {
    LogMessage(_("ERROR: The project has no file name: "), "GENERATE");
    return true;
  }
  CommitCurrentTopic();
  TWinHelpFile worker;
  worker.Setup(MakeGenerationSetup(TGenerationKind::WinHelp, templateName,
                                   w.Actions.Checked(kDontRunCompiler)));
  const int result = RunJob(worker, "Creating WinHelp File", w.TopicsTreeView.Items.Count());
  return result != mrOk || worker.ErrorCount != 0;
}

// The current folder comes back on every way out.
class TCurrentFolderScope {
 public:
  TCurrentFolderScope() : saved_(GetCurrentDir()) {}
  ~TCurrentFolderScope() { SetCurrentDir(saved_); }
  TCurrentFolderScope(const TCurrentFolderScope&) = delete;
  TCurrentFolderScope& operator=(const TCurrentFolderScope&) = delete;

 private:
  std::string saved_;
};

bool ExportWithWorker(const std::string& folder, const std::string& templateName) {
  TQuorvelForm& w = Form();
  w.HtmlDirectory = folder;
  CommitCurrentTopic();
  TCurrentFolderScope current;
  if (!w.ProjectFileName.empty()) SetCurrentDir(ExtractFileDir(w.ProjectFileName));
  THtmlFile worker;
  worker.Setup(MakeGenerationSetup(TGenerationKind::Html, templateName, false, folder));
  const int result = RunJob(worker, "Creating Html File(s)", w.TopicsTreeView.Items.Count());
  return result != mrOk || worker.ErrorCount != 0;
}

void ReportWithStoredChoices(const std::string& file) {
  CommitCurrentTopic();
  THlpReport report;
  report.Log = &Form().ErrorLog;
  TReportOptions options = ReadReportOptions();
  options.SaveReportToFile = true;
  report.GenerateReport(Form().TopicsTreeView, file, options);
}

}  // namespace

void BindScriptActions() {
  TScriptActions& a = ScriptActions();
  a.LoadTopicFile = [](const std::string& file, bool clear) {
    if (clear && AskSaveProject()) return false;
    const bool loaded = LoadTopicFile(file, clear);
    UpdateFileListActions();
    return loaded;
  };
  a.SaveTopicFile = [] {
    const bool cancelled = SaveTopicFile(false);
    UpdateSaveActions();
    return cancelled;
  };
  a.NewTopicFile = [] {
    if (MainFormHooks().NewTopicFile)
      MainFormHooks().NewTopicFile();
    else
      Fail("ERROR: Command not available: NEW");
  };
  // Importing is the window's own command (the imported mark, the class
  // hierarchy, the name lists, the topic shown again).
  a.ImportFiles = [](TStringList& files, bool examples) {
    std::vector<std::string> names;
    for (int i = 0; i < files.Count(); ++i) names.push_back(files[i]);
    const bool cancelled = ImportFiles(names, examples);
    UpdateFileListActions();
    return cancelled;
  };
  a.ReImportFiles = [] {
    ReImportFilesClick();
    UpdateFileListActions();
  };
  a.SaveVclHierarchy = [] { SaveVCLhierarchyClick(); };
  a.GenerateWinHelp = GenerateWithWorker;
  a.ExportHtml = ExportWithWorker;
  a.GenerateReport = ReportWithStoredChoices;
  a.FilesCreatedClick = [] { Options().FilesCreatedClick(); };
  a.RestoreUserSettings = RestoreUserOptions;
  a.StoreUserSettings = SaveUserOptions;
  a.SetStatusPanel = [](const std::string& text) {
    if (MainWindowHost() != nullptr) MainWindowHost()->SetStatusText(text);
  };
}

void RegisterScriptCommands() {
  TMainFormHooks& hooks = MainFormHooks();
  hooks.RunTopLevelScript = RunTopLevelScript;
  hooks.DropFiles = DropFiles;
  hooks.ReadProjectFileList = [](const std::string& listFile) { ReadProjectFileList(listFile); };
  if (QuorvelForm != nullptr && QuorvelForm->Actions.Find(kDontRunCompiler) == nullptr) {
    TAction row = ActionRow(kDontRunCompiler, _("Don't &Run Compiler"), "Generate",
                            DontRunCompilerClick, _("Generate all files except final help file"));
    row.Checkable = true;
    QuorvelForm->Actions.Add(std::move(row));
  }
  BindScriptActions();
  AddFileListActions();
}

}  // namespace qv
