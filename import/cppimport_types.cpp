// The C++ importer's steps for what is declared outside class bodies and is
// not a class: typedefs, enums, global functions and variables, extern
// blocks, static and const definitions, and method definitions in sources.
#include "import/cppimport.h"

#include <functional>

#include "model/helptopic.h"
#include "model/messages.h"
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

}  // namespace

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
    const std::uint8_t v = Top().Visibility;
    if (Stack.IsEmpty() || v == VisPublic || v == VisProtected) {
      SkipDecl = false;
      if (!name.empty() && !IsCppMemberName(name)) {
        ImportLog(_("Import: a declaration without a name skipped at line "),
                  std::to_string(LineNo) + " of file " + ExtractFileName(FileName));
      } else if (IsDeleted(name)) {
        SkipDecl = true;
        Top().Ancestors.clear();
      } else if (!name.empty()) {
        bool existed = false;
        TTreeNode* node = FindOrAddTypeTopic(name, true, existed);
        if (existed) ImportLog(kMsgTypedefExists, name + " @ Line " + std::to_string(LineNo));
        PendingCppSyntax.Text = SyntaxBegin + Syntax + SyntaxEnd + PendingCppSyntax.Text;
        BeginTopic(node);
        KeepDeclarationSyntax(node, SyntaxBegin + Syntax + SyntaxEnd);
        if (TSection* rec = node ? node->RecordAs<TSection>() : nullptr) {
          rec->UnitName = UnitName;
          rec->Namespace = Namespace;
          rec->Imported = 1;
        }
        Top().NameComplete = false;
      }
    }
    Select(Top().SavedNode.get());
    return;
  }
  // Template arguments ("std::function<void(int)> Handler;"): no name, no
  // parameter list of a function type.
  if (!Top().NameComplete && Top().BraceLevel == 0 &&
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
  SetState(EnumBody);
}

void TCppImport::EnumBodyToken() {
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
      bool existed = false;
      TTreeNode* node = FindOrAddTypeTopic(name, true, existed);
      if (existed) ImportLog(kMsgEnumExists, name + " @ Line " + std::to_string(LineNo));
      BeginTopic(node);
      if (TSection* rec = node ? node->RecordAs<TSection>() : nullptr) {
        rec->UnitName = UnitName;
        rec->Namespace = Namespace;
        rec->Imported = 1;
        rec->CppSyntax.Text = SyntaxBegin + Syntax + SyntaxEnd;
        KeepDeclarationSyntax(node, rec->CppSyntax.Text);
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
  // Class::Method( : the class name is the oldest token of the window.
  LastIdent = Token3.empty() ? Token1 : Token3;
  SetState(MethodImplHead);
}

void TCppImport::MethodImplHeadToken() {
  ShiftTokenWindow(false);
  if (!Is("{")) return;
  Top().BraceLevel = 1;
  SetState(MethodImplBody);
  if (!TopicsTreeView) return;
  TTreeNode* node = FindTopicByPath(*TopicsTreeView, LastIdent + "." + MemberName);
  TSection* rec = node ? node->RecordAs<TSection>() : nullptr;
  if (!rec) return;
  // With "From declaration" the definition's comment is not used.
  const TOptionsForm* o = ImportOptions();
  if (o && o->FunctionComments.ItemIndex == 0) return;
  InImplementation = true;
  CommentsToTopic(*rec);
  InImplementation = false;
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
  ShiftTokenWindow(true);

  // Template arguments of a type before the name ("std::map<int, T> Find();").
  if (e.ParenLevel == 0 && e.BraceLevel == 0 && !MemberName.starts_with("operator") &&
      !Contains(Syntax, "operator") && ((Is("<") && !MemberName.empty()) || MemberAngleDepth > 0)) {
    if (Is("<")) ++MemberAngleDepth;
    if (Is(">")) --MemberAngleDepth;
    Append();
    return;
  }
  if (Is(",") && !e.NameComplete && !IsRegister(MemberName)) DeclaredNames.Add(MemberName);
  if (!MemberParamsClosed) CollectParamName(TokenText);
  if (!Is("{")) Append();
  // "const" never becomes a name.
  const std::string token = Is("const") ? MemberName : TokenText;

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
  if (Is("{")) fileLevelDepths_.push_back(rawBraceDepth_);  // the braces of an extern "C" block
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
  MemberParamsClosed = false;
  operatorName_ = false;
  const bool isStatic = Contains(Syntax, "static");
  const std::string& owner = isStatic ? LocalsName : GlobalsName;
  if (OptImportHierarchyOnly || (isStatic && !OptLocalFuncs) || IsDeleted(owner)) {
    SkipDecl = true;
    ClearComments();
  } else {
    Top().MemberKind = Syntax.find('(') == std::string::npos ? KindProperty : KindMethod;
    if (DeclaredNames.Count() == 0 && Top().MemberKind == KindMethod) {
      // An operator is named by its symbol, never by a parameter.
      const std::string symbol = CppOperatorSymbol(StripRtf(Syntax));
      if (!symbol.empty()) MemberName = symbol;
    }
    DeclaredNames.Add(MemberName);
    TTreeNode* ownerNode = FindTopLevel(owner);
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
  // what was collected, then the overloads stored before (built in one
  // string: the stored overloads can be long).
  const bool overload = !fromStatic && !rec->CppSyntax.Text.empty() &&
                        !Contains(PlainCppSyntax(rec, rec->CppSyntax.Text), TrimView(StripRtf(d)));
  {
    static constexpr std::string_view kOverloadBreak = "\\par\\f0 ";
    auto& pending = PendingCppSyntax.Text;
    std::string text;
    text.reserve(sizeof SyntaxBegin + d.size() + sizeof SyntaxEnd + pending.size() +
                 (overload ? kOverloadBreak.size() + rec->CppSyntax.Text.size() : 0));
    text.append(SyntaxBegin).append(d).append(SyntaxEnd).append(pending);
    if (overload) text.append(kOverloadBreak).append(rec->CppSyntax.Text);
    pending = std::move(text);
  }

  BeginTopic(member);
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
