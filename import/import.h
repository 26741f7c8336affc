// TImport: the common base of the Pascal and C++ importers.
//
// On top of the tokenizer it holds the settings copied when an importer is
// created, the references to the main window's trees, message log and lists,
// the per-file state, the parse stack and the collected comment, and the
// operations the parsers share: importing one file, building syntax text,
// collecting parameter names, log lines, and turning what a parser recognised
// into topic records and tree nodes (the topic operations, importtopics.cpp).
//
// Threads: an importer runs on the import worker, which owns the three trees
// for the run: the views and selection handlers are detached before it starts
// (RunImport), so the importer changes the headless trees directly (nodes,
// twins, images, selection) inside the worker's update brackets.  Log lines go
// through LogTo and questions through the worker's SyncMessageDlg: both are
// handed to the GUI thread in order and wait for it.
//
// Re-import keeps the author's text: a topic's section is only replaced by the
// source's comment when the source says something for it.  To keep texts from
// growing when a run appends an implementation comment, the run remembers per
// record which sections it has stored into (TStoreMarks): the first store of a
// run into a section replaces the section's text, later stores of the same run
// append where the store appends.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "import/srcparser.h"
#include "model/rtfprops.h"
#include "model/section.h"
#include "platform/dialogs.h"
#include "platform/stringlist.h"
#include "platform/treeview.h"

namespace qv {

class SyntaxColor;
class TMessageLog;
class TUnitList;
class TOptionsForm;

// The syntax font around every syntax text an importer stores.
inline constexpr char SyntaxBegin[] = "\\f4\\s2 ";
inline constexpr char SyntaxEnd[] = "\\f0\\s0 ";

// The parameter marker: put in front of a comment found inside a parameter
// list; resolved when the comment is stored.
inline constexpr char kParamMarker = '\x08';

// Texts of the parse stack's exceptions.
inline constexpr char kParserStackOverflow[] = "Parser Stack overflow";
inline constexpr char kParserStackUnderflow[] = "Parser Stack underflow";

// A parse stack pushed beyond its 30 entries or popped when empty.
class EParserStack : public std::runtime_error {
 public:
  EParserStack(const char* text, bool overflow) : std::runtime_error(text), Overflow(overflow) {}
  bool Overflow;
};

// One nesting level of a parser.
struct sParseStackEntry {
  std::uint8_t CodeType = 0;    // the parser's own state values
  std::uint8_t Visibility = 0;  // 0 none, 1 public, 2 protected, 3 published, 4 private
  bool HasWrite = false;
  bool HasRead = false;
  bool SkipAccessor = false;
  std::string Name;
  std::string Ancestors;
  std::string QualifiedName;
  std::uint8_t MemberKind = 1;  // 1 variable or property, 2 method, 3 event
  bool NameComplete = false;
  bool HasInitializer = false;
  std::int32_t BraceLevel = 0;
  std::int32_t ParenLevel = 0;
  std::uint8_t OpenBracket = 0;
  TNodeRef SavedNode;  // the class/topic node selected when the level was entered
};

class TParseStack {
 public:
  static constexpr int kEntries = 30;

  TParseStack() { Reset(); }

  // Throws EParserStack (kParserStackOverflow) when Level is already 29.
  void Push();
  // Throws EParserStack (kParserStackUnderflow) at level 0.  The entry left
  // keeps its values.
  void Pop();
  bool IsEmpty() const { return Level == 0; }
  // Level 0 with a fresh entry 0.
  void Reset();
  // Level 1 or less, or the level below has Visibility 1 or 2.
  bool ParentVisible() const;

  // The current entry (Level).
  sParseStackEntry& Top() { return Entries[static_cast<std::size_t>(Level)]; }
  const sParseStackEntry& Top() const { return Entries[static_cast<std::size_t>(Level)]; }

  std::array<sParseStackEntry, kEntries> Entries;
  std::int32_t Level = 0;
};

// Which sections of which records a run has stored into.
enum TStoreMark : std::uint16_t {
  smOverview = 1u << 0,
  smDescription = 1u << 1,
  smCppSyntax = 1u << 2,
  smCsSyntax = 1u << 3,
  smDelphiSyntax = 1u << 4,
  smCppExample = 1u << 5,
  smCsExample = 1u << 6,
  smDelphiExample = 1u << 7,
  smSeeAlso = 1u << 8,
  smKeywords = 1u << 9,
};

class TStoreMarks {
 public:
  // True the first time a section of a record is stored into in this run;
  // marks it.
  bool FirstStore(const TSection* record, TStoreMark section);
  bool Stored(const TSection* record, TStoreMark section) const;
  // A record that is about to be freed.
  void Forget(const TSection* record);
  void Clear();

 private:
  // Open addressing with linear probing: a run marks every record it makes
  // (hundreds of thousands on a big tree), one slot each and no allocation.
  struct Slot {
    const TSection* record = nullptr;  // null: free
    std::uint16_t bits = 0;
  };
  std::size_t Home(const TSection* record) const;
  Slot* Find(const TSection* record);
  void Grow();

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

// What an importer takes from the worker that runs it.  The import worker
// derives from this (beside its thread class) and fills the flags before it
// creates its importers; both importers of a run share its store marks.
class TImportWorker {
 public:
  virtual ~TImportWorker() = default;

  bool ImportIgnoreGetSet = false;
  bool ImportHierarchyOnly = false;
  bool ImportSDKHierarchyOnly = false;
  bool IgnorePropFuncs = false;
  bool CreateDestroyInherited = false;
  bool NoPMEContents = false;

  TStoreMarks StoreMarks;

  // The worker was asked to stop; the parsers test it as they read (before
  // the first token of a file, then every token or every few dozen).
  virtual bool ImportTerminated() const { return false; }
  // Asks the user on the GUI thread and returns the modal result of the
  // button chosen (Yes 6, No 7, No to all 9, Yes to all 10).  By default
  // through Dlg() on the GUI thread.
  virtual int SyncMessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                             int helpContext);
};

// The parameter names of the declaration being read, sorted as a string
// list sorts them (letter case ignored); a name already held is ignored.  A
// declaration has a handful and the list is filled and emptied for every
// one: the strings stay in place when it is emptied, so that refilling it
// reuses their storage.
class TParamNameList {
 public:
  int Count() const { return static_cast<int>(count_); }
  bool Empty() const { return count_ == 0; }
  const std::string& operator[](int index) const { return names_[static_cast<std::size_t>(index)]; }
  const std::string* begin() const { return names_.data(); }
  const std::string* end() const { return names_.data() + count_; }
  void Clear() { count_ = 0; }
  void Add(std::string_view name);
  // The names as a comma-separated string list text.
  std::string CommaText() const;

 private:
  std::vector<std::string> names_;  // the first count_ are the list
  std::size_t count_ = 0;
};

class TImport : public TSrcParser {
 public:
  // Reads the options dialog and takes the main window's trees, log and
  // see-also list (any of them may be missing).  `worker` may be null: no
  // flags, never terminated, questions through Dlg().
  explicit TImport(TImportWorker* worker);
  ~TImport() override;

  // --- Operations the parsers provide or inherit, in this order after the
  // tokenizer's four.
  // Documentation tags (doccomments.cpp): TagName lower-cased, then the
  // XmlDoc or the JavaDoc/PasDoc table.
  void ProcessDocTag() override;
  // A comment begins while DocTags is on: the section to start in.
  void BeginDocComment() override;
  virtual bool IsCLanguage() const { return false; }
  // The comment section of the language's own example: 4 C++, 6 Delphi.
  virtual int LanguageCode() const = 0;
  // The current token is a visibility keyword; sets the entry's Visibility.
  virtual bool IsVisibilityKeyword() { return false; }
  // Token n (1 the newest) of the token window: Token1, Token2, Token3.
  virtual std::string_view WindowToken(int n) const {
    return n == 1 ? Token1 : n == 2 ? Token2 : n == 3 ? Token3 : std::string_view();
  }
  // Plain text of an RTF text.
  virtual std::string StripRtf(std::string_view text) const;
  // StripRtf without its final trimming: appends the plain text of `text`,
  // read from its start, to `out`.  True when `text` does not end inside a
  // control word, so that text following it can be stripped on its own.
  static bool AppendPlainRtf(std::string_view text, std::string& out);
  // Hands the runs of plain text of `text` to `run` in order, as
  // AppendPlainRtf appends them; `run` returns false to end the walk early.
  // False when `text` ends inside a control word.
  template <class Run>
  static bool ForEachPlainRun(std::string_view text, Run&& run) {
    const auto inWord = [](char c) { return c == '\\' || IsAsciiAlnum(c); };
    std::size_t i = 0;
    while (i < text.size()) {
      // Text up to the next backslash in one piece.
      const std::size_t slash = text.find('\\', i);
      if (!run(
              text.substr(i, slash == std::string_view::npos ? std::string_view::npos : slash - i)))
        return true;
      if (slash == std::string_view::npos) break;
      std::size_t j = slash + 1;
      // A control word (or a lone backslash) at the very end could go on
      // in whatever follows.
      if (j == text.size()) return false;
      if (inWord(text[j])) {
        while (j < text.size() && inWord(text[j])) ++j;
        if (j == text.size()) return false;
        if (text[j] == ' ') ++j;
      }
      i = j;  // "\{" loses only its backslash
    }
    return true;
  }
  // The length of `plain` that StripRtf's final trimming keeps.
  static std::size_t TrimmedPlainLength(std::string_view plain);
  // Adds the ";"-separated items of line to a list text.
  virtual void AddListItems(std::string line, std::string& list);
  // Stores the example collected in examples mode into the record.
  virtual void AppendCommentToTopic(TSection& record) = 0;
  // Imports the lines of one example file.
  virtual void ImportExamples(TStringList& lines);
  // Stores the example collected in examples mode into its targets.
  void StoreExample();
  // Imports one source file (or example file in examples mode).  Returns
  // true when the import of the file failed (the worker then logs no
  // completion line); a missing file returns false and does nothing.
  virtual bool ImportFile(const std::string& path);
  // The bytes of the source file ImportFile is about to parse (an importer
  // that read them already hands them over); false when it cannot be read.
  virtual bool ReadSource(const std::string& path, std::string& bytes);

  // --- Shared operations.
  // Adds the line a + b to the message log and selects it.  While a file is
  // imported the lines are collected and handed on in order when the file
  // is done or before anything else reaches the GUI thread (FlushLog).
  void ImportLog(const std::string& a, const std::string& b = {});
  // Hands the collected log lines to the message log (one blocking hand-off).
  void FlushLog() const;
  // Adds a line to the collected lines without handing them on.
  void HoldLogLine(std::string line);
  // A file's lines stay collected when the file is done (the import run then
  // hands the lines of several files on at once, FlushLog); otherwise each
  // file's lines are handed on when it is done.
  bool HoldFileLog = false;
  // Appends a token to Syntax with the spacing and keyword rules of syntax text.
  void AppendSyntaxToken(std::string_view token);
  // The declaration of `name` taken out of a declaration list in Syntax
  // ("int a, *b; " gives "int a;" and leaves "int *b; ").
  std::string DeclaratorSyntax(const std::string& name);
  // Collects C parameter names into ParamNames.
  void CollectParamName(std::string_view token);
  // The token is "implementation", "program" or "library".
  bool IsImplementationStart() const;
  // GroupKindOfWord (letter case counts), with the translations of the group
  // words read once when the importer was made.
  int GroupKindOf(std::string_view word) const;
  // The worker was asked to stop.
  bool Terminated() const;
  // Shows TokenPos on the progress bar (when it moved by kProgressStep or
  // more since the position last shown).
  void ShowProgress() const;
  static constexpr std::int32_t kProgressStep = 4096;
  // The log line of a parse stack error at the current line.
  std::string StackErrorLine(const EParserStack& error) const;
  // Keeps the losses of a converted source for the comment reader and logs
  // the first one (once per file).
  void LogSourceLosses(TSourceEncoding encoding);
  // The dotted topic path of the record being filled (its unit's name for a
  // unit record), for log lines.
  std::string TopicNameOf(const TSection& record) const;

  // The selection of the topics tree is the parsers' cursor: the class whose
  // members are being read.  None without a topics tree.
  TTreeNode* SelectedNode() const;
  TSection* SelectedTopic() const;
  // Selects node (none clears the selection); an unchanged selection is not
  // set again, so its handlers see only real changes.
  void Select(TTreeNode* node);

  // --- Comment routing (commentrouting.cpp).
  // Empties the collected comment; CurrentSection := the default section.
  void ClearComments();
  // ClearComments' last step: no topic id or context, the default section.
  void ResetCommentTarget();
  // Whether any text of the collected comment holds storage (none does
  // while nothing has been collected: most tokens test this).
  bool CommentTextsHoldStorage() const {
    return PendingOverview.Text.HoldsStorage() || PendingDescription.Text.HoldsStorage() ||
           PendingCppExample.Text.HoldsStorage() || PendingCsExample.Text.HoldsStorage() ||
           PendingDelphiExample.Text.HoldsStorage() || PendingCppSyntax.Text.HoldsStorage() ||
           PendingCsSyntax.Text.HoldsStorage() || PendingDelphiSyntax.Text.HoldsStorage();
  }
  // Stores the collected comment into the record (the buffers stay).
  void CommentsToTopic(TSection& record);
  // Called by CommentsToTopic before it reads the collected comment or the
  // record's texts: an importer that holds a syntax text back completes it.
  virtual void BeforeCommentStore(TSection& /*record*/) {}
  // Resolves the parameter markers of the syntax buffers against the
  // record's parameter names.
  void MarkParamParagraphs(const TSection& record);
  // The comment line is documentation text.
  bool IsDocComment(std::string& line);
  // A section token at the start of the line chooses the section.
  void MatchSectionToken(std::string& line, std::uint8_t& section);
  // Removes a leading tag word from a comment line.
  std::string StripTagLinePrefix(const std::string& line) const;
  // Stores a comment line of the sections from "see also" to "context help"
  // (lists, links, topic id, context flag) into the collected comment.
  // False for every other section: the language stores those itself.
  bool StoreReferenceLine(const std::string& line);
  // --- Documentation comments (doccomments.cpp).
  void ConvertXmlDocTag();
  void ConvertJavaDocTag();
  // Converts HTML tags, anchors and inline links of a comment text into RTF.
  std::string ConvertHtmlLinks(const std::string& text);

  // --- Topic operations (importtopics.cpp).
  // A new class or type topic with its twins, selected.
  TTreeNode* AddTypeTopic(const std::string& name, bool isType);
  // Finds or creates the class or type named by the current stack entry and
  // brings it up to date.  A class another unit of this run declared is
  // left alone: nothing is selected.
  void AddTypeTopicFromStack(int line, bool isType);
  // A class of that name was declared (with its body) by another unit of
  // this run: logged, and true; the first declaration keeps the topic's
  // unit and syntax.  Otherwise the class is noted as this unit's.  One
  // unit that declares a class twice (alternatives of a conditional, a
  // re-import) updates it as before, and so does a class met in an
  // earlier run.
  bool DeclaredByAnotherUnit(const std::string& name, int line);
  // Prepares an existing topic for the comments of this run and stores them.
  void BeginTopic(TTreeNode* node);
  // A new member under the class's group of that kind; null without a group.
  TTreeNode* AddMemberTopic(const std::string& name, TTreeNode* classNode, std::uint8_t kind);
  // Gives a member its contents node when it has none.  The record form
  // finds the member through its hierarchy twin and does nothing without one.
  void AddMemberContentsNode(TSection& record);
  void AddMemberContentsNode(TTreeNode* memberNode);
  // Removes the current class's property accessor methods from the hierarchy.
  void DropAccessorMethods();
  // Names a topic created without a name, or merges it into the topic of
  // that name (the emptied node goes, with its twins).
  void NameAnonymousTopic(const std::string& name, TTreeNode* node);
  // Merges the records and children of source into target.
  void MergeTopic(TTreeNode* target, TTreeNode* source);
  // Stores a member's state, asking before an existing state changes.  A
  // member this run created is not asked about: the more visible of its
  // declarations gives Protected, Published and Private, and ReadOnly and
  // Inherited stay only when every declaration has them.
  // memberNode: the member's class/topic node when the caller has it (found
  // through the hierarchy twin otherwise).
  void SetMemberState(TSection& record, bool isNew, bool isProtected, bool isPublished,
                      bool isReadOnly, bool isInherited, bool isPrivate,
                      TTreeNode* memberNode = nullptr);
  // The states a member met again by this run lost to its first declaration
  // of the run, which a later declaration (an overload in another access
  // section) may give back: each is asked about once the file is read, when
  // the run's state still differs from the earlier one; the earlier state
  // comes back where the answer is no.
  void SettleHeldStates();
  // One of the four states a question may be about, in the order they are asked.
  struct TStateRow {
    const char* name;
    std::uint8_t& field;
    bool& yesToAll;
    bool& noToAll;
  };
  std::array<TStateRow, 4> StateRows(TSection& record);
  bool StateMayChange(TStateRow& s, bool old, bool value, const TSection& record,
                      TTreeNode* memberNode);
  // The state of a member this run created, met again in this run.
  static void SettleRunState(TSection& record, bool isProtected, bool isPublished, bool isReadOnly,
                             bool isInherited, bool isPrivate);
  // The state image of the member's node and its twins.
  static void ShowMemberState(const TSection& record, TTreeNode* memberNode);
  // Whether the source comment may replace the earlier text of a section
  // (`section` names it) of the topic `topic`: asks when
  // AskBeforeReplacingText is set.
  bool MayReplaceText(const std::string& topic, const char* section);
  // The sections whose earlier text differed from this file's (or run's)
  // first comment for them: each is judged once the file is read (or the
  // run is done, see SettleTextsPerFile), as a whole against its
  // earlier text (the file's overloads and implementations store theirs as
  // well).  The same text keeps its earlier bytes; another is named in the
  // log (asked about first where the import asks), or the earlier text
  // comes back.
  void SettleHeldTexts();
  // A method's syntax that the run builds afresh from its declarations:
  // once the file is read, a text that says what the earlier one said gets
  // the earlier bytes back.
  void HoldEarlierSyntax(TSection& record, TRtfProps& syntax);
  // True (once per record) when the earlier text of a syntax being built
  // afresh lacks the declaration `declaration` (one line of syntax text):
  // a changed overload.  A text saved and loaded since holds it as the
  // project file stores syntax lines, tightened.
  bool EarlierSyntaxLacks(const TSection& record, std::string_view declaration);
  void SettleHeldSyntax();
  // A record about to be freed is no longer held.
  void ForgetHeldTexts(const TSection* record);
  void ForgetHeldStates(const TSection* record);
  // The state question; returns the modal result of the answer.
  int AskStateOverwrite(const std::string& stateName, bool oldValue, bool newValue,
                        const TSection& record, TTreeNode* memberNode = nullptr);
  // The question's text.
  std::string StateQuestion(const std::string& stateName, bool oldValue, bool newValue,
                            const TSection& record, TTreeNode* memberNode = nullptr) const;

  // --- Settings and references.
  std::unique_ptr<SyntaxColor> SyntaxColour;  // created by the parser
  TImportWorker* Thread = nullptr;            // not owned
  TTreeView* TopicsTreeView = nullptr;        // the main window's trees (not owned)
  TTreeView* HierarchyTree = nullptr;
  TTreeView* ContentsTree = nullptr;
  TMessageLog* ErrorLog = nullptr;
  TStringList* SeeAlsoItems = nullptr;  // entries: topic paths with their nodes
  TStringList* FileList = nullptr;
  TStringList* DeletedTopics = nullptr;  // sorted
  TUnitList* UnitList = nullptr;
  bool ExamplesMode = false;

  bool OptImportIgnoreGetSet = false;
  bool OptImportHierarchyOnly = false;
  bool OptImportSDKHierarchyOnly = false;
  bool OptIgnorePropFuncs = false;
  bool OptCreateDestroyInherited = false;
  bool OptNoPMEContents = false;
  bool OptLocalVars = false;
  bool OptLocalFuncs = false;
  bool OptPrivateVars = false;
  bool OptPrivateFuncs = false;
  bool OptProtectedVars = false;
  bool OptProtectedFuncs = false;
  bool PtrButtsVars = false;

  // Answers to the state question, for the whole run.
  bool YesToAllProtected = false, NoToAllProtected = false;
  bool YesToAllPublished = false, NoToAllPublished = false;
  bool YesToAllReadOnly = false, NoToAllReadOnly = false;
  bool YesToAllInherited = false, NoToAllInherited = false;
  // The members this run created or set the state of: a second declaration
  // of one of them in the same run (an overload in another access section)
  // settles its state without a question.
  std::unordered_set<const TSection*> CreatedMembers;
  std::unordered_set<const TSection*> StatedMembers;
  // Asks before a source comment replaces a section whose text is someone
  // else's (the window's imports; a script's run replaces without asking, and
  // logs each section).  The answers to all last for the run.
  bool AskBeforeReplacingText = false;
  // Held section texts are judged at the end of each file; a worker that
  // runs many files judges them once the run is done (SettleHeldTexts), as
  // the overloads of a global routine are stored by every file that
  // declares one.
  bool SettleTextsPerFile = true;
  bool YesToAllReplace = false, NoToAllReplace = false;

  // --- Per-file and parser state.
  bool InImplementation = false;
  std::string UnitName;
  std::string Namespace;
  std::string FileName;
  TStringList AccessorNames;
  TStringList DeclaredNames;
  TParamNameList ParamNames;
  std::string MemberName;
  std::string LastIdent;
  std::string Syntax;
  std::string ExampleHeader;
  std::string Token3, Token2, Token1;
  std::string GlobalsName;
  std::string LocalsName;
  bool InPreprocessor = false;
  bool IsPropertyDecl = false;
  bool InArrayBounds = false;
  bool SkipDecl = false;
  bool SkipMember = false;
  bool PendingTrailing = false;
  std::int32_t NoImportDepth = 0;
  std::string EnumComment;
  std::uint8_t SectionKind = 0;
  std::uint8_t CommentOrder = 0;
  std::uint8_t CurrentSection = 0;
  // A documentation tag chose CurrentSection, and no token and no clearing
  // of the collected comment came since: the text after the tag belongs to
  // that section even when the collected comment is thrown away first.
  bool SectionFromTag = false;
  TParseStack Stack;
  TNodeRef TypesContentsNode;  // the contents tree's "Types" node of this run
  TNodeRef CurrentTopic;
  // Sections of earlier text the source's comment replaced in this file, and
  // those the author chose to keep.
  int ReplacedSections = 0;
  int KeptSections = 0;
  // ERROR lines of this file that did not end its import (a parser's
  // recovery from a construct it does not know): counted in its closing line.
  int FileErrors = 0;
  std::string LastParamToken;
  std::string TagLinePrefix;
  std::string TagLineSeparator;

  // --- The collected comment.
  TRtfProps PendingOverview;
  TRtfProps PendingDescription;
  TRtfProps PendingCppExample;
  TRtfProps PendingCsExample;
  TRtfProps PendingDelphiExample;
  TRtfProps PendingCppSyntax;
  TRtfProps PendingCsSyntax;
  TRtfProps PendingDelphiSyntax;
  std::string PendingSeeAlso;   // items, each followed by CR LF
  std::string PendingKeywords;  // items, each followed by CR LF
  std::string PendingLinkTo;
  std::string PendingLinkExample;
  std::int32_t PendingTopicId = 0;
  std::int32_t PendingContext = 0;  // 0 none, 1 false, 2 true

 protected:
  // The store marks of the run (the worker's, else the importer's own).
  TStoreMarks& Marks();
  // Frees a topic node with its subtree, their twins and their see-also
  // entries.
  void DeleteTopicNode(TTreeNode* node);

 private:
  TTreeNode* FirstTopicNode() const;

  TStoreMarks ownMarks_;
  // The text of the file being read; its buffer is kept for the next file.
  std::string sourceBytes_;
  struct THeldText {
    TSection* record;
    TRtfProps* section;   // one of the record's sections
    const char* name;     // its name for the log and the question
    std::string earlier;  // the section's text before this file's store
    std::string topic;    // the topic's name for the log and the question
    std::string file;     // where the first comment for it stands
    int line;
  };
  std::vector<THeldText> heldTexts_;
  struct THeldSyntax {
    TRtfProps* syntax;
    std::string earlier;
    std::string earlierPlain;  // its plain text (StripRtf), made once
    bool logged;               // its change is named in the log already
  };
  std::unordered_map<const TSection*, THeldSyntax> heldSyntax_;
  struct THeldState {
    TSection* record;
    TNodeRef member;
    int line;
    // The earlier value of each state the question waits for (-1: none).
    std::int8_t earlier[4];
  };
  std::vector<THeldState> heldStates_;
  // Log lines not yet handed to the message log (handed on by FlushLog, and
  // while a big file is parsed by ShowProgress every kLogStep bytes), and
  // whether ImportLog collects them (inside ImportFile) or hands each on at
  // once.
  mutable std::vector<std::string> pendingLog_;
  static constexpr std::int32_t kLogStep = 1 << 20;
  mutable std::int32_t loggedPos_ = 0;
  bool batchingLog_ = false;
  // The file position last shown on the progress bar (-1: none).
  mutable std::int32_t shownPos_ = -1;
  // The translated group words of the kinds 1, 2, 3.
  std::array<std::string, 3> groupWords_;
  // IsGlobalsWord without a translation look-up per call (GlobalsName is
  // the translation, read when the importer is made).
  bool IsGlobals(std::string_view text) const { return text == "Globals" || text == GlobalsName; }
  // The classes declared in this run, each with the unit that declared it
  // first.
  std::unordered_map<std::string, std::string> classUnits_;
};

// The options dialog when there is one (null otherwise).
const TOptionsForm* ImportOptions();

}  // namespace qv
