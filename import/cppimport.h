// TCppImport: the importer of C and C++ headers and sources.
//
// It works on tokens, not on a grammar: ProcessToken is one state machine over
// the tokens of a file, driven by the current token, whether it starts its
// line, and the state (CodeType) of the top entry of the parse stack.  After a
// per-token prologue (terminate check, no-import stretches, the comment
// bookkeeping, preprocessor lines) the token goes to the first rule of an
// ordered rule list that matches it (DispatchRules below, in that order):
// namespaces, using, typedefs and enums, class/struct/interface/template
// heads with their ancestor lists, access labels, unions, class bodies and
// their members, message maps, GUIDs, and the global declarations.
//
// The selection of the class/topic tree is the parser's cursor: the class
// whose members are being read is the selected node; SavedNode of a stack
// entry brings it back when a nested context ends.
//
// Files: cppimport.cpp (prologue, rules, classes), cppimport_members.cpp
// (class members), cppimport_types.cpp (typedefs, enums, globals),
// cppimport_comments.cpp (comment lines and the comment bookkeeping).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "import/dispatchrule.h"
#include "import/import.h"
#include "import/overloadtext.h"
#include "import/parsestates.h"

namespace qv {

// The symbol of the operator a declaration's plain text declares ("<<" of
// "QDataStream &operator<<(QDataStream &, const T &)", "()" of a call
// operator), or empty where it declares none.
std::string CppOperatorSymbol(std::string_view plain);

// The name a member operator declared by that plain text is filed under:
// "operator " and its whole symbol ("operator !=", "operator ()"), or the
// type of a conversion ("operator bool", "operator const char *"); empty
// where the text declares no operator.
std::string CppOperatorName(std::string_view plain);

// The declarator of a definition outside its class: "QFoo" and "bar" of
// "inline int QFoo::bar() const", "Outer::Inner" and "~Inner" of
// "Outer::Inner::~Inner()", "QList" and "operator []" of
// "T &QList<T>::operator[](int i)"; both empty when the name is not
// qualified.  With `nameEndsText` the name is the last word of the text (a
// head read up to its parameter list).
struct TCppQualifiedName {
  std::string Scope;
  std::string Name;
};
TCppQualifiedName CppQualifiedDeclarator(std::string_view plain, bool nameEndsText = false);

// s.find(part) != npos, searched for by the byte of `part` that is likely
// rarest in C++ syntax ("p" of "operator", "E" of "Event"): find stops at
// every byte equal to part's first, and the words and declarations searched
// for in collected syntax start with common letters.
namespace cppsearch {
// How common a byte is in C++ declarations and their RTF syntax: blanks,
// backslashes and the most frequent small letters high, capitals, digits
// and most punctuation low.
inline constexpr std::array<std::uint8_t, 256> kByteCommonness = [] {
  std::array<std::uint8_t, 256> r{};
  for (int c = 0; c < 256; ++c) r[static_cast<std::size_t>(c)] = 1;
  // Small letters, rarest first.
  constexpr std::string_view kLetters = "zqjxkvwyfgpbhmudlcsrnoiaet";
  for (std::size_t i = 0; i < kLetters.size(); ++i)
    r[static_cast<unsigned char>(kLetters[i])] = static_cast<std::uint8_t>(10 + i);
  for (char c : {' ', '\\', '(', ')', ',', '*', '&', ';', '0', '_'})
    r[static_cast<unsigned char>(c)] = 60;
  return r;
}();
// The place in `part` of its rarest byte (the first of equally rare ones).
// Inline, so that for a literal `part` it is worked out when compiling.
constexpr std::size_t RarestByte(std::string_view part) {
  std::size_t k = 0;
  for (std::size_t i = 1; i < part.size(); ++i)
    if (kByteCommonness[static_cast<unsigned char>(part[i])] <
        kByteCommonness[static_cast<unsigned char>(part[k])])
      k = i;
  return k;
}
// ContainsText with the place of the byte to search for given.
bool ContainsTextFrom(std::string_view s, std::string_view part, std::size_t rare);
}  // namespace cppsearch
inline bool ContainsText(std::string_view s, std::string_view part) {
  return cppsearch::ContainsTextFrom(s, part, cppsearch::RarestByte(part));
}

// A declaration can be named so: an identifier (a destructor's "~" in
// front), or an operator.  Keywords of a type or a specifier are no names.
bool IsCppMemberName(std::string_view name);

// A word of capitals, digits and underscores with an underscore in it: a
// macro's name ("LIB_NAMESPACE_BEGIN"), which no declaration is named by.
bool IsMacroLikeWord(std::string_view w);

class TCppImport : public TImport {
 public:
  // The parser states kept in sParseStackEntry::CodeType.
  enum : std::uint8_t {
    TopLevel = 0,
    ClassHead = 4,
    StructHead = 5,
    TemplateHead = 6,
    AncestorList = 8,
    AfterClassBody = 9,
    ClassBody = 10,
    SkipToAccessLabel = 11,
    PackedPrefix = 16,
    EnumKeyword = 20,
    Typedef = 24,
    TypedefArray = 25,
    AfterAccessKeyword = 26,
    MemberDecl = 27,
    EnumBody = 28,
    ClosureName = 29,
    CtorInitList = 30,
    InlineBody = 32,
    TypedefParen = 33,
    TypedefPointer = 34,
    TypedefPointerName = 35,
    AccessorName = 36,
    InitAccessorName = 37,
    AnonUnionEnd = 38,
    MessageMap = 39,
    UnionHead = 40,
    UnionInClass = 41,
    AnonUnionBody = 42,
    GlobalDecl = 48,
    GlobalFuncBody = 49,
    NamespaceName = 60,
    UsingDecl = 61,
    StaticOrConst = 65,
    MemberInit = 66,
    GuidDecl = 67,
    MethodImplHead = 69,
    MethodImplBody = 70,
    TypedefStruct = 71,
    TypedefBody = 72,
  };

  // Visibility values of a stack entry.
  enum : std::uint8_t {
    VisNone = 0,
    VisPublic = 1,
    VisProtected = 2,
    VisPublished = 3,
    VisPrivate = 4
  };

  // CommentOrder: what the parser met since the comments were last cleared.
  enum : std::uint8_t { OrderNothing = 0, OrderComment = 1, OrderBoth = 2, OrderCode = 4 };

  // CurrentSection when the options name no default section: no comment
  // line is stored until a section token chooses a section.
  static constexpr std::uint8_t kNoSection = 255;

  // One dispatch rule (import/dispatchrule.h): the first rule that matches
  // takes the token.  A rule whose only condition is the parser state has no
  // Matches: it matches exactly when the state is in States.  For the others
  // States and Keys, the bytes a token may begin with, are a cheap
  // precondition: Matches can only hold when the state is in States or the
  // token starts with one of Keys, so the dispatch calls it only then.
  using TRule = TDispatchRule<TCppImport>;
  static std::span<const TRule> DispatchRules();

  explicit TCppImport(TImportWorker* worker);
  ~TCppImport() override;

  void ProcessToken() override;
  void ProcessCommentLine() override;
  bool IsCLanguage() const override { return true; }
  int LanguageCode() const override { return 4; }
  bool IsVisibilityKeyword() override;
  void AppendCommentToTopic(TSection& record) override;
  bool ImportFile(const std::string& path) override;

  // The name of the dispatch rule that would take the current token in the
  // current state (empty when none would).
  const char* DispatchRuleFor() const;

  // The member step for the current token (class bodies).
  void MemberToken();

  // The previous comment line was empty after trimming.
  bool LastLineEmpty = false;

  // --- The member declaration being read (MemberToken).
  // Its parameter list has closed: what follows (const, noexcept, override,
  // final, a trailing return type) is no name.
  bool MemberParamsClosed = false;
  // Open "<" of template arguments before the name (a return type's), and
  // the open parentheses inside them.
  int MemberAngleDepth = 0;
  int angleParens_ = 0;
  // Where the member's initializer begins in its syntax (npos: none yet).
  std::size_t initAt_ = std::string::npos;
  // Open parentheses of a "decltype(...)" in a member's type.
  int typeParens_ = 0;
  // The length of the member's syntax up to the end of that decltype (0: none).
  std::size_t typeEnd_ = 0;
  // A global declaration's name is an operator's symbol, read token by token
  // up to its parameter list ("<<", "!=", "[]", "()").
  bool operatorName_ = false;
  // `name` may name the declaration in Syntax (IsCppMemberName, or an
  // operator's symbol).
  bool IsDeclarationName(const std::string& name) const;
  // At the start of a line, the declaration read so far is a macro's word
  // alone on the line before (IsMacroLikeWord): it declares nothing, and the
  // declaration starts on this line.
  bool AfterMacroWordLine(const sParseStackEntry& e) const;
  // Enters the global declaration state with no name rules of an earlier
  // declaration in force.
  void BeginGlobalDecl();

 private:
  // --- Prologue and common parts (cppimport.cpp)
  void Dispatch();
  // Index of the rule that takes the current token; -1 when none does.
  int DispatchIndex() const;
  bool RuleMatches(const TRule& rule) const;
  // StripRtf(text) for the C++ syntax `text` of `record`, as a view that
  // stays valid until the next call.  The plain form is kept per record, so
  // a syntax that grows by one overload at a time (at either end) is not
  // stripped again as a whole.
  std::string_view PlainCppSyntax(const TSection* record, const std::string& text);
  struct TPlainSyntax {
    std::string Raw;       // the text last stripped
    std::string Plain;     // its plain form before the final trimming
    bool FreshEnd = true;  // Raw does not end inside a control word
  };
  std::unordered_map<const TSection*, TPlainSyntax> plainSyntax_;
  void RecoverFromStackError(const EParserStack& error);
  void ResetToFileLevel();
  // An entry left open at the file level: logged, and the parse goes on
  // from the file level.
  void LostDeclaration();
  // The raw brace depth of the innermost open namespace or extern "C"
  // block (0 at the file level).
  int FileLevelDepth() const;
  // Removes the topics made for unnamed classes that never got a name.
  void RemoveNamelessTopics();
  sParseStackEntry& Top() { return Stack.Top(); }
  const sParseStackEntry& Top() const { return Stack.Top(); }
  std::uint8_t State() const { return Stack.Top().CodeType; }
  void SetState(std::uint8_t state) { Stack.Top().CodeType = state; }
  // Called for nearly every token, many times: kept inline so that a
  // comparison with a literal is a length test and a few byte compares.
  [[gnu::always_inline]] bool Is(std::string_view text) const { return Same(TokenText, text); }
  // Counts the token into a template argument list: `parens` open
  // parentheses inside it, `angles` open angle brackets outside them (a ">"
  // inside parentheses is a comparison, not a close).
  void CountTemplateBrackets(int& angles, int& parens) const {
    if (Is("("))
      ++parens;
    else if (Is(")") && parens > 0)
      --parens;
    else if (Is("<") && parens == 0)
      ++angles;
    else if (Is(">") && parens == 0 && angles > 0)
      --angles;
  }
  [[gnu::always_inline]] static bool Same(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), b.size()) == 0;
  }
  // s.find(part) != npos (ContainsText).
  static bool Contains(std::string_view s, std::string_view part) { return ContainsText(s, part); }
  void Append() {
    if (joinToPrevious_ && !Syntax.empty() && Syntax.back() == ' ') Syntax.pop_back();
    // "> =" is not ">=": the blank "=" drops stays after an operator's
    // punctuation it was not written together with.
    if (!joinToPrevious_ && prevOperatorChar_ && Same(TokenText, "=") && Syntax.ends_with(' ')) {
      Syntax += '=';
      return;
    }
    AppendSyntaxToken(TokenText);
  }
  // One token of the token window: a view of the file's text, or of its own
  // copy where the token's text is not in the file's text (a token built by
  // the tokenizer, or one kept from an earlier file).
  struct TWindowToken {
    std::string_view Text;
    std::string Own;
    bool Owned = false;
    void Set(std::string_view text, bool inText) {
      Owned = !inText;
      if (Owned) {
        Own.assign(text);
        text = Own;
      }
      Text = text;
    }
    void Take(const TWindowToken& from) { Set(from.Text, !from.Owned); }
  };
  // The last tokens of a declaration: [0] the newest (Token1 of the comment
  // routing), [1] Token2, [2] Token3.
  TWindowToken window_[3];
  // The current token enters the token window as the newest, the older ones
  // move up (to the oldest with `three`, else the middle one is dropped).
  void ShiftTokenWindow(bool three) {
    if (three) window_[2].Take(window_[1]);
    window_[1].Take(window_[0]);
    window_[0].Set(TokenText, TokenInText());
  }
  std::string_view WindowToken(int n) const override {
    return n >= 1 && n <= 3 ? window_[n - 1].Text : std::string_view();
  }
  // The parsed text goes away: the window keeps copies.
  void EndOfText() override {
    for (TWindowToken& t : window_)
      if (!t.Owned) t.Set(t.Text, false);
  }
  bool IsDeleted(const std::string& name) const;
  // IsDeleted(owner + "." + member), without building the name when no
  // topic is marked deleted.
  bool IsDeleted(const std::string& owner, const std::string& member) const;
  // A top-level class or type topic of that name, selected, or a new one;
  // `existed` tells which.  Null without a topics tree.
  TTreeNode* FindOrAddTypeTopic(const std::string& name, bool isType, bool& existed);
  // The namespace of a class or type record: the first declaration a run
  // reads of it that has one names it (see runTypes_).
  void NameTypeNamespace(TSection& rec);
  // FindTopicNode for a top-level class or type topic (through the tree's
  // name index).
  TTreeNode* FindTopLevel(const std::string& name);
  // FindTopicNode for a member of the group of `kind` below a class.
  TTreeNode* FindMember(const std::string& name, std::uint8_t kind, TTreeNode* classNode);
  // Qualifies the top entry's Name with the enclosing classes.
  void QualifyName();
  // Registers the selected/named class topic; `unitOnlyWhenEmpty` keeps a
  // unit name the topic already has.
  void RegisterClassTopic(const std::string& given, const char* message, bool unitOnlyWhenEmpty);
  // The topic name of a class named `name` where it is declared now.
  std::string ClassTopicName(const std::string& name);
  // The project's class topic that the first base of `ancestors` names,
  // however it is qualified, for the class topic `className`; empty when
  // the project declares no such class.
  std::string ProjectBase(const std::string& ancestors, std::string_view className);
  // Steps 3 to 8 of registering, on the selected node.
  void UpdateClassRecord(bool unitOnlyWhenEmpty);
  // Reads the options the per-token steps ask about (once per file).
  void ReadCommentOptions();
  // CurrentSection for every token: the "Default section", or kNoSection.
  std::uint8_t defaultSection_ = kNoSection;
  // The "Comment position": 0 before declarations, 1 after them.
  int commentPos_ = 1;
  // Tokens of the current file so far.
  std::uint32_t tokenCount_ = 0;

  // --- Dispatch rules, in order (cppimport.cpp)
  bool MatchNamespace() const;
  void ApplyNamespace();
  void ApplyNamespaceName();
  bool MatchUsing() const;
  void ApplyUsing();
  void ApplyUsingDecl();
  bool MatchTypedefOrEnum() const;
  void ApplyTypedefOrEnum();
  bool MatchPacked() const;
  void ApplyPacked();
  bool MatchClassHeadStart() const;
  void ApplyClassHeadStart();
  void ApplyNothing();
  void ApplyFunctionBody();
  bool MatchAccessLabel() const;
  void ApplyAccessLabel();
  bool MatchUnion() const;
  void ApplyUnion();
  void ApplyUnionHead();
  void ApplyAnonUnion();
  void ApplyUnionInClass();
  bool MatchTypedefStructEnd() const;
  void ApplyTypedefStructEnd();
  bool MatchForwardDecl() const;
  void ApplyForwardDecl();
  void ApplyClassHead();
  // A class head that turned out to be the type of a declaration.
  void ElaboratedTypeDeclaration();
  // The type just read ("struct timespec", "enum Mode") is that of a global
  // declaration named `name` so far: the declaration goes on from here.
  void ContinueGlobalDecl(const std::string& name);
  void ApplyAncestorList();
  bool MatchAccessColon() const;
  bool MatchAccessLabelWord() const;
  void ApplyAccessColon();
  bool MatchClassBodyEnd() const;
  void ApplyClassBodyEnd();
  void ApplySkipToAccessLabel();
  void ApplyAfterClassBody();
  void ApplySkipBody();
  void ApplyMessageMap();
  bool MatchGuid() const;
  void ApplyGuid();
  // Class members (cppimport_members.cpp): the rows of MemberToken.
  bool IsMemberState() const;
  bool MatchMemberMessageMap() const;
  void ApplyMemberMessageMap();
  bool MatchMemberHidden() const;
  void ApplyMemberHidden();
  bool MatchMemberHierarchyOnly() const;
  void ApplyMemberHierarchyOnly();
  bool MatchMemberEnd() const;
  void ApplyMemberEnd();
  // The steps of ApplyMemberEnd.
  bool ClassifyMember(sParseStackEntry& e);
  bool MemberImported(const sParseStackEntry& e, bool isMethod, bool isOperator, bool endedByColon);
  void StoreDeclaredMembers(sParseStackEntry& e, bool isMethod, bool endedByBrace,
                            bool endedByColon);
  void StoreMemberSyntax(const sParseStackEntry& e, TTreeNode* member, TSection& rec,
                         std::string_view d, bool isMethod, bool firstInRun,
                         std::string_view storedOverloads);
  void EndDeclaration(sParseStackEntry& e);
  void ApplyMemberToken();
  // The member rows of DispatchRules, in order.
  static std::span<const TRule> MemberRules();
  void ApplyAccessor();
  bool MatchGlobal() const;
  void ApplyGlobal();
  void ApplyOther();

  // --- Typedefs, enums and globals (cppimport_types.cpp)
  void TypedefStart();
  void EnumStart();
  void EnumKeywordToken();
  void EnumBodyToken();
  void ClosureNameToken();
  void TypedefBodyToken();
  void TypedefBraceToken();
  void TypedefOtherToken();
  void TypedefParenToken();
  void TypedefPointerToken();
  void TypedefPointerNameToken();
  void TypedefArrayToken();
  void TypedefToken();
  // The type topic of a typedef or alias `name` just read (Syntax), where
  // the enclosing section makes one.
  void AddTypedefTopic(const std::string& name);
  void ExternToken();
  void MethodDefinitionHead();
  void MethodImplHeadToken();
  void MethodImplBodyToken();
  // The class topic a scope of a definition names (the last class of
  // "Ns::Outer::Inner" the import knows, as "Outer::Inner" or "Inner").
  TTreeNode* FindDefinedClass(const std::string& scope);
  // A member defined outside its class: the definition's comment goes to
  // the member's topic when the class and member are known; an unknown
  // class is logged.  Never a global.
  void DefinitionOfMember(const std::string& scope, const std::string& name, std::uint8_t kind);
  void GlobalDeclToken();
  void GlobalFuncBodyToken();
  void StaticToken();
  void ConstToken();
  void StaticOrConstToken();
  void GlobalDeclStart();
  // Ends a global declaration at ";" or a body's "{".
  void EndGlobalDecl();
  // Files one global name under its owner ("Globals" or "Locals").
  // `fromStatic`: a static/const definition (no overload comparison).
  void AddGlobalMember(const std::string& owner, TTreeNode*& ownerNode, const std::string& decl,
                       bool isStatic, bool fromStatic);

  // --- Overloads of global names (cppimport_types.cpp).
  // Once it is long and takes a second overload in a file, a global name's
  // syntax text is held in a TOverloadText while the file is read, so that
  // an overload costs its own length, and written into the record once: when
  // the file ends, or before anything but the next overload reads or changes
  // it.  Meanwhile the
  // record's CppSyntax.Text is a stand-in (never empty), and after the
  // overload's store PendingCppSyntax is one too, until it is cleared or
  // changed.
  struct TOverloadRun {
    TNodeRef Node;  // the member: its record is still alive while it is
    TOverloadText Text;
  };
  std::unordered_map<const TSection*, TOverloadRun> overloadRuns_;
  // PendingCppSyntax stands for this record's held text while it still is
  // the stand-in, byte for byte (pendingText_ keeps a copy).  Whatever
  // changed the text, in place or by freeing it and making it again, it no
  // longer stands for the held text: an address and a size could be those
  // of another text made where the stand-in was.
  const TSection* pendingRun_ = nullptr;
  std::string pendingText_;
  // Records of long texts that took an overload in this file.
  std::unordered_set<const TSection*> longOnce_;
  // AddGlobalMember is storing an overload into its held text.
  bool storingOverload_ = false;
  // The held text of the record, or null.
  TOverloadRun* FindOverloads(const TSection* record);
  bool PendingStandsFor(const TSection* record);
  // Writes the record's held text into it (and into PendingCppSyntax where
  // that stands for it).
  void CompleteOverloads(const TSection* record);
  void CompletePendingSyntax();
  void CompleteAllOverloads();
  void BeforeCommentStore(TSection& record) override;
  // The record's C++ syntax text, held or not, starts with `prefix`.
  bool CppSyntaxStartsWith(const TSection& record, std::string_view prefix);

  // --- Comments (cppimport_comments.cpp)
  void TokenCommentStep() {
    const std::uint8_t state = State();
    if (state == TopLevel || state == ClassBody) DeclarationStartCommentStep(state);
    if (CommentOrder == OrderNothing)
      CommentOrder = OrderCode;
    else if (CommentOrder == OrderComment)
      CommentOrder = OrderBoth;
  }
  void DeclarationStartCommentStep(std::uint8_t state);
  void StoreCommentLine(std::string t);
  // The C++ syntax of a topic's declaration, as stored with its topic: a
  // later comment stored into that topic keeps it in front of the comment's
  // syntax text, as the declaration's own store does.
  // (Kept in declSyntax_'s own buffer: a member's store costs no new one.)
  void KeepDeclarationSyntax(TTreeNode* node, std::string_view syntax);
  void KeepDeclarationSyntax(TTreeNode* node, std::string&& syntax);
  // Stores the collected comment into the current topic after its
  // declaration was stored.
  void CommentsToCurrentTopic(TSection& record);
  TNodeRef declNode_;
  std::string declSyntax_;

  // The token before the current one was a backslash (a directive goes on
  // on the next line); all that is asked of the previous token, so it is
  // not copied.
  bool prevTokenBackslash_ = false;
  int backslashLine_ = 0;  // the line of that backslash

  // --- Recovery after a parse stack error.
  int rawBraceDepth_ = 0;
  std::vector<int> fileLevelDepths_;
  bool recovering_ = false;
  // Topics made for unnamed classes in this file.
  std::vector<TNodeRef> namelessTopics_;
  // A named union inside a class body: the class entry's level and name,
  // put back when the union's body opens.
  int unionClassLevel_ = -1;
  std::string unionClassName_;
  // END_MESSAGE_MAP was read; its argument may follow.
  bool messageMapEnd_ = false;
  // Depth of the template arguments after a class head's name.
  int headArgDepth_ = 0;
  // The enum's name was the last token read.
  bool enumNameLast_ = false;
  // A using line started inside a body, in that state.
  bool usingInBody_ = false;
  std::uint8_t usingBodyState_ = TopLevel;
  // The using line being read: its name, whether "=" followed it (an
  // alias), its tokens so far, and the syntax from before the line.
  std::string usingName_;
  bool usingAlias_ = false;
  int usingWords_ = 0;
  std::string usingSyntax_;

  // --- Words that are no part of a declaration (cppimport.cpp).
  // The words the files of the run #define: an object-like macro is no
  // name and no type (it is left out of the syntax), a function-like one is
  // left out with its argument list, and one that stands for an access
  // keyword is that access label.
  enum class TMacroKind : std::uint8_t { Object, Function, Access };
  struct TMacro {
    TMacroKind Kind = TMacroKind::Object;
    std::uint8_t Visibility = VisNone;
  };
  struct TMacroHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, TMacro, TMacroHash, std::equal_to<>> macros_;
  std::unordered_set<std::string> scannedFiles_;
  // The bytes the scan read, kept for the file's import (up to
  // kKeptSourceBytes in all, so that a large run is read twice rather than
  // held whole), and what they hold in all.
  std::unordered_map<std::string, std::string> scannedTexts_;
  std::size_t scannedBytes_ = 0;
  static constexpr std::size_t kKeptSourceBytes = std::size_t{64} << 20;
  bool ReadSource(const std::string& path, std::string& bytes) override;
  bool fileListScanned_ = false;
  // A filter of the macro names: a bit per hash of a name's length and some
  // of its bytes, so that most identifiers need no look-up.
  std::array<std::uint64_t, 1024> macroFilter_{};
  static std::size_t MacroFilterBit(std::string_view name) {
    const auto b = [&name](std::size_t i) {
      return std::uint32_t{static_cast<unsigned char>(name[i])};
    };
    const std::size_t n = name.size();
    const std::uint32_t h = static_cast<std::uint32_t>(n) * 0x9E3779B1u ^ b(0) * 0x85EBCA6Bu ^
                            b(n / 2) * 0xC2B2AE35u ^ b(n - 1) * 0x27D4EB2Fu ^
                            b(n > 2 ? n - 2 : 0) * 0x165667B1u;
    return (h ^ (h >> 15)) % (1024u * 64u);
  }
  // Notes the #define lines of a file (once per file and run).
  void ScanDefines(const std::string& path);
  // The current token is left out of the declaration being read: a macro
  // word the files define, "__attribute__", "__declspec" or "alignas", and
  // the argument list after such a word.  Returns true when it is.
  // Runs for every token: the common case (no argument list of such a word
  // open or next, a token that is no identifier) costs a few compares here.
  bool SkipNoiseToken() {
    if (noiseParenDepth_ == 0 && !noiseArgsNext_ && TokenType != ttIdentifier) return false;
    return SkipNoiseWord();
  }
  bool SkipNoiseWord();
  int noiseParenDepth_ = 0;     // open parentheses of a skipped argument list
  bool noiseArgsNext_ = false;  // the next token may open such a list
  // The parameter list of a template head: parentheses of its argument
  // expressions, whose ">" closes nothing.
  int headParenDepth_ = 0;
  // A template head's declaration names an operator: the symbol's tokens
  // up to the parameter list are no name.
  bool headOperator_ = false;
  // The class head being read follows a template head.
  bool templateClassHead_ = false;
  // The namespace that was in force outside each open namespace or
  // extern "C" block (beside fileLevelDepths_), and the one outside the
  // namespace whose name is being read.
  std::vector<std::string> outerNamespaces_;
  std::string namespaceOuter_;
  // Where the previous token ended, and whether it was an operator's
  // punctuation: "<" right after "<" is written "<<" in the syntax.
  std::int32_t prevTokenEnd_ = -1;
  bool prevOperatorChar_ = false;
  bool joinToPrevious_ = false;
  // The previous token could end a member initializer's name ("a_" of
  // "a_{a}", a type's ">"): a "{" after it is an initializer's.
  bool prevEndsName_ = false;
  // Open braces of member initializers in a constructor's initializer list.
  int initBraces_ = 0;
  // Open parentheses of member initializers in that list.
  int initParens_ = 0;
  // The base-class list being read: the visibility its class's members
  // start with, and the open angle brackets and parentheses of its
  // template arguments.
  std::uint8_t ancestorVisibility_ = VisPrivate;
  int ancestorAngles_ = 0;
  int ancestorParens_ = 0;
  // The member records this run has read a declaration of.
  std::unordered_set<const TSection*> runMembers_;
  // The type records this run has named a namespace for: the first
  // declaration a run reads of a name keeps its namespace, so the next run
  // names the types of that name as this one did.
  std::unordered_set<const TSection*> runTypes_;
};

}  // namespace qv
