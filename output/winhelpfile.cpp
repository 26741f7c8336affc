/*
 * Prepares the input of a WinHelp compile and handles what surrounds it: the search for the
 * compiler, the trimming of its log and a last rename of its result. GenerateSource copies the
 * worker's settings into one writer or record per source file, hands each through Writers and adds
 * up the error counts that come back. File names grow from ProjectFile, a base name without
 * extension that GenerateSource and AfterCompile each read for themselves. Cancellation is looked
 * at between two files, so a writer that has begun runs to its end or throws.
 */
#include "output/winhelpfile.h"

#include <functional>

#include "output/contents.h"
#include "output/helpalsfile.h"
#include "output/helpproj.h"
#include "output/helprtffile.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/registry.h"
#include "platform/treeview.h"
#include "model/misc.h"

namespace qv {

namespace {

// Holds no state: each call builds or receives its own writer or record, so nothing carries over
// from one pass to the next and a single instance can serve every worker.
class TProgramWriters : public THelpSourceWriters {
 public:
  int WriteTopicFile(TWinHelpFile& owner, const std::string& base) override {
    THelpRtfFile rtf(&owner);
    rtf.Title = owner.Title;
    rtf.Log = owner.Log;
    rtf.IgnorePropGetSet = owner.IgnorePropGetSet;
    rtf.IgnoreProtectedMethods = owner.IgnoreProtectedMethods;
    rtf.AddEventTypes = owner.AddEventTypes;
    rtf.ProgressBar = owner.ProgressBar;
    rtf.TopicsTree = owner.TopicsTree;
    rtf.TopicGroupList = owner.TopicGroupList;
    rtf.SingleVclVersion = owner.SingleVclVersion;
    rtf.VclVersion = owner.VclVersion;
    rtf.Footer = owner.Footer;
    return rtf.GenerateRtf(base, owner.LanguageMode);
  }
  int WriteContentsFile(TContents& record, const std::string& base,
                        TLanguageMode languageMode) override {
    return CreateContentsFile(record, base, languageMode);
  }
  void WriteHelpProject(const THelpProjectInput& input) override {
    THelpProj().WriteHelpProject(input);
  }
  void WriteKeywordFile(const TTreeView* topicsTree, const std::string& fileName) override {
    THelpAlsFile als;
    als.FillAlsFile(topicsTree);
    als.SaveKeywordFile(fileName);
  }
};

// A file or a folder of that name (a folder in the way cannot be deleted).
bool PathExists(const std::string& path) { return FileExists(path) || DirectoryExists(path); }

// Searching backwards from position 0 can match at the start alone, so a long log line is not
// scanned through.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The context strings of the topics' pages in tree order: a class's name,
// a member's class name, "_" and its name.
std::vector<std::string> TopicContextStrings(const TTreeView* topics) {
  // The tree has three levels, class, group and member. Groups are walked but add no string: a
  // member "Bar" in some group of "TFoo" gives "TFoo_Bar", joined first and then encoded as one
  // name. A null tree gives an empty list.
  std::vector<std::string> contexts;
  if (topics == nullptr) return contexts;
  for (TTreeNode* c = topics->Items.GetFirstNode(); c != nullptr; c = c->getNextSibling()) {
    contexts.push_back(EncodeContextString(c->Text()));
    for (TTreeNode* g = c->getFirstChild(); g != nullptr; g = g->getNextSibling())
      for (TTreeNode* m = g->getFirstChild(); m != nullptr; m = m->getNextSibling())
        contexts.push_back(EncodeContextString(c->Text() + "_" + m->Text()));
  }
  return contexts;
}

}  // namespace

// The static is built on the first call and lives until the program ends, so workers can keep its
// address in Writers without owning it.
THelpSourceWriters& DefaultHelpSourceWriters() {
  static TProgramWriters writers;
  return writers;
}

// The wait belongs in this destructor: a thread still running after it would find the overrides
// and members of this class gone.
TWinHelpFile::~TWinHelpFile() { TerminateAndWait(); }

int TWinHelpFile::GenerateSource() {
  const std::string base = ProjectFile;
  const std::string hlp = base + ".hlp";
  const std::string hpj = base + ".hpj";
  // These three are set ahead of the first return, so they describe this pass even when it fails
  // early.
  HpjFile = hpj;
  LogFile = base + ".log";
  CompilerSwitches = "/xn ";

  // The old help file goes before any source is written, so one that cannot be deleted ends the
  // pass at once.
  if (PathExists(hlp) && !DeleteFile(hlp)) {
    ThreadLog(_("Can't create new WinHelp file - is the File already Open? "), hlp);
    return 1;
  }
  // Topics named alike but for case get context strings of their own.
  const TDistinctContextCase distinctCase(TopicContextStrings(TopicsTree));
  // Nothing reads distinctCase; its effect lies in its lifetime, which has to span the writer
  // calls below. A temporary would be gone before the first of them.
  int errors = Writers->WriteTopicFile(*this, base);
  // Only a tree that exists but is empty stops the pass; a null tree goes on.
  if (TopicsTree != nullptr && TopicsTree->Items.GetFirstNode() == nullptr) {
    // No topic file was written: a help project naming it would only make
    // the compiler fail.
    ThreadLog(_(kMsgNothingToGenerate));
    return errors + 1;
  }
  // A cancelled pass reports 0, which drops the errors counted so far.
  if (IsTerminated()) return 0;

  TContents record;
  record.ContentsTree = ContentsTree;
  record.VclVersion = VclVersion;
  record.Log = Log;
  record.Title = Title;
  record.HelpFiles = HelpFiles;
  record.SingleVclVersion = SingleVclVersion;
  record.IgnoreProtectedMethods = IgnoreProtectedMethods;
  errors += Writers->WriteContentsFile(record, base, LanguageMode);
  if (IsTerminated()) return 0;

  // Either read-only case adds one error and leaves the project file unwritten, but the pass still
  // goes on to the keyword file.
  if (FileExists(hpj) && FileIsReadOnly(hpj)) {
    ThreadLog(_("Can't write to help project file:"), hpj);
    ++errors;
  } else if (FileExists(hlp) && FileIsReadOnly(hlp)) {
    ThreadLog(_("Can't write to help file:"), hlp);
    ++errors;
  } else {
    THelpProjectInput input;
    input.BaseName = base;
    input.Title = Title;
    input.Copyright = Copyright;
    input.Citation = Citation;
    input.DefaultTopic = DefaultTopic;
    input.WindowDefinitions = WindowDefinitions;
    input.TopicsTree = TopicsTree;
    input.VclVersion = VclVersion;
    input.Charset = Charset;
    input.HelpLanguage = HelpLanguage;
    input.IgnoreNonSpacing = IgnoreNonSpacing;
    input.IgnoreSymbols = IgnoreSymbols;
    Writers->WriteHelpProject(input);
  }
  if (IsTerminated()) return 0;

  if (VclVersion >= 6 && LanguageMode != kModeApplication) {
    // The base has no extension of its own: the names are never cut at a
    // folder's ".".
    const std::string als = base + ".als";
    const std::string backup = base + ".~als";
    // One generation of backup is kept: the older backup makes room before the current keyword
    // file takes its name. On a first run neither exists and both calls have nothing to do.
    DeleteFile(backup);
    RenameFile(als, backup);
    Writers->WriteKeywordFile(TopicsTree, als);
  }
  return errors;
}

int TWinHelpFile::FilterCompileLog(TStringList& lines) {
  // The banner is taken to be four lines; a shorter log keeps all its lines for the loop below.
  if (lines.Count() >= 4)
    for (int i = 0; i < 4; ++i) lines.Delete(0);
  int i = 0;
  while (i < lines.Count()) {
    // This reference points into the list, so it must not be used once line i is deleted or
    // replaced.
    const std::string& line = lines.Strings(i);
    const bool statistics =
        StartsWith(line, "Created") || StartsWith(line, "Hall+Zeck compression") ||
        StartsWith(line, "Bitmaps: ") || StartsWith(line, "Compile time:") ||
        line.find("\tTopics") != std::string::npos || line.find("\tJumps") != std::string::npos ||
        line.find("\tKeywords") != std::string::npos ||
        line.find("\tBitmaps") != std::string::npos || StartsWith(line, "    HC2002: ");
    if (line.empty() || statistics || !IsNewLogLine(lines, i)) {
      // The next line moves into place i, so i stays where it is.
      lines.Delete(i);
    } else {
      // Storing the converted text is what makes IsNewLogLine work: a second "\tfoo" is converted
      // and then matches the blanks and "foo" kept from the first.
      lines.SetString(i, TabsToSpaces(line));
      ++i;
    }
  }
  return 0;
}

// Earlier lines are compared as they stand, so they must have been converted already; one that
// still holds a tab cannot match.
bool TWinHelpFile::IsNewLogLine(const TStringList& lines, int index) {
  const std::string t = TabsToSpaces(lines.Strings(index));
  for (int i = 0; i < index; ++i)
    if (lines.Strings(i) == t) return false;
  return true;
}

std::string TWinHelpFile::TabsToSpaces(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  // Only the very first character counts as leading: "\tA\tB" becomes eight blanks and "A B",
  // while "\t\tA" starts with nine blanks.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\t')
      out += text[i];
    else
      out += i == 0 ? "        " : " ";
  }
  return out;
}

void TWinHelpFile::AfterCompile() {
  const std::string h = ProjectFile + ".hlp";
  const std::string t = h + "~~";
  // A leftover from an earlier run is removed so that the first rename finds its target name free.
  DeleteFile(t);
  RenameFile(h, t);
  RenameFile(t, h);
}

// Without `ask` the search ends after the machine registry; the user's stored choice is consulted
// only when asking is allowed.
std::string TWinHelpFile::FindCompiler(bool ask) {
  // The development environments' own copies, newest first.
  for (const char* product : {"C++Builder", "Delphi"}) {
    // The product is the outer loop, so C++Builder 3.0 is preferred to Delphi 10.0.
    for (int n = 10; n >= 3; --n) {
      TRegistry reg(HKEY_LOCAL_MACHINE);
      const std::string key =
          std::string("\\SOFTWARE\\Borland\\") + product + "\\" + std::to_string(n) + ".0";
      if (!reg.OpenKeyReadOnly(key)) continue;
      const std::string root = reg.ReadString("RootDir");
      reg.CloseKey();
      const std::string path = root + "\\Help\\Tools\\hcrtf.exe";
      // A registered version without the compiler on disk does not end the search. The test for an
      // empty root keeps a missing value from turning into a path that starts at "\\Help".
      if (!root.empty() && FileExists(path)) return ToNativePath(path);
    }
  }
  if (!ask) return std::string();

  std::string chosen;
  {
    TRegistry reg(HKEY_CURRENT_USER);
    if (reg.OpenKeyReadOnly(kFormStorageKey)) chosen = reg.ReadString(kCompilerChoiceValue);
  }
  // The bare default name counts as no choice and leads to the dialog.
  if (!chosen.empty() && chosen != kDefaultCompilerName) return chosen;

  // Clearing matters when the default name was stored: a cancelled dialog then returns an empty
  // string, not that name.
  chosen.clear();
  // The lambda fills a local variable by reference, which relies on Synchronize returning after
  // the dialog is done.
  Synchronize([&chosen] {
    FileDialogRequest request;
    request.Title = "Find Help Compiler Workshop";
    request.Filter = "Executable files|*.exe";
    request.DefaultExt = "*.exe";
    request.InitialDir = ToNativePath("c:\\");
    request.FileName = kDefaultCompilerName;
    request.FileMustExist = true;
    if (!Dlg().OpenFileDialog(request) || request.FileName.empty()) return;
    chosen = request.FileName;
    try {
      TRegistry reg(HKEY_CURRENT_USER);
      if (reg.OpenKey(kFormStorageKey, true)) reg.WriteString(kCompilerChoiceValue, chosen);
    } catch (const ERegistryException&) {
      // The choice still serves this run; it is asked again next time.
    }
  });
  return chosen;
}

}  // namespace qv
