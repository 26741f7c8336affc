// TPasImport: the token rules of the interface and the implementation part,
// as named rows of two tables, and the match and apply functions they name.
#include <span>
#include <string>
#include <string_view>

#include "import/pasimport.h"
#include "model/helptopic.h"
#include "model/messages.h"
#include "platform/collation.h"

namespace qv {

using namespace std::string_view_literals;

// ---------------------------------------------------------------------------
// The rule tables.  A row takes the token when the state is one of its
// states, the token spells one of its words (when it has any) and its match
// function holds; a row without a match function is decided by its states
// and words alone.

namespace {

// Drives the import of a Pascal unit token by token. The parse state, the spelling of the token
// and an optional match function pick a table row, and the row's apply function adds to Syntax,
// notes names and sets the state that decides which rows can take the next token. The interface
// rows gather declarations until a Complete call ends them, while the implementation rows follow
// routine headers and block nesting so that comments found there can go to topics. The functions
// communicate only through shared members, such as the top stack entry, Syntax, Token1 and
// SectionKind, so what one leaves behind is input for later ones.
constexpr TStateSet kAnyState = TStateSet::All();

}  // namespace

// Level 0 is the unit's own scope. Anything that pushes an entry, such as an attribute, makes this
// false, and the rows guarded by it then leave the token alone.
bool TPasImport::Base() const { return Stack.Level == 0; }

// Row order is part of the grammar: narrow rows stand before general ones that would also accept
// the token. "distinct type" has to precede "type section", or the second "type" in "TFoo = type
// Integer;" would open a new section. As a trace, "PFoo = ^TFoo;" passes through psDeclName,
// psDeclEquals, psPointer and psPointerTarget, and its ";" completes the type. The table is
// static, so the returned span stays valid after the call.
std::span<const TPasImport::TRule> TPasImport::InterfaceRules() {
  using P = TPasImport;
  using S = TStateSet;
  // clang-format off
  static const TRule rules[] = {
      {"inline record", nullptr, &P::ApplyInlineRecord, S{psGlobalVar, psGlobalConst, psField}, "record"},
      // ... the type of a field of a section whose fields are not imported.
      {"record of a field left out", &P::MatchFieldLeftOut, &P::ApplyInlineRecord, S{psMemberIdle, psClassBody}, "record"},
      // Rows of the states that only last for a token or two of a header:
      // they see every token first.
      {"type helper", nullptr, &P::ApplyTypeHelper, S{psTypeKeyword}, "helper"},
      {"distinct type name", nullptr, &P::ApplyDistinctTypeName, S{psTypeKeyword}, ""},
      {"class helper", nullptr, &P::ApplyClassHelper, S{psClassHeader}, "helper"},
      {"helper header", nullptr, &P::ApplyHelperHeader, S{psHelperHeader}, ""},
      {"helper target", nullptr, &P::HelperTargetRule, S{psHelperTarget}, ""},
      {"generic parameters", nullptr, &P::ApplyGenericParameters, S{psDeclName}, "<"},
      {"in generic parameters", nullptr, &P::GenericParameterRule, S{psGenericParams}, ""},
      {"generic keyword", &P::MatchGenericKeyword, &P::ApplyGenericKeyword, S{psDeclName}, ""},
      {"record helper", nullptr, &P::ApplyRecordHelper, S{psRecordKeyword}, "helper"},
      {"record opened", nullptr, &P::ApplyRecordOpened, S{psRecordKeyword}, ""},
      {"interface GUID", &P::MatchInterfaceGuid, &P::ApplyInterfaceGuid, S{psClassHeader, psClassBody}, "["},
      {"in interface GUID", nullptr, &P::ApplyInGuid, S{psGuid}, ""},
      {"interface keyword", &P::MatchInterfaceKeyword, &P::ApplyInterfaceKeyword, kAnyState, "interface"},
      {"unit heading", &P::MatchUnitHeading, &P::ApplyUnitHeading, kAnyState, "unit"},
      {"uses clause", &P::MatchUsesClause, &P::ApplyUsesClause, kAnyState, "uses"},
      {"in uses", nullptr, &P::ApplyInUses, S{psUses}, ""},
      {"attribute start", &P::MatchAttributeStart, &P::ApplyAttributeStart, kAnyState, "["},
      {"in attribute", nullptr, &P::ApplyInAttribute, S{psAttribute}, ""},
      {"after end", nullptr, &P::ApplyAfterEnd, S{psAfterEnd}, ""},
      {"end of class or record", &P::MatchEndOfClassOrRecord, &P::ClassEndRule, kAnyState, "end"},
      {"unit name", nullptr, &P::UnitNameRule, S{psUnitName}, ""},
      {"strict", &P::MatchStrict, &P::ApplyStrict, kAnyState, "strict"},
      {"visibility section", &P::MatchVisibilitySection, &P::ApplyVisibilitySection, kAnyState, "public protected published private"},
      {"global routine", &P::MatchGlobalRoutine, &P::ApplyGlobalRoutine, kAnyState, "procedure function"},
      {"operator", &P::MatchOperator, &P::ApplyOperator, kAnyState, "operator"},
      {"skipped heading", nullptr, &P::ApplySkippedHeading, S{psSkipHeading}, ""},
      {"name list start", &P::Base, &P::ApplyNameListStart, S{psDeclName}, ","},
      {"global variable", &P::Base, &P::ApplyGlobalVariable, S{psDeclName, psNameList}, ":"},
      {"in name list", nullptr, &P::ApplyInNameList, S{psNameList}, ""},
      {"nested types", &P::MatchNestedTypes, &P::ApplyNestedTypes, S{psMemberIdle, psClassBody, psRecordBody, psClassHeader}, "type"},
      {"distinct type", nullptr, &P::ApplyDistinctType, S{psDeclEquals}, "type"},
      {"type section", nullptr, &P::ApplyTypeSection, kAnyState, "type"},
      {"const section", &P::Base, &P::ApplyConstSection, S{psIdle}, "const"},
      {"var section", &P::Base, &P::ApplyVarSection, S{psIdle}, "var"},
      {"section after constants", &P::MatchSectionAfterConstants, &P::ApplySectionAfterConstants, S{psGlobalConst, psResourceName}, "type var const"},
      {"global declaration", nullptr, &P::GlobalDeclarationRule, S{psGlobalRoutine, psGlobalVar, psGlobalConst}, ""},
      {"global parameters", nullptr, &P::ApplyGlobalParameters, S{psGlobalParams}, ""},
      {"class method keyword", &P::MatchClassMethodKeyword, &P::ApplyClassMethodKeyword, S{psField}, "procedure function constructor destructor operator"},
      {"member start", &P::MatchMemberStart, &P::MemberStartRule, S{psMemberIdle, psClassBody}, ""},
      {"class variables", &P::MatchClassVariables, &P::ApplyClassVariables, S{psField}, "var threadvar"},
      {"field", nullptr, &P::FieldRule, S{psField}, ""},
      {"member parameters", nullptr, &P::ApplyMemberParameters, S{psMemberParams}, ""},
      {"member tail", nullptr, &P::MemberTailRule, S{psMemberTail}, ""},
      {"member index", nullptr, &P::ApplyMemberIndex, S{psMemberIndex}, ""},
      {"one-line class", nullptr, &P::OneLineClassEnd, S{psClassBody}, ";"},
      {"member directive", nullptr, &P::MemberDirectiveRule, S{psMemberIdle, psClassBody}, ""},
      {"property name", nullptr, &P::ApplyPropertyName, S{psPropertyName}, ""},
      {"routine name", nullptr, &P::ApplyRoutineName, S{psRoutineName}, ""},
      {"type declaration", &P::MatchTypeDeclaration, &P::ApplyTypeDeclaration, S{psDeclName}, "="},
      {"private type declaration", &P::MatchPrivateTypeDeclaration, &P::ApplyPrivateTypeDeclaration, S{psDeclName}, "="},
      {"class header", nullptr, &P::ClassHeaderRule, S{psDeclEquals}, "interface dispinterface class object objcclass objcprotocol objccategory"},
      {"pointer type", nullptr, &P::ApplyPointerType, S{psDeclEquals}, "^"},
      {"array type", nullptr, &P::ApplyArrayType, S{psDeclEquals}, "array"},
      {"procedural type", nullptr, &P::ApplyProceduralType, S{psDeclEquals}, "procedure function"},
      {"procedure reference", nullptr, &P::ApplyProcedureReference, S{psDeclEquals}, "reference"},
      {"procedure reference type", nullptr, &P::ApplyProcedureReferenceType, S{psProcReference}, "procedure function"},
      {"in procedure reference", nullptr, &P::Append, S{psProcReference}, "to"},
      {"pointer target", nullptr, &P::ApplyPointerTarget, S{psPointer}, ""},
      {"pointer complete", nullptr, &P::ApplyPointerComplete, S{psPointerTarget}, ";"},
      {"procedural parameters", nullptr, &P::ApplyProceduralParameters, S{psProcType}, "("},
      {"procedural invoke", &P::Base, &P::Append, S{psProcType}, "invoke"},
      {"in procedural parameters", nullptr, &P::ApplyInProceduralParameters, S{psProcTypeParams}, ""},
      {"packed class", nullptr, &P::ApplyPackedClass, S{psPackedRecord}, "class object"},
      {"record type", &P::MatchRecordType, &P::ApplyRecordType, S{psDeclEquals, psPackedRecord}, "packed bitpacked record"},
      {"record body", nullptr, &P::RecordRule, S{psRecordBody, psRecordCase, psVariantLabel, psVariantFields}, ""},
      {"set", &P::MatchSet, &P::ApplySet, S{psDeclEquals, psSetOf}, "set of"},
      {"enumeration", &P::MatchEnumeration, &P::ApplyEnumeration, S{psDeclEquals}, "("},
      {"enumeration or array", nullptr, &P::EnumArrayRule, S{psEnumFirst, psArrayType}, ""},
      {"procedural tail", nullptr, &P::ApplyProceduralTail, S{psProcType, psProcTypeTail}, ""},
      {"enumeration values", nullptr, &P::EnumNextRule, S{psEnumNext}, ""},
      {"class header end", &P::MatchClassHeaderEnd, &P::AncestorRule, S{psClassHeader}, ""},
      {"ancestors", nullptr, &P::AncestorRule, S{psAncestorStart, psAncestors}, ""},
      {"resourcestring", nullptr, &P::ApplyResourcestring, kAnyState, "resourcestring"},
      {"resource name", nullptr, &P::ApplyResourceName, S{psResourceName}, ""},
      {"resource value", nullptr, &P::ApplyResourceValue, S{psResourceValue}, ""},
      {"declaration name", &P::MatchDeclarationName, &P::ApplyDeclarationName, kAnyState, ""},
      {"other type or constant", nullptr, &P::ApplyOtherTypeOrConstant, S{psDeclEquals}, ""},
      {"type alias", nullptr, &P::ApplyTypeAlias, S{psTypeAlias}, ""},
      {"class modifier", nullptr, &P::ApplyNothing, S{psClassHeader}, "abstract sealed external"},
      // Objective-Pascal: "external name 'NSCopying'".
      {"external class name", &P::MatchExternalClassName, &P::ApplyNothing, S{psClassHeader}, ""},
      {"class reference", nullptr, &P::ApplyClassReference, S{psClassHeader}, "of"},
      {"forward class", nullptr, &P::ApplyForwardClass, S{psClassHeader}, ""},
      {"declaration without type", nullptr, &P::ApplyDeclarationWithoutType, S{psDeclName}, ";"},
      {"anything else", nullptr, &P::ApplyAnythingElse, kAnyState, ""},
  };
  // clang-format on
  return rules;
}

// Unlike the interface table this one has no final row for everything, so ordinary statement
// tokens match nothing. "header end" stands before "header name" because both can take a ";" in
// psImplHeader: the first takes it when comments precede declarations, otherwise it falls to the
// second, which moves on to psImplSignature.
std::span<const TPasImport::TRule> TPasImport::ImplementationRules() {
  using P = TPasImport;
  using S = TStateSet;
  // clang-format off
  static const TRule rules[] = {
      {"routine header", &P::MatchImplRoutineHeader, &P::ApplyImplRoutineHeader, kAnyState, "constructor destructor function procedure"},
      {"header end", &P::MatchImplHeaderEnd, &P::ApplyImplHeaderEnd, S{psImplVar, psImplSignature, psImplHeader}, "; begin"},
      {"header parameters", nullptr, &P::ApplyImplHeaderParameters, S{psImplHeader}, "("},
      {"in header parameters", nullptr, &P::ApplyImplInHeaderParameters, S{psImplParams}, ""},
      {"local variables", nullptr, &P::ApplyImplLocalVariables, S{psImplBody}, "var"},
      {"routine body", nullptr, &P::ApplyImplRoutineBody, S{psImplBody}, "begin case try asm end"},
      {"after end", nullptr, &P::ApplyImplAfterEnd, S{psAfterEnd}, ";"},
      {"header name", &P::MatchImplHeaderName, &P::ApplyImplHeaderName, S{psImplHeader}, ""},
  };
  // clang-format on
  return rules;
}

// ---------------------------------------------------------------------------
// The interface part's rules

void TPasImport::ApplyInlineRecord() {
  // A variable or field of an anonymous record type: its syntax shows
  // "record ... end", its fields make no topics.
  Append();
  inlineRecord_ = true;
  // Remembers the depth outside the record, one below the current one but never below zero: a
  // depth of 3 stores 2, and a depth of 0 stores 0.
  inlineDepth_ = raw_.Depth() > 0 ? raw_.Depth() - 1 : 0;
}

// Level 0 is excluded because the unit's own variables and constants are served by the "inline
// record" row through their states.
bool TPasImport::MatchFieldLeftOut() const { return Stack.Level > 0 && !FieldsImported(); }

void TPasImport::ApplyTypeHelper() { BeginHelper("type helper"); }

// Takes the token after the second "type" in "TFoo = type Integer;". "Integer" is appended and the
// ";" then reaches ApplyTypeAlias. The state is set before completing, so that a state chosen by
// the completion is not overwritten.
void TPasImport::ApplyDistinctTypeName() {
  SetState(psTypeAlias);
  if (Tok(";"))
    CompleteTypeAlias();
  else
    Append();
}

void TPasImport::ApplyClassHelper() { BeginHelper("class helper"); }

// Tokens ahead of "for", such as an ancestor list in parentheses, are passed over without being
// added to Syntax.
void TPasImport::ApplyHelperHeader() {
  if (TokenIs("for")) SetState(psHelperTarget);
}

// For "TList<T>" the name becomes "TList<" and genericText_ starts as a copy of it. The depth
// starts at 1 because this "<" is already consumed.
void TPasImport::ApplyGenericParameters() {
  Top().Name += "<";
  genericText_ = Top().Name;
  genericConstraint_ = false;
  genericDepth_ = 1;
  SetState(psGenericParams);
}

// Free Pascal writes "generic TFoo<T> = class". The word "generic" is first taken as the declared
// name; only a second identifier directly after it shows that it was a keyword, since a real name
// is followed by a symbol such as "=", ":" or ",".
bool TPasImport::MatchGenericKeyword() const {
  return TokenType == ttIdentifier && SameText(Top().Name, "generic");
}

void TPasImport::ApplyGenericKeyword() {
  // The state stays psDeclName, so the "<" or "=" after the real name is handled as for any other
  // declaration.
  Top().Name = TokenText;
  genericText_.clear();
}

void TPasImport::ApplyRecordHelper() { BeginHelper("record helper"); }

void TPasImport::ApplyRecordOpened() {
  OpenRecord();
  // The token that opens the record is already the first one of its body, such as "X" in "record
  // X: Integer". It has to be dispatched again in the new state, or the first field would lose its
  // name.
  Redispatch();
}

// Directly after "=" the word begins an interface type and is left to the "class header" row;
// elsewhere it starts the interface part.
bool TPasImport::MatchInterfaceKeyword() const { return State() != psDeclEquals; }

void TPasImport::ApplyInterfaceKeyword() {
  SetState(psIdle);
  // Comments gathered ahead of the keyword are dropped, so that they do not attach to the first
  // declaration.
  ClearComments();
  CommentOrder = 0;
}

bool TPasImport::MatchUnitHeading() const { return AtLineStart; }

void TPasImport::ApplyUnitHeading() {
  SetState(psUnitName);
  CommentOrder = 0;
  if (SkipDecl) ++NoImportDepth;
}

bool TPasImport::MatchUsesClause() const { return AtLineStart; }

void TPasImport::ApplyUsesClause() {
  SetState(psUses);
  ClearComments();
  CommentOrder = 0;
}

void TPasImport::ApplyInUses() {
  if (Tok(";")) SetState(psIdle);
  CommentOrder = 0;
}

// Requiring the start of a line keeps brackets inside a declaration, such as array bounds, from
// being read as attributes. In a class header the "[" is left to the "class header end" row.
bool TPasImport::MatchAttributeStart() const { return AtLineStart && State() != psClassHeader; }

void TPasImport::ApplyAttributeStart() {
  // The push has to come before SetState: psAttribute then belongs to the new entry, and the pop
  // at "]" brings back the state the attribute interrupted.
  Stack.Push();
  SetState(psAttribute);
  Top().OpenBracket = '[';
  Append();
}

void TPasImport::ApplyInAttribute() {
  Append();
  if (Tok("]")) {
    Stack.Pop();
    if (CommentOrder == 2) CommentOrder = 1;
  }
}

// Waits for the ";" and ignores whatever stands before it, such as a "deprecated" after "end".
// Only then is the visibility reset for the next declaration.
void TPasImport::ApplyAfterEnd() {
  if (!Tok(";")) return;
  SetState(psIdle);
  Top().Visibility = 0;
  CommentOrder = 0;
}

bool TPasImport::MatchEndOfClassOrRecord() const { return AtLineStart || endClosesBody_; }

bool TPasImport::MatchStrict() const { return AtLineStart; }

// MatchVisibilitySection compares Syntax with exactly this text, trailing space included. That is
// how "private" in "strict private" is accepted although it does not start a line, so the two
// literals must stay the same.
void TPasImport::ApplyStrict() { Syntax = "strict "; }

bool TPasImport::MatchVisibilitySection() const {
  // In a const or var section of the unit a visibility word is a name
  // ("PRIVATE = 1;"): no section of a class stands there.
  if (Base() && (SectionKind == 1 || SectionKind == 3) && In({psIdle, psGlobalConst})) return false;
  return AtLineStart || Syntax == "strict "sv;
}

void TPasImport::ApplyVisibilitySection() {
  // Lets MatchNestedTypes recognise "private type" on one line: if the visibility word is token
  // 57, a "type" that is token 58 counts as if it started a line. Zero means that no visibility
  // word was seen.
  visibilityToken_ = tokenNumber_;
  IsVisibilityKeyword();
  VisibilityRule();
}

bool TPasImport::MatchGlobalRoutine() const {
  // After "=" or "reference to" the word begins a procedural type, so those states are left to
  // later rows. Without the exclusion "TProc = procedure(X: Integer);" would be imported as a
  // routine. Methods are kept out by Base().
  return Base() && !In({psDeclEquals, psClassHeader, psProcReference});
}

void TPasImport::ApplyGlobalRoutine() {
  Top().NameComplete = false;
  // MemberKind is 2 for routines, and 1 for variables, class variables and properties. The token
  // memory and ParamNames are emptied as well, so that no parameter of the previous routine
  // carries over.
  Top().MemberKind = 2;
  Syntax = TokenText + " ";
  Token3.clear();
  Token2.clear();
  Token1.clear();
  ParamNames.Clear();
  SetState(psGlobalRoutine);
}

bool TPasImport::MatchOperator() const { return Base() && AtLineStart; }

void TPasImport::ApplyOperator() {
  // An operator overload: no rule reads it; skipped to the end of its heading.
  valueParens_ = 0;
  SetState(psSkipHeading);
}

// Counts parentheses so that a ";" between parameters does not end the heading. In "operator + (a:
// T; b: T) c: T;" the first ";" is met at count 1 and skipped, the last at count 0 and ends it.
// The test for zero or less lets a surplus ")" pass without hanging in this state.
void TPasImport::ApplySkippedHeading() {
  if (Tok("(")) ++valueParens_;
  if (Tok(")")) --valueParens_;
  if (Tok(";") && valueParens_ <= 0) SetState(psIdle);
}

// The first name was read as a single declaration and moves into the list once a "," follows. For
// "A, B, C: Integer" the list starts with A, ApplyInNameList adds B and C, and the ":" hands over
// to ApplyGlobalVariable.
void TPasImport::ApplyNameListStart() {
  DeclaredNames.Clear();
  DeclaredNames.Add(Top().Name);
  SetState(psNameList);
}

void TPasImport::ApplyGlobalVariable() {
  sParseStackEntry& e = Top();
  e.NameComplete = true;
  e.MemberKind = 1;
  MemberName = e.Name;
  // With several names Syntax stays empty here, so that it holds only the common type and no
  // particular name. A single name begins it, as in "Count: ", and a list left from an earlier
  // declaration is discarded.
  if (State() == psNameList) {
    Syntax.clear();
  } else {
    Syntax = MemberName + ": ";
    DeclaredNames.Clear();
  }
  valueParens_ = 0;
  SetState(psGlobalVar);
}

void TPasImport::ApplyInNameList() {
  if (Tok(";"))
    SetState(psIdle);
  else if (!Tok(","))
    DeclaredNames.Add(TokenText);
}

bool TPasImport::MatchNestedTypes() const {
  const bool afterVisibility = visibilityToken_ != 0 && visibilityToken_ + 1 == tokenNumber_;
  return (AtLineStart || afterVisibility) && (Stack.Level > 0 || State() == psClassHeader);
}

void TPasImport::ApplyNestedTypes() {
  // A class whose header ends at its nested types.
  if (State() == psClassHeader) EndClassHeader(psMemberIdle, Top().Visibility);
  BeginSkip(TSkip::NestedTypes, "nested types of " + ClassNodeText(), LineNo);
}

void TPasImport::ApplyDistinctType() {
  Append();
  SetState(psTypeKeyword);
}

void TPasImport::ApplyTypeSection() {
  // SectionKind is 1 for const, 2 for type and 3 for var. Later rows depend on it where the tokens
  // alone are ambiguous, such as "(" after "=", which opens an enumeration or a constant's value.
  SectionKind = 2;
  SetState(psIdle);
  ClearComments();
  CommentOrder = 0;
}

// Needs no SetState, because its row takes the word only in psIdle; the same holds for
// ApplyVarSection.
void TPasImport::ApplyConstSection() {
  SectionKind = 1;
  ClearComments();
}

void TPasImport::ApplyVarSection() {
  SectionKind = 3;
  ClearComments();
}

bool TPasImport::MatchSectionAfterConstants() const {
  // "const" only after resource strings.
  return State() == psResourceName || !TokenIs("const");
}

void TPasImport::ApplySectionAfterConstants() {
  if (TokenIs("const")) {
    // A const section after resource strings.
    SectionKind = 1;
    ClearComments();
  }
  SetState(psIdle);
}

// A parameter name is known only when its ":" arrives, so the latest identifier waits in Token1.
// In "(A: Integer; B: string)" A and then B are added, while the type names pass through Token1
// without a ":" after them. The ")" returns to psGlobalRoutine, where a result type can follow.
void TPasImport::ApplyGlobalParameters() {
  Append();
  if (TokenType == ttIdentifier) {
    Token2 = Token1;
    Token1 = TokenText;
  } else if (Tok(":")) {
    ParamNames.Add(Token1);
  } else if (Tok(")")) {
    SetState(psGlobalRoutine);
  }
}

bool TPasImport::MatchClassMethodKeyword() const {
  // (After the ":" it is a field's procedural type.)
  return !fieldTypeSeen_;
}

void TPasImport::ApplyClassMethodKeyword() {
  SetState(psRoutineName);
  ParamNames.Clear();
  Append();
}

bool TPasImport::MatchMemberStart() const { return AtLineStart || Syntax == "public"sv; }

bool TPasImport::MatchClassVariables() const { return !fieldTypeSeen_; }

void TPasImport::ApplyClassVariables() {
  // "class var": the names that follow are fields, imported as the fields
  // of their section are.
  Append();
  Top().MemberKind = 1;
  // The word "var" is not itself a name; this marks that the field's name is still to come.
  fieldNamePending_ = true;
  if (!FieldsImported()) SkipMember = true;
}

// Collects names in the same way as ApplyGlobalParameters, but ends in psMemberTail, where the
// rest of the member's heading is read.
void TPasImport::ApplyMemberParameters() {
  Append();
  if (TokenType == ttIdentifier) {
    Token2 = Token1;
    Token1 = TokenText;
  } else if (Tok(":")) {
    ParamNames.Add(Token1);
  } else if (Tok(")")) {
    SetState(psMemberTail);
  }
}

void TPasImport::ApplyMemberIndex() {
  Append();
  if (Tok("]")) SetState(psMemberTail);
}

void TPasImport::ApplyPropertyName() {
  MemberName = TokenText;
  SetState(psMemberTail);
  sParseStackEntry& e = Top();
  e.MemberKind = 1;
  // These flags live in the stack entry, which the properties of one class share, so they are
  // reset before the accessors of this one are read.
  e.HasRead = e.HasWrite = e.SkipAccessor = false;
  Syntax += TokenText + " ";
}

void TPasImport::ApplyRoutineName() {
  Append();
  MemberName = TokenText;
  const std::string prefix = Top().Name + ".";
  // Strips the class's own name: within TFoo the token "TFoo.Create" gives the member name
  // "Create". Syntax keeps the full spelling, because the token was appended before. An empty
  // class name is excluded, as the prefix would then be a bare ".".
  if (!Top().Name.empty() && MemberName.starts_with(prefix)) MemberName.erase(0, prefix.size());
  SetState(psMemberTail);
  Top().MemberKind = 2;
}

// Visibility 4 is split off to the next pair of functions. When it is set and Syntax is empty,
// neither row takes the "=", and "anything else" drops the declaration by returning to psIdle.
bool TPasImport::MatchTypeDeclaration() const { return Top().Visibility != 4; }

void TPasImport::ApplyTypeDeclaration() {
  SetState(psDeclEquals);
  Syntax = DeclaredText() + " = ";
}

bool TPasImport::MatchPrivateTypeDeclaration() const {
  return Top().Visibility == 4 && !Syntax.empty();
}

void TPasImport::ApplyPrivateTypeDeclaration() {
  SetState(psDeclEquals);
  // Appends where ApplyTypeDeclaration assigns: the text already in Syntax, which the match
  // function requires, stays in front of the name.
  Syntax += DeclaredText() + " = ";
}

void TPasImport::ApplyPointerType() {
  SetState(psPointer);
  // Rebuilds Syntax instead of extending it, so the "PFoo = " of ApplyTypeDeclaration turns into
  // "PFoo=^".
  Syntax = DeclaredText() + "=^";
}

void TPasImport::ApplyArrayType() {
  SetState(psArrayType);
  Syntax += TokenText;
}

void TPasImport::ApplyProceduralType() {
  SetState(psProcType);
  Append();
}

// "reference to procedure(A: Integer; B: string);" runs from psProcReference over psProcType to
// psProcTypeParams. The ";" between the parameters is merely appended there; only after ")" has
// led to psProcTypeTail does a ";" complete the type.
void TPasImport::ApplyProcedureReference() {
  SetState(psProcReference);
  Append();
}

void TPasImport::ApplyProcedureReferenceType() {
  SetState(psProcType);
  Append();
}

void TPasImport::ApplyPointerTarget() {
  SetState(psPointerTarget);
  Append();
}

void TPasImport::ApplyPointerComplete() { CompleteType(tkPointer, false); }

void TPasImport::ApplyProceduralParameters() {
  SetState(psProcTypeParams);
  Append();
}

void TPasImport::ApplyInProceduralParameters() {
  Append();
  if (Tok(")")) SetState(psProcTypeTail);
}

// The 7 characters removed are the word and the space before it; the suffix test guarantees that
// they are there.
void TPasImport::ApplyPackedClass() {
  // The record's "packed" mark is no part of a class.
  if (ExampleHeader.ends_with(" packed")) ExampleHeader.resize(ExampleHeader.size() - 7);
  ClassHeaderRule();
}

bool TPasImport::MatchRecordType() const {
  // "packed" and "bitpacked" only right after "=".
  return State() == psDeclEquals || TokenIs("record");
}

void TPasImport::ApplyRecordType() {
  if (TokenIs("record"))
    SetState(psRecordKeyword);  // opened by the next token, unless a helper
  else
    RecordRule();
}

// One row serves both words: "set" counts only after "=", "of" only in psSetOf. With
// OptImportHierarchyOnly neither matches, and in a type section the declaration is then gathered
// as an alias.
bool TPasImport::MatchSet() const {
  return !OptImportHierarchyOnly && (State() == psDeclEquals ? TokenIs("set") : TokenIs("of"));
}

void TPasImport::ApplySet() {
  Append();
  if (State() == psSetOf) {
    // From here on a set shares the states of an enumeration; setOf_ tells the two apart.
    // ApplyEnumeration clears it again, so that a set read earlier does not affect a plain
    // enumeration.
    setOf_ = true;
    CommentOrder = 0;
    enumOrdinal_ = false;
    SetState(psEnumFirst);
  } else {
    SetState(psSetOf);
  }
}

// In a const section a "(" after "=" belongs to the value, as in "Mask = (1 + 2);", and goes on to
// ApplyOtherTypeOrConstant.
bool TPasImport::MatchEnumeration() const { return !OptImportHierarchyOnly && SectionKind != 1; }

void TPasImport::ApplyEnumeration() {
  Append();
  CommentOrder = 0;
  ExampleHeader = kRtfValueTableHeading;
  EnumHeading();
  EnumComment.clear();
  enumOrdinal_ = false;
  setOf_ = false;
  SetState(psEnumFirst);
}

void TPasImport::ApplyProceduralTail() {
  Append();
  if (Tok(";")) CompleteType(tkProc, false);
}

// A "(" opens the ancestor list; a new line or a "[" shows that the header has ended without one.
// Other tokens on the header's line must fail here, so that the later rows can see modifiers, "of"
// and the ";" of a forward declaration.
bool TPasImport::MatchClassHeaderEnd() const { return Tok("(") || AtLineStart || Tok("["); }

void TPasImport::ApplyResourcestring() {
  SetState(psResourceName);
  Syntax.clear();
}

// A token before the "=" replaces the name, so the last one read is the name of the string.
void TPasImport::ApplyResourceName() {
  Append();
  if (Tok("="))
    SetState(psResourceValue);
  else
    Top().Name = TokenText;
}

void TPasImport::ApplyResourceValue() {
  Append();
  if (Tok(";")) CompleteResourceString();
}

// Outside the two idle states an identifier is accepted only at the start of a line, which lets
// the import pick up again at the next declaration after text that no earlier row claimed.
bool TPasImport::MatchDeclarationName() const {
  return TokenType == ttIdentifier && (In({psIdle, psTopVisibility}) || AtLineStart);
}

void TPasImport::ApplyDeclarationName() {
  SetState(psDeclName);
  Top().Name = TokenText;
  // Keeps the type parameters of an earlier generic from being shown with this name.
  genericText_.clear();
}

void TPasImport::ApplyOtherTypeOrConstant() {
  Append();
  if (SectionKind == 2) {
    SetState(psTypeAlias);
  } else {
    Top().NameComplete = true;
    MemberName = Top().Name;
    // An opening "(" is consumed here and must be counted at once: "Mask = (1 + 2);" starts at 1,
    // so that its ")" brings the count back to 0.
    valueParens_ = Tok("(") ? 1 : 0;
    SetState(psGlobalConst);
  }
}

void TPasImport::ApplyTypeAlias() {
  if (Tok(";"))
    CompleteTypeAlias();
  else
    Append();
}

bool TPasImport::MatchExternalClassName() const { return TokenIs("name") || TokenType == ttString; }

void TPasImport::ApplyClassReference() {
  // "TFooClass = class of TFoo;": a type of its own, completed as an alias.
  Top().Ancestors.clear();
  Syntax = Top().Name + " = ";
  // The word "class" was consumed by the header and is put back before "of", giving "TFooClass =
  // class of"; ApplyTypeAlias adds the target and stops at the ";".
  AppendSyntaxToken("class");
  Append();
  SetState(psTypeAlias);
}

// Reached by header tokens that no earlier row took, such as the ";" of "TFoo = class;". The
// comments collected are dropped, so that they cannot pass to the declaration that follows.
void TPasImport::ApplyForwardClass() {
  SetState(psIdle);
  ClearComments();
}

void TPasImport::ApplyDeclarationWithoutType() { SetState(psIdle); }

// Its row accepts any token in any state and therefore must stay last. Returning to psIdle keeps
// an unknown construct from holding the import in a state it cannot leave.
void TPasImport::ApplyAnythingElse() {
  SetState(psIdle);
  if (Tok(";")) CommentOrder = 0;
}

// ---------------------------------------------------------------------------
// The implementation part's rules

bool TPasImport::MatchImplRoutineHeader() const {
  // A constructor only at the start of a line.
  return AtLineStart || !TokenIs("constructor");
}

void TPasImport::ApplyImplRoutineHeader() {
  SetState(psImplHeader);
  Top().BraceLevel = 0;
  // When comments precede declarations, those collected so far belong to this routine and are
  // kept, unless PendingTrailing is set.
  if (AfterMode() || PendingTrailing) ClearComments();
}

bool TPasImport::MatchImplHeaderEnd() const {
  // ";" when comments come before declarations, "begin" when they come after.
  return Tok(";") ? BeforeMode() : AfterMode();
}

void TPasImport::ApplyImplHeaderEnd() {
  sParseStackEntry& e = Top();
  // Takes back the level that ApplyImplLocalVariables added. A "var" before the body goes from 0
  // to 1 and back to 0, so the comment step runs; one inside an open block goes 1, 2, 1 and skips
  // it.
  if (State() == psImplVar) --e.BraceLevel;
  if (e.BraceLevel == 0) {
    // (The routine's topic is only looked up when a comment waits for it.)
    if (FunctionCommentsMode() != 0 && CommentCollected())
      if (TSection* rec = RecordOf(FindPath(RoutinePath()))) CommentsToTopic(*rec);
    ClearComments();
  }
  SetState(psImplBody);
}

void TPasImport::ApplyImplHeaderParameters() {
  SetState(psImplParams);
  TTreeNode* node = FindPath(RoutinePath());
  // A routine that the interface does not declare selects nothing, so
  // that its comment cannot reach another topic.
  Select(node);
  // Runs after the selection and also for a routine that was not found, so it has to accept a null
  // node.
  PrepareImplementationTopic(node);
}

void TPasImport::ApplyImplInHeaderParameters() {
  if (Tok(")")) {
    SetState(psImplBody);
  } else if (Tok(":")) {
    // Saves the parameter name before the line below overwrites Token1. Here Token1 takes every
    // token, punctuation included: after "A:" Token2 is "A" and Token1 is ":".
    Token2 = Token1;
  }
  Token1 = TokenText;
}

void TPasImport::ApplyImplLocalVariables() {
  SetState(psImplVar);
  ++Top().BraceLevel;
}

// BraceLevel counts open blocks. For "begin try ... end; end;" it goes 1, 2, 1, 0; after each
// "end" the ";" lets ApplyImplAfterEnd choose between returning to the body and, at 0, leaving the
// routine.
void TPasImport::ApplyImplRoutineBody() {
  sParseStackEntry& e = Top();
  if (TokenIs("begin") || TokenIs("case") || TokenIs("try") || TokenIs("asm")) {
    ++e.BraceLevel;
    if (FunctionCommentsMode() != 0 && CommentCollected())
      if (TSection* rec = SelectedTopic()) CommentsToTopic(*rec);
    PendingTrailing = false;
  } else if (TokenIs("end")) {
    --e.BraceLevel;
    // Comments left over at the routine's last "end" are dropped, so that they do not reach the
    // next routine.
    if (e.BraceLevel == 0) ClearComments();
    SetState(psAfterEnd);
  }
}

void TPasImport::ApplyImplAfterEnd() {
  if (Top().BraceLevel == 0) {
    SetState(psIdle);
    CommentOrder = 0;
  } else {
    SetState(psImplBody);
  }
}

bool TPasImport::MatchImplHeaderName() const { return Top().BraceLevel == 0; }

// Keeps the latest token as the name until a symbol ends it. In "function Count: Integer;" the ":"
// changes the state, so "Integer" cannot replace "Count".
void TPasImport::ApplyImplHeaderName() {
  if (Tok(";") || Tok("(") || Tok(":"))
    SetState(psImplSignature);
  else
    MemberName = TokenText;
}

}  // namespace qv
