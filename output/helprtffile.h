// THelpRtfFile: the topic file of a WinHelp pass.
//
// One RTF file holds every page of the help: class, component and type pages,
// property, method and event pages, example pages, the member list pages,
// the hierarchy pop-ups, the legend pop-up and the unit pages.  Each page is
// marked with the footnotes the help compiler reads ("#" context string, "$"
// title, "K" keywords, "A" A-keywords, "+" browse sequence).
//
// Life: the WinHelp pass creates one writer, fills in its inputs, calls
// GenerateRtf once and deletes it.  The file is written piece by piece as
// each piece is produced, through a buffered byte sink (RtfStream); every
// write is checked, and a failed one ends the run with one error and the
// line "Error creating RTF or Contents file: ".  The file goes in place only
// when it was written whole (or the run was cancelled and closed normally):
// a failed run leaves an earlier file of that name as it was.
//
// The RTF is 8-bit text written as it stands, with bare line feeds.  Stored
// section texts are copied with their links turned into jumps
// (WriteSectionRtf); every context string and jump target passes through
// EncodeContextString, except the targets of footer links.
//
// Threads: GenerateRtf runs on the generation worker.  Log lines go through
// LogTo (the worker waits), the progress dialog's lines and bar through
// non-blocking hand-offs; the reference hierarchy is loaded into the hidden
// reference tree, which has no view.  The writer's own data is touched by
// that thread only.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/helptopic.h"
#include "model/languagemode.h"
#include "platform/files.h"
#include "platform/stringlist.h"
#include "platform/treeview.h"

namespace qv {

class THelpFile;
class TMessageLog;
class TProgressBar;
class TSection;
class TTopicSearchList;
struct TTopicGroup;
using TTopicGroupList = std::list<TTopicGroup>;

// Where the topic file's bytes go.  Write and Commit return false on a
// failure; after one, nothing further is written.
class TRtfSink {
 public:
  virtual ~TRtfSink() = default;
  virtual bool Write(std::string_view data) = 0;
  // The output is complete: put it in place.
  virtual bool Commit() = 0;
  // The output is incomplete: drop it.
  virtual void Abort() = 0;
};

// The topic file on disk (buffered; see SafeFileWriter).
class TRtfFileSink : public TRtfSink {
 public:
  // False when the file cannot be created (a folder of that name, no rights).
  bool Open(const std::string& path) { return writer_.Open(path); }
  bool Write(std::string_view data) override { return writer_.Write(data); }
  bool Commit() override { return writer_.Commit(); }
  void Abort() override { writer_.Abort(); }

 private:
  SafeFileWriter writer_;
};

// The bytes kept in memory (tests and callers that want the text).
class TRtfStringSink : public TRtfSink {
 public:
  bool Write(std::string_view data) override {
    Text.append(data);
    return true;
  }
  bool Commit() override { return true; }
  void Abort() override {}
  std::string Text;
};

// A write of the topic file failed; GenerateRtf turns it into its error line.
class ERtfWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The members of one kind of the class being written, in tree order; each
// entry's object is the member's TSection.
struct TPmeStringLists {
  TStringList Own;         // the class's own members taken in the mode
  TStringList Redeclared;  // members marked Inherited (redeclared from an ancestor)
};

// Logged once per pass that has no reference hierarchy for its version
// (none chosen, or its file missing in an application-file pass; a missing
// file otherwise logs "Hierarchy not found: " instead).  A parent class
// outside the project is then a warning, not an error.
inline constexpr char kMsgNoReferenceHierarchy[] =
    "No class hierarchy loaded for this version: unknown parent classes are warnings";
// A project class whose parent is unknown (the class is named, once a run).
inline constexpr char kMsgParentNotFound[] = "Parent class not found:";
inline constexpr char kMsgParentNotFoundWarning[] = "WARNING: Parent class not found:";
// Logged (translated) with class.member, once a run, for a member redeclared
// from an ancestor when neither the project nor the reference hierarchy
// names the class that declares it: the member lists cannot show it.
inline constexpr char kMsgNoDeclaringClass[] =
    "WARNING: Declaring class not found for inherited member: ";
// A class that is, through its parents, derived from itself.
inline constexpr char kMsgClassCycle[] = "Class hierarchy cycle: ";

// Whether a topic node of the class/topic tree gets a page of its own in
// the topic file written for `mode`: not when it has no help; for a member,
// not a Delphi constructor or destructor named after its class (kModeDelphi),
// not a C++ "create" or "destroy" without C++ syntax (kModeCpp), not a
// protected method when protected methods are ignored, and not a member
// redeclared from an ancestor (its page is the declaring class's).  The
// contents writer asks the same before it names a page.
bool HasOwnPage(const TTreeNode* topicNode, const TSection& record, TLanguageMode mode,
                bool ignoreProtectedMethods);

// The pictures named in the topic file, in the data folder.
inline constexpr char kPrivateBitmapName[] = "Private.bmp";
inline constexpr char kProtectedBitmapName[] = "Protected.bmp";
inline constexpr char kPublishedBitmapName[] = "Published.bmp";
inline constexpr char kReadOnlyBitmapName[] = "ReadOnly.bmp";
inline constexpr char kDelphiBitmapName[] = "Delphi.bmp";
inline constexpr char kCppBitmapName[] = "BCB.bmp";

class THelpRtfFile {
 public:
  // `owner` is asked IsTerminated between topics and owns the hierarchy load;
  // it may be null (never cancelled).  The bitmap names are the data
  // folder's pictures as the help compiler sees them.
  explicit THelpRtfFile(THelpFile* owner);
  ~THelpRtfFile();
  THelpRtfFile(const THelpRtfFile&) = delete;
  THelpRtfFile& operator=(const THelpRtfFile&) = delete;

  // Writes `baseName` + ".rtf" for language mode `mode` and returns the
  // errors:
  //   - no topic at all: no file, "No components!", 0;
  //   - with a VCL version and outside kModeApplication, the reference hierarchy
  //     "VclHierarchy<v>.trv" of the data folder is loaded once per version
  //     ("Hierarchy not found: " when it is missing);
  //   - pages per documented top-level topic (member lists, own page, member
  //     pages), then the legend, the hierarchy pop-ups and the unit pages;
  //   - a cancelled run still writes those and the closing brace;
  //   - any failure from the hierarchy load to the closing brace logs
  //     "Error creating RTF or Contents file: " + the file + "( or .cnt)" and
  //     counts 1.
  // "... created RTF file" is logged after every run.
  int GenerateRtf(const std::string& baseName, TLanguageMode mode);

  // --- Shared writing operations.
  // Writes the bytes to RtfStream; throws ERtfWriteError when that fails or
  // there is no stream.
  void WriteRtf(std::string_view text);
  // Appends a + b to the message log.
  void RtfLog(const std::string& a, const std::string& b = {});
  void WriteRtfHeader();
  // A footnote: the text is encoded as a context string for the mark '#'.
  void WriteFootnote(char mark, const std::string& text);
  std::string MakeJump(const std::string& text, const std::string& target) const;
  void WriteJump(const std::string& text, const std::string& target);
  std::string MakeBoldJump(const std::string& text, const std::string& target) const;
  std::string MakeALink(const std::string& text, const std::string& keywords, int number) const;
  void WriteALink(const std::string& text, const std::string& keywords, int number);
  std::string MakePmeALink(const std::string& text, const std::string& keywords) const;
  // A jump for a stored link: a "__POPUP__" target gets a single underline
  // (a pop-up), any other a double one.  Unless `raw`, a target that names a
  // topic, or a member of the class being written, becomes that topic's
  // context string (class_member for a member, the class for a class), and
  // the result is encoded.
  std::string MakeTopicJump(const std::string& text, const std::string& target, bool raw) const;
  // The member of the class being written (ClassName) that `name` names,
  // alone or after its class ("Draw", "TShape.Draw"), as the HTML export
  // resolves a link; null when none.
  const TTreeNode* CurrentClassMember(const std::string& name) const;
  // Copies one stored section: bullet words dropped, links turned into
  // jumps, picture data kept whole (see the .cpp).
  void WriteSectionRtf(const std::string& text);
  // One line of a stored section with its links turned into jumps.
  void WriteSectionLine(std::string_view line);
  void WriteLegendPage(const std::string& contextString);
  void WriteHierarchyPages();
  static std::string EscapeBackslashes(std::string_view text);
  bool IsKnownUnit(const std::string& name) const;
  // Fills Properties, Methods, Events and PublishedNames for one class.
  void CollectMembers(const TTreeNode* node);
  void ClearUnitRecords();

  // --- Page head and syntax.
  void WriteClassPage(const std::string& className, const std::string& memberName,
                      const std::string& seeAlso, TSection* record);
  void WriteExampleHead(const std::string& className, const std::string& memberName,
                        std::uint8_t kind);
  // language: kModeDelphi, kModeCpp or kModeCSharp.
  void OutputSyntaxParagraph(const TSection* record, TLanguageMode language, bool links);

  // --- Project footer.
  void ExpandFooter(const TTreeNode* topicNode);
  std::string ExpandFooterVariables(std::string text, const TTreeNode* topicNode, bool noDots);
  // The parameters of one footer tag ("name=value" entries).
  static void ParseFooterParams(std::string params, TStringList& list);

  // --- Topic pages, member list pages and unit pages.
  void WriteTopicPage(TTreeNode* node);
  void WriteMemberPages(TTreeNode* node);
  void WritePmeLists(TTreeNode* node);
  bool WritePmeListPages(TPmeStringLists& lists, TTreeNode* node, const std::string& title);
  void WritePmeListHeading(const std::string& title, bool sorted);
  bool AppendMemberLink(const std::string& name, TSection* section, std::string& line);
  bool OutputInhPMEs(TTreeNode* ancestor, const std::string& title);
  // Logs, once per class and run, that `className` derives from `parent`,
  // which neither the project nor the reference hierarchy holds: an error
  // with a reference hierarchy loaded, else a warning; a cycle when `parent`
  // is a project class below `classNode` (the class's node in the project's
  // hierarchy, may be null); nothing for the root class TObject.
  // Logs kMsgAncestorsCut for the class, once a run.
  void ReportDeepHierarchy(const std::string& className);
  void ReportUnknownParent(const std::string& className, const TTreeNode* classNode,
                           const std::string& parent);
  // In the C++ modes: whether `parent`, a base of `className` that the
  // project does not hold, lies outside the project: qualified by a scope
  // that is neither a namespace of the project's topics nor one of its
  // classes (another library's), qualified by std:: (whatever the project
  // adds to that namespace) or named from inside it, computed (decltype), or
  // one of the class's template parameters.  Such a base is warned about,
  // not counted as an error.
  bool IsExternalBase(const std::string& className, const std::string& parent);
  static void ClearPmeLists(TPmeStringLists& lists);
  void AddToUnitLists(TSection* section, bool isType);
  void CollectGlobalSections(const std::string& pseudoClass);
  void WriteUnitPages();
  void WriteALinkLine(const std::string& text, const std::string& keywords);

  // --- Fields.
  THelpFile* Owner = nullptr;
  std::unique_ptr<TTopicSearchList> TopicIndex;
  int ErrorCount = 0;
  int HasProperties = 0;
  int HasMethods = 0;
  int HasEvents = 0;
  std::uint8_t HasExample = 0;
  TPmeStringLists Properties;
  TPmeStringLists Methods;
  TPmeStringLists Events;
  std::string TopicKeywords;
  TStringList HierarchyPages;  // sorted, duplicates ignored; object: the ancestor's node
  TStringList SortedNames;
  TStringList Lines;
  TStringList ListedNames;     // sorted
  TStringList PublishedNames;  // sorted
  std::string ClassName;
  std::string ScopeSeparator;
  std::string MemberName;
  std::vector<std::unique_ptr<TSectionList>> UnitRecords;
  int ClassBrowseNumber = 0;
  int PageCount = 0;
  std::string RtfFileName;
  std::unique_ptr<TRtfSink> RtfStream;
  TLanguageMode LanguageMode = kModeDelphi;
  TStringList TopLevelTopics;  // sorted, duplicates ignored; object: the node
  TStringList TopLevelCased;   // the same, told apart by letter case (C++ syntax links)
  TStringList KnownUnits;      // sorted
  std::string ProtectedBitmap;
  std::string PrivateBitmap;
  std::string PublishedBitmap;
  std::string ReadOnlyBitmap;
  std::string DelphiBitmap;
  std::string CppBitmap;
  std::string GlobalsName;
  std::string LocalsName;
  // Whether the reference hierarchy of this pass's version is loaded: without
  // it a parent class outside the project is only a warning.
  bool ReferenceLoaded = false;
  // Classes whose unknown parent, and class.member names whose unknown
  // declaring class, have been reported in this run (once each).
  std::set<std::string> ReportedParents;
  std::set<std::string> ReportedMembers;
  // The namespaces and top-level names of the project's topics, gathered by
  // the first IsExternalBase of a run.
  std::set<std::string> ProjectScopes;
  bool ProjectScopesKnown = false;
  // Classes whose ancestor chain was cut at kMaxAncestorDepth (once each).
  std::set<std::string> ReportedDeep;
  TSection* CurrentSection = nullptr;
  TSection* OwnSection = nullptr;

  // Inputs, set by the creator before GenerateRtf.
  TMessageLog* Log = nullptr;  // null: nothing is logged
  TTreeView* TopicsTree = nullptr;
  TProgressBar* ProgressBar = nullptr;  // null: no progress shown
  std::string Title;
  std::string Footer;
  TTopicGroupList* TopicGroupList = nullptr;
  int VclVersion = 0;
  bool IgnorePropGetSet = false;
  bool AddEventTypes = false;
  bool IgnoreProtectedMethods = false;
  bool SingleVclVersion = false;

 private:
  bool Terminated() const;
  void StepProgress();
};

// A bitmap path as the help compiler reads it inside the topic file: a
// native absolute path in the compiler's Windows form, a path already in
// Windows form as it stands; then every backslash doubled.
std::string CompilerBitmapPath(const std::string& path);

}  // namespace qv
