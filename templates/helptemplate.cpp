// The engine's frame: construction, the run, output files, the template
// cache and the caller's inputs.
#include "templates/helptemplate.h"

#include <utility>

#include "model/helptopicfile.h"
#include "model/misc.h"
#include "model/project.h"
#include "model/topicsearch.h"
#include "model/topicwords.h"
#include "platform/confine.h"
#include "platform/i18n.h"
#include "platform/textutil.h"
#include "platform/thread.h"
#include "services/busyform.h"
#include "services/quorvelform.h"

namespace qv {

namespace {

// A leading separator, or an ASCII letter followed by a colon, is enough: "C:x" counts as absolute
// as well as "C:\x". The size test must come before path[1] is read, since a one-letter relative
// name is valid input.
bool IsAbsolutePath(std::string_view path) {
  if (path.empty()) return false;
  if (IsPathDelimiterChar(path[0])) return true;
  return path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':';
}

// A native path with "." and ".." resolved by the text alone (no trailing
// separator except for the root).  ".." above the root stays at the root.
std::string NormalisePath(const std::string& path) {
  const bool absolute = !path.empty() && path[0] == '/';
  std::vector<std::string> parts;
  std::size_t start = 0;
  // The bound is inclusive so that the piece after the last '/' is handled too; once end equals
  // the size, start becomes size + 1 and the loop stops. An empty path makes one pass with an
  // empty part.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (part.empty() || part == ".") {
      // nothing
    } else if (part == "..") {
      // A ".." cancels the real part before it, but not another "..", which a relative path has to
      // keep. So "a/../../b" pushes a, pops it, keeps the second ".." and gives "../b", while
      // "/../x" drops the ".." and gives "/x".
      if (!parts.empty() && parts.back() != "..")
        parts.pop_back();
      else if (!absolute)
        parts.push_back(part);
    } else {
      parts.push_back(std::move(part));
    }
    start = end + 1;
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  // A relative path that folds away completely, such as "a/..", is written as "." so that the
  // result is never an empty name.
  return out.empty() ? "." : out;
}

// Empty pieces are dropped, so leading, doubled and trailing separators leave no trace: "/a//b/"
// gives a and b, and "/" gives an empty list.
std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace

TSection* OwnRecord(const TTreeNode* node) {
  return node != nullptr && node->HasRecord() ? node->RecordAs<TSection>() : nullptr;
}

// ---------------------------------------------------------------------------
// Inputs

THelpTemplateInputs TemplateInputsFromMainWindow() {
  THelpTemplateInputs in;
  // Read before the form is looked at, so relative names have a base even when there is no main
  // window.
  in.BaseFolder = GetCurrentDir();
  TQuorvelForm* form = QuorvelForm;
  if (form == nullptr) return in;
  // The trees, the log and the unit list are borrowed from the form, so the form must outlive each
  // engine that is given these inputs.
  in.TopicsTree = &form->TopicsTreeView;
  in.ContentsTree = &form->ContentsTree;
  in.HierarchyTree = &form->HierarchyTree;
  in.LogList = &form->ErrorLog;
  in.UnitList = form->UnitList;
  if (const TProject* project = form->Project) {
    const TProjectSettings& settings = project->Settings;
    // A pointer into the project, unlike the texts below, which are copied: the project has to
    // stay loaded while the inputs are in use.
    in.TopicGroupList = &project->TopicGroupList;
    in.ProjectTitle = settings.HelpTitle;
    in.ProjectCopyright = settings.HelpCopyright;
    in.DefaultTopic = Trim(settings.DefaultTopic);
    in.TemplateVarsText = settings.TemplateVars;
    in.FooterText = settings.Footer;
  }
  return in;
}

void THelpTemplate::SetInputs(const THelpTemplateInputs& in) {
  // The cast limits the assignment to the inputs base, so the engine's own state (cache, output,
  // counters) is left as it was.
  static_cast<THelpTemplateInputs&>(*this) = in;
}

// ---------------------------------------------------------------------------
// Construction

THelpTemplate::THelpTemplate(const TThread* owner)
    : WorkTopic(std::make_unique<TSection>(KindNone)),
      Owner(owner),
      TemplateVars(std::make_unique<TStringList>()),
      MainLines(std::make_unique<TStringList>()),
      IncludeStack(std::make_unique<TStringList>()) {
  TemplateVars->SetSorted(true);
}

THelpTemplate::~THelpTemplate() {
  // A page still open here has not been through CloseOutputFile, so it is given up and not
  // committed.
  if (Output) Output->Abort();
}

// An engine without an owner thread cannot be cancelled and reports false.
bool THelpTemplate::IsTerminated() const { return Owner != nullptr && Owner->Terminated(); }

// ---------------------------------------------------------------------------
// Log and output

void THelpTemplate::TemplateLog(const std::string& text, const std::string& tail) const {
  const std::string translated = _("ERROR");
  // Messages arrive already translated, so both the English word and its translation are tried; a
  // translated error text must begin with one of them to be counted. The empty check matters
  // because every text starts with an empty string.
  if (text.starts_with("ERROR") || (!translated.empty() && text.starts_with(translated)))
    ++ErrorCount;
  // The count above comes first, so errors are counted even when there is no log to show them.
  if (LogList == nullptr) return;
  LogTo(LogList, text + tail);
}

void THelpTemplate::WriteOutput(std::string_view text) {
  if (!Output || text.empty()) return;
  if (Output->Write(text)) return;
  // The page is lost, the export goes on: what follows for this page goes
  // nowhere until the next page is opened.
  const std::string message = _("Cannot write file ") + Output->FileName() + ": " + LastFileError();
  // The message is built before this point because it needs the writer's file name, which is gone
  // after the reset. With Output null, later calls of WriteOutput return at their first test.
  Output->Abort();
  Output.reset();
  PageFailed(message);
}

void THelpTemplate::PageFailed(const std::string& message) {
  TemplateLog(_("ERROR: Page skipped: "), message);  // counts the error
}

std::string THelpTemplate::AbsolutePath(std::string_view path) const {
  // With no base folder a relative path is returned as it stands.
  if (IsAbsolutePath(path) || BaseFolder.empty()) return std::string(path);
  return IncludeTrailingPathDelimiter(BaseFolder) + std::string(path);
}

bool THelpTemplate::ConfineToExportFolder(const std::string& path, std::string& nativePath) const {
  return ConfineToFolder(ExportFolder, path, nativePath);
}

bool THelpTemplate::ConfineToFolder(const std::string& folder, const std::string& path,
                                    std::string& nativePath) const {
  // Both sides are made absolute against the same base before they are compared, so the answer
  // does not depend on the process's current folder.
  return ResolvesInside(AbsolutePath(folder), AbsolutePath(path), nativePath);
}

void THelpTemplate::NewOutputFile(const std::string& name, const std::string& extension) {
  // The previous page gets its closing hook and its commit first. Output is null afterwards in
  // each case, so the early returns below leave no page open.
  CloseOutputFile();
  const std::string path = OutputFileName(name, extension);
  if (DebugLevel != 0)
    TemplateLog(_("Creating new file: ") + ExtractFileName(path) + _(" in template "),
                TemplateName);
  std::string native;
  if (!ConfineToExportFolder(path, native)) {
    PageFailed(_("Cannot create file outside the export folder: ") + path);
    return;
  }
  // The native path is the key, so two names that lead to the same file count as one page. insert
  // reports false in second when the path was already there.
  if (WrittenPages != nullptr && !WrittenPages->Paths.insert(native).second &&
      !WrittenPages->Reported) {
    WrittenPages->Reported = true;
    TemplateLog(_("WARNING: A page is written more than once, the earlier one is lost: "),
                ExtractFileName(path));
  }
  auto file = std::make_unique<SafeFileWriter>();
  // Pages can be made again: no flush to disk per page.
  if (!file->Open(native, TWriteSync::Fast)) {
    PageFailed(_("Cannot create file ") + path + ": " + LastFileError());
    return;
  }
  // Only a writer that opened successfully becomes Output, and it is installed before
  // BeginOutputFile so that what the hook writes lands in the new page.
  Output = std::move(file);
  BeginOutputFile();
}

void THelpTemplate::CloseOutputFile() {
  if (!Output) return;
  EndOutputFile();
  if (!Output) return;  // the page's last bytes failed
  // The writer is moved to a local first, so Output is already null if the commit fails, while the
  // file name is still at hand for the message.
  std::unique_ptr<SafeFileWriter> file = std::move(Output);
  if (!file->Commit())
    PageFailed(_("Cannot write file ") + file->FileName() + ": " + LastFileError());
}

// ---------------------------------------------------------------------------
// Template cache

const TStringList& THelpTemplate::GetTemplate(const std::string& /*name*/) { return emptyLines_; }

// Names are compared exactly, letter case included. The returned lines are held through a
// unique_ptr, so the pointer stays valid while the cache's vector grows.
const TStringList* THelpTemplate::FindTemplate(const TTemplates& cache, const std::string& name) {
  for (const auto& info : cache.List)
    if (info->Name == name) return info->Lines.get();
  return nullptr;
}

// No look-up is made here: each successful call appends an entry, so a caller that wants the
// cached copy asks FindTemplate first. The reference lives as long as the cache entry, or as the
// engine for the empty list.
const TStringList& THelpTemplate::LoadTemplateFile(TTemplates& cache, const std::string& name) {
  const std::string path = AbsolutePath(IncludeTrailingPathDelimiter(templateRoot_) + name);
  // A template is read from inside its set (the main one from inside the
  // template root), however the name or a link in the set points.
  const std::string& home = TemplateFolder.empty() ? templateRoot_ : TemplateFolder;
  std::string inside;
  if (!ConfineToFolder(home, path, inside)) {
    // Only an existing file outside the set is reported; a name that leads outside to nothing is
    // treated like any missing template, without a log line.
    if (FileExists(path))
      TemplateLog(_("ERROR: Template outside the template set refused: "), name);
    return emptyLines_;
  }
  // A folder under a page's name is a page that cannot be read, not a
  // missing one.
  if (!FileExists(path) && !DirectoryExists(path)) return emptyLines_;
  auto lines = std::make_unique<TStringList>();
  if (!lines->LoadFromFile(path)) {
    // Nothing is cached on a failed read, so a later request for the same name tries the file
    // again.
    TemplateLog(_("Cannot read template file: ") + path + ": ", LastFileError());
    return emptyLines_;
  }
  auto info = std::make_unique<TTemplateInfo>();
  info->Name = name;
  info->Lines = std::move(lines);
  cache.List.push_back(std::move(info));
  // info was moved from by the push, so the lines are reached through the cache.
  return *cache.List.back()->Lines;
}

// ---------------------------------------------------------------------------
// Includes

TIncludeScope::TIncludeScope(THelpTemplate& engine, int pushed, std::string savedName,
                             const TStringList& lines)
    : engine_(engine), pushed_(pushed), savedName_(std::move(savedName)), lines_(&lines) {}

TIncludeScope::~TIncludeScope() {
  // Nested scopes end first, so the entry pushed here is still at its index.
  TStringList& stack = *engine_.IncludeStack;
  if (pushed_ >= 0 && pushed_ < stack.Count()) stack.Delete(pushed_);
  engine_.TemplateName = std::move(savedName_);
}

// ---------------------------------------------------------------------------
// The run

void THelpTemplate::CacheGlobalRoutines() {
  // TopicsTree must not be null here; Generate checks it before the call.
  TTreeNode* first = TopicsTree->Items.GetFirstNode();
  TTreeNode* globals = FindTopicNode("Globals", KindClass, first);
  if (globals == nullptr) globals = FindTopicNode(_("Globals"), KindClass, first);
  const TSection* globalsTopic = OwnRecord(globals);
  // Marking the globals class itself as NoHelp leaves out all its members, whatever their own
  // flags say.
  if (globalsTopic == nullptr || globalsTopic->NoHelp) return;
  // Constants and variables give their unit an entry too: a unit that
  // declares nothing else still gets the page its globals link to.
  for (TTreeNode* group = globals->getFirstChild(); group != nullptr;
       group = group->getNextSibling()) {
    if (!IsPropertiesWord(group->Text())) continue;
    for (TTreeNode* n = group->getFirstChild(); n != nullptr; n = n->getNextSibling()) {
      TSection* topic = OwnRecord(n);
      // Inherited members are skipped here, a test the routines below do not have.
      if (topic != nullptr && !topic->NoHelp && !topic->Inherited) CacheUnitVariable(topic);
    }
  }
  // The search starts again from the first child: each matching properties group was read above,
  // but only the first methods group is used.
  TTreeNode* methods = globals->getFirstChild();
  while (methods != nullptr && !IsMethodsWord(methods->Text())) methods = methods->getNextSibling();
  if (methods == nullptr) return;
  for (TTreeNode* n = methods->getFirstChild(); n != nullptr; n = n->getNextSibling()) {
    TSection* topic = OwnRecord(n);
    if (topic != nullptr && !topic->NoHelp) CacheUnitSymbol(topic, false, n);
  }
}

int THelpTemplate::Generate(const std::string& exportFolder, const std::string& projectPath,
                            const std::string& templateSet, TLanguageMode mode) {
  ErrorCount = 0;
  // A record shared by the caller is left filled, so a page written by an earlier pass is still
  // recognised.
  if (WrittenPages == &ownPages_) ownPages_ = TWrittenPages{};  // a run of its own
  TemplateSet = templateSet;
  ExportFolder = exportFolder;
  LanguageMode = mode;
  TemplateVars->SetText(TemplateVarsText);
  TemplateName = "Main";
  ProjectFileName = ExtractFileName(projectPath);
  templateRoot_ = GetTemplatesFolder();

  // Loaded after templateRoot_ is set but before TemplateFolder is: while that is empty,
  // LoadTemplateFile confines names to the template root instead of one set. Assign fills the
  // engine's own list, which the scan reads later.
  MainLines->Assign(GetTemplate(templateSet + "\\main"));

  TemplateFolder = templateRoot_ + templateSet + "\\";
  if (!DirectoryExists(AbsolutePath(TemplateFolder))) {
    TemplateLog(_("ERROR: Invalid template. No such path: "), TemplateFolder);
    return 1;
  }

  // The page base: the project path cut before the file name's first dot.
  std::string base = projectPath;
  // For "out\help.v2.prj" the base becomes "out\help", PageFolder "out\", and with an extension of
  // ".htm" the base ends as "out\help.htm". A name without an extension, or with only a final dot,
  // is not cut.
  const std::string fileExt = ExtractFileExt(ProjectFileName);
  if (!fileExt.empty() && fileExt != ".")
    base = ExtractFilePath(projectPath) + ProjectFileName.substr(0, ProjectFileName.find('.'));
  PageFolder = ExtractFilePath(base);
  base += FileExtension();

  MemberSeparator = (mode == kModeCpp || mode == kModeCSharp) ? "::" : ".";

  try {
    TemplateLog(_("Caching symbols..."), "");
    BusyFileLine("");
    BusyStatusLine(_("Caching symbols"));
    TopicIndex = std::make_unique<TTopicSearchList>(TopicsTree);
    // Thrown before any page is opened; the handler below logs it as an error, so an empty project
    // returns a count above zero.
    if (TopicsTree == nullptr || TopicsTree->Items.GetFirstNode() == nullptr)
      throw EOutputFileError(_("The project has no topics"));
    CacheGlobalRoutines();
    TemplateLog(_("Expanding template: "), templateSet);
    // Only top-level nodes are visited. The globals class is left out because its members were
    // cached one by one above.
    for (TTreeNode* n = TopicsTree->Items.GetFirstNode(); n != nullptr; n = n->getNextSibling()) {
      TSection* topic = OwnRecord(n);
      if (topic != nullptr && !topic->NoHelp && !IsGlobalsWord(n->Text()))
        CacheUnitSymbol(topic, true, n);
    }
    SortUnitGroups();
    // The cursor is an index into UnitGroups, so it is set only after the sort has fixed the
    // order.
    UnitCursor = 0;
    // The extension added to base above is taken off again, since OutputFileName supplies it when
    // given an empty one: "out\help.htm" is passed as "help".
    NewOutputFile(ChangeFileExt(ExtractFileName(base), ""), "");
    try {
      // The inner try keeps a failed scan, EOutputFileError included, from skipping
      // CloseOutputFile, so what was expanded up to then is still committed.
      ScanTemplateLines(*MainLines, TopicsTree->Items.GetFirstNode());
    } catch (const std::exception& e) {
      TemplateLog(_("Error generating file:"), e.what());
      // Counted by hand: the English text begins with "Error", and TemplateLog matches "ERROR"
      // with letter case.
      ++ErrorCount;
    }
    CloseOutputFile();
  } catch (const EOutputFileError& e) {
    // Its handler has to stand before the std::exception one, which would otherwise catch this
    // derived type first.
    TemplateLog(_("ERROR: Nothing exported: "), e.what());  // counts itself
  } catch (const std::exception& e) {
    TemplateLog(_("Error generating file:"), e.what());
    ++ErrorCount;
  }
  if (Output) {  // a failure left a page open: nothing more goes into it
    Output->Abort();
    Output.reset();
  }
  return ErrorCount;
}

std::string THelpTemplate::PageFolderRelative() const {
  const std::string page = NormalisePath(ToNativePath(AbsolutePath(PageFolder)));
  if (BaseFolder.empty()) return page;
  // The comparison is by text and letter case, so both paths are normalised first. From base
  // /home/u/proj to page folder /home/u/out/html two parts are common; proj gives "..", then out
  // and html are added: "../out/html".
  const std::vector<std::string> to = SplitPath(page);
  const std::vector<std::string> from = SplitPath(NormalisePath(ToNativePath(BaseFolder)));
  std::size_t common = 0;
  while (common < to.size() && common < from.size() && to[common] == from[common]) ++common;
  std::string out;
  for (std::size_t i = common; i < from.size(); ++i) out += out.empty() ? ".." : "/..";
  for (std::size_t i = common; i < to.size(); ++i) {
    if (!out.empty()) out += '/';
    out += to[i];
  }
  // Empty when the page folder is the base folder itself, and without a trailing separator
  // otherwise.
  return out;
}

}  // namespace qv
