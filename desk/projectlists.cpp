/*
 * Turns a package or XML project file into a plain list of source names, sorts dropped files into
 * actions, and removes an imported file's contents from the trees. A project list goes from its
 * raw bytes to one of two collectors, which share the header lookup, and ends as a sorted text
 * file in the list's own folder. A drop is first classified without side effects, then carried out
 * through the script hooks. The imported-files commands share one dialog view, which must be set
 * before they do anything, and their enabled state follows the main window's ImportedFiles list,
 * so it has to be refreshed after that list changes.
 */
#include "desk/projectlists.h"

#include <libxml/xmlreader.h>

#include <climits>
#include <memory>

#include "desk/commandscript.h"
#include "desk/mainform.h"
#include "desk/topicpanel.h"
#include "model/section.h"
#include "model/topicwords.h"
#include "platform/collation.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/stringlist.h"
#include "platform/textutil.h"
#include "services/globals.h"

namespace qv {

// ---------------------------------------------------------------------------
// Project lists

namespace {

// The longest file name a package line may give.
constexpr std::size_t kMaxPackageName = 999;

// Adds the header that exists beside `name`: ".h" first, else ".hpp".
void AddHeader(const std::string& folder, const std::string& name,
               std::vector<std::string>& names) {
  // At most one header is added, and under the name as written: the folder serves only the
  // existence test. It is joined without a delimiter, so it must end in one or be empty. A leading
  // delimiter or a drive colon marks a name as absolute, and it is then tested as it stands.
  for (const char* ext : {".h", ".hpp"}) {
    const std::string header = ChangeFileExt(name, ext);
    const bool relative = !header.empty() && !IsPathDelimiterChar(header[0]) &&
                          !(header.size() > 1 && header[1] == ':');
    if (FileExists(relative ? folder + header : header)) {
      names.push_back(header);
      return;
    }
  }
}

// Reads the entries after a line starting with "contains"; that line itself is not searched for a
// name. The first line without " in '", a blank one included, closes the section, and a later
// "contains" line may open it again.
void CollectPackage(const TStringList& lines, const std::string& folder,
                    std::vector<std::string>& names) {
  bool inContains = false;
  for (const std::string& line : lines) {
    if (!inContains) {
      if (line.starts_with("contains")) inContains = true;
      continue;
    }
    const std::size_t in = line.find(" in '");
    if (in == std::string::npos) {
      inContains = false;
      continue;
    }
    // The 5 skips " in '" itself. From "Main in 'src\Main.pas' {Form1}," the rest is
    // "src\Main.pas' {Form1},", and cutting at the quote leaves "src\Main.pas". When no closing
    // quote lies within the length limit, the line is skipped but the section stays open.
    const std::string rest = line.substr(in + 5, kMaxPackageName);
    const std::size_t close = rest.find('\'');
    if (close == std::string::npos) continue;
    const std::string name = rest.substr(0, close);
    names.push_back(name);
    AddHeader(folder, name, names);
  }
}

struct ReaderDeleter {
  void operator()(xmlTextReader* r) const { xmlFreeTextReader(r); }
};

// The first error the parser reports, with its line.
void KeepFirstError(void* arg, const char* msg, xmlParserSeverities severity,
                    xmlTextReaderLocatorPtr locator) {
  auto* error = static_cast<std::string*>(arg);
  // Later errors are often consequences of the first, so a text already stored is kept. Warnings
  // and validity messages do not count as failures.
  if (severity != XML_PARSER_SEVERITY_ERROR || !error->empty()) return;
  *error = Trim(msg == nullptr ? std::string("XML error") : std::string(msg));
  if (locator != nullptr)
    *error += " (line " + std::to_string(xmlTextReaderLocatorLineNumber(locator)) + ")";
}

// Gathers names from self-closing FILE elements. On failure `names` may already hold entries read
// before the error, so the caller must not use them after false.
bool CollectXml(const std::string& bytes, const std::string& folder,
                std::vector<std::string>& names, std::string& error) {
  // The reader takes the size as an int; a larger buffer would be passed with a wrong length.
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    error = "file too large";
    return false;
  }
  // No network, no DTD loading, no entity substitution.
  const int options = XML_PARSE_NONET | XML_PARSE_NOWARNING;
  // The reader works on the caller's bytes, which must outlive it. The deleter frees it on each
  // return path.
  std::unique_ptr<xmlTextReader, ReaderDeleter> reader(
      xmlReaderForMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, options));
  if (!reader) {
    error = "XML reader could not start";
    return false;
  }
  xmlTextReaderSetErrorHandler(reader.get(), KeepFirstError, &error);
  int ret = 0;
  // Read gives 1 for a node, 0 at the end and a negative value on failure, which is why `ret` is
  // checked again after the loop.
  while ((ret = xmlTextReaderRead(reader.get())) == 1) {
    const int type = xmlTextReaderNodeType(reader.get());
    if (type == XML_READER_TYPE_DOCUMENT_TYPE) {
      // Project files carry no DTD: one would only bring entity declarations.
      error = "XML document type declarations are not read";
      return false;
    }
    // An element written with a separate closing tag is passed over, even when it has no content.
    if (type != XML_READER_TYPE_ELEMENT || xmlTextReaderIsEmptyElement(reader.get()) != 1) continue;
    const xmlChar* tag = xmlTextReaderConstName(reader.get());
    if (tag == nullptr || std::string_view(reinterpret_cast<const char*>(tag)) != "FILE") continue;
    // Unlike the tag name, which belongs to the reader, the attribute value is a copy that must be
    // released with xmlFree.
    xmlChar* value = xmlTextReaderGetAttribute(reader.get(), BAD_CAST "FILENAME");
    if (value == nullptr) continue;
    const std::string name(reinterpret_cast<const char*>(value));
    xmlFree(value);
    // The extension is compared without regard to case, while the tag and attribute names must
    // match exactly.
    const std::string ext = AnsiLowerCase(ExtractFileExt(name));
    if (ext != ".cpp" && ext != ".c" && ext != ".pas") continue;
    AddHeader(folder, name, names);
    names.push_back(name);
  }
  // An error the handler stored fails the read even when the reader reached the end of the
  // document.
  if (ret < 0 || !error.empty()) {
    if (error.empty()) error = "malformed XML";
    return false;
  }
  return true;
}

}  // namespace

bool CollectProjectFiles(const std::string& listFile, std::vector<std::string>& names,
                         std::string& error) {
  names.clear();
  error.clear();
  std::string bytes;
  if (!ReadFileBytes(listFile, bytes)) {
    error = _("Cannot open file ") + "\"" + listFile + "\". " + LastFileError();
    return false;
  }
  // Relative names count from the list's folder.
  const std::string dir = ExtractFilePath(listFile);
  // The format is told by content, not by extension: "package " must be the very first bytes, and
  // anything else is parsed as XML.
  if (bytes.starts_with("package ")) {
    TStringList lines;
    lines.SetText(bytes);
    CollectPackage(lines, dir, names);
    return true;
  }
  if (!CollectXml(bytes, dir, names, error)) {
    error = listFile + ": " + error;
    return false;
  }
  return true;
}

// Names are lower-cased before sorting, so the order does not depend on how the list spelled them.
// An earlier ProjectFiles.txt in that folder is replaced.
bool ReadProjectFileList(const std::string& listFile) {
  std::vector<std::string> names;
  std::string error;
  if (!CollectProjectFiles(listFile, names, error)) {
    Dlg().MessageDlg(error, mtError, mbOK, 0);
    return false;
  }
  TStringList list;
  for (const std::string& name : names) list.Add(AnsiLowerCase(name));
  list.Sort();
  const std::string target = ExtractFilePath(listFile) + "ProjectFiles.txt";
  if (!list.SaveToFile(target)) {
    Dlg().MessageDlg(_("Cannot create file ") + "\"" + target + "\". " + LastFileError(), mtError,
                     mbOK, 0);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Dropped files

TDrop dispatchDroppedFiles(const std::vector<std::string>& files) {
  TDrop drop;
  if (files.empty()) return drop;
  const std::string ext = AnsiLowerCase(ExtractFileExt(files.front()));
  if (ext.empty()) return drop;
  if (ext == ".tpc") {
    drop.Action = TDropAction::OpenProjectFile;
  } else if (ext == ".tpcc") {
    drop.Action = TDropAction::RunScript;
  } else if (ext == ".bpk" || ext == ".dpk") {
    drop.Action = TDropAction::ReadProjectList;
  } else {
    drop.Action = TDropAction::ImportSources;
    drop.Files = files;
    return drop;
  }
  drop.Files = {files.front()};
  return drop;
}

void DropFiles(const std::vector<std::string>& files) {
  const TDrop drop = dispatchDroppedFiles(files);
  TScriptActions& a = ScriptActions();
  TRecentList& recent = QuorvelForm->MRUManager;
  switch (drop.Action) {
    case TDropAction::None:
      break;
    case TDropAction::OpenProjectFile:
      if (a.LoadTopicFile) a.LoadTopicFile(drop.Files.front(), true);
      // The recent entry is added whether or not the hook is set, and whatever the load's outcome.
      recent.Add(drop.Files.front());
      break;
    case TDropAction::RunScript:
      recent.Add(drop.Files.front());
      RunTopLevelScript(drop.Files.front());
      break;
    case TDropAction::ReadProjectList:
      recent.Add(drop.Files.front());
      ReadProjectFileList(drop.Files.front());
      break;
    case TDropAction::ImportSources: {
      TStringList list;
      list.AddStrings(drop.Files);
      if (a.ImportFiles) a.ImportFiles(list, false);
      // An import can fill a list that was empty, which changes what the two file list commands
      // may do.
      UpdateFileListActions();
      break;
    }
  }
}

// ---------------------------------------------------------------------------
// The imported-files dialog

namespace {

// Borrowed, not deleted here. While it is null, both dialog commands return without doing
// anything.
TFileListView* fileListView = nullptr;

// Builds a sorted copy of the imported names, keeping duplicates. Selected indexes from the dialog
// refer to this copy, not to ImportedFiles.
TFileListRequest ImportedFilesRequest() {
  TFileListRequest r;
  TStringList sorted;
  sorted.SetSorted(true);
  sorted.SetDuplicates(TDuplicates::dupAccept);
  for (const std::string& f : QuorvelForm->ImportedFiles) sorted.Add(f);
  for (const std::string& f : sorted) r.Files.push_back(f);
  return r;
}

// A node without a section belongs to no unit; unit names are compared without regard to case.
bool SameUnit(const TTreeNode* node, const std::string& unit) {
  const TSection* s = NodeSection(node);
  return s != nullptr && AnsiSameText(s->UnitName, unit);
}

// The class/topic node a hierarchy node stands for.
const TTreeNode* TopicOf(const TTreeNode* hierarchyNode) { return hierarchyNode->Twin(); }

// Hierarchy nodes below `top` whose class comes from another unit; below
// such a node nothing more is looked at (its subtree moves with it).
void ForeignDescendants(const TTreeNode* top, const std::string& unit, std::vector<TNodeRef>& out) {
  // With unit x, a chain B (x), C (y), D (x) below `top` yields only C. D moves along with it and
  // is dealt with in its own turn as a class of x. A node without a twin is not collected, but its
  // children are still searched.
  for (TTreeNode* child = top->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
    const TTreeNode* topic = TopicOf(child);
    if (topic != nullptr && !SameUnit(topic, unit))
      out.push_back(child->Ref());
    else
      ForeignDescendants(child, unit, out);
  }
}

}  // namespace

void SetFileListView(TFileListView* view) { fileListView = view; }

void AddFileListActions() {
  if (QuorvelForm == nullptr) return;
  TActionList& a = QuorvelForm->Actions;
  // Rows already present are left alone, so a repeated call adds no duplicates.
  if (a.Find(kListImportedFiles) == nullptr)
    a.Add(ActionRow(kListImportedFiles, _("&List Imported Files"), "File", ListImportedFilesClick));
  if (a.Find(kRemoveFileContents) == nullptr)
    a.Add(ActionRow(kRemoveFileContents, _("&Remove File Contents..."), "File",
                    RemoveFileContentsClick));
  UpdateFileListActions();
}

void UpdateFileListActions() {
  if (QuorvelForm == nullptr) return;
  const bool any = !QuorvelForm->ImportedFiles.Empty();
  TActionList& a = QuorvelForm->Actions;
  for (const char* name : {kListImportedFiles, kRemoveFileContents})
    if (a.Find(name) != nullptr) a.SetEnabled(name, any);
}

void ListImportedFilesClick() {
  if (fileListView == nullptr) return;
  TFileListRequest r = ImportedFilesRequest();
  r.Caption = "Imported Files";
  r.RemoveCaption = "Close";
  r.CancelVisible = false;
  fileListView->ShowModal(r);
}

void RemoveFileContentsClick() {
  if (fileListView == nullptr) return;
  TFileListRequest r = ImportedFilesRequest();
  r.Caption = "Remove Selected Files";
  r.RemoveCaption = "Remove";
  if (fileListView->ShowModal(r) != mrOk || r.Selected.empty()) return;
  // Each removal shortens ImportedFiles, but the indexes stay valid because they point into the
  // request's own copy.
  for (const int i : r.Selected)
    if (i >= 0 && i < static_cast<int>(r.Files.size())) RemoveFileContents(r.Files[i]);
  UpdateFileListActions();
}

// Matches by unit name, not by path: "src\Main.cpp" becomes "Main", and whatever carries that unit
// name is affected. The main window must exist.
void RemoveFileContents(const std::string& file) {
  TQuorvelForm& w = *QuorvelForm;
  const std::string unit = ChangeFileExt(ExtractFileName(file), "");
  TTreeNodes& topics = w.TopicsTreeView.Items;

  // Collected first, deleted while they live: one deletion may take others.
  std::vector<TNodeRef> globals;
  std::vector<TNodeRef> classes;
  for (int i = 0; i < topics.TopLevelCount(); ++i) {
    TTreeNode* top = topics.TopLevelItem(i);
    // Under a globals heading the members sit two levels down, inside groups. Only matching
    // members are collected; the heading and its groups remain.
    if (IsGlobalsWord(top->Text())) {
      for (TTreeNode* group = top->getFirstChild(); group != nullptr;
           group = group->getNextSibling())
        for (TTreeNode* member = group->getFirstChild(); member != nullptr;
             member = member->getNextSibling())
          if (SameUnit(member, unit)) globals.push_back(member->Ref());
    } else if (SameUnit(top, unit)) {
      classes.push_back(top->Ref());
    }
  }
  for (const TNodeRef& ref : globals)
    if (TTreeNode* node = ref.get()) topics.Delete(node);
  for (const TNodeRef& ref : classes) {
    // The reference gives null once its node is gone, so a class already taken by an earlier
    // deletion is skipped.
    TTreeNode* topic = ref.get();
    if (topic == nullptr) continue;
    TSection* record = NodeSection(topic);
    TNodeRef hierarchy = record != nullptr && record->HierarchyNode != nullptr
                             ? record->HierarchyNode->Ref()
                             : TNodeRef();
    if (!hierarchy) continue;  // a topic without a class hierarchy node stays
    // Classes of files still imported keep their place under the removed
    // class's parent; the deletion below would take them with it.
    std::vector<TNodeRef> foreign;
    ForeignDescendants(hierarchy.get(), unit, foreign);
    // Read before the deletion, while the class still has its place. A top-level class has no
    // parent, and its foreign descendants then become top-level nodes themselves.
    TTreeNode* parent = hierarchy->Parent();
    for (const TNodeRef& f : foreign)
      if (TTreeNode* node = f.get()) node->MoveTo(parent, parent != nullptr ? naAddChild : naAdd);
    if (TTreeNode* node = hierarchy.get()) w.HierarchyTree.Items.Delete(node);
  }
  // Removes one entry at most. A name that is not listed still has its unit's contents removed and
  // the project marked.
  const int index = w.ImportedFiles.IndexOf(file);
  if (index >= 0) w.ImportedFiles.Delete(index);
  MarkProjectModified();
}

}  // namespace qv
