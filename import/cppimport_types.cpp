// The C++ importer's steps for what is declared outside class bodies and is
// not a class: typedefs, enums, global functions and variables, extern
// blocks, static and const definitions, and method definitions in sources.
#include "import/cppimport.h"

#include <functional>

#include "model/helptopic.h"
#include "model/messages.h"
#include "model/topicwords.h"
#include "platform/collation.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/textutil.h"
#include "platform/thread.h"
#include "services/options.h"

namespace qv {

namespace {

bool IsRegister(const std::string& name) { return SameText(name, "register"); }

constexpr int kPrivateStateImage = 6;

bool IsWordByte(char c) { return IsAsciiAlnum(c) || c == '_'; }

// A deduction guide: "name(...) -> name<...>;", the name again after the
// arrow that follows the parameter list.
bool IsDeductionGuide(std::string_view plain, std::string_view name) {
  if (name.empty() || plain.find("->") == std::string_view::npos) return false;
  const std::size_t close = plain.rfind(')');
  if (close == std::string_view::npos) return false;
  std::string_view rest = TrimView(plain.substr(close + 1));
  if (!rest.starts_with("->")) return false;
  rest = TrimView(rest.substr(2));
  return rest.starts_with(name) && (rest.size() == name.size() || !IsWordByte(rest[name.size()]));
}

// A global name's syntax text is held back (TOverloadText) from this size
// on; up to it an overload's passes over the text cost about as much as the
// rest of a member.
constexpr std::size_t kHoldOverloadsFrom = 16384;

}  // namespace

TCppQualifiedName CppQualifiedDeclarator(std::string_view plain, bool nameEndsText) {
  TCppQualifiedName q;
  // Where the declarator's name starts: an operator's "operator" word, or
  // the word before the parameter list (before "=", "[" or ";" for a
  // variable, at the end of a head not complete yet).
  std::size_t start = std::string_view::npos;
  for (std::size_t op = plain.find("operator"); op != std::string_view::npos;
       op = plain.find("operator", op + 8)) {
    if ((op > 0 && IsWordByte(plain[op - 1])) ||
        (op + 8 < plain.size() && IsWordByte(plain[op + 8])))
      continue;
    start = op;
    q.Name = CppOperatorName(plain.substr(op));
    break;
  }
  if (start == std::string_view::npos) {
    std::size_t end = plain.size();
    int angle = 0;
    for (std::size_t i = 0; i < plain.size() && !nameEndsText; ++i) {
      const char c = plain[i];
      if (c == '<') ++angle;
      if (c == '>' && angle > 0) --angle;
      if (angle == 0 && (c == '(' || c == '=' || c == '[' || c == ';')) {
        end = i;
        break;
      }
    }
    while (end > 0 && IsTrimmedByte(plain[end - 1])) --end;
    start = end;
    while (start > 0 && IsWordByte(plain[start - 1])) --start;
    if (start == end) return {};
    q.Name.assign(plain.substr(start, end - start));
    if (start > 0 && plain[start - 1] == '~') {
      --start;
      q.Name.insert(0, 1, '~');
    }
  }
  // The scopes in front of it, nearest first: "A::B<T>::" gives "A::B".
  std::size_t i = start;
  const auto skipBlanks = [&] {
    while (i > 0 && IsTrimmedByte(plain[i - 1])) --i;
  };
  for (;;) {
    skipBlanks();
    if (i < 2 || plain.substr(i - 2, 2) != "::") break;
    i -= 2;
    skipBlanks();
    if (i > 0 && plain[i - 1] == '>') {
      // Template arguments of the scope: left out of its name.
      int depth = 0;
      while (i > 0) {
        const char c = plain[--i];
        if (c == '>') ++depth;
        if (c == '<' && --depth == 0) break;
      }
      skipBlanks();
    }
    const std::size_t wordEnd = i;
    while (i > 0 && IsWordByte(plain[i - 1])) --i;
    if (i == wordEnd) return {};  // "::f()": the global scope
    const std::string_view word = plain.substr(i, wordEnd - i);
    q.Scope = q.Scope.empty() ? std::string(word) : std::string(word) + "::" + q.Scope;
  }
  if (q.Scope.empty()) q.Name.clear();
  return q;
}

// ---------------------------------------------------------------------------
// Typedefs

void TCppImport::TypedefStart() {
  Top().SavedNode = SelectedNode();
  Stack.Push();
  SetState(Typedef);
  Syntax.clear();
  Append();
  Top().NameComplete = false;
  Top().BraceLevel = 0;
  MemberAngleDepth = 0;
  angleParens_ = 0;
}

void TCppImport::ClosureNameToken() {
  Syntax += TokenText;
  if (Is(")")) {
    SetState(Typedef);
    Top().NameComplete = true;
  } else {
    Top().Name = TokenText;
  }
}

void TCppImport::TypedefBodyToken() {
  sParseStackEntry& e = Top();
  const bool isEnum = Contains(Syntax, "enum");
  if (Is("{")) {
    ++e.BraceLevel;
  } else if (Is("}")) {
    if (--e.BraceLevel == 0) {
      SetState(Typedef);
      if (isEnum) Append();
    }
  } else if (isEnum) {
    Append();
  }
  TypedefToken();
}

void TCppImport::TypedefBraceToken() {
  // The values of an enum stay in the syntax; the members of a union or
  // struct do not.
  if (Contains(Syntax, "enum"))
    Append();
  else
    Syntax += '\n';
  ++Top().BraceLevel;
  SetState(TypedefBody);
}

void TCppImport::TypedefOtherToken() {
  Append();
  TypedefToken();
  if (Is(";")) Syntax.clear();
}

void TCppImport::TypedefParenToken() {
  Append();
  if (Is("*")) {
    SetState(TypedefPointer);
  } else if (Is(")")) {
    SetState(Typedef);
    Top().NameComplete = true;
  }
}

void TCppImport::TypedefPointerToken() {
  Append();
  Top().Name = TokenText;
  SetState(TypedefPointerName);
}

void TCppImport::TypedefPointerNameToken() {
  Append();
  if (Is(")")) {
    SetState(Typedef);
    Top().NameComplete = true;
  }
}

void TCppImport::TypedefArrayToken() {
  Append();
  if (Is("]")) SetState(Typedef);
}

void TCppImport::AddTypedefTopic(const std::string& name) {
  const std::uint8_t v = Top().Visibility;
  if (!(Stack.IsEmpty() || v == VisPublic || v == VisProtected)) return;
  SkipDecl = false;
  if (!name.empty() && !IsCppMemberName(name)) {
    ImportLog(_("Import: a declaration without a name skipped at line "),
              std::to_string(LineNo) + " of file " + ExtractFileName(FileName));
  } else if (IsDeleted(name)) {
    SkipDecl = true;
    Top().Ancestors.clear();
  } else if (!name.empty()) {
    // A type named like a class or type of another namespace is another
    // type (an alias must not take over that class's topic).
    const std::string topic = ClassTopicName(name);
    bool existed = false;
    TTreeNode* node = FindOrAddTypeTopic(topic, true, existed);
    if (existed) ImportLog(kMsgTypedefExists, topic + " @ Line " + std::to_string(LineNo));
    CompletePendingSyntax();
    PendingCppSyntax.Text = SyntaxBegin + Syntax + SyntaxEnd + PendingCppSyntax.Text;
    BeginTopic(node);
    KeepDeclarationSyntax(node, SyntaxBegin + Syntax + SyntaxEnd);
    if (TSection* rec = node ? node->RecordAs<TSection>() : nullptr) {
      rec->UnitName = UnitName;
      NameTypeNamespace(*rec);
      rec->Imported = 1;
    }
    Top().NameComplete = false;
  }
}

void TCppImport::TypedefToken() {
  if (Is("__closure")) {
    SetState(ClosureName);
    return;
  }
  if (Is(";") && Top().BraceLevel == 0) {
    // The typedef ends: the last name before the ";" names it.
    const std::string name = Top().Name;
    Stack.Pop();
    MemberAngleDepth = 0;
    angleParens_ = 0;
    AddTypedefTopic(name);
    Select(Top().SavedNode.get());
    return;
  }
  // Template arguments ("std::function<void(int)> Handler;"): no name, no
  // parameter list of a function type.
  if (MemberAngleDepth > 0) {
    // (A ">" inside their parentheses is a comparison.)
    if (Is("("))
      ++angleParens_;
    else if (Is(")") && angleParens_ > 0)
      --angleParens_;
  }
  if (!Top().NameComplete && Top().BraceLevel == 0 && angleParens_ == 0 &&
      ((Is("<") && !Top().Name.empty()) || (Is(">") && MemberAngleDepth > 0))) {
    MemberAngleDepth += Is("<") ? 1 : -1;
    return;
  }
  if (MemberAngleDepth > 0) return;
  if (Is("[")) {
    SetState(TypedefArray);
    return;
  }
  if (!Top().NameComplete) {
    if (Is(";"))
      Syntax += '\n';
    else if (Is("("))
      SetState(TypedefParen);
    else
      Top().Name = TokenText;
  }
}

// ---------------------------------------------------------------------------
// Enums

void TCppImport::EnumStart() {
  Top().SavedNode = SelectedNode();
  const std::uint8_t visibility = Top().Visibility;
  Stack.Push();
  Top().Visibility = visibility;
  SetState(EnumKeyword);
  Syntax.clear();
  Append();
  Top().NameComplete = false;
}

void TCppImport::EnumKeywordToken() {
  Append();
  // "enum class" and "enum struct" name their enum with the next word.
  if (Is("class") || Is("struct")) return;
  // "enum : unsigned {": an anonymous enum with its underlying type.
  if (Is(":")) {
    Top().Name.assign(1, '{');
    SetState(EnumBody);
    return;
  }
  Top().Name = TokenText;  // "{" for an anonymous enum
  enumNameLast_ = TokenType == ttIdentifier;
  SetState(EnumBody);
}

void TCppImport::EnumBodyToken() {
  // "enum Mode mode() const;": the enum is the type of a declaration (a
  // word right after its name).
  const bool afterName = enumNameLast_;
  enumNameLast_ = false;
  if (afterName && (TokenType == ttIdentifier || Is("*") || Is("&")) &&
      IsCppMemberName(Top().Name)) {
    Stack.Pop();
    if (!Stack.IsEmpty()) Select(Top().SavedNode.get());
    if (State() == ClassBody) {
      SetState(MemberDecl);
      MemberName.clear();
      LastIdent.clear();
      Top().NameComplete = false;
      MemberToken();
    } else if (State() == TopLevel) {
      ContinueGlobalDecl(std::string(TokenText));
    }
    return;
  }
  Append();
  if (!Is(";")) return;
  const std::string name = Top().Name;
  Stack.Pop();
  if (name != "{" && !name.empty() && (Stack.IsEmpty() || Top().Visibility == VisPublic)) {
    SkipDecl = false;
    if (IsDeleted(name)) {
      SkipDecl = true;
      Top().Ancestors.clear();
    } else {
      const std::string topic = ClassTopicName(name);
      bool existed = false;
      TTreeNode* node = FindOrAddTypeTopic(topic, true, existed);
      if (existed) ImportLog(kMsgEnumExists, topic + " @ Line " + std::to_string(LineNo));
      BeginTopic(node);
      if (TSection* rec = node ? node->RecordAs<TSection>() : nullptr) {
        rec->UnitName = UnitName;
        NameTypeNamespace(*rec);
        rec->Imported = 1;
        rec->CppSyntax.Text = SyntaxBegin + Syntax + SyntaxEnd;
        KeepDeclarationSyntax(node, std::string_view(rec->CppSyntax.Text));
      }
    }
  }
  if (!Stack.IsEmpty()) Select(Top().SavedNode.get());
  Syntax.clear();
}

// ---------------------------------------------------------------------------
// Global declarations

void TCppImport::ExternToken() {
  Top().NameComplete = false;
  BeginGlobalDecl();
  Syntax.clear();
  DeclaredNames.Clear();
}

void TCppImport::MethodDefinitionHead() {
  // Class::Method( : the class, with its template arguments left out and
  // the scopes around it kept ("Outer::Inner"), and the method.
  TCppQualifiedName q = CppQualifiedDeclarator(StripRtf(Syntax), true);
  if (q.Scope.empty()) {
    q.Scope = std::string(WindowToken(3).empty() ? WindowToken(1) : WindowToken(3));
    q.Name = MemberName;
  }
  LastIdent = std::move(q.Scope);
  MemberName = std::move(q.Name);
  Top().ParenLevel = 1;
  SetState(MethodImplHead);
}

void TCppImport::MethodImplHeadToken() {
  ShiftTokenWindow(false);
  sParseStackEntry& e = Top();
  if (Is("(")) ++e.ParenLevel;
  if (Is(")") && e.ParenLevel > 0) --e.ParenLevel;
  if (Is(";") && e.ParenLevel == 0) {
    // No body ("TFoo::TFoo() = default;"): nothing more to read.
    DefinitionOfMember(LastIdent, MemberName, KindMethod);
    e.ParenLevel = 0;
    SetState(TopLevel);
    return;
  }
  if (!Is("{")) return;
  e.BraceLevel = 1;
  e.ParenLevel = 0;
  SetState(MethodImplBody);
  DefinitionOfMember(LastIdent, MemberName, KindMethod);
}

TTreeNode* TCppImport::FindDefinedClass(const std::string& scope) {
  // The class as the importer names it: nested classes with their
  // enclosing ones ("Outer::Inner"), without the namespaces around them.
  for (std::size_t from = 0;;) {
    TTreeNode* node = FindTopLevel(scope.substr(from));
    const TSection* rec = node ? node->RecordAs<TSection>() : nullptr;
    if (rec && rec->Kind == KindClass && !IsGlobalsWord(node->Text())) return node;
    const std::size_t next = scope.find("::", from);
    if (next == std::string::npos) return nullptr;
    from = next + 2;
  }
}

void TCppImport::DefinitionOfMember(const std::string& scope, const std::string& name,
                                    std::uint8_t kind) {
  // The declaration in the class body made the member's topic and its
  // syntax; the definition adds only its comment.
  TTreeNode* cls = FindDefinedClass(scope);
  if (!cls) {
    if (!IsDeleted(scope))
      ImportLog(_("Import: a definition of a member of an unknown class skipped at line "),
                std::to_string(LineNo) + " of file " + ExtractFileName(FileName) + ": " + scope +
                    "::" + name);
    ClearComments();
    return;
  }
  TTreeNode* member = FindMember(name, kind, cls);
  if (!member && kind == KindMethod) member = FindMember(name, KindEvent, cls);
  TSection* rec = member ? member->RecordAs<TSection>() : nullptr;
  // With "From declaration" the definition's comment is not used.
  const TOptionsForm* o = ImportOptions();
  if (rec && !(o && o->FunctionComments.ItemIndex == 0)) {
    InImplementation = true;
    CommentsToTopic(*rec);
    InImplementation = false;
  }
  ClearComments();
}

void TCppImport::MethodImplBodyToken() {
  if (Is("{")) {
    ++Top().BraceLevel;
  } else if (Is("}")) {
    if (--Top().BraceLevel == 0) SetState(TopLevel);
  }
}

void TCppImport::GlobalDeclToken() {
  sParseStackEntry& e = Top();
  if (AfterMacroWordLine(e)) {
    GlobalDeclStart();
    return;
  }
  ShiftTokenWindow(true);

  // Template arguments of a type before the name ("std::map<int, T> Find();").
  // A ">" inside their parentheses is a comparison ("<(sizeof(T) > 4), T>").
  if (e.ParenLevel == 0 && e.BraceLevel == 0 && !MemberName.starts_with("operator") &&
      !Contains(Syntax, "operator") && ((Is("<") && !MemberName.empty()) || MemberAngleDepth > 0)) {
    CountTemplateBrackets(MemberAngleDepth, angleParens_);
    Append();
    return;
  }
  if (Is(",") && !e.NameComplete && !IsRegister(MemberName)) DeclaredNames.Add(MemberName);
  if (!MemberParamsClosed) {
    // The list's "(" is no parameter: "f()" has none.
    if (Is("(") && e.ParenLevel == 0)
      LastParamToken.clear();
    else
      CollectParamName(TokenText);
  }
  if (e.ParenLevel > 0 && (Is("{") || Is("}"))) {
    // A braced default argument or noexcept expression.
    Append();
    if (Is("{"))
      ++e.BraceLevel;
    else if (e.BraceLevel > 0)
      --e.BraceLevel;
    return;
  }
  if (!Is("{")) Append();
  // "const" never becomes a name.  (A view: MemberName is only assigned
  // from it, which a string may be from a view of itself.)
  const std::string_view token = Is("const") ? std::string_view(MemberName) : TokenText;

  if (Syntax == "\"C\" ") {
    // extern "C": the block's declarations are ordinary global ones.
    Syntax.clear();
    return;
  }
  if (e.ParenLevel == 0 && e.BraceLevel == 0 && !MemberParamsClosed) {
    if (Is("operator")) {
      operatorName_ = true;
      MemberName.clear();
      return;
    }
    if (operatorName_) {
      const bool symbol = !TokenText.empty() && !IsAsciiLetter(TokenText[0]) && TokenText[0] != '_';
      const bool callOperator = MemberName.empty() || MemberName == "(";
      if (symbol && (!Is("(") || callOperator)) {
        MemberName += TokenText;
        return;
      }
      if (!symbol) {
        MemberName = TokenText;  // a conversion: "operator bool"
        return;
      }
      operatorName_ = false;  // the parameter list
    }
  }
  if (Is("(")) {
    e.NameComplete = true;
    if (e.ParenLevel == 0 && Syntax.size() >= 2 && Syntax[Syntax.size() - 2] == ')') {
      MemberName = LastIdent;  // a function pointer's own list follows its name
      MemberParamsClosed = false;
    }
    ++e.ParenLevel;
    return;
  }
  if (Is(")")) {
    // After the parameter list, const, noexcept(...), a trailing return
    // type and the like name nothing.
    if (--e.ParenLevel == 0) MemberParamsClosed = true;
    return;
  }
  if (Is(";") || (Is("{") && !Syntax.empty())) {
    EndGlobalDecl();
    return;
  }
  if (Is("{")) {
    // The braces of an extern "C" block.
    fileLevelDepths_.push_back(rawBraceDepth_);
    outerNamespaces_.push_back(Namespace);
  }
  if (Is("[")) {
    ++e.BraceLevel;
    return;
  }
  if (Is("]")) {
    if (e.BraceLevel > 0) --e.BraceLevel;
    return;
  }
  if (e.BraceLevel != 0 || token == "*") return;
  const bool outside = e.ParenLevel == 0;
  if (e.MemberKind == KindProperty) {
    if (!outside)
      LastIdent = token;
    else if (token == "=")
      e.HasInitializer = true;
    else if (!e.HasInitializer && !MemberParamsClosed)
      MemberName = token;
  } else if (outside) {
    if (!MemberParamsClosed) MemberName = token;
  } else {
    LastIdent = token;
  }
}

void TCppImport::EndGlobalDecl() {
  sParseStackEntry& e = Top();
  if (Is(";")) {
    SetState(TopLevel);
  } else {
    // A function definition: its head is the syntax, its body skipped.
    e.BraceLevel = 1;
    SetState(GlobalFuncBody);
    AppendSyntaxToken(";");
  }

  SkipDecl = false;
  MemberAngleDepth = 0;
  angleParens_ = 0;
  MemberParamsClosed = false;
  operatorName_ = false;
  const bool isStatic = Contains(Syntax, "static");
  const std::string& owner = isStatic ? LocalsName : GlobalsName;
  // "MY_TEST_P(Suite, Case)": a macro called at the file level, no
  // function (a function has a type before its name).
  const bool macroCall = IsMacroLikeWord(MemberName) && DeclaredNames.Count() == 0 &&
                         StripRtf(Syntax).starts_with(MemberName + "(");
  if (OptImportHierarchyOnly || (isStatic && !OptLocalFuncs) || IsDeleted(owner) || macroCall) {
    SkipDecl = true;
    ClearComments();
  } else {
    Top().MemberKind = Syntax.find('(') == std::string::npos ? KindProperty : KindMethod;
    const TCppQualifiedName qualified = DeclaredNames.Count() == 0 && Contains(Syntax, "::")
                                            ? CppQualifiedDeclarator(StripRtf(Syntax))
                                            : TCppQualifiedName{};
    const bool guide = DeclaredNames.Count() == 0 && Contains(Syntax, "->") &&
                       IsDeductionGuide(StripRtf(Syntax), MemberName);
    if (!qualified.Scope.empty()) {
      // A member of a class defined outside the class body.
      DefinitionOfMember(qualified.Scope, qualified.Name, Top().MemberKind);
      DeclaredNames.Clear();
    } else if (guide) {
      // "QList(It, It) -> QList<T>;" declares no function: no topic.
      ClearComments();
    } else if (DeclaredNames.Count() == 0 && Top().MemberKind == KindMethod) {
      // An operator is named by its symbol, never by a parameter, as a
      // member operator is ("operator ==").
      const std::string symbol = CppOperatorSymbol(StripRtf(Syntax));
      if (!symbol.empty()) MemberName = "operator " + symbol;
    }
    if (qualified.Scope.empty() && !guide) DeclaredNames.Add(MemberName);
    TTreeNode* ownerNode = DeclaredNames.Count() > 0 ? FindTopLevel(owner) : nullptr;
    const bool several = DeclaredNames.Count() > 1;
    for (int i = 0; i < DeclaredNames.Count(); ++i) {
      MemberName = DeclaredNames[i];
      const std::string d = several ? DeclaratorSyntax(MemberName) : Syntax;
      if (MemberName.empty() || IsDeleted(owner, MemberName) || IsRegister(MemberName)) continue;
      if (!IsDeclarationName(MemberName)) {
        ImportLog(_("Import: a declaration without a name skipped at line "),
                  std::to_string(LineNo) + " of file " + ExtractFileName(FileName));
        continue;
      }
      AddGlobalMember(owner, ownerNode, d, isStatic, false);
    }
  }
  DeclaredNames.Clear();
  ParamNames.Clear();
  LastParamToken.clear();
  Syntax.clear();
  // What one declaration learnt does not reach the next, imported or not.
  Top().MemberKind = KindProperty;
  Top().HasInitializer = false;
}

void TCppImport::AddGlobalMember(const std::string& owner, TTreeNode*& ownerNode,
                                 const std::string& decl, bool isStatic, bool fromStatic) {
  std::string d = decl;
  if (!ownerNode) {
    ownerNode = AddTypeTopic(owner, false);
    if (!ownerNode) return;
  }
  if (TSection* ownerRec = ownerNode->RecordAs<TSection>()) ownerRec->Imported = 1;
  Select(ownerNode);

  const std::uint8_t kind = Top().MemberKind;
  TTreeNode* member = FindMember(MemberName, kind, ownerNode);
  const bool existed = member != nullptr;
  if (!member && MemberName.size() > 1 && MemberName[0] == '_') {
    // The same routine imported from Pascal, without the C underscore.
    TTreeNode* pascal = FindMember(MemberName.substr(1), kind, ownerNode);
    const TSection* pascalRec = pascal ? pascal->RecordAs<TSection>() : nullptr;
    if (pascalRec && !pascalRec->DelphiSyntax.Text.empty()) {
      const std::size_t at = d.find(MemberName);
      if (at != std::string::npos) d.erase(at, 1);
      member = pascal;
    }
  }
  bool isNew = false;
  if (!member) {
    member = AddMemberTopic(MemberName, ownerNode, kind);
    isNew = member != nullptr;
  }
  TSection* rec = member ? member->RecordAs<TSection>() : nullptr;
  if (!rec) return;
  // The collected comment is text of its own again; a static or const
  // definition replaces the record's text, and a text not imported in this
  // run is emptied: both need the whole text.
  CompletePendingSyntax();
  if (fromStatic || !rec->Imported) CompleteOverloads(rec);

  if (existed) {
    if (fromStatic) {
      ImportLog(kMsgGlobalVariableExists,
                UnitName + "." + MemberName + " @ Line " + std::to_string(LineNo));
    } else {
      ImportLog(kMsgGlobalPropertyExists, MemberName + " @ Line " + std::to_string(LineNo));
      if (!rec->Imported) rec->CppSyntax.Text.clear();
    }
  }
  (void)isNew;
  Top().MemberKind = KindProperty;
  Top().HasInitializer = false;

  AddMemberContentsNode(member);
  rec->Imported = 1;
  rec->UnitName = UnitName;
  rec->Namespace = Namespace;
  rec->Private = isStatic ? 1 : 0;

  // Overloads collect their declarations, newest first: this declaration,
  // what was collected, then the overloads stored before.  A declaration
  // the text holds already starts it again.
  TOverloadRun* run = FindOverloads(rec);
  bool overload = false;
  if (!fromStatic && (run || !rec->CppSyntax.Text.empty())) {
    const std::string plain = StripRtf(d);
    const std::string_view needle = TrimView(plain);
    overload = run ? !run->Text.PlainContains(needle)
                   : !Contains(PlainCppSyntax(rec, rec->CppSyntax.Text), needle);
  }
  if (run && !overload) {
    CompleteOverloads(rec);
    run = nullptr;
  }
  static constexpr std::string_view kOverloadBreak = "\\par\\f0 ";
  std::string head;
  {
    const std::string& collected = PendingCppSyntax.Text;
    head.reserve(sizeof SyntaxBegin + d.size() + sizeof SyntaxEnd + collected.size() +
                 kOverloadBreak.size());
    head.append(SyntaxBegin).append(d).append(SyntaxEnd).append(collected);
  }
  // The store marks the parameters of the collected comment; the text
  // stored before has none left, so it can be held back: it is once it is
  // long and a second overload of this file comes (holding costs a few
  // passes over the text), unless it came from elsewhere with a mark in it.
  if (overload && !run &&
      (rec->CppSyntax.Text.size() < kHoldOverloadsFrom || longOnce_.insert(rec).second ||
       rec->CppSyntax.Text.find(kParamMarker) != std::string::npos)) {
    head.append(kOverloadBreak).append(rec->CppSyntax.Text);
    overload = false;
  }
  if (overload) {
    head.append(kOverloadBreak);
    PendingCppSyntax.Text = std::move(head);
    // The record's text (the stand-in while it is held) is empty during the
    // store: the store gives it its own text, or leaves it empty when it
    // stores nothing.
    std::string before;
    rec->CppSyntax.Text.swap(before);
    struct TStoring {
      bool& flag;
      explicit TStoring(bool& f) : flag(f) { flag = true; }
      ~TStoring() { flag = false; }
    };
    {
      TStoring storing(storingOverload_);
      BeginTopic(member);
    }
    if (rec->CppSyntax.Text.empty()) {
      rec->CppSyntax.Text.swap(before);
    } else {
      if (!run) {
        // The text so far is the tail; the whole text ends with a CR (the
        // store adds one to a text that has none).
        // Its plain text was made for the search above.
        std::string_view plain;
        const auto cached = plainSyntax_.find(rec);
        if (before.back() == '\r' && cached != plainSyntax_.end() && cached->second.Raw == before)
          plain = cached->second.Plain;
        if (before.back() != '\r') before += '\r';
        run = &overloadRuns_
                   .try_emplace(
                       rec, TOverloadRun{member, TOverloadText(std::move(before),
                                                               TOverloadText::kIndexFrom, plain)})
                   .first->second;
      }
      // The store added a CR to the declaration's part: the text goes on
      // after it instead.
      const std::string& pending = PendingCppSyntax.Text;
      run->Text.Prepend(std::string_view(pending).substr(0, pending.size() - 1));
      pendingRun_ = rec;
      pendingText_.assign(pending);
    }
  } else {
    PendingCppSyntax.Text = std::move(head);
    BeginTopic(member);
  }
  KeepDeclarationSyntax(member, SyntaxBegin + d + SyntaxEnd);
  if (State() == GlobalFuncBody) ClearComments();
  if (DeclaredNames.Count() > 1) PendingCppSyntax.Text.clear();

  const bool imagesSet = member->ImageIndex() == -1 && member->SelectedIndex() == -1;
  if (imagesSet && !isStatic) return;
  member->SetImageIndex(-1);
  member->SetSelectedIndex(-1);
  if (isStatic) {
    member->SetStateIndex(kPrivateStateImage);
    if (rec->HierarchyNode) rec->HierarchyNode->SetStateIndex(kPrivateStateImage);
    if (rec->ContentsNode) rec->ContentsNode->SetStateIndex(kPrivateStateImage);
  }
}

TCppImport::TOverloadRun* TCppImport::FindOverloads(const TSection* record) {
  if (overloadRuns_.empty() || !record) return nullptr;
  const auto it = overloadRuns_.find(record);
  if (it == overloadRuns_.end()) return nullptr;
  const TTreeNode* node = it->second.Node.get();
  if (!node || node->RecordAs<TSection>() != record) {
    // The member was deleted (another record may live at its address now).
    overloadRuns_.erase(it);
    return nullptr;
  }
  return &it->second;
}

bool TCppImport::PendingStandsFor(const TSection* record) {
  return pendingRun_ != nullptr && pendingRun_ == record &&
         PendingCppSyntax.Text.str() == pendingText_ && FindOverloads(record) != nullptr;
}

void TCppImport::CompleteOverloads(const TSection* record) {
  TOverloadRun* run = FindOverloads(record);
  if (!run) return;
  TSection* rec = run->Node->RecordAs<TSection>();
  rec->CppSyntax.Text = run->Text.Text();
  if (PendingStandsFor(record)) PendingCppSyntax.Text = rec->CppSyntax.Text;
  if (pendingRun_ == record) pendingRun_ = nullptr;
  overloadRuns_.erase(record);
}

void TCppImport::CompletePendingSyntax() {
  if (PendingStandsFor(pendingRun_)) CompleteOverloads(pendingRun_);
  pendingRun_ = nullptr;
}

void TCppImport::CompleteAllOverloads() {
  longOnce_.clear();
  CompletePendingSyntax();
  while (!overloadRuns_.empty()) {
    const TSection* record = overloadRuns_.begin()->first;
    CompleteOverloads(record);
    overloadRuns_.erase(record);  // when its member was deleted
  }
}

void TCppImport::BeforeCommentStore(TSection& record) {
  if (storingOverload_ || (overloadRuns_.empty() && pendingRun_ == nullptr)) return;
  // Stored into the record it stands for, the collected comment leaves the
  // held text as it is: its parameters were marked when it was stored, and
  // a syntax line added to it since would have completed it.
  if (PendingStandsFor(&record) && !InImplementation) return;
  CompletePendingSyntax();
  CompleteOverloads(&record);
}

bool TCppImport::CppSyntaxStartsWith(const TSection& record, std::string_view prefix) {
  if (const TOverloadRun* run = FindOverloads(&record)) return run->Text.StartsWith(prefix);
  return record.CppSyntax.Text.starts_with(prefix);
}

void TCppImport::GlobalFuncBodyToken() {
  sParseStackEntry& e = Top();
  if (Is("{")) {
    ++e.BraceLevel;
  } else if (Is("}") && e.BraceLevel > 0) {
    --e.BraceLevel;
  }
  if (e.BraceLevel == 0)
    SetState(TopLevel);
  else
    CurrentSection = csIgnored;  // comments inside a function body are not documentation
}

void TCppImport::StaticToken() {
  SetState(StaticOrConst);
  if (Syntax != "static ") Syntax.clear();
  Append();
  Top().NameComplete = false;
}

void TCppImport::ConstToken() {
  SetState(StaticOrConst);
  if (Syntax != "const ") Syntax.clear();
  Append();
  Top().NameComplete = false;
}

void TCppImport::StaticOrConstToken() {
  sParseStackEntry& e = Top();
  Append();
  if (Is("(")) {
    // A static function.
    ++e.ParenLevel;
    e.NameComplete = true;
    MemberName = e.Name;
    BeginGlobalDecl();
    DeclaredNames.Clear();
    return;
  }
  if (Is("[")) {
    ++e.BraceLevel;
    return;
  }
  if (Is("]")) {
    --e.BraceLevel;
    return;
  }
  if (Is("=")) {
    e.NameComplete = true;
    return;
  }
  if (TokenType == ttIdentifier && !e.NameComplete && e.BraceLevel == 0) {
    // A qualified definition (int TFoo::Count = 0;) ends with no name.
    if (e.Name == "::")
      e.Name.clear();
    else
      e.Name = TokenText;
    return;
  }
  if (Is("::")) {
    if (!e.Name.empty()) e.Name = "::";
    return;
  }
  if (!Is(";")) return;

  if (e.Name.empty()) {
    ClearComments();
    Syntax.clear();
  } else if (!OptImportHierarchyOnly) {
    const bool isStatic = Contains(Syntax, "static");
    if (!isStatic || OptLocalVars) {
      MemberName = e.Name;
      SkipDecl = false;
      const std::string& owner = isStatic ? LocalsName : GlobalsName;
      if (IsDeleted(owner)) {
        SkipDecl = true;
        e.Ancestors.clear();
        ClearComments();
      } else if (!IsDeleted(owner, MemberName) && !IsRegister(MemberName)) {
        TTreeNode* ownerNode = FindTopLevel(owner);
        AddGlobalMember(owner, ownerNode, Syntax, isStatic, true);
      }
    }
  }
  Top().NameComplete = false;
  Syntax.clear();
  SetState(TopLevel);
}

void TCppImport::GlobalDeclStart() {
  Syntax.clear();
  Append();
  BeginGlobalDecl();
  DeclaredNames.Clear();
  if (Top().BraceLevel == 0) MemberName = TokenText;
  Top().NameComplete = false;
  // The first token enters the token window too, so that "TFoo::TFoo(" at
  // the start of a line finds its class.
  ShiftTokenWindow(true);
}

}  // namespace qv
