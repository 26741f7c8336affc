// TPasImport: the importer of Pascal units.
//
// ProcessToken is one state machine over the state code of the parse stack's
// top entry.  It reads just enough Pascal to find the unit, the declarations
// of its interface part (globals, types, classes, interfaces, records and their
// members) and the routine headers of its implementation part, and turns them
// into topics through the import base.  The rules are two ordered tables
// (interface, implementation) of named rows: the first rule whose condition
// holds applies.  ProcessCommentLine collects comments and decides which
// topic takes them.
//
// Files: pasimport.cpp (dispatch, one token, look-ups, raw nesting and
// recovery, helpers), pasimport_rules.cpp (the rule tables and their match
// and apply functions), pasimport_globals.cpp (the unit's name, globals,
// resource strings, simple types, overloads, implementation headers),
// pasimport_members.cpp (classes, interfaces, records and their members),
// pasimport_comments.cpp (comment lines).
//
// Constructs the rules do not know (old object types, helpers, nested
// anonymous records, generics, ...) must not cost the rest of the unit: a
// raw nesting count of the interface part runs beside the rules, and when the
// two disagree, or the parse stack over- or underflows, the importer logs the
// stack line, skips the construct without creating topics to a point where
// the unit level is certain, and goes on from there.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "import/dispatchrule.h"
#include "import/import.h"
#include "import/parsestates.h"
#include "import/pasconditionals.h"
#include "platform/files.h"

namespace qv {

// Parse states of the Pascal importer (the top entry's CodeType).  The
// implementation part reuses some codes with other roles, and the comment
// routing of the import base knows 22 as "inside the parameter list of a
// procedural type or of an implementation header".  One table, here.
enum TPasState : std::uint8_t {
  psIdle = 0,
  psDeclName = 1,
  psDeclEquals = 2,
  psNameList = 3,
  psGlobalVar = 4,
  psGlobalConst = 5,
  psUnitName = 6,
  psUses = 7,
  psAncestors = 8,
  psImplSignature = 8,  // implementation part: the header's name is complete
  psAttribute = 9,
  psTopVisibility = 10,
  psResourceName = 11,
  psResourceValue = 12,
  psEnumFirst = 13,
  psEnumNext = 14,
  psSetOf = 15,
  psArrayType = 16,
  psPointer = 17,
  psPointerTarget = 18,
  psProcType = 19,
  psImplHeader = 19,  // implementation part: a routine keyword was read
  psProcTypeTail = 20,
  psTypeAlias = 21,
  psProcTypeParams = 22,
  psImplParams = 22,  // implementation part: the header's parameter list
  psAfterEnd = 23,
  psClassHeader = 24,
  psAncestorStart = 25,
  psClassBody = 26,
  psMemberIdle = 28,
  psRoutineName = 29,
  psField = 30,
  psPropertyName = 31,
  psMemberTail = 32,
  psMemberParams = 33,
  psMemberIndex = 34,
  psPackedRecord = 35,
  psRecordBody = 36,
  psRecordCase = 37,
  psVariantLabel = 38,
  psVariantFields = 39,
  psImplVar = 40,
  psImplBody = 41,
  psGlobalParams = 42,
  psSkipHeading = 43,    // an operator overload's heading, skipped to its ";"
  psProcReference = 44,  // "reference" after "=": "to procedure" or "to function" follows
  psGenericParams = 45,  // the type parameters of a generic type's name ("<T>")
  psHelperHeader = 46,   // "helper" of a class, record or type helper, up to "for"
  psHelperTarget = 47,   // the name of the type a helper extends
  psRecordKeyword = 49,  // "record" was read: a record or a record helper follows
  psTypeKeyword = 50,    // "type" after "=": a distinct type or a type helper follows
  psGlobalRoutine = 48,
  psGuid = 51,  // an interface's GUID in square brackets, on its head line or after it
};

// The file name of an include directive's text ("$I name", "$INCLUDE
// 'name'"); empty for any other directive, "$I+"/"$I-" and "$I %DATE%".
std::string_view IncludeDirectiveName(std::string_view directive);

// Every declaration of an overloaded routine, in source order: the earlier
// syntax (its closing CR dropped), a paragraph break, the added one.
std::string OverloadSyntax(std::string_view earlier, const std::string& added);

class TPasImport : public TImport {
 public:
  explicit TPasImport(TImportWorker* worker);
  ~TPasImport() override;

  void ProcessToken() override;
  void ProcessCommentLine() override;
  bool IsCLanguage() const override { return false; }
  int LanguageCode() const override { return 6; }
  bool IsVisibilityKeyword() override;
  // Stores the example collected from an example file: its description
  // (ExampleHeader) and its code (Syntax) as the Delphi example.
  void AppendCommentToTopic(TSection& record) override;
  // Reads the unit; its include files are read where they are included
  // (pasimport_includes.cpp): a name is looked up in the folder of the
  // including file (links followed), then in the unit's, letter case
  // ignored; a name without extension tries ".inc", ".pp" and ".pas"; each
  // file is read once per unit, and only a regular file; a file not found or
  // not read is one warning line.
  bool ImportFile(const std::string& path) override;

  // One rule of the token tables (import/dispatchrule.h): it takes the
  // token when the state is one of States, the token is one of the words of
  // Keys (when it has any) and Matches holds (when it has one).  The first
  // rule that takes the token applies.  Words are blank-separated and
  // compared with ASCII letter case ignored; only an identifier can spell a
  // word of letters.  The dispatch classifies the token once against the
  // words of the whole table, so a rule is only tried when its state and its
  // words allow.
  using TRule = TDispatchRule<TPasImport>;
  // The interface part's rules and the implementation part's, in order.
  static std::span<const TRule> InterfaceRules();
  static std::span<const TRule> ImplementationRules();
  // The name of the rule that would take the current token in the current
  // state and part (empty when none would).
  const char* DispatchRuleFor() const;

  // The token is "procedure", "function", "constructor" or "destructor".
  bool IsRoutineKeyword() const;
  // A directive word (index, name, read, default, ...) standing where the
  // current token stands is a directive: outside parameter lists and index
  // brackets, and not where a name is declared or a type named.  The syntax
  // bolds a directive word only there.
  bool DirectivePosition() const;

  // In a record body: the ":" of the current field declaration was read.
  bool FieldTypeSeen = false;
  // The previous comment line was empty.
  bool LastLineEmpty = false;
  // Constructs skipped by the recovery during this importer's run.
  int RecoveryCount = 0;

 private:
  enum TTypeKind { tkPointer, tkSet, tkProc };

  std::uint8_t State() const { return Stack.Top().CodeType; }
  void SetState(std::uint8_t s) { Stack.Top().CodeType = s; }
  sParseStackEntry& Top() { return Stack.Top(); }
  const sParseStackEntry& Top() const { return Stack.Top(); }
  bool In(std::initializer_list<std::uint8_t> states) const;
  // At the unit level (no class or record open).
  bool Base() const;
  // 1 public, 2 protected, 3 published, 4 private; 0 for other tokens.
  std::uint8_t VisibilityOfToken() const;
  int DispatchIndex() const;
  struct TRuleIndexes;
  static const TRuleIndexes& Indexes();
  const TRuleIndexes* ruleIndexes_;
  // The first of the candidate rules (one bit each) whose match holds; -1 for none.
  [[gnu::noinline]] int FirstMatchingRule(std::span<const TRule> rules, std::uint64_t low,
                                          std::uint64_t high) const;
  void Dispatch();

  // Options read while a file is imported.
  bool BeforeMode() const;
  bool AfterMode() const { return !BeforeMode(); }
  int FunctionCommentsMode() const;
  bool IgnoreAllComments() const;
  bool PasDocOn() const;
  // Anything was collected since the comment was last cleared.
  bool CommentCollected() const;

  [[gnu::noinline]] bool InterfaceTokenTaken();
  void CommentPreStep();
  // BeforeMode as it was when the file's import began (the options do not
  // change while a file is read).
  bool fileBeforeMode_ = false;
  // Tokens since the last test for a stop request (the low bits count).
  std::uint32_t stopCheck_ = 31;  // (the first token looks)
  // ClearComments, cheap when nothing was collected.
  void ClearCollected();
  void ReportProgress();
  // Clears the images of a topic and its twins when any is set.
  void ClearImages(TTreeNode* node);

  // The record of a topic (none for none).
  static TSection* RecordOf(const TTreeNode* node);
  // A syntax between the syntax marks.
  static std::string Wrapped(const std::string& syntax);

  // Look-ups.
  bool Deleted(const std::string& name) const;
  // The class node's text + "." + name is on the deleted list.
  bool MemberDeleted(const std::string& name) const;
  // "Globals" or "Globals." + name is on the deleted list.
  bool GlobalDeleted(const std::string& name) const;
  TTreeNode* FindTopLevelType(std::string_view name);
  // A member of a class by kind (0: methods, properties, events in turn).
  TTreeNode* FindMember(TTreeNode* cls, std::uint8_t kind, std::string_view name);
  // A topic by a dotted path, as FindTopicByPath finds it.
  TTreeNode* FindPath(std::string_view path);
  TTreeNode* FindOrMakeGlobals();
  TTreeNode* TypesNode();
  std::string ClassNodeText() const;
  std::string RoutinePath() const;

  // Globals and simple types (pasimport_globals.cpp).
  void UnitNameRule();
  void GlobalDeclarationRule();
  void CompleteGlobal();
  void CompleteResourceString();
  void EnumHeading();
  void FinishEnumValue();
  void EnumArrayRule();
  void EnumNextRule();
  void CompleteType(TTypeKind kind, bool fromEnumNext);
  void CompleteTypeAlias();

  // Classes, interfaces and records (pasimport_members.cpp).
  bool ExcludedType(bool record);
  TTreeNode* CreateClassTopic();
  void PushClassLevel(TTreeNode* classNode, std::uint8_t state, std::uint8_t visibility);
  void EndClassHeader(std::uint8_t state, std::uint8_t visibility);
  void EndClassHeaderByComment();
  void ClassHeaderRule();
  void AncestorRule();
  bool MatchInterfaceGuid() const;
  void ApplyInterfaceGuid();
  void ApplyInGuid();
  void VisibilityRule();
  void MemberStartRule();
  // The fields of the current section are imported (by its visibility and
  // the options).
  bool FieldsImported() const;
  void MemberDirectiveRule();
  // The directive being read after a member's ";", and where the next one
  // goes in the declaration of directiveRecord_ (none: after the member's
  // syntax).
  std::vector<std::string> directiveTokens_;
  const TSection* directiveRecord_ = nullptr;
  std::size_t directiveAt_ = 0;
  void FieldRule();
  void ClearFieldNames();
  void MemberTailRule();
  void EndMember();
  bool ConstructorOrDestructor() const;
  TTreeNode* FindOrAddMember(const std::string& name, std::uint8_t kind, bool& isNew);
  void StoreMember(bool inherited);
  void OneLineClassEnd();
  void ClassEndRule();
  void RecordRule();
  // Opens the record whose "record" was the previous token.
  void OpenRecord();
  void RecordFieldToken(bool variant);
  void RecordFieldEnd();

  // Implementation part (pasimport_globals.cpp).
  void PrepareImplementationTopic(TTreeNode* node);

  // Overloads.  A routine declared again in the same file is an overload:
  // its overview and description join the earlier declaration's.
  // NoteDeclaration records the declaration of a member or global;
  // StoreComments stores the collected comment into it (through BeginTopic
  // when a node is given), joined for an overload.
  void NoteDeclaration(TSection& record, bool isNew);
  void StoreComments(TSection& record, TTreeNode* beginNode = nullptr);
  std::unordered_set<const TSection*> storedInFile_;
  const TSection* overloadRecord_ = nullptr;
  std::string overloadOverview_;
  std::string overloadDescription_;

  // The match and apply functions of the token tables' rules, in table
  // order (pasimport_rules.cpp).  A rule whose work a step of its own does
  // (UnitNameRule, RecordRule, ...) names that step in its row.
  // The token is `text`.
  bool Tok(std::string_view text) const { return TokenText == text; }
  // Appends the token to the syntax.
  void Append() { AppendSyntaxToken(TokenText); }
  void ApplyNothing() {}
  void ApplyInlineRecord();
  bool MatchFieldLeftOut() const;
  void ApplyTypeHelper();
  void ApplyDistinctTypeName();
  void ApplyClassHelper();
  void ApplyHelperHeader();
  void ApplyGenericParameters();
  bool MatchGenericKeyword() const;
  void ApplyGenericKeyword();
  void ApplyRecordHelper();
  void ApplyRecordOpened();
  bool MatchInterfaceKeyword() const;
  void ApplyInterfaceKeyword();
  bool MatchUnitHeading() const;
  void ApplyUnitHeading();
  bool MatchUsesClause() const;
  void ApplyUsesClause();
  void ApplyInUses();
  bool MatchAttributeStart() const;
  void ApplyAttributeStart();
  void ApplyInAttribute();
  void ApplyAfterEnd();
  bool MatchEndOfClassOrRecord() const;
  bool MatchStrict() const;
  void ApplyStrict();
  bool MatchVisibilitySection() const;
  void ApplyVisibilitySection();
  bool MatchGlobalRoutine() const;
  void ApplyGlobalRoutine();
  bool MatchOperator() const;
  void ApplyOperator();
  void ApplySkippedHeading();
  void ApplyNameListStart();
  void ApplyGlobalVariable();
  void ApplyInNameList();
  bool MatchNestedTypes() const;
  void ApplyNestedTypes();
  void ApplyDistinctType();
  void ApplyTypeSection();
  void ApplyConstSection();
  void ApplyVarSection();
  bool MatchSectionAfterConstants() const;
  void ApplySectionAfterConstants();
  void ApplyGlobalParameters();
  bool MatchClassMethodKeyword() const;
  void ApplyClassMethodKeyword();
  bool MatchMemberStart() const;
  bool MatchClassVariables() const;
  void ApplyClassVariables();
  void ApplyMemberParameters();
  void ApplyMemberIndex();
  void ApplyPropertyName();
  void ApplyRoutineName();
  bool MatchTypeDeclaration() const;
  void ApplyTypeDeclaration();
  bool MatchPrivateTypeDeclaration() const;
  void ApplyPrivateTypeDeclaration();
  void ApplyPointerType();
  void ApplyArrayType();
  void ApplyProceduralType();
  void ApplyProcedureReference();
  void ApplyProcedureReferenceType();
  void ApplyPointerTarget();
  void ApplyPointerComplete();
  void ApplyProceduralParameters();
  void ApplyInProceduralParameters();
  void ApplyPackedClass();
  bool MatchRecordType() const;
  void ApplyRecordType();
  bool MatchSet() const;
  void ApplySet();
  bool MatchEnumeration() const;
  void ApplyEnumeration();
  void ApplyProceduralTail();
  bool MatchClassHeaderEnd() const;
  void ApplyResourcestring();
  void ApplyResourceName();
  void ApplyResourceValue();
  bool MatchDeclarationName() const;
  void ApplyDeclarationName();
  void ApplyOtherTypeOrConstant();
  void ApplyTypeAlias();
  bool MatchExternalClassName() const;
  void ApplyClassReference();
  void ApplyForwardClass();
  void ApplyDeclarationWithoutType();
  void ApplyAnythingElse();
  // The implementation part's.
  bool MatchImplRoutineHeader() const;
  void ApplyImplRoutineHeader();
  bool MatchImplHeaderEnd() const;
  void ApplyImplHeaderEnd();
  void ApplyImplHeaderParameters();
  void ApplyImplInHeaderParameters();
  void ApplyImplLocalVariables();
  void ApplyImplRoutineBody();
  void ApplyImplAfterEnd();
  bool MatchImplHeaderName() const;
  void ApplyImplHeaderName();

  // Include files (pasimport_includes.cpp).
  void Directive(std::string_view text) override;
  // The include file's native path, and its `stamp`; empty when not found.
  std::string FindInclude(std::string_view name, TFileStamp& stamp) const;
  // The folders of the files being read, the unit's first (links followed).
  std::vector<std::string> includeFolders_;
  std::string unitFolder_;
  std::string unitRealFolder_;
  // The files read in this unit, and their texts (kept until the unit is
  // done: tokens view them).  A file included again is read again only for
  // the parts the unit's symbols now let in that no earlier read took
  // ("{$define TYPES}{$I all.inc} ... {$define RECORDS}{$I all.inc}").
  struct TIncluded {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::string Read;  // per byte: not 0 where a read took it
  };
  std::vector<TIncluded> includedFiles_;
  std::deque<std::string> includeTexts_;
  // The symbols the unit has defined or undefined up to where it is read.
  TPasDefines defines_;

  // Comments (pasimport_comments.cpp).
  void RouteLine(const std::string& line);
  void StoreByState(const std::string& line);

  // Raw nesting and recovery.
  enum class Opener : std::uint8_t { Block, Record, Class };
  struct TRawNesting {
    std::vector<Opener> open;
    // "class", "object", "interface" or "dispinterface" after "=": an
    // opener unless a forward declaration or a class reference follows.
    bool pendingClass = false;
    int pendingParens = 0;  // parentheses of its ancestor list
    bool pendingAfterParens = false;
    // What the previous token was, of the tokens the nesting looks at
    // (0: another token).
    std::uint8_t prevWord = 0;
    std::size_t Depth() const { return open.size(); }
    bool Settled() const { return !pendingClass; }
    void Clear() { *this = TRawNesting{}; }
  };
  // Updates the raw nesting with the current token; closedByEnd tells that
  // an "end" closed the opener returned.
  Opener TrackNesting(bool& closedByEnd);
  // Levels of the parse stack that stand for a class or record body.
  int BodyLevels() const;
  // Logs the stack line of the current line and starts skipping.
  void BeginRecovery(bool overflow);
  // One token while skipping: true when consumed, false when the token ended
  // the skip and must go through the rules.
  bool RecoveryToken();
  void ResetToUnitLevel();
  // Dispatches the current token again after a rule changed the state.
  void Redispatch();
  void UpdateEndClosesBody();
  // The token can only stand in an implementation part: a routine body or a
  // method heading at the unit level.
  bool MissedImplementation() const;

  // Constructs read past whole: the nested type sections of a class or
  // record, and helpers whose type has no topic.  One log line names each.
  enum class TSkip : std::uint8_t { None, NestedTypes, Construct };
  void BeginSkip(TSkip kind, const std::string& what, int line);
  // One token while skipping: true when consumed, false when the token ended
  // the skip and goes through the rules.
  bool SkipToken();
  // A token that starts a member or a member section of a class body.
  bool MemberSectionToken() const;
  TSkip skip_ = TSkip::None;
  std::size_t skipDepth_ = 0;  // the raw nesting depth the skip ends at
  std::uint8_t skipResume_ = 0;

  // Helpers: their members are members of the type they extend when that
  // type has a topic; otherwise the helper is skipped.
  void BeginHelper(const char* kind);
  void HelperTargetRule();
  std::string helperKind_;
  std::string helperTarget_;
  int helperLine_ = 0;

  // Generic type names: the parameter names are part of the name
  // ("TBox<T, K>"), the constraints only of the declaration
  // ("TBox<T: class; K: record>", genericText_; empty for other names).
  void GenericParameterRule();
  // The declared name as the declaration writes it.
  const std::string& DeclaredText() const;
  // A topic of the name an earlier import gave the generic type being
  // declared (with its constraints) takes the new name.
  void TakeOverOldGenericName();
  int genericDepth_ = 0;
  bool genericConstraint_ = false;
  std::string genericText_;
  // The generic types of this run by lower-case name and number of
  // parameters ("tlist/1" -> "TList<T>"): an ancestor "TList<Integer>" is
  // the topic "TList<T>".
  void NoteGenericTopic(const TTreeNode* node);
  std::string GenericAncestor(const std::string& written) const;
  static int GenericArity(std::string_view text, std::size_t open);
  static std::string GenericKey(std::string_view base, int arity);
  std::unordered_map<std::string, std::string> genericTopics_;
  // In an ancestor list: open "<" and whether the first ancestor is read.
  int ancestorAngles_ = 0;
  bool firstAncestor_ = false;

  // What the raw nesting said of the current token.
  bool lastClosedByEnd_ = false;
  Opener lastClosed_ = Opener::Block;

  TRawNesting raw_;
  bool recovering_ = false;
  // An anonymous record in a variable or field declaration, swallowed up
  // to the depth it began at.
  bool inlineRecord_ = false;
  std::size_t inlineDepth_ = 0;
  bool inlineInRecord_ = false;  // ... a field's type in a record body
  // Parentheses open in the value of a global declaration.
  int valueParens_ = 0;
  // This "end" closes a class or record although it does not start its line.
  bool endClosesBody_ = false;
  // Tokens read so far, and the number of the last visibility keyword read
  // ("private type" opens nested types as a line's "type" does).
  std::uint64_t tokenNumber_ = 0;
  std::uint64_t visibilityToken_ = 0;
  // The values being read are a set's ("set of (A, B)" or "set of TEnum").
  bool setOf_ = false;
  // In an enumeration: the ordinal value after "=" is being read.
  bool enumOrdinal_ = false;
  // In a record: the number of field names before the ":" (-1: no ":" yet).
  int fieldNames_ = -1;
  // Parentheses open in a record variant.
  int variantParens_ = 0;
  // A variant part nested in a variant: the parentheses open where each
  // nested "case" starts (its variants' fields end at that depth).
  std::vector<int> variantBases_;
  // In a class field declaration: the next identifier is a field's name
  // ("class var", or a "," of a name list); the names before the current
  // one; the ":" was read.
  bool fieldNamePending_ = false;
  // The type whose header is being read is an interface (its GUID may follow).
  bool interfaceHeader_ = false;
  // The GUID being read, as its syntax text.
  std::string guidText_;
  // Open parentheses and square brackets, and whether the previous token
  // introduces a name or a type (a directive word after it is a name).
  int bracketDepth_ = 0;
  bool prevIntroducesName_ = false;
  bool introducesName_ = false;
  void TrackDirectiveContext();
  std::vector<std::string> classFieldNames_;
  bool fieldTypeSeen_ = false;
  // Open parentheses in a field's type (a procedural type's parameters,
  // whose ";" ends no field).
  int fieldParens_ = 0;
  // The same in a record's field.
  int recordParens_ = 0;
};

}  // namespace qv
