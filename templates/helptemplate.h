// THelpTemplate: the template engine.
//
// One engine expands one template set over the whole project and writes the
// resulting output files.  A template set is a folder under the template root
// (GetTemplatesFolder); each template is a text file of that folder named after
// the template with the flavour's extension, and "main" is the entry.  The
// engine knows nothing of the output language: every operation that depends
// on it is virtual and a flavour fills it.
//
// Lifecycle: the export worker builds an engine, sets the inputs listed under
// "Set by the caller", calls Generate once, reads FileSuffix and destroys it.
// Nothing in the engine is shared with another thread: it runs on the worker
// and reaches the message log through the blocking hand-off (LogTo, in order)
// and the progress dialog through the coalesced non-blocking one.
//
// Files: every path the engine opens is made absolute against BaseFolder (the
// folder that relative names resolve against, taken by the starter on the GUI
// thread); the worker never reads or changes the process's current folder.
// Output files are confined to the export folder: NewOutputFile refuses, as a
// file that cannot be created, any final path outside it.
//
// Errors: template problems are log lines, error texts in the page or empty
// output; a missing default topic, a page that cannot be written (skipped,
// the run goes on) and a picture that cannot be found or written count in
// ErrorCount.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/helptopic.h"
#include "model/languagemode.h"
#include "model/section.h"
#include "model/topicgroups.h"
#include "platform/files.h"
#include "platform/stringlist.h"
#include "platform/treeview.h"
#include "templates/datetimeformat.h"

namespace qv {

class TMessageLog;
class TThread;
class TTopicSearchList;
class TUnitList;

// An output file that cannot be created or written: ends the page being
// generated (the message names the path).
class EOutputFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The parameters of one tag, read by ExecuteToken in a fixed order (see
// ReadPageOptions).  A parameter the tag does not give reads as empty.
//
// The CreateIf letters, one row each: the field that is true when the
// letter occurs in the value (letter case matters), the letter, and what it
// asks of the item being expanded.  The test is read inside
// THelpTemplate::MatchesCreateIf, where `f` is ItemFlags; a tag passes when
// any of its letters' tests holds.
#define QV_CREATE_IF_LETTERS(X)                                                 \
  X(IfProperties, 'P', f.HasProperties)                                         \
  X(IfMethods, 'M', f.HasMethods)                                               \
  X(IfEvents, 'E', f.HasEvents)                                                 \
  X(IfExample, 'G', f.HasExample)                                               \
  X(IfNamespace, 'N', f.HasNamespace)                                           \
  X(IfSeeAlso, 'S', f.HasSeeAlso)                                               \
  X(IfFromHierarchy, 'K', f.FromHierarchy)                                      \
  X(IfNotCreateDestroy, 'c', f.NotCreateDestroy)                                \
  X(IfPlainMember, 'p', f.IsPlainMember)                                        \
  X(IfNotCreateDestroy2, 's', f.NotCreateDestroyCopy)                           \
  X(IfHasChildren, 'C', CurrentClass != nullptr && CurrentClass->HasChildren()) \
  X(IfNoChildren, 'T', CurrentClass != nullptr && !CurrentClass->HasChildren()) \
  X(IfDeclared, 'X', CountsAsDeclared())                                        \
  X(IfAppHelp, '0', LanguageMode == kModeApplication)                           \
  X(IfCombined, '1', LanguageMode == kModeCombined)                             \
  X(IfDelphi, '2', LanguageMode == kModeDelphi)                                 \
  X(IfCpp, '3', LanguageMode == kModeCpp)                                       \
  X(IfCSharp, '4', LanguageMode == kModeCSharp)
struct sPageOptions {
  std::string Title;
  std::string After;
  std::string Link;
  std::string Suffix;
  std::string Name;
  std::string Value;
  std::string AutoIndent;
  std::string Gap;
  // The CreateIf letters (QV_CREATE_IF_LETTERS); IfAlways is true when the
  // value is empty.
#define QV_X(field, letter, test) bool field = false;
  QV_CREATE_IF_LETTERS(QV_X)
#undef QV_X
  bool IfAlways = false;
  bool Tab = false;
  std::string Template;
  std::int32_t IndentCount = 0;
  std::string Indent;
  std::string Unindent;
  bool NewFile = false;
  bool Expand = false;
  bool NoDots = false;
  bool NoPre = false;
  bool Reverse = false;
  std::string Xml;
  std::string Ext;         // the file token's extension, as written
  std::uint8_t Scope = 0;  // 1 PUBLIC, 2 PROTECTED, 3 PRIVATE, 4 STATIC, else 0
};

// Flags of the item being expanded, tested by the CreateIf letters.
struct TItemFlags {
  bool HasNamespace = false;
  bool FromHierarchy = false;
  bool HasSeeAlso = false;
  bool HasExample = false;
  bool HasEvents = false;
  bool HasMethods = false;
  bool HasProperties = false;
  bool NotCreateDestroy = false;
  bool IsPlainMember = false;
  bool NotCreateDestroyCopy = false;
};

// The link definitions of a run (the linkdef token), empty at the start.
struct TLinkOptions {
  std::string UnitNameLinkDef;
  std::string ClassLinkDef;
  std::string PmeLinkDef;
  std::string PmeGroupLinkDef;
  bool UnitNameNoDots = false;
  bool ClassNoDots = false;
  bool PmeNoDots = false;
  bool PmeGroupNoDots = false;
  std::string SdkUnitNameLinkDef;
  std::string SdkClassLinkDef;
  std::string SdkPmeLinkDef;
  std::string SdkPmeGroupLinkDef;
  bool SdkUnitNameNoDots = false;
  bool SdkClassNoDots = false;
  bool SdkPmeNoDots = false;
  bool SdkPmeGroupNoDots = false;
};

// The template cache: templates in the order they were loaded.  Name is the
// name given to GetTemplate with the extension ("Normal\main.htm").
struct TTemplateInfo {
  std::string Name;
  std::unique_ptr<TStringList> Lines;
};
using TTemplateList = std::vector<std::unique_ptr<TTemplateInfo>>;
struct TTemplates {
  TTemplateList List;
};

// What the engine takes from the project and the main window before a run.
// Filled in one place (TemplateInputsFromMainWindow) so that the settings'
// source can change without touching the engine.
struct THelpTemplateInputs {
  TTreeView* TopicsTree = nullptr;
  TTreeView* ContentsTree = nullptr;
  TTreeView* HierarchyTree = nullptr;
  TMessageLog* LogList = nullptr;
  TUnitList* UnitList = nullptr;
  std::string ProjectTitle;
  std::string ProjectCopyright;
  std::string DefaultTopic;
  std::string TemplateVarsText;
  const TTopicGroupList* TopicGroupList = nullptr;
  std::string FooterText;
  // The folder relative names resolve against (the process's current folder
  // when the export starts: the project's folder).
  std::string BaseFolder;
};

// The inputs from the main window's state.  GUI thread only (it reads the
// current folder and the window's fields).
THelpTemplateInputs TemplateInputsFromMainWindow();

class THelpTemplate;

// The pages one export has written, across its passes: a page written again
// replaces the earlier one, which the log says once an export.
struct TWrittenPages {
  std::set<std::string> Paths;
  bool Reported = false;
};

// The entry IncludeTemplate pushed on the include stack, for the length of a
// scope.  On success it removes exactly that entry when it ends; a refusal
// pushed nothing and removes nothing.  TemplateName is restored either way.
class TIncludeScope {
 public:
  ~TIncludeScope();
  TIncludeScope(const TIncludeScope&) = delete;
  TIncludeScope& operator=(const TIncludeScope&) = delete;

  bool Included() const { return pushed_ >= 0; }
  // The template's lines (owned by the cache or the engine; never changed).
  const TStringList& Lines() const { return *lines_; }

 private:
  friend class THelpTemplate;
  TIncludeScope(THelpTemplate& engine, int pushed, std::string savedName, const TStringList& lines);

  THelpTemplate& engine_;
  int pushed_;
  std::string savedName_;
  const TStringList* lines_;
};

// The engine holds the run's inputs as its own members (TopicsTree, LogList, ...).
class THelpTemplate : public THelpTemplateInputs {
 public:
  explicit THelpTemplate(const TThread* owner);
  virtual ~THelpTemplate();
  THelpTemplate(const THelpTemplate&) = delete;
  THelpTemplate& operator=(const THelpTemplate&) = delete;

  // --- Operations of the output language, in slot order.
  // The first slot: nothing calls it.
  virtual void Reserved() {}
  virtual void WritePageBreak() = 0;
  virtual std::string LineBreak() = 0;
  virtual std::string LinkSeparator() = 0;
  virtual std::string Anchor(const sPageOptions& options) = 0;
  virtual void WriteEndHead() {}
  // Hooks right after an output file is opened and right before it closes.
  virtual void BeginOutputFile() {}
  virtual void EndOutputFile() {}
  // Extension of template and output files, with its dot.
  virtual std::string FileExtension() { return {}; }
  virtual std::string FormatError(const std::string& text) = 0;
  // The lines of a template; `name` is the set's name, "\" and the
  // template's name.  The base has none.
  virtual const TStringList& GetTemplate(const std::string& name);
  // Path of an output file; an empty extension means FileExtension().
  virtual std::string OutputFileName(const std::string& name, const std::string& extension) = 0;
  virtual void WriteText(const std::string& text) = 0;
  virtual std::string ConvertRtf(const TRtfProps& section, const sPageOptions& options) = 0;
  virtual std::string TranslateRtfControl(const std::string& control) = 0;
  virtual std::string MakeLink(const std::string& target, const std::string& text,
                               const sPageOptions& options) = 0;
  virtual std::string MakeTopicLink(TTreeNode* node, const std::string& target,
                                    const std::string& text, const sPageOptions& options) = 0;
  virtual std::string LinkStart(const std::string& className) = 0;
  virtual std::string LinkEnd() = 0;
  virtual void StripRtfControls(std::string& /*text*/, std::string& /*carry*/, int /*index*/) {}
  virtual std::string WriteJumpLink(const std::string& text, const std::string& target) = 0;
  // Per-line hook applied to each scanned line before it is written.
  virtual void PostProcessLine(std::string& /*line*/) {}
  // The copy token: files of the template set into the export folder.  The
  // base copies nothing.
  virtual void CopyFiles(const std::string& /*name*/) {}

  // Runs one tag (see tagtokens.cpp).  Virtual so that a flavour can watch
  // the tags go by; a flavour that overrides it calls this one.
  virtual void ExecuteToken(TTreeNode* node, const std::string& name, const TStringList& params);

  // --- The run.
  // Expands templateSet's "main" over the project and returns ErrorCount.
  // exportFolder ends with "\"; projectPath is the export folder and the
  // project file's name with its extension; mode is the generation mode.
  int Generate(const std::string& exportFolder, const std::string& projectPath,
               const std::string& templateSet, TLanguageMode mode);

  // Takes the caller's inputs (the members under "Set by the caller").
  void SetInputs(const THelpTemplateInputs& inputs);

  // One log line, text followed by tail, selected; dropped without LogList.
  // A line that begins "ERROR" counts one error (ErrorCount), so that the
  // run's error count and a script's failure agree.
  void TemplateLog(const std::string& text, const std::string& tail) const;
  // Writes the bytes to the open output file; nothing without one.  A failed
  // write discards the page (PageFailed); the rest of it goes nowhere.
  void WriteOutput(std::string_view text);
  // Closes the open file, opens OutputFileName(name, extension) in its place
  // and calls BeginOutputFile.  A path that resolves outside the export
  // folder, or a file that cannot be created, skips the page (PageFailed):
  // no file is open until the next page.
  void NewOutputFile(const std::string& name, const std::string& extension);
  // EndOutputFile, then closes the open file (if any); a page whose last
  // bytes cannot be written is lost (PageFailed).
  void CloseOutputFile();
  // A page that could not be written: one log line and one error; the run
  // goes on.
  void PageFailed(const std::string& message);
  bool HasOutput() const { return Output != nullptr; }

  // The native path of `path` (stored or native, relative to BaseFolder) when
  // it lies inside the export folder once "." and ".." are folded and every
  // symbolic link on its existing part is followed; false when it lies
  // outside.  Every file the engine creates or
  // deletes in the export folder goes through here.
  bool ConfineToExportFolder(const std::string& path, std::string& nativePath) const;
  // The same test against any folder (stored or native, relative to
  // BaseFolder).
  bool ConfineToFolder(const std::string& folder, const std::string& path,
                       std::string& nativePath) const;
  // `path` made absolute against BaseFolder (separators as written).
  std::string AbsolutePath(std::string_view path) const;

  // The template cache.
  static const TStringList* FindTemplate(const TTemplates& cache, const std::string& name);
  // Reads template root + name into a new cache entry; a missing file gives
  // the engine's empty list and caches nothing.
  const TStringList& LoadTemplateFile(TTemplates& cache, const std::string& name);

  // --- Scanner, includes and variables (templatescanner.cpp).
  void ScanTemplateLines(const TStringList& lines, TTreeNode* node);
  // Splits the text after a tag's name into name=value entries.
  static void SplitTagParameters(std::string text, TStringList& params);
  // The lines of options.Template (defaultName when empty); refuses a
  // template already under way.  Keep the scope alive while scanning.
  TIncludeScope IncludeTemplate(sPageOptions& options, const std::string& defaultName);
  std::string ExpandTemplateVariables(std::string text, TTreeNode* node, bool reportErrors,
                                      bool noDots);

  // --- Tag language (tagtokens.cpp).
  sPageOptions ReadPageOptions(const TStringList& params);
  bool MatchesCreateIf(const sPageOptions& options) const;
  // The test of the CreateIf letter X: a member without a record of its own
  // (empty data, or a member of the reference hierarchy, which carries
  // flags) counts as declared.
  bool CountsAsDeclared() const;
  // The Scope rule of the member listings for one member's record.
  static bool MatchesScope(const sPageOptions& options, const TSection& member);

  // --- Topic listings (listings.cpp).  Each takes a copy of the tag's
  // parameters and the name of the token's default sub-template, writes its
  // own Title, item expansions and After, and restores TemplateName and the
  // include stack.  Class and member listings poll IsTerminated between items.
  void ListClasses(sPageOptions options, const std::string& defaultName);
  void ListTocClasses(sPageOptions options, const std::string& defaultName);
  void ListUnits(sPageOptions options, const std::string& defaultName);
  void ListUnitClasses(sPageOptions options, const std::string& defaultName);
  void ListUnitGlobals(sPageOptions options, const std::string& defaultName);
  // Recognised; it lists nothing (unitclasses lists a unit's types).
  void ListUnitTypes(sPageOptions options, const std::string& defaultName);
  // The current unit's global constants and variables (the members of the
  // globals' "Properties" group with its unit name), by name, each the
  // current member; Title and After only around a non-empty list.
  void ListUnitConsts(sPageOptions options, const std::string& defaultName);
  void ListPmeGroup(const std::string& group, TTreeNode* classNode, sPageOptions options,
                    const std::string& defaultName);
  void ExpandMember(TTreeNode* node, sPageOptions options, const std::string& defaultName);
  // Makes the member's record CurrentTopic and returns it: its own record,
  // or for any other node (a reference-hierarchy member carries flags)
  // WorkTopic decoded from the flags.
  TSection* MemberRecord(TTreeNode* node);
  // The first child of classNode whose text equals group, letter case
  // ignored; null when none.
  static TTreeNode* FindGroupNode(const std::string& group, TTreeNode* classNode);

  // --- Link definitions and tree output (linkdefs.cpp).
  // An ancestor collected by CollectAncestors: its name and the node that
  // stands for it (a class/topic node, or a reference-hierarchy node).
  struct TAncestor {
    std::string Name;
    TTreeNode* Node;
  };
  // The link to a class (kind 4) or member (kinds 1-3) topic by its link
  // definition, the pattern's #-variables expanded for `expandNode` (the
  // current item when null).  The text is written as given (callers escape
  // names).  An empty definition or another kind gives the text unlinked;
  // with `report`, an empty definition is logged, without it a warning says
  // once per run and kind that such links are plain text.
  std::string DefinitionLink(TTreeNode* expandNode, int kind, const std::string& text, bool report);
  // The topic record a LinkTo/LinkExample path names (an inherited member's
  // declaring member when the hierarchy knows it); null and a log line when
  // the index does not hold it.
  TSection* FindLinkedTopic(const std::string& path);
  // The next (previous) sibling whose topic is not NoHelp; in the contents
  // tree (`contents`) only siblings that carry a topic count.
  static TTreeNode* NextLinkSibling(TTreeNode* node, bool contents);
  static TTreeNode* PrevLinkSibling(TTreeNode* node, bool contents);
  // The definition link to the node's topic (a contents node stands for its
  // class/topic twin); empty for a null node.
  std::string MakeLinkDefLink(TTreeNode* node, sPageOptions options);
  void WriteTree(const sPageOptions& options);
  // Title, the name (a link with Link=true, else HTML-escaped), After, CR LF.
  void WriteTreeEntry(const std::string& name, const sPageOptions& options);
  void WriteHierarchyBranch(TTreeNode* node, const sPageOptions& options);
  // The ancestors of a class hierarchy node, without the node itself: nearest
  // first with `reverse`, else farthest first.
  void CollectAncestors(std::vector<TAncestor>& list, TTreeNode* node, bool reverse) const;
  void ExpandHierarchy(sPageOptions options, TTreeNode* classNode);
  void WriteExpandedPath(const sPageOptions& options);

  // --- Syntax sections (syntaxtohtml.cpp).
  // A syntax section's stored RTF (with one blank appended, which lets the
  // last word out) as markup: control words through TranslateRtfControl,
  // punctuation and other runs as they stand (escaped), and with Link=true
  // every identifier that names a topic other than the page's own linked
  // through MakeTopicLink.
  std::string SyntaxToHtml(const std::string& text, const sPageOptions& options);

  // --- Names of the current topic and the symbol cache (topicnames.cpp).
  std::string TopicUnitName(const std::string& unitName) const;
  bool NotDeclaredInAncestors(const std::string& name) const;
  std::string TopicNamespace(const std::string& ns) const;
  std::string TopicClassName(TTreeNode* classNode, const sPageOptions& options) const;
  // The file name of an output page (no folder; an ending ".htm" stays)
  // made from a page name.  Every place that writes a page and every place
  // that links to one names it here, so a link and its file cannot differ.
  // Names that differ in letter case only would share one file where names
  // resolve ignoring case: the first spelling met in the run keeps the name,
  // each further one gets "_2", "_3", ... before the ending.
  std::string PageName(std::string_view name) const;
  // Appends the topic to its unit's entry (created on first use): to the
  // class list when isClass, else to the routine list.  `node` is the
  // topic's class/topic node, kept for the unit listings.
  void CacheUnitSymbol(TSection* topic, bool isClass, TTreeNode* node);
  // Appends a global constant or variable to its unit's Variables, so that a
  // unit declaring nothing else still gets its page.
  void CacheUnitVariable(TSection* topic);
  // Puts the unit entries in unit-name order (letter case ignored).
  void SortUnitGroups();
  // The class/topic node a cached topic was cached with; null when none.
  TTreeNode* CachedNode(const TSection* topic) const;
  // Whether the owner has been told to terminate.
  bool IsTerminated() const;

  // --- State (names as the rest of the system uses them).
  TItemFlags ItemFlags;
  std::string PmeClassName;
  std::string PmeDestructorName;
  std::unique_ptr<TSection> WorkTopic;
  TSection EmptyClassTopic{KindClass};
  std::string CurrentClassName;
  const TThread* Owner;
  std::string TemplateFolder;
  int LineNumber = 0;
  int DebugLevel = 0;
  TTreeNode* CurrentMember = nullptr;
  TTreeNode* CurrentClass = nullptr;
  int PictureCounter = 1;
  TSection* CurrentTopic = nullptr;
  std::unique_ptr<TStringList> TemplateVars;  // sorted
  std::unique_ptr<TTopicSearchList> TopicIndex;
  TLanguageMode LanguageMode = kModeDelphi;
  std::string MemberSeparator;
  std::string TemplateName;
  std::unique_ptr<TStringList> MainLines;
  mutable int ErrorCount = 0;  // counted by TemplateLog's error lines too
  std::unique_ptr<TStringList> IncludeStack;
  std::unique_ptr<SafeFileWriter> Output;
  TTemplates Templates;
  std::string TemplateSet;
  std::string CurrentUnitName;
  std::string CurrentNamespace;
  std::string ExportFolder;
  std::string PageFolder;
  std::string ProjectFileName;
  std::size_t UnitCursor = 0;  // index into UnitGroups
  std::vector<std::unique_ptr<TSectionList>> UnitGroups;
  TLinkOptions LinkOptions;
  int HelpVersion = 1;
  std::string FileSuffix;

  // Set by the caller (besides the inputs of THelpTemplateInputs).
  bool ShowAnchors = false;
  TStringList* DeleteList = nullptr;
  // The export's written pages (an export worker shares one across its
  // passes); the engine's own when none is given.
  TWrittenPages* WrittenPages = &ownPages_;
  // The clock of the date and time tokens and their default patterns.
  std::function<TDateTimeParts()> Clock = CurrentDateTime;
  TDateTimeDefaults DateTimeDefaults = UserDateTimeDefaults();

  // The one empty template, returned for a refused or missing template.
  const TStringList& EmptyLines() const { return emptyLines_; }

 private:
  friend class TIncludeScope;
  using TokenFn = std::string (THelpTemplate::*)(TTreeNode*, sPageOptions&);
  // What a #-variable reads: the topic of the node it is expanded for, or the
  // engine's current item.
  struct TVariableScope {
    const TSection* Topic = nullptr;
    TTreeNode* ClassNode = nullptr;
    TTreeNode* MemberNode = nullptr;
    std::string Unit;
    std::string Namespace;
    bool ReportErrors = false;
  };
  // A #-variable where it stands: its word starts at Text[At]; its value
  // replaces Length characters (the word, unless the handler reads on).
  struct TVariableUse {
    const std::string& Text;
    std::size_t At;
    std::size_t Length;
  };
  using VariableFn = std::string (THelpTemplate::*)(const TVariableScope&, TVariableUse&);
  // One word of the template language: its tag "<#word ...>" and, when it
  // is one, its #-variable (the word as written after the "#", and its value).
  struct TTokenRule {
    const char* Name;
    TokenFn Run;
    bool CreateIf;  // the text as a whole is subject to CreateIf
    const char* Variable = nullptr;
    VariableFn Value = nullptr;
  };
  static const TTokenRule kTokenRules[];
  // The #-variable whose word starts text[at] (the longest that does), or null.
  static const TTokenRule* FindVariable(std::string_view text, std::size_t at);
  TVariableScope VariableScope(TTreeNode* node, bool reportErrors, bool noDots) const;
  // The #-variables (templatescanner.cpp).
  std::string VarClassNamespace(const TVariableScope& scope, TVariableUse& use);
  std::string VarClass(const TVariableScope& scope, TVariableUse& use);
  std::string VarPme(const TVariableScope& scope, TVariableUse& use);
  std::string VarUnitName(const TVariableScope& scope, TVariableUse& use);
  std::string VarNamespace(const TVariableScope& scope, TVariableUse& use);
  std::string VarTocLevel(const TVariableScope& scope, TVariableUse& use);
  std::string VarProjName(const TVariableScope& scope, TVariableUse& use);
  std::string VarProjTitle(const TVariableScope& scope, TVariableUse& use);
  std::string VarVar(const TVariableScope& scope, TVariableUse& use);
  std::string VarTypes(const TVariableScope& scope, TVariableUse& use);
  std::string VarType(const TVariableScope& scope, TVariableUse& use);
  std::string VarShortType(const TVariableScope& scope, TVariableUse& use);
  std::string VarHtmlDir(const TVariableScope& scope, TVariableUse& use);

  void SetCurrentItem(TTreeNode* node);
  void CacheGlobalRoutines();
  std::string PageFolderRelative() const;

  // Tokens (tagtokens.cpp).
  std::string TokPme(TTreeNode* node, sPageOptions& o);
  std::string TokClass(TTreeNode* node, sPageOptions& o);
  std::string TokType(TTreeNode* node, sPageOptions& o);
  std::string TokShortType(TTreeNode* node, sPageOptions& o);
  std::string TokTypes(TTreeNode* node, sPageOptions& o);
  std::string TokUnitName(TTreeNode* node, sPageOptions& o);
  std::string TokClassNamespace(TTreeNode* node, sPageOptions& o);
  std::string TokNamespace(TTreeNode* node, sPageOptions& o);
  std::string TokTemplateDir(TTreeNode* node, sPageOptions& o);
  std::string TokDefault(TTreeNode* node, sPageOptions& o);
  std::string TokTitle(TTreeNode* node, sPageOptions& o);
  std::string TokHtmlDir(TTreeNode* node, sPageOptions& o);
  std::string TokBitmap(TTreeNode* node, sPageOptions& o);
  std::string TokTocLevel(TTreeNode* node, sPageOptions& o);
  std::string TokVar(TTreeNode* node, sPageOptions& o);
  std::string TokSetVar(TTreeNode* node, sPageOptions& o);
  std::string TokProjName(TTreeNode* node, sPageOptions& o);
  std::string TokProjTitle(TTreeNode* node, sPageOptions& o);
  std::string TokCopyright(TTreeNode* node, sPageOptions& o);
  std::string TokAnchor(TTreeNode* node, sPageOptions& o);
  std::string TokScope(TTreeNode* node, sPageOptions& o);
  std::string TokText(TTreeNode* node, sPageOptions& o);
  std::string TokHelpVersion(TTreeNode* node, sPageOptions& o);
  std::string TokFileSuffix(TTreeNode* node, sPageOptions& o);
  std::string TokDebug(TTreeNode* node, sPageOptions& o);
  std::string TokMsg(TTreeNode* node, sPageOptions& o);
  std::string TokDate(TTreeNode* node, sPageOptions& o);
  std::string TokTime(TTreeNode* node, sPageOptions& o);
  // Listing, link and tree tokens (listtokens.cpp).
  std::string TokClassList(TTreeNode* node, sPageOptions& o);
  std::string TokTocClassList(TTreeNode* node, sPageOptions& o);
  std::string TokUnits(TTreeNode* node, sPageOptions& o);
  std::string TokUnitClasses(TTreeNode* node, sPageOptions& o);
  std::string TokUnitGlobs(TTreeNode* node, sPageOptions& o);
  std::string TokUnitTypes(TTreeNode* node, sPageOptions& o);
  std::string TokUnitConsts(TTreeNode* node, sPageOptions& o);
  std::string TokGlobFuncs(TTreeNode* node, sPageOptions& o);
  std::string TokProperties(TTreeNode* node, sPageOptions& o);
  std::string TokMethods(TTreeNode* node, sPageOptions& o);
  std::string TokEvents(TTreeNode* node, sPageOptions& o);
  std::string TokListPme(TTreeNode* node, sPageOptions& o);
  std::string TokSeeAlso(TTreeNode* node, sPageOptions& o);
  std::string TokKeywords(TTreeNode* node, sPageOptions& o);
  std::string TokLink(TTreeNode* node, sPageOptions& o);
  std::string TokUrl(TTreeNode* node, sPageOptions& o);
  std::string TokLinkDef(TTreeNode* node, sPageOptions& o);
  std::string TokHierarchy(TTreeNode* node, sPageOptions& o);
  std::string TokTree(TTreeNode* node, sPageOptions& o);
  std::string TokExpand(TTreeNode* node, sPageOptions& o);
  std::string TokClearHierarchy(TTreeNode* node, sPageOptions& o);
  std::string TokLoadHierarchy(TTreeNode* node, sPageOptions& o);
  // Section, file and page tokens (sectiontokens.cpp).
  std::string TokOverview(TTreeNode* node, sPageOptions& o);
  std::string TokDescription(TTreeNode* node, sPageOptions& o);
  std::string TokSyntax(TTreeNode* node, sPageOptions& o);
  std::string TokDelphi(TTreeNode* node, sPageOptions& o);
  std::string TokCpp(TTreeNode* node, sPageOptions& o);
  std::string TokCSharp(TTreeNode* node, sPageOptions& o);
  std::string TokExample(TTreeNode* node, sPageOptions& o);
  std::string TokDelphiExample(TTreeNode* node, sPageOptions& o);
  std::string TokCppExample(TTreeNode* node, sPageOptions& o);
  std::string TokCSharpExample(TTreeNode* node, sPageOptions& o);
  std::string TokFile(TTreeNode* node, sPageOptions& o);
  std::string TokFooter(TTreeNode* node, sPageOptions& o);
  std::string TokPage(TTreeNode* node, sPageOptions& o);
  std::string TokEndHead(TTreeNode* node, sPageOptions& o);
  std::string TokCopy(TTreeNode* node, sPageOptions& o);
  std::string TokDelete(TTreeNode* node, sPageOptions& o);
  std::string TokPreDelete(TTreeNode* node, sPageOptions& o);
  // Section token helpers.
  TSection* SectionTopic(bool linkOwn);
  std::string LanguageSyntax(int language, const sPageOptions& o);
  TSection* ExampleTopic();
  // The native mask of a delete or predelete name inside the export folder;
  // false (logged) when it leads elsewhere.
  bool ExportMask(const std::string& name, const char* token, std::string& native);

  // Listing helpers (listings.cpp).
  void SetExampleFlag();
  void OpenItemFile(const sPageOptions& options, const std::string& defaultPage);
  void CloseItemFile(const sPageOptions& options);
  std::string ItemNamespace(const sPageOptions& options) const;
  bool ExpandClassItem(TTreeNode* classNode, sPageOptions& options, const std::string& defaultName,
                       bool setNamespaceFlag);
  void ListUnitSymbols(sPageOptions& options, const std::string& defaultName, bool classes);
  // The entry of a unit, created on first use.
  TSectionList& UnitEntry(const std::string& unit);

  TStringList emptyLines_;
  std::string templateRoot_;
  // Symbol cache look-up: unit name -> entry, and topic -> its node.
  std::unordered_map<std::string, TSectionList*> unitIndex_;
  std::unordered_map<const TSection*, TTreeNode*> symbolNodes_;
  // Page names by their folded spelling: the spellings met, in order.
  mutable std::unordered_map<std::string, std::vector<std::string>> pageSpellings_;
  // Classes whose ancestor list was cut at kMaxAncestorDepth (logged once each).
  mutable std::set<std::string> reportedDeep_;
  TWrittenPages ownPages_;
  // The missing link definitions already reported (class, member) by links
  // that were written as plain text.
  bool classLinkDefNoted_ = false;
  bool pmeLinkDefNoted_ = false;
};

// The topic record a node carries itself (not through a twin); null for a
// node with a flags number, a twin or no data.
TSection* OwnRecord(const TTreeNode* node);

// The first topic of a unit entry (a type, else a routine, else a constant
// or variable), whose unit name is the unit's; null for an empty entry.
const TSection* UnitRepresentative(const TSectionList& entry);
std::string UnitNameOf(const TSectionList& entry);

// The text a one-character control symbol (a backslash before a non-letter)
// stands for in a page: "{", "}" and "\\" their character, "~" a non-breaking
// blank, "_" a hyphen; the others (the optional hyphen "-" included) nothing.
std::string_view RtfControlSymbol(char symbol);

// The text with rich-text control words removed: a "\" starts a word that
// runs up to and including the next blank or "}"; "\\" stands for one "\".
// Trailing white space (never the first character) and a trailing "<P>" are
// cut.
std::string CleanTokenValue(const std::string& text);

}  // namespace qv
