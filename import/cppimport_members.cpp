// The C++ importer's member step: one member declaration at a time inside a
// class, struct, interface or union body.
#include "import/cppimport.h"

#include <algorithm>

#include "model/helptopic.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/textutil.h"
#include "platform/thread.h"

namespace qv {

namespace {

// Trim(text) == "\\b __property\\b0  " + name: the syntax a property
// declaration left before its member was read.
bool IsBarePropertySyntax(const std::string& text, std::string_view name) {
  static constexpr std::string_view kProperty = "\\b __property\\b0  ";
  const std::string_view t = TrimView(text);
  return t.size() == kProperty.size() + name.size() && t.starts_with(kProperty) &&
         t.substr(kProperty.size()) == name;
}

// The syntax holds "[" outside "[[...]]" attributes: an array.
bool HasArrayBracket(const std::string& s) {
  for (std::size_t p = s.find('['); p != std::string::npos; p = s.find('[', p + 1)) {
    if (p + 1 < s.size() && s[p + 1] == '[') {
      const std::size_t close = s.find("]]", p + 2);
      if (close == std::string::npos) return false;
      p = close + 1;
      continue;
    }
    return true;
  }
  return false;
}

}  // namespace

bool IsCppMemberName(std::string_view name) {
  if (name.starts_with("operator")) return true;
  if (name.starts_with('~')) name.remove_prefix(1);
  if (name.empty() || !(IsAsciiLetter(name[0]) || name[0] == '_')) return false;
  for (char c : name)
    if (!IsAsciiAlnum(c) && c != '_') return false;
  // The keywords that are no names, by their first letter.
  const auto is = [name](std::initializer_list<std::string_view> words) {
    for (std::string_view w : words)
      if (name == w) return true;
    return false;
  };
  switch (name[0]) {
    case 'a':
      return !is({"auto", "alignas", "alignof", "asm"});
    case 'b':
      return !is({"bool"});
    case 'c':
      return !is({"char", "const", "constexpr", "class", "consteval", "constinit", "case", "catch",
                  "concept", "const_cast", "co_await", "co_return", "co_yield"});
    case 'd':
      return !is({"default", "delete", "double", "decltype", "do", "dynamic_cast"});
    case 'e':
      return !is({"explicit", "enum"});
    case 'f':
      return !is({"final", "float", "friend", "for", "false"});
    case 'i':
      return !is({"inline", "int", "if"});
    case 'l':
      return !is({"long"});
    case 'm':
      return !is({"mutable"});
    case 'n':
      return !is({"noexcept", "new", "nullptr", "namespace"});
    case 'o':
      return !is({"override"});
    case 'r':
      return !is({"return", "requires", "reinterpret_cast", "register"});
    case 's':
      return !is({"short", "signed", "static", "struct", "sizeof", "static_assert", "static_cast",
                  "switch"});
    case 't':
      return !is({"typename", "template", "typeid", "typedef", "this", "throw", "true", "try",
                  "thread_local"});
    case 'u':
      return !is({"unsigned", "union", "using"});
    case 'v':
      return !is({"virtual", "void", "volatile"});
    case 'w':
      return !is({"wchar_t", "while"});
    default:
      return true;
  }
}

void TCppImport::BeginGlobalDecl() {
  MemberParamsClosed = false;
  MemberAngleDepth = 0;
  angleParens_ = 0;
  operatorName_ = false;
  SetState(GlobalDecl);
}

bool TCppImport::IsDeclarationName(const std::string& name) const {
  // An operator may be named by its symbol.
  return IsCppMemberName(name) ||
         (!name.empty() && name.find_first_not_of("+-*/%^&|~!=<>[](),") == std::string::npos &&
          Contains(Syntax, "operator"));
}

namespace {

// The first ")" comes after the first "(".
bool HasParameterList(std::string_view s) {
  const std::size_t open = s.find('(');
  const std::size_t close = s.find(')');
  return open != std::string_view::npos && close != std::string_view::npos && close > open;
}

}  // namespace

void TCppImport::MemberToken() {
  // The member rows of the rule table, in their order (the last one,
  // "member token", takes every token the others leave).
  for (const TRule& rule : MemberRules())
    if (RuleMatches(rule)) return (this->*rule.Apply)();
}

bool TCppImport::IsMemberState() const {
  const std::uint8_t s = State();
  return s == ClassBody || s == MemberDecl || s == MemberInit;
}

// "BEGIN_MESSAGE_MAP" starts a message map.
bool TCppImport::MatchMemberMessageMap() const {
  return IsMemberState() && Is("BEGIN_MESSAGE_MAP");
}
void TCppImport::ApplyMemberMessageMap() {
  ShiftTokenWindow(false);
  SetState(MessageMap);
}

// A class nested in a section that is not visible from outside: only its
// inline bodies are followed.
bool TCppImport::MatchMemberHidden() const { return IsMemberState() && !Stack.ParentVisible(); }
void TCppImport::ApplyMemberHidden() {
  ShiftTokenWindow(false);
  if (Is("{")) {
    SetState(InlineBody);
    Top().BraceLevel = 1;
  }
}

// Only the class hierarchy is imported: a body with no visibility (an
// unnamed class's) ends the class.
bool TCppImport::MatchMemberHierarchyOnly() const {
  return IsMemberState() && OptImportHierarchyOnly && Top().Visibility == VisNone;
}
void TCppImport::ApplyMemberHierarchyOnly() {
  ShiftTokenWindow(false);
  SetState(TopLevel);
}

// The end of a declaration: ";", or ":" or "{" outside parentheses (a brace
// or ":" inside them is a default argument's or a noexcept expression's).
bool TCppImport::MatchMemberEnd() const {
  const sParseStackEntry& e = Top();
  // (Nor inside a decltype of the type, "decltype(f(tag {}))".)
  return IsMemberState() && e.BraceLevel == 0 && typeParens_ == 0 &&
         (Is(";") || (e.ParenLevel == 0 && (Is(":") || (Is("{") && e.MemberKind != KindProperty))));
}
void TCppImport::ApplyMemberEnd() {
  sParseStackEntry& e = Top();
  ShiftTokenWindow(false);
  const bool endedByBrace = Is("{");
  const bool endedByColon = Is(":");
  if (endedByBrace) {
    ++e.BraceLevel;
    if (e.OpenBracket == 0) e.OpenBracket = '{';
  }
  const bool isOperator = ClassifyMember(e);
  const bool isMethod = e.MemberKind == KindMethod;

  if (!MemberImported(e, isMethod, isOperator, endedByColon)) {
    if (Is(";") || (endedByColon && TrimView(Syntax) == MemberName)) SetState(ClassBody);
    // The body or initializer list of a member that is not imported
    // is skipped like an imported one's.
    if (endedByBrace) SetState(InlineBody);
    if (endedByColon && isMethod) SetState(CtorInitList);
  } else if (e.Visibility == VisProtected && isMethod && !OptProtectedFuncs) {
    // Passed only as a property declaration: not a member to import.
  } else {
    StoreDeclaredMembers(e, isMethod, endedByBrace, endedByColon);
  }
  EndDeclaration(e);
}

// Sets the member's kind from its declaration; whether it is an operator,
// which is named by its whole symbol (or converted-to type), whatever the
// token rules made of it, and is always a function.
bool TCppImport::ClassifyMember(sParseStackEntry& e) {
  bool isOperator = false;
  // (The parentheses of a decltype in the type are no parameter list.)
  bool hasParameterList =
      typeEnd_ == 0
          ? HasParameterList(Syntax)
          : HasParameterList(std::string_view(Syntax).substr(std::min(typeEnd_, Syntax.size())));
  // "kMax = max(a, b)": the parentheses of the initializer are none.
  if (hasParameterList && initAt_ != std::string::npos)
    hasParameterList = HasParameterList(std::string_view(Syntax).substr(0, initAt_));
  if (Contains(Syntax, "operator")) {
    std::string op = CppOperatorName(StripRtf(Syntax));
    isOperator = !op.empty() && hasParameterList;
    if (isOperator) MemberName = std::move(op);
  }

  e.MemberKind = KindProperty;
  if (MemberName.size() > 2 && MemberName.compare(0, 2, "On") == 0 &&
      (IsAsciiUpper(MemberName[2]) || Contains(Syntax, "Event") || Contains(Syntax, "Notify")))
    e.MemberKind = KindEvent;
  if (isOperator || (hasParameterList && !(HasArrayBracket(Syntax) && Contains(Syntax, "]"))))
    e.MemberKind = KindMethod;
  return isOperator;
}

// Whether the declaration just ended names a member the options import.
bool TCppImport::MemberImported(const sParseStackEntry& e, bool isMethod, bool isOperator,
                                bool endedByColon) {
  if (endedByColon && !isOperator && TrimView(Syntax) == MemberName) {
    // A word and ":" alone ("signals:", "Q_SIGNALS:"): a label, no member.
    return false;
  }
  if (!MemberName.empty() && IsAsciiDigit(MemberName[0])) {
    // The width of a bit field ("uint flag : 1;"), whose name came before.
    return false;
  }
  if (!MemberName.empty() && !IsDeclarationName(MemberName)) {
    // Punctuation, a keyword: what the rules took for a name is none.
    ImportLog(_("Import: a declaration without a name skipped at line "),
              std::to_string(LineNo) + " of file " + ExtractFileName(FileName));
    return false;
  }
  if (MemberName.empty()) return false;
  // "friend class Sink;" declares no member.
  if (!isMethod && TrimView(StripRtf(Syntax)).starts_with("friend ")) return false;
  switch (e.Visibility) {
    case VisPublic:
    case VisPublished:
      return true;
    case VisProtected:
      return (!isMethod && OptProtectedVars) || (isMethod && OptProtectedFuncs) || IsPropertyDecl;
    case VisPrivate:
      return (!isMethod && OptPrivateVars) || (isMethod && OptPrivateFuncs);
    default:
      return false;
  }
}

// Stores each name the declaration declares (usually one) as a member of
// the selected class.
void TCppImport::StoreDeclaredMembers(sParseStackEntry& e, bool isMethod, bool endedByBrace,
                                      bool endedByColon) {
  e.NameComplete = false;
  e.OpenBracket = 0;
  // A declaration of one name (the usual case) does not go through the
  // list: the loop below then runs once, on MemberName as it stands.
  const bool several = DeclaredNames.Count() > 0;
  if (several) DeclaredNames.Add(MemberName);
  const int names = several ? DeclaredNames.Count() : 1;
  TTreeNode* classNode = SelectedNode();
  for (int i = 0; i < names; ++i) {
    if (several) MemberName = DeclaredNames[i];
    if (several && !IsDeclarationName(MemberName)) {
      // An empty place in the list (after an unnamed union): no member.
      SetState(endedByBrace ? InlineBody : ClassBody);
      continue;
    }
    // One name: its declaration is the whole syntax, left as it is
    // while the member is stored.
    std::string severalSyntax;
    if (several) severalSyntax = DeclaratorSyntax(MemberName);
    std::string_view d = several ? std::string_view(severalSyntax) : std::string_view(Syntax);
    TTreeNode* member = nullptr;
    bool isNew = false;
    if (classNode && !SkipDecl && !IsDeleted(e.Name, MemberName)) {
      member = FindMember(MemberName, e.MemberKind, classNode);
      if (!member) {
        member = AddMemberTopic(MemberName, classNode, e.MemberKind);
        isNew = member != nullptr;
      }
    }
    TSection* rec = member ? member->RecordAs<TSection>() : nullptr;
    if (!rec) {
      SetState(endedByBrace ? InlineBody : ClassBody);
      continue;
    }
    // The first declaration this run reads of a method an earlier
    // import made.
    const bool metInRun = !runMembers_.insert(rec).second;
    const bool firstInRun = !metInRun && isMethod && !isNew;
    // A syntax comment's store replaces the text: the earlier text is held
    // before it, and so are the overloads this run stored before.
    if (firstInRun) HoldEarlierSyntax(*rec, rec->CppSyntax);
    std::string storedOverloads;
    if (metInRun && isMethod && !PendingCppSyntax.Text.empty())
      storedOverloads = rec->CppSyntax.Text.str();
    AddMemberContentsNode(member);
    CurrentTopic = member;
    PendingTrailing = true;
    CommentsToTopic(*rec);
    if (rec->CppSyntax.Text.str() == storedOverloads) storedOverloads.clear();  // not stored
    rec->Imported = 1;

    if (isMethod) {
      // The class's own name, without its enclosing classes.
      std::string_view c = classNode->Text();
      const std::size_t colon = c.rfind(':');
      if (colon != std::string_view::npos) c.remove_prefix(colon + 1);
      const std::string_view name = MemberName;
      if (name == c)
        rec->Overview.Text = "Constructor";
      else if (name.size() == c.size() + 1 && name[0] == '~' && name.substr(1) == c)
        rec->Overview.Text = "Destructor";
    }

    const bool readOnly = e.HasRead && !e.HasWrite;
    const bool inherited = !isMethod && Contains(Syntax, "__property") && !e.HasRead && !e.HasWrite;
    SetMemberState(*rec, isNew, e.Visibility == VisProtected, e.Visibility == VisPublished,
                   readOnly, inherited, e.Visibility == VisPrivate, member);
    e.HasRead = false;
    e.HasWrite = false;

    StoreMemberSyntax(e, member, *rec, d, isMethod, firstInRun, storedOverloads);

    if (isMethod && endedByColon) {
      SetState(CtorInitList);
    } else if (isMethod && endedByBrace) {
      SetState(InlineBody);
      e.BraceLevel = 1;
    } else {
      SetState(endedByBrace ? InlineBody : ClassBody);
    }
    MemberName.clear();
    LastIdent.clear();
    e.NameComplete = false;
  }
}

// The member's C++ syntax: the declaration `d` joins the record's text
// unless the text holds it already.  `storedOverloads` is the text a syntax
// comment's store just replaced: the overloads this run stored before `d`.
void TCppImport::StoreMemberSyntax(const sParseStackEntry& e, TTreeNode* member, TSection& rec,
                                   std::string_view d, bool isMethod, bool firstInRun,
                                   std::string_view storedOverloads) {
  // An empty clause list left after the accessors were dropped.
  // (A method's "= {}" is a default argument.)
  const std::size_t emptyClauses = isMethod ? std::string::npos : d.find("=\\{ \\}");
  if (emptyClauses != std::string::npos) d = d.substr(0, emptyClauses);

  std::string declared;  // the declaration as syntax text
  declared.reserve(sizeof SyntaxBegin + d.size() + sizeof SyntaxEnd);
  declared.append(SyntaxBegin).append(d).append(SyntaxEnd);
  CompleteOverloads(&rec);  // a class named like the globals' topic
  auto& text = rec.CppSyntax.Text;
  const auto logChanged = [&] {
    ImportLog(_("Import: a changed declaration replaces the earlier one: "),
              e.Name + "." + MemberName + " @ Line " + std::to_string(LineNo));
  };
  static constexpr std::string_view kOverloadBreak = "\\par\\f0 ";
  static constexpr std::string_view kCommentEnd = "\\par ";
  // The declaration joins the text: in front of a syntax comment's text,
  // else in place of the text (`afresh`, or an empty one) or after it.
  const auto join = [&](bool afresh) {
    if (!PendingCppSyntax.Text.empty()) {
      text.insert(0, declared);
      text += kCommentEnd;
    } else if (afresh || text.empty()) {
      text = std::move(declared);  // (not read again on this path)
    } else {
      text += kOverloadBreak;
      text += declared;
    }
  };
  if (firstInRun) {
    // The run's first declaration of a method starts its text afresh; with
    // a syntax comment the comment's store did, and the declaration goes in
    // front of the comment.  Overloads read later in the run go beside it,
    // so an overload the file no longer declares goes.  A declaration the
    // earlier text (held before the comment's store) lacks is a changed one.
    if (EarlierSyntaxLacks(rec, d)) logChanged();
    join(true);
  } else if (!storedOverloads.empty()) {
    // A later overload's syntax comment: the overloads stored before it go
    // back in front, then this declaration and its comment.
    declared.insert(0, kOverloadBreak).insert(0, storedOverloads);
    const std::string& comment = text.str();
    std::string joined;
    joined.reserve(declared.size() + comment.size() + kCommentEnd.size());
    joined.append(declared).append(comment).append(kCommentEnd);
    text = std::move(joined);
    // (`declared` now holds all of them: a later comment keeps them in
    // front of its own text.)
  } else {
    // The record's text holds the declaration already (an empty text
    // holds only a declaration whose plain text is all blanks).
    bool holds;
    if (text.empty()) {
      holds = true;
      ForEachPlainRun(d, [&holds](std::string_view run) {
        holds = TrimView(run).empty();
        return holds;
      });
    } else {
      const std::string stripped = StripRtf(d);
      holds = Contains(PlainCppSyntax(&rec, text), TrimView(stripped));
    }
    if (isMethod && !holds && EarlierSyntaxLacks(rec, d)) logChanged();
    if (!holds) {
      if (!isMethod || IsBarePropertySyntax(text, MemberName)) text.clear();
      join(false);
    }
  }
  if (PendingCppSyntax.Text.empty())
    KeepDeclarationSyntax(member, std::string_view(rec.CppSyntax.Text));
  else
    KeepDeclarationSyntax(member, std::move(declared));
}

// Nothing of the declaration just ended reaches the next one.
void TCppImport::EndDeclaration(sParseStackEntry& e) {
  initAt_ = std::string::npos;
  typeParens_ = 0;
  typeEnd_ = 0;
  MemberParamsClosed = false;
  MemberAngleDepth = 0;
  angleParens_ = 0;
  IsPropertyDecl = false;
  ParamNames.Clear();
  e.HasRead = false;
  e.HasWrite = false;
  e.ParenLevel = 0;
  Syntax.clear();
  if (DeclaredNames.Count() > 0) DeclaredNames.Clear();
  e.NameComplete = false;
}

bool IsMacroLikeWord(std::string_view w) {
  if (w.size() < 3 || w.find('_') == std::string_view::npos || !IsAsciiUpper(w[0])) return false;
  for (char c : w)
    if (!IsAsciiUpper(c) && !IsAsciiDigit(c) && c != '_') return false;
  return true;
}

bool TCppImport::AfterMacroWordLine(const sParseStackEntry& e) const {
  return AtLineStart && e.ParenLevel == 0 && e.BraceLevel == 0 && IsMacroLikeWord(MemberName) &&
         TrimView(Syntax) == MemberName;
}

// A token inside a declaration.
void TCppImport::ApplyMemberToken() {
  sParseStackEntry& e = Top();
  if (e.CodeType == MemberDecl && DeclaredNames.Count() == 0 && AfterMacroWordLine(e)) {
    Syntax.clear();
    MemberName.clear();
    LastIdent.clear();
    e.NameComplete = false;
    SetState(ClassBody);
  }
  ShiftTokenWindow(false);
  // "decltype(...)" before the name is part of the type: no parameter list.
  // (A trailing return type's comes after the parameter list, which it
  // leaves the parameter list.)
  if (typeParens_ > 0 || (Is("(") && e.ParenLevel == 0 && e.BraceLevel == 0 &&
                          !MemberParamsClosed && window_[1].Text == std::string_view("decltype"))) {
    if (Is("("))
      ++typeParens_;
    else if (Is(")"))
      --typeParens_;
    if (e.CodeType != MemberInit) SetState(MemberDecl);
    Append();
    typeEnd_ = Syntax.size();
    return;
  }
  if (e.CodeType == ClassBody) {
    // A new declaration: no parameter names of an earlier one.
    if (ParamNames.Count() > 0) ParamNames.Clear();
    LastParamToken.clear();
    MemberParamsClosed = false;
    MemberAngleDepth = 0;
    angleParens_ = 0;
  }
  if (e.MemberKind == KindMethod && e.ParenLevel > 0 && !MemberParamsClosed)
    CollectParamName(TokenText);
  if (e.CodeType != MemberInit) SetState(MemberDecl);

  // Template arguments of a type before the name ("std::map<int, T> Find();").
  // A ">" inside their parentheses is a comparison ("<(sizeof(T) > 4), T>").
  if (MemberAngleDepth > 0 && e.ParenLevel == 0 && e.BraceLevel == 0) {
    if (Is("("))
      ++angleParens_;
    else if (Is(")") && angleParens_ > 0)
      --angleParens_;
  }
  const bool angle = e.ParenLevel == 0 && e.BraceLevel == 0 && !MemberParamsClosed &&
                     angleParens_ == 0 && !MemberName.starts_with("operator") &&
                     !MemberName.empty() && (Is("<") || (Is(">") && MemberAngleDepth > 0));
  if (angle) MemberAngleDepth += Is("<") ? 1 : -1;

  if (angle || (MemberAngleDepth > 0 && e.ParenLevel == 0 && e.BraceLevel == 0)) {
    // Part of the type: no name, no second declarator.
  } else if (Is("{")) {
    ++e.BraceLevel;
    if (e.OpenBracket == 0) e.OpenBracket = '{';
  } else if (Is("}") || Is("]")) {
    --e.BraceLevel;
    if (Same(MemberName, "operator [")) MemberName += TokenText;
  } else if (Is(")") && e.BraceLevel == 0) {
    --e.ParenLevel;
  } else if (Is("(") || Is("=") || Is("[")) {
    if (Is("=")) SetState(MemberInit);
    // Where a variable's initializer begins ("= max(a, b)"): not inside a
    // parameter list (a default argument), nor an operator's "=".
    if (Is("=") && e.ParenLevel == 0 && e.BraceLevel == 0 && MemberAngleDepth == 0 &&
        !MemberName.starts_with("operator") && !Contains(Syntax, "operator") &&
        initAt_ == std::string::npos)
      initAt_ = Syntax.size();
    if (Is("=") || Is("[")) {
      e.NameComplete = true;
      if (Same(MemberName, "operator")) MemberName += " " + TokenText;
    }
    if (Is("[")) {
      ++e.BraceLevel;
      if (e.OpenBracket == 0) e.OpenBracket = '[';
    }
    const bool pointerName = Syntax.size() >= 2 && Syntax[Syntax.size() - 2] == ')';
    // After the parameter list only a function pointer's own list opens a
    // new one ("noexcept(true)" does not).
    const bool specifier = MemberParamsClosed && !pointerName;
    if (Is("(") && e.BraceLevel == 0 && specifier) {
      ++e.ParenLevel;
    } else if (Is("(") && e.BraceLevel == 0 && initAt_ != std::string::npos && e.ParenLevel == 0) {
      // A call in the initializer ("= max(a, b)"): the name stays the
      // variable's.
      ++e.ParenLevel;
    } else if (Is("(") && e.BraceLevel == 0) {
      MemberParamsClosed = false;
      ParamNames.Clear();
      LastParamToken.clear();
      if (e.ParenLevel == 0 && (!LastIdent.empty() || pointerName)) MemberName = LastIdent;
      ++e.ParenLevel;
      e.MemberKind = KindMethod;
    }
  } else if (!e.NameComplete && !MemberParamsClosed && e.ParenLevel == 0 && e.BraceLevel == 0 &&
             !Is("const")) {
    if (Same(MemberName, "~"))
      MemberName += TokenText;
    else if (Same(MemberName, "operator"))
      MemberName += " " + TokenText;
    else if (!Is(",") && !Is("*") && !Is("[") && !Is("]"))
      MemberName = TokenText;
    LastIdent.clear();
  } else {
    if (e.MemberKind != KindMethod) {
      const bool write = Is("write");
      const bool read = Is("read");
      if (write) e.HasWrite = true;
      if (read) e.HasRead = true;
      if (OptImportIgnoreGetSet && (read || write))
        SetState(e.CodeType == MemberInit ? InitAccessorName : AccessorName);
    }
    if (!Is("*") && !Is("&") && !Is(")")) LastIdent = TokenText;
  }

  if (Is(",") && e.ParenLevel == 0 && e.BraceLevel == 0 && MemberAngleDepth == 0)
    DeclaredNames.Add(MemberName);

  // (Braces inside parentheses are a default argument's or an expression's.)
  const bool insideBrace = e.BraceLevel > 0 && e.OpenBracket == '{' && e.ParenLevel == 0;
  const bool accessorState = e.CodeType == AccessorName || e.CodeType == InitAccessorName;
  const bool keptClause = e.MemberKind == KindMethod ||
                          (!accessorState && !(OptImportIgnoreGetSet && insideBrace && Is(",")));
  const bool inText =
      e.CodeType == MemberInit || (!Is("=") && !(Is("}") && e.ParenLevel == 0) && !insideBrace);
  if (keptClause && inText) Append();

  if (Is("}") || Is("]")) e.OpenBracket = 0;
  if (Is(")") && e.BraceLevel == 0 && MemberAngleDepth == 0) {
    e.NameComplete = false;
    if (e.ParenLevel == 0 && e.MemberKind == KindMethod) MemberParamsClosed = true;
  }

  if (Is("__property")) {
    e.MemberKind = KindProperty;
    e.HasRead = false;
    e.HasWrite = false;
    IsPropertyDecl = true;
  }
}

}  // namespace qv
