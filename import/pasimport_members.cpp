// TPasImport: classes, interfaces and records, and their members.
#include <string>
#include <string_view>

#include "import/pasimport.h"
#include "model/helptopic.h"
#include "model/helptopicfile.h"
#include "model/messages.h"
#include "model/topicwords.h"
#include "platform/collation.h"
#include "platform/files.h"
#include "platform/textutil.h"
#include "services/options.h"

namespace qv {

using namespace std::string_view_literals;

// ---------------------------------------------------------------------------
// Classes and interfaces

bool TPasImport::ExcludedType(bool record) {
  sParseStackEntry& e = Top();
  // A hit does more than answer: it leaves SkipDecl set, and the member rules test that flag
  // before they store anything, so the whole body is passed over. OptImportHierarchyOnly leaves
  // out records here, while classes and interfaces still get their topics for the hierarchy.
  if (SkipDecl || Deleted(e.Name) || (record && OptImportHierarchyOnly)) {
    SkipDecl = true;
    e.Ancestors.clear();
    return true;
  }
  return false;
}

bool TPasImport::PasDocOn() const {
  const TOptionsForm* o = ImportOptions();
  return o && o->PasDoc.Checked;
}

// Syntax must hold the header as it should be shown, because it is wrapped and stored at once.
// Callers may therefore clear Syntax afterwards. A part read later, such as an interface's GUID,
// has to be edited into the stored text.
TTreeNode* TPasImport::CreateClassTopic() {
  TakeOverOldGenericName();
  AddTypeTopicFromStack(LineNo, false);
  TTreeNode* node = SelectedNode();
  NoteGenericTopic(node);
  if (TSection* rec = RecordOf(node)) rec->DelphiSyntax.Text = Wrapped(Syntax);
  return node;
}

// A null classNode stands for an excluded type. Its level is pushed all the same, so that the pop
// at the type's "end" removes this level and not the enclosing one. Callers set the outer level's
// state before the call, since Top() is the new level afterwards.
void TPasImport::PushClassLevel(TTreeNode* classNode, std::uint8_t state, std::uint8_t visibility) {
  Stack.Push();
  sParseStackEntry& e = Top();
  e.Name = classNode ? classNode->Text() : std::string();
  e.SavedNode = classNode;
  e.CodeType = state;
  e.Visibility = visibility;
}

void TPasImport::ClassHeaderRule() {
  sParseStackEntry& e = Top();
  interfaceHeader_ = TokenIs("interface") || TokenIs("dispinterface");
  if (TokenIs("class")) {
    SetState(psClassHeader);
    e.Visibility = 3;
    Syntax += "Class";
    // This default holds until AncestorRule meets a "(" and clears it: plain "class" derives from
    // TObject, "class(TBase)" from TBase.
    e.Ancestors = "TObject";
    if (!PasDocOn()) SkipDecl = false;
  } else {
    SetState(psClassHeader);
    e.Visibility = 1;
    AppendSyntaxToken(TokenText);
  }
}

// The header runs through three states: psClassHeader until "(", psAncestorStart until the first
// name, then psAncestors until a ")" outside angle brackets. Each of these steps returns early, so
// the code below them runs once, on the token that ends the header.
void TPasImport::AncestorRule() {
  sParseStackEntry& e = Top();
  const std::uint8_t s = State();
  const TTokenText& t = TokenText;
  if (s == psClassHeader && t == "("sv) {
    SetState(psAncestorStart);
    e.Ancestors.clear();
    Syntax += t;
    return;
  }
  if (s == psAncestorStart && TokenIs("specialize")) {
    Syntax += t + " ";
    return;
  }
  if (s == psAncestorStart && t != ")"sv) {
    SetState(psAncestors);
    e.Ancestors = t;
    Syntax += t;
    ancestorAngles_ = 0;
    firstAncestor_ = true;
    return;
  }
  if (s == psAncestors && (t != ")"sv || ancestorAngles_ > 0)) {
    // The first ancestor's type arguments are part of its name.
    if (t == "<"sv) ++ancestorAngles_;
    // Taken before the count drops, so that the closing ">" still joins the name. For "(TMap<TKey,
    // TValue>, IFoo)" the comma inside the brackets is read at depth 1 and kept, the one after ">"
    // at depth 0 ends the first ancestor. Ancestors becomes "TMap<TKey, TValue>", while Syntax
    // takes the whole list.
    const bool closes = t == ">"sv && ancestorAngles_ > 0;
    if (ancestorAngles_ == 0 && t == ","sv) firstAncestor_ = false;
    if (firstAncestor_ && (ancestorAngles_ > 0 || closes))
      e.Ancestors += t == ","sv ? std::string(", ") : std::string(t);
    if (closes) --ancestorAngles_;
    Syntax += t;
    return;
  }
  e.Ancestors = GenericAncestor(e.Ancestors);
  // The header ends.
  const bool atMember = s == psClassHeader && AtLineStart;
  // The token that ends the header may already belong to the body, as when "TFoo = class" is
  // followed by a field on the next line. Such a token must stay out of the header's syntax; a
  // closing ")" goes into it.
  const bool memberKeyword = TokenIs("property") || IsRoutineKeyword();
  if (!memberKeyword && !atMember) Syntax += t;
  Syntax += ";";
  if (!PasDocOn()) SkipDecl = false;
  // The test comes after the SkipDecl reset above, so without PasDoc only the type's own exclusion
  // counts here, not a flag left from before.
  if (ExcludedType(false)) {
    SetState(psIdle);
    PushClassLevel(nullptr, psClassBody, 3);
    if (atMember && t != "["sv) {
      SetState(psRoutineName);
      Syntax.clear();
      AppendSyntaxToken(t);
      MemberName = t;
    }
    return;
  }
  TTreeNode* cls = CreateClassTopic();
  // The header's syntax is stored by now, so Syntax is free for the first member. The branches
  // below start that member from the current token, which no later rule would get to see again.
  PushClassLevel(cls, psClassBody, 3);
  if (IsRoutineKeyword()) {
    SetState(psRoutineName);
    ParamNames.Clear();
    Syntax.clear();
    AppendSyntaxToken(t);
  } else if (TokenIs("property")) {
    SetState(psPropertyName);
    ParamNames.Clear();
    Syntax = "\\b " + t + "\\b0  ";
  } else if (SameText(t, "class")) {
    SetState(psField);
    Syntax = "\\b class\\b0  ";
  } else if (t == "["sv) {
    // An interface's GUID line: read past as an attribute.
    Stack.Push();
    SetState(psAttribute);
    Top().OpenBracket = '[';
  } else if (AtLineStart) {
    SetState(psField);
    Syntax.clear();
    AppendSyntaxToken(t);
    MemberName = t;
    Top().MemberKind = 1;
  }
}

bool TPasImport::MatchInterfaceGuid() const {
  // On the head line, or first in the body (nothing read there yet).
  return interfaceHeader_ && (State() == psClassHeader || Stack.Level > 0);
}

void TPasImport::ApplyInterfaceGuid() {
  if (State() == psClassHeader) {
    // "IFoo = interface ['{...}']": the header ends before the GUID.
    Syntax += ";";
    if (!PasDocOn()) SkipDecl = false;
    // The ";" has to be in Syntax before this call, which stores the declaration: ApplyInGuid
    // later looks for that ";" to place the GUID in front of it. The call also pushes the body's
    // level, and psGuid is then set on that level.
    EndClassHeader(psClassBody, 3);
  }
  // One GUID is taken for each interface: with the flag down, MatchInterfaceGuid turns away a
  // later bracket in the same body.
  interfaceHeader_ = false;
  guidText_ = "[";
  SetState(psGuid);
}

void TPasImport::ApplyInGuid() {
  for (char c : std::string_view(TokenText)) {
    // Braces and backslashes are control characters in RTF, and guidText_ goes into RTF text as it
    // is. "{1A}" is therefore collected as "\{1A\}".
    if (c == '{' || c == '}' || c == '\\') guidText_ += '\\';
    guidText_ += c;
  }
  if (TokenText != "]"sv) return;
  // The state moves on before the record is looked up, so an excluded interface, which has no
  // node, also leaves the GUID.
  SetState(psClassBody);
  // The GUID joins the interface's declaration, before its closing ";".
  TSection* rec = RecordOf(Top().SavedNode.get());
  if (!rec) return;
  std::string text = rec->DelphiSyntax.Text;
  const std::size_t at = text.rfind(';');
  if (at == std::string::npos) return;
  // (After a keyword the blank is there already: "\\b interface\\b0  ;".)
  const bool blank = at >= 2 && text[at - 1] == ' ' && text[at - 2] == ' ';
  // "interface(IBar);" gets a blank of its own and becomes "interface(IBar) ['...'];".
  text.insert(at, blank ? guidText_ : " " + guidText_);
  rec->DelphiSyntax.Text = std::move(text);
}

// The state asked for reaches only a wanted class. An excluded one gets psClassBody, so a caller
// that needs another state must set it after the call.
void TPasImport::EndClassHeader(std::uint8_t state, std::uint8_t visibility) {
  if (ExcludedType(false)) {
    SetState(psIdle);
    PushClassLevel(nullptr, psClassBody, visibility);
    return;
  }
  PushClassLevel(CreateClassTopic(), state, visibility);
}

void TPasImport::VisibilityRule() {
  const std::uint8_t s = State();
  if (s == psClassHeader) {
    EndClassHeader(psMemberIdle, Top().Visibility);
    Syntax.clear();
    // Repeated for an excluded class, which EndClassHeader has put into psClassBody.
    if (Stack.Level > 0) SetState(psMemberIdle);
  } else if (s == psIdle) {
    SetState(psTopVisibility);
  } else {
    SetState(psMemberIdle);
    Syntax = TokenText;
  }
}

void TPasImport::ClearFieldNames() {
  fieldNamePending_ = false;
  classFieldNames_.clear();
  fieldTypeSeen_ = false;
  fieldParens_ = 0;
}

// Levels 2 and 4 follow the options for protected and private fields; 0 is the level that
// OpenRecord pushes. A value not listed gives false, and MemberStartRule then starts no field and
// leaves the state as it is.
bool TPasImport::FieldsImported() const {
  const std::uint8_t v = Top().Visibility;
  return v == 0 || v == 1 || v == 3 || (v == 4 && OptPrivateVars) || (v == 2 && OptProtectedVars);
}

void TPasImport::MemberStartRule() {
  ClearFieldNames();
  directiveRecord_ = nullptr;
  directiveTokens_.clear();
  sParseStackEntry& e = Top();
  // Comments read so far are kept only when they can belong to the member that starts here:
  // comments come before declarations, none is still awaited behind the last one, and the body is
  // between members. Otherwise they would end up on the wrong topic.
  if (!(BeforeMode() && !PendingTrailing && State() == psMemberIdle)) ClearComments();
  if (IsRoutineKeyword()) {
    SetState(psRoutineName);
    ParamNames.Clear();
    Syntax.clear();
    AppendSyntaxToken(TokenText);
  } else if (SameText(TokenText, "class")) {
    if (AtLineStart) Syntax.clear();
    AppendSyntaxToken(TokenText);
    SetState(psField);
  } else if (SameText(TokenText, "property")) {
    SetState(psPropertyName);
    ParamNames.Clear();
    Syntax = "\\b property\\b0  ";
  } else if (TokenIs("var") || TokenIs("threadvar")) {
    // A field section: its fields follow one by one.
  } else if (SameText(TokenText, "const")) {
    InPreprocessor = true;
  } else if (SameText(TokenText, "case")) {
    // The variant part of a record with methods: read as in any record.
    Syntax.clear();
    // RecordRule reads the tokens from here on, so it needs the same clean start that OpenRecord
    // gives it. A fieldNames_ of -1 means that no ":" has been read for the current field.
    DeclaredNames.Clear();
    FieldTypeSeen = false;
    fieldNames_ = -1;
    variantParens_ = 0;
    variantBases_.clear();
    SetState(psRecordCase);
  } else if (State() == psClassBody && TokenText == "["sv) {
    // an attribute in the middle of a line
  } else if (FieldsImported()) {
    SetState(psField);
    Syntax.clear();
    AppendSyntaxToken(TokenText);
    MemberName = TokenText;
    e.MemberKind = 1;
  }
}

void TPasImport::MemberDirectiveRule() {
  // The directives after a member's ";" ("virtual; abstract;", "default;",
  // "inline;", "message 'x';"): each joins the member's declaration, in the
  // source's order, when its ";" is read.
  SetState(psMemberIdle);
  TSection* rec = RecordOf(CurrentTopic.get());
  if (!rec) {
    directiveTokens_.clear();
    return;
  }
  if (!Tok(";")) {
    // Only the first token is checked, since it decides whether a directive starts or the next
    // member does. Once one has started, every token up to the ";" belongs to it, as the text in
    // "message 'x';" does.
    if (directiveTokens_.empty() && (TokenType != ttIdentifier || IsRoutineKeyword() ||
                                     TokenIs("property") || TokenIs("class") || TokenIs("end")))
      return;
    directiveTokens_.emplace_back(TokenText);
    return;
  }
  if (directiveTokens_.empty()) return;
  const bool overload = SameText(directiveTokens_.front(), "overload");
  // AppendSyntaxToken writes only to Syntax, so Syntax is borrowed to format the directive. The
  // member's declaration must be put back, because the search below looks for it in the stored
  // text.
  const std::string saved = Syntax;
  Syntax.clear();
  for (const std::string& t : directiveTokens_) AppendSyntaxToken(t);
  AppendSyntaxToken(";");
  const std::string directive = Syntax;
  Syntax = saved;
  directiveTokens_.clear();
  auto& text = rec->DelphiSyntax.Text;
  // The first directive finds its place by searching for the declaration; later ones go on from
  // directiveAt_, which moves past each insertion. After "procedure Run;" this puts "virtual;"
  // first and "abstract;" behind it. A position beyond the end of the text is out of date and is
  // searched for again.
  if (directiveRecord_ != rec || directiveAt_ > text.size()) {
    directiveRecord_ = nullptr;
    // An empty string would be found at position 0, and the directive would land before the
    // declaration.
    if (Syntax.empty()) return;
    const std::size_t at = text.find(Syntax);
    if (at == std::string::npos) return;
    directiveRecord_ = rec;
    directiveAt_ = at + Syntax.size();
  }
  text.insert(directiveAt_, directive);
  directiveAt_ += directive.size();
  // PrepareImplementationTopic joins declaration and implementation texts only for records with
  // this mark.
  if (overload) rec->Mark = 1;
  PendingDelphiSyntax.Text = text;
}

bool TPasImport::ConstructorOrDestructor() const {
  if (!OptCreateDestroyInherited) return false;
  const std::string plain = LowerCase(StripRtf(Syntax));
  return plain.starts_with("constructor") || plain.starts_with("destructor");
}

// The member is looked for under the selected node, so the class must be selected. isNew is also
// true when no class is selected and nothing could be added, so callers test the record before
// they rely on it.
TTreeNode* TPasImport::FindOrAddMember(const std::string& name, std::uint8_t kind, bool& isNew) {
  TTreeNode* cls = SelectedNode();
  TTreeNode* member = FindMember(cls, kind, name);
  isNew = member == nullptr;
  if (!member && cls) member = AddMemberTopic(name, cls, kind);
  return member;
}

void TPasImport::StoreMember(bool inherited) {
  // The declaration is about to be written anew, so an insertion position kept from the member
  // before no longer applies.
  directiveRecord_ = nullptr;
  directiveTokens_.clear();
  const sParseStackEntry& e = Top();
  bool isNew = false;
  TTreeNode* member = FindOrAddMember(MemberName, e.MemberKind, isNew);
  TSection* rec = RecordOf(member);
  if (!rec) return;
  AddMemberContentsNode(member);
  // A method declared again in this file is an overload, with or without
  // the directive: every declaration stays, in source order.  Otherwise the
  // wrapped syntax, then what is pending; built in one piece.
  auto& pending = PendingDelphiSyntax.Text;
  // This must be asked before NoteDeclaration, which enters the record in storedInFile_. Asked
  // later, a member known from an earlier import would pass for an overload, and its old syntax
  // would be kept beside the new one.
  const bool overload = e.MemberKind == 2 && !isNew && storedInFile_.contains(rec);
  std::string text;
  if (overload) {
    text = OverloadSyntax(rec->DelphiSyntax.Text, Wrapped(Syntax));
    rec->Mark = 1;
  } else {
    text.reserve(sizeof SyntaxBegin + Syntax.size() + sizeof SyntaxEnd + pending.size());
    text.append(SyntaxBegin).append(Syntax).append(SyntaxEnd);
    text.append(pending);
  }
  pending = std::move(text);
  // NoteDeclaration sets aside the earlier overload's overview and description, and StoreComments
  // then joins them in front of the new ones. In the other order the earlier texts would already
  // be overwritten.
  NoteDeclaration(*rec, isNew);
  StoreComments(*rec, member);
  rec->Imported = 1;
  rec->UnitName = UnitName;
  rec->Namespace = Namespace;
  SetMemberState(*rec, isNew, e.Visibility == 2, e.Visibility == 3, e.HasRead && !e.HasWrite,
                 inherited, e.Visibility == 4, member);
}

std::string TPasImport::ClassNodeText() const {
  const TTreeNode* cls = SelectedNode();
  return cls ? cls->Text() : Top().Name;
}

// In "A, B: Integer;" MemberStartRule has already set MemberName to A. The "," puts A on the list,
// B becomes MemberName, and the ";" adds B and stores both, each with the full text "A, B:
// Integer;".
void TPasImport::FieldRule() {
  AppendSyntaxToken(TokenText);
  if (fieldNamePending_) {
    // The name after "class var" or after a "," of a name list.
    if (TokenType == ttIdentifier) MemberName = TokenText;
    fieldNamePending_ = false;
    return;
  }
  if (TokenText == ":"sv) fieldTypeSeen_ = true;
  // A ";" between the parameters of a procedural type, as in "F: procedure(A: Integer; B: Byte);",
  // must not end the field. Parentheses count only after the ":".
  if (fieldTypeSeen_ && TokenText == "("sv) ++fieldParens_;
  if (fieldParens_ > 0) {
    if (TokenText == ")"sv) --fieldParens_;
    return;
  }
  if (TokenText == ","sv && !fieldTypeSeen_) {
    classFieldNames_.push_back(MemberName);
    fieldNamePending_ = true;
    return;
  }
  if (TokenText != ";"sv) return;
  // Every name of a list is a field of its own, with the declaration as written.
  classFieldNames_.push_back(MemberName);
  const std::string pendingSyntax = PendingDelphiSyntax.Text;
  for (const std::string& name : classFieldNames_) {
    MemberName = name;
    // StoreMember builds its text in front of what is pending and leaves the result there. Without
    // this reset the second name would also carry the syntax of the first.
    PendingDelphiSyntax.Text = pendingSyntax;
    if (!SameText(MemberName, "virtual") && !SkipDecl && !SkipMember && SelectedNode() &&
        !MemberDeleted(MemberName)) {
      StoreMember(ConstructorOrDestructor());
    }
  }
  classFieldNames_.clear();
  fieldTypeSeen_ = false;
  fieldParens_ = 0;
  sParseStackEntry& e = Top();
  e.HasRead = e.HasWrite = false;
  SkipMember = false;
  SetState(psMemberIdle);
}

void TPasImport::MemberTailRule() {
  sParseStackEntry& e = Top();
  const TTokenText& t = TokenText;
  // Events.
  if (e.MemberKind == 1 && !e.HasRead && !e.HasWrite) {
    const TSection* type = TokenType == ttIdentifier ? RecordOf(FindTopLevelType(t)) : nullptr;
    if (type && type->DelphiSyntax.Text.find("procedure") != std::string::npos) {
      e.MemberKind = 3;
    } else if (MemberName.starts_with("On")) {
      const std::size_t ev = t.find("Event");
      const bool endsWithEvent = ev != std::string::npos && ev + 5 == t.size();
      if (endsWithEvent || t.find("Notify") != std::string::npos || MemberName.size() > 2)
        e.MemberKind = 3;
    }
  }
  // Accessor names.
  const bool skip = e.SkipAccessor;
  // The flag drops two tokens, the keyword and the accessor after it. At "read" skip is still
  // false but the flag is now set, so nothing is appended; at "FCount" skip is true, which drops
  // the name and clears the flag. HasRead and HasWrite are still set below, so a read-only
  // property is recognized even when its accessors are not shown.
  if (OptImportIgnoreGetSet &&
      (SameText(t, "write") || SameText(t, "read") || SameText(t, "readonly")))
    e.SkipAccessor = true;
  if (!skip && !e.SkipAccessor)
    AppendSyntaxToken(t);
  else if (skip)
    e.SkipAccessor = false;

  if (t == "("sv)
    SetState(psMemberParams);
  else if (t == "["sv)
    SetState(psMemberIndex);
  else if (SameText(t, "write"))
    e.HasWrite = true;
  else if (SameText(t, "read") || SameText(t, "readonly"))
    e.HasRead = true;

  if (t == ";"sv) EndMember();
}

void TPasImport::EndMember() {
  sParseStackEntry& e = Top();
  const bool method = e.MemberKind == 2;
  // Only methods are filtered by visibility here; FieldsImported does it for fields, before they
  // are read.
  if (method &&
      ((e.Visibility == 2 && !OptProtectedFuncs) || (e.Visibility == 4 && !OptPrivateFuncs))) {
    SkipMember = false;
    SetState(psMemberIdle);
    return;
  }
  if (!SkipDecl && !SkipMember && SelectedNode() && !MemberDeleted(MemberName)) {
    bool inherited = false;
    if (method) {
      inherited = ConstructorOrDestructor();
      if (FunctionCommentsMode() == 1) ClearComments();
    } else {
      // A property without accessors, such as "property Color;", redeclares one of an ancestor.
      inherited = !e.HasRead && !e.HasWrite;
    }
    StoreMember(inherited);
    // Reset only after the store, which works out the read-only state from these two flags.
    e.HasRead = e.HasWrite = false;
  }
  SkipMember = false;
  SetState(psMemberIdle);
}

void TPasImport::OneLineClassEnd() {
  SetState(psIdle);
  if (!SkipDecl) {
    // The level still holds the class's node, so it has to be read before the pop at the end. The
    // syntax is stored again because the declaration is complete only now.
    TTreeNode* cls = Top().SavedNode.get();
    if (!cls) cls = SelectedNode();
    if (TSection* rec = RecordOf(cls)) {
      rec->DelphiSyntax.Text = Wrapped(Syntax);
      TTreeNode* types = TypesNode();
      if (types && rec->ContentsNode) {
        TTreeNode* twin = rec->ContentsNode;
        twin->MoveTo(types, naAddChild);
      }
    }
  }
  Stack.Pop();
}

void TPasImport::ClassEndRule() {
  const std::uint8_t s = State();
  if (s == psClassHeader) {
    // The class has no members, so its level was not pushed yet. This call pushes it, which gives
    // the pop below the right level to remove.
    EndClassHeader(psClassBody, 3);
  } else if (s == psVariantLabel && SkipDecl) {
    SetState(psIdle);
    return;
  }
  SkipDecl = false;
  if (State() == psMemberIdle) {
    Stack.Pop();
    CommentOrder = 0;
    SetState(psAfterEnd);
    PendingTrailing = false;
    ClearComments();
  } else {
    Stack.Pop();
  }
}

void TPasImport::EndClassHeaderByComment() {
  // Part of a comment line: the header ends here, syntax without ";".
  if (ExcludedType(false)) {
    SetState(psIdle);
    PushClassLevel(nullptr, psClassBody, 3);
    return;
  }
  PushClassLevel(CreateClassTopic(), psMemberIdle, 3);
}

// ---------------------------------------------------------------------------
// Records

void TPasImport::OpenRecord() {
  // The state before "record" was psDeclEquals or psPackedRecord: both open
  // the record the same way.
  InArrayBounds = false;
  // Cleared before ExcludedType is asked, or a skip left from an earlier type would exclude this
  // record too. "record" likewise has to be in Syntax before CreateClassTopic stores it.
  SkipDecl = false;
  AppendSyntaxToken("record");
  TTreeNode* node = nullptr;
  const bool excluded = ExcludedType(true);
  if (!excluded) {
    node = CreateClassTopic();
  } else {
    SetState(psIdle);
  }
  PushClassLevel(node, excluded ? psIdle : psRecordBody, 0);
  FieldTypeSeen = false;
  fieldNames_ = -1;
  variantParens_ = 0;
  variantBases_.clear();
  DeclaredNames.Clear();
  Syntax.clear();
}

void TPasImport::RecordRule() {
  const std::uint8_t s = State();
  const TTokenText& t = TokenText;
  if (s == psDeclEquals && (TokenIs("packed") || TokenIs("bitpacked"))) {
    SetState(psPackedRecord);
    ExampleHeader += " packed";
    return;
  }
  // The line start tells a method from a type: in "F: procedure;" the keyword stands within a line
  // and belongs to the field.
  if (s == psRecordBody && AtLineStart &&
      (IsRoutineKeyword() || TokenIs("class") || TokenIs("property") || TokenIs("operator"))) {
    // A record with methods: from here on its body is read as a class body.
    SetState(psMemberIdle);
    MemberStartRule();
    return;
  }
  if (s == psRecordBody && SameText(t, "case")) {
    SetState(psRecordCase);
    return;
  }
  if (s == psRecordCase) {
    if (SameText(t, "of")) SetState(psVariantLabel);
    return;
  }
  if (s == psVariantFields && DeclaredNames.Count() == 0 && SameText(t, "case")) {
    // A variant part inside a variant: its labels name no field, the fields
    // in its variants are fields of the record.
    variantBases_.push_back(variantParens_);
    SetState(psRecordCase);
    return;
  }
  // For "case Byte of 0: (A: Integer; B: Byte);" the "0" is passed over and its ":" opens the
  // fields at depth 0. The "(" makes it 1, so the ";" after A stays in the variant. The ")" brings
  // it back to 0, and the last ";" returns to the labels.
  if (s == psVariantLabel) {
    if (t == ":"sv) {
      SetState(psVariantFields);
      if (variantBases_.empty()) variantParens_ = 0;
      fieldNames_ = -1;
    } else if (t == "("sv || t == ")"sv) {
      variantParens_ += t == "("sv ? 1 : -1;
    }
    return;
  }
  // This has to come before the test for ";", because a ";" between parameters would otherwise end
  // the field.
  if (s == psRecordBody && FieldTypeSeen && (t == "("sv || recordParens_ > 0)) {
    // A procedural type's parameters: words of the field's type.
    if (t == "("sv) ++recordParens_;
    if (t == ")"sv) --recordParens_;
    DeclaredNames.Add(t);
    return;
  }
  if (t == ";"sv) {
    RecordFieldEnd();
    return;
  }
  if (s == psVariantFields && (t == "("sv || t == ")"sv)) {
    variantParens_ += t == "("sv ? 1 : -1;
    return;
  }
  if (TokenIs("record")) {
    // A field of an anonymous record type: its type reads "record ... end",
    // the inner fields make no topics, and the fields after it go on.
    DeclaredNames.Add("record ... end");
    inlineRecord_ = true;
    inlineInRecord_ = true;
    inlineDepth_ = raw_.Depth() > 0 ? raw_.Depth() - 1 : 0;
    return;
  }
  RecordFieldToken(s == psVariantFields);
}

void TPasImport::RecordFieldToken(bool variant) {
  const TTokenText& t = TokenText;
  if (t == ":"sv && !variant && FieldTypeSeen) {
    DeclaredNames.Add(t);  // a function type's result
    return;
  }
  // In "F: procedure; cdecl;" the first ";" has already ended the field, so "cdecl" arrives as the
  // first word of a new one and would become a field by that name.
  if (!variant && !FieldTypeSeen && DeclaredNames.Count() == 0 &&
      (TokenIs("cdecl") || TokenIs("stdcall") || TokenIs("safecall") || TokenIs("pascal") ||
       TokenIs("register"))) {
    return;  // the calling convention of the procedural field before it
  }
  if (t == ":"sv) {
    if (!variant) FieldTypeSeen = true;
    if (fieldNames_ < 0) fieldNames_ = DeclaredNames.Count();
    return;
  }
  if (t == ","sv) {
    if (InArrayBounds) AppendSyntaxToken(t);
    return;
  }
  // Bounds go to Syntax and not to DeclaredNames, where they would count as words of the field.
  // For "A: array[0..3] of Byte;" Syntax holds the array part and DeclaredNames holds A and Byte;
  // RecordFieldEnd puts them together again.
  if (InArrayBounds) {
    AppendSyntaxToken(t);
    if (t == "]"sv) InArrayBounds = false;
    return;
  }
  if (SameText(t, "array")) {
    InArrayBounds = true;
    AppendSyntaxToken(t);
    return;
  }
  if (SameText(t, "of")) {
    AppendSyntaxToken(t);
    return;
  }
  DeclaredNames.Add(t);
  // Outside a variant a field gets its topic as soon as its name is read, which makes it
  // CurrentTopic before the type is known. RecordFieldEnd finds the topic again and adds the
  // syntax; fields in variants get theirs only there.
  if (!variant && !FieldTypeSeen) {
    if (!SkipDecl && !SkipMember && SelectedNode() && !MemberDeleted(t)) {
      bool isNew = false;
      TTreeNode* member = FindOrAddMember(t, KindProperty, isNew);
      if (TSection* rec = RecordOf(member)) {
        CurrentTopic = member;
        AddMemberContentsNode(member);
        rec->Imported = 1;
        rec->UnitName = UnitName;
        rec->Namespace = Namespace;
      }
    }
    SkipMember = false;
  }
}

void TPasImport::RecordFieldEnd() {
  FieldTypeSeen = false;
  // For "X, Y: string[20];" the words are X, Y, string, [, 20 and ]. The ":" came after two of
  // them, so words 0 and 1 are fields and 2 to 5 make the type. At least one word is always left
  // for the type, also when no ":" was read.
  const int count = DeclaredNames.Count();
  if (count > 0) {
    // The names before the ":" are the fields; the last word is the type.
    const int names = fieldNames_ >= 0 ? std::min(fieldNames_, count - 1) : count - 1;
    // The type: the words after the ":" ("Integer", "string[20]").
    const std::string saved = Syntax;
    // Syntax may hold the array part of the type, so it is put aside while AppendSyntaxToken uses
    // it to space the type's words.
    Syntax.clear();
    for (int i = names; i < count; ++i) AppendSyntaxToken(DeclaredNames[i]);
    std::string type = TrimRight(Syntax);
    Syntax = saved;
    const std::string cls = ClassNodeText();
    for (int i = 0; i < names; ++i) {
      const std::string name = DeclaredNames[i];
      if (!SkipDecl && !SkipMember && SelectedNode() && !Deleted(cls + "." + name)) {
        bool isNew = false;
        TTreeNode* member = FindOrAddMember(name, KindProperty, isNew);
        if (TSection* rec = RecordOf(member)) {
          if (isNew) rec->Imported = 1;
          AddMemberContentsNode(member);
          PendingDelphiSyntax.Text = Wrapped(name + ": " + Syntax + type + ";");
          BeginTopic(member);
          rec->UnitName = UnitName;
          rec->Namespace = Namespace;
          CurrentTopic = member;
        }
      }
      SkipMember = false;
    }
  }
  Syntax.clear();
  DeclaredNames.Clear();
  fieldNames_ = -1;
  recordParens_ = 0;
  while (!variantBases_.empty() && variantParens_ < variantBases_.back()) variantBases_.pop_back();
  const int base = variantBases_.empty() ? 0 : variantBases_.back();
  // The variant is over when the parentheses are back at the depth where its "case" stood: 0 for
  // the outer one, 1 for a "case" inside one pair. Until then a ";" only separates fields.
  if (State() == psVariantFields && variantParens_ <= base) SetState(psVariantLabel);
}

}  // namespace qv
