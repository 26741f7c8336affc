// The C++ importer: the per-token prologue, the dispatch rules, class heads,
// unions and class bodies.
#include "import/cppimport.h"

#include <array>
#include <bit>
#include <cassert>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>

#include "import/doccomments.h"
#include "import/parsestates.h"
#include "model/helptopic.h"
#include "model/messages.h"
#include "model/syntaxcolour.h"
#include "platform/collation.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/textutil.h"
#include "platform/thread.h"
#include "services/options.h"

namespace qv {

std::string CppOperatorSymbol(std::string_view plain) {
  const auto word = [](char c) { return IsAsciiAlnum(c) || c == '_'; };
  for (std::size_t op = plain.find("operator"); op != std::string_view::npos;
       op = plain.find("operator", op + 8)) {
    if ((op > 0 && word(plain[op - 1])) || (op + 8 < plain.size() && word(plain[op + 8]))) continue;
    std::string symbol;
    for (std::size_t i = op + 8; i < plain.size(); ++i) {
      const char c = plain[i];
      if (IsTrimmedByte(c)) continue;
      // The parameter list ends the symbol, unless the symbol is "()".
      if (c == '(' && !symbol.empty() && symbol != "(") break;
      if (IsAsciiLetter(c) || c == '_' || c == ';' || c == '{') break;
      symbol += c;
    }
    return symbol;
  }
  return {};
}

std::string CppOperatorName(std::string_view plain) {
  const auto word = [](char c) { return IsAsciiAlnum(c) || c == '_'; };
  for (std::size_t op = plain.find("operator"); op != std::string_view::npos;
       op = plain.find("operator", op + 8)) {
    if ((op > 0 && word(plain[op - 1])) || (op + 8 < plain.size() && word(plain[op + 8]))) continue;
    std::size_t i = op + 8;
    while (i < plain.size() && IsTrimmedByte(plain[i])) ++i;
    if (i >= plain.size()) return {};
    std::string name = "operator ";
    if (!word(plain[i])) {
      const std::string symbol = CppOperatorSymbol(plain.substr(op));
      return symbol.empty() ? std::string() : name + symbol;
    }
    // A conversion ("operator const char *"), "operator new": the words up
    // to the parameter list, one blank between them.
    bool blank = false;
    for (; i < plain.size() && plain[i] != '(' && plain[i] != ';' && plain[i] != '{'; ++i) {
      if (IsTrimmedByte(plain[i])) {
        blank = true;
        continue;
      }
      // (Template arguments are written without blanks inside their
      // brackets: "operator out_t<CharType>".)
      const char c = plain[i];
      if (blank && name.back() != ' ' && name.back() != '<' && c != '<' && c != '>' && c != ',')
        name += ' ';
      blank = false;
      name += c;
    }
    return name;
  }
  return {};
}

bool cppsearch::ContainsTextFrom(std::string_view s, std::string_view part, std::size_t k) {
  const std::size_t n = part.size();
  if (n == 0) return true;
  if (s.size() < n) return false;
  const char key = part[k];
  // part may start at s[0] to s[s.size() - n]: its rare byte k places on.
  const char* at = s.data() + k;
  const char* const last = s.data() + (s.size() - n) + k;
  while (at <= last) {
    const void* hit = std::memchr(at, key, static_cast<std::size_t>(last - at) + 1);
    if (!hit) return false;
    const char* p = static_cast<const char*>(hit);
    if (std::memcmp(p - k, part.data(), n) == 0) return true;
    at = p + 1;
  }
  return false;
}

// The import base's comment routing looks at these states by number.
static_assert(TCppImport::MemberDecl == cppstate::MemberDecl);
static_assert(TCppImport::GlobalDecl == cppstate::GlobalDecl);
static_assert(TCppImport::GlobalFuncBody == cppstate::GlobalFuncBody);
static_assert(TCppImport::MethodImplHead == cppstate::MethodImplHead);
static_assert(TCppImport::MethodImplBody == cppstate::MethodImplBody);

namespace {

// The bytes an operator's punctuation begins with.
constexpr std::array<bool, 256> kOperatorByte = [] {
  std::array<bool, 256> r{};
  for (char c : std::string_view("<>=+-*/%^&|!~")) r[static_cast<unsigned char>(c)] = true;
  return r;
}();

bool OneOf(std::string_view token, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words)
    if (token == w) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

TCppImport::TCppImport(TImportWorker* worker) : TImport(worker) {
  SyntaxColour = std::make_unique<CppSyntaxColor>();
  runMembers_.reserve(4096);
  ReadCommentOptions();
}

TCppImport::~TCppImport() = default;

bool TCppImport::ImportFile(const std::string& path) {
  // Nothing of the previous file's parse or comments reaches this one.
  rawBraceDepth_ = 0;
  fileLevelDepths_.clear();
  namelessTopics_.clear();
  ResetToFileLevel();
  InPreprocessor = false;
  LastLineEmpty = false;
  ReadCommentOptions();
  tokenCount_ = 0;
  outerNamespaces_.clear();
  noiseParenDepth_ = 0;
  noiseArgsNext_ = false;
  prevTokenEnd_ = -1;
  prevOperatorChar_ = false;
  prevEndsName_ = false;
  initBraces_ = 0;
  initParens_ = 0;
  // The words the files of the run define, known before the first of them
  // is read.
  if (FileList && !fileListScanned_) {
    fileListScanned_ = true;
    for (int i = 0; i < FileList->Count(); ++i) ScanDefines(FileList->Strings(i));
  }
  ScanDefines(path);
  // The held overload texts are written however the file ends.
  struct TComplete {
    TCppImport& imp;
    ~TComplete() { imp.CompleteAllOverloads(); }
  } complete{*this};
  const bool failed = TImport::ImportFile(path);
  RemoveNamelessTopics();
  return failed;
}

void TCppImport::RemoveNamelessTopics() {
  for (TNodeRef& ref : namelessTopics_) {
    TTreeNode* node = ref.get();
    if (node && node->Level() == 0 && node->Text().empty()) DeleteTopicNode(node);
  }
  namelessTopics_.clear();
}

bool TCppImport::IsVisibilityKeyword() {
  static constexpr struct {
    const char* word;
    std::uint8_t visibility;
  } kKeywords[] = {{"public", VisPublic},
                   {"protected", VisProtected},
                   {"__published", VisPublished},
                   {"private", VisPrivate}};
  for (const auto& k : kKeywords) {
    if (TokenText == k.word) {
      Top().Visibility = k.visibility;
      ClearComments();
      return true;
    }
  }
  return false;
}

void TCppImport::AppendCommentToTopic(TSection& record) {
  record.CppExample.Text = ExampleHeader + Syntax;
}

// ---------------------------------------------------------------------------
// Shared helpers

bool TCppImport::IsDeleted(const std::string& name) const {
  return DeletedTopics && DeletedTopics->Count() > 0 && DeletedTopics->IndexOf(name) >= 0;
}

bool TCppImport::IsDeleted(const std::string& owner, const std::string& member) const {
  return DeletedTopics && DeletedTopics->Count() > 0 && IsDeleted(owner + "." + member);
}

void TCppImport::ReadCommentOptions() {
  const TOptionsForm* o = ImportOptions();
  const int section = o ? o->DefaultSection.ItemIndex : -1;
  defaultSection_ = section < 0 ? kNoSection : static_cast<std::uint8_t>(section);
  commentPos_ = o ? o->CommentPos.ItemIndex : 1;
}

TTreeNode* TCppImport::FindOrAddTypeTopic(const std::string& name, bool isType, bool& existed) {
  TTreeNode* found = FindTopLevel(name);
  existed = found != nullptr;
  if (found) {
    Select(found);
    return found;
  }
  return AddTypeTopic(name, isType);
}

namespace {

// C++ names match only with their own case.  (The tree's look-up prefers
// a node of the same case, so one of another case is all it found when
// its text differs.)
TTreeNode* SameCase(TTreeNode* found, std::string_view name) {
  return found && found->Text() == name ? found : nullptr;
}

}  // namespace

TTreeNode* TCppImport::FindTopLevel(const std::string& name) {
  return TopicsTreeView ? SameCase(TopicsTreeView->Items.FindTopLevel(name), name) : nullptr;
}

TTreeNode* TCppImport::FindMember(const std::string& name, std::uint8_t kind,
                                  TTreeNode* classNode) {
  if (!TopicsTreeView || !classNode) return nullptr;
  TTreeNode* group = FindChildOfKind(classNode, kind);
  if (!group) return nullptr;
  return SameCase(group->FindChild(name), name);
}

void TCppImport::QualifyName() {
  sParseStackEntry& e = Top();
  e.QualifiedName = e.QualifiedName.empty() ? e.Name : e.QualifiedName + "::" + e.Name;
  if (!e.Name.empty()) e.Name = e.QualifiedName;
}

std::string TCppImport::ProjectBase(const std::string& ancestors, std::string_view className) {
  // The first base, its qualifiers joined ("lib::io::base_writer"), without
  // a leading "::".
  std::string base;
  for (std::size_t i = 0; i < ancestors.size(); ++i) {
    const char c = ancestors[i];
    if (c != ' ') {
      base += c;
      continue;
    }
    const bool joins = ancestors.compare(i + 1, 2, "::") == 0 || base.ends_with("::");
    if (!joins) break;
  }
  while (base.starts_with("::")) base.erase(0, 2);
  if (base.empty() || !TopicsTreeView) return {};
  // Named from inside the enclosing classes ("Reply" in Mailer::ListReply):
  // the innermost enclosing class's nested class first.
  for (std::size_t end = className.rfind("::"); end != std::string_view::npos && end > 0;
       end = className.rfind("::", end - 1)) {
    const std::string nested = std::string(className.substr(0, end)) + "::" + base;
    if (FindTopLevel(nested)) return nested;
    if (end < 2) break;
  }
  // Then the name as written, and without its qualifiers one by one
  // ("lib::io::base_writer", "io::base_writer", "base_writer").
  for (std::size_t from = 0;;) {
    const std::string candidate = base.substr(from);
    if (FindTopLevel(candidate)) return candidate;
    const std::size_t next = base.find("::", from);
    if (next == std::string::npos) return {};
    from = next + 2;
  }
}

void TCppImport::UpdateClassRecord(bool unitOnlyWhenEmpty) {
  TTreeNode* node = SelectedNode();
  BeginTopic(node);
  if (TSection* rec = node ? node->RecordAs<TSection>() : nullptr) {
    if (!unitOnlyWhenEmpty || rec->UnitName.empty()) rec->UnitName = UnitName;
    NameTypeNamespace(*rec);
    rec->CppSyntax.Text = SyntaxBegin + Syntax + SyntaxEnd;
    KeepDeclarationSyntax(node, std::string_view(rec->CppSyntax.Text));
    rec->Imported = 1;
    std::string derived = ProjectBase(Top().Ancestors, node->Text());
    if (derived.empty()) {
      // A base the project does not declare keeps what follows its first
      // qualifier.
      derived = Top().Ancestors;
      const std::size_t scope = derived.find("::");
      if (scope != std::string::npos) derived.erase(0, scope + 2);
      const std::size_t blank = derived.find(' ');
      if (blank != std::string::npos) derived.erase(blank);
    }
    // A specialisation derived from another one of its template
    // ("template <> struct L<half> : L<float>") documents the template:
    // no class derives from itself.
    std::string_view own = node->Text();
    const std::size_t colon = own.rfind(':');
    if (colon != std::string_view::npos) own.remove_prefix(colon + 1);
    if (derived == own) derived.clear();
    rec->DerivedFrom = derived;
  }
  Top().Ancestors.clear();
  Top().NameComplete = false;
}

std::string TCppImport::ClassTopicName(const std::string& name) {
  // Inside a namespace, a class named like one of another namespace is
  // another class: its topic is named with its namespace.
  if (Namespace.empty() || Namespace == UnitName) return name;
  const TTreeNode* found = FindTopLevel(name);
  const TSection* rec = found ? found->RecordAs<TSection>() : nullptr;
  if (!rec || rec->Namespace == Namespace || rec->Namespace.empty()) return name;
  return Namespace + "::" + name;
}

void TCppImport::NameTypeNamespace(TSection& rec) {
  if (runTypes_.insert(&rec).second || rec.Namespace.empty()) rec.Namespace = Namespace;
}

void TCppImport::RegisterClassTopic(const std::string& given, const char* message,
                                    bool unitOnlyWhenEmpty) {
  const std::string name = ClassTopicName(given);
  if (name != given && Top().Name == given) Top().Name = Top().QualifiedName = name;
  SkipDecl = false;
  // A name the rules could not read (the last ">" of template arguments they
  // lost count of): the type and its members make no topics.
  const bool named =
      !name.empty() && (IsAsciiLetter(name[0]) || name[0] == '_') &&
      name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_:") ==
          std::string::npos;
  if (!named)
    ImportLog(_("Import: a declaration without a name skipped at line "),
              std::to_string(LineNo) + " of file " + ExtractFileName(FileName));
  if (!named || IsDeleted(name)) {
    SkipDecl = true;
    Top().Ancestors.clear();
    return;
  }
  if (DeclaredByAnotherUnit(name, LineNo)) {
    // The first unit's class keeps its unit, syntax and members.  A class
    // at the file level is skipped to its closing brace (nothing in it,
    // not even a typedef, is read); a nested one makes no members.
    SkipDecl = true;
    Top().Ancestors.clear();
    ClearComments();
    if (Stack.Level == 1) recovering_ = true;
    return;
  }
  bool existed = false;
  FindOrAddTypeTopic(name, false, existed);
  if (existed) ImportLog(message, name + " @ Line " + std::to_string(LineNo));
  UpdateClassRecord(unitOnlyWhenEmpty);
}

// ---------------------------------------------------------------------------
// The token prologue

void TCppImport::ProcessToken() {
  // A request to stop is looked for at a file's first token and then at
  // every 32nd: asked at every token it costs more than most tokens do.
  if ((tokenCount_++ & 31) == 0 && Terminated()) StopParsing = true;
  // Inside a stretch marked not to be imported nothing happens at all.
  if (NoImportDepth > 0) return;
  if (!InPreprocessor || TokenText == "include") TokenCommentStep();

  // A "Default section" of -1 (none chosen) is kNoSection, which the
  // comment store routes to nothing until a section token picks one.
  CurrentSection = defaultSection_;

  // A directive ends with its line unless the line ends with a backslash.
  // (A backslash on an earlier line, with a comment line after it, does
  // not carry the directive on.)
  if (AtLineStart && InPreprocessor && TokenText != "#" &&
      !(prevTokenBackslash_ && backslashLine_ + 1 == LineNo))
    InPreprocessor = false;

  if (InPreprocessor) {
    // A directive inside a declaration's parameter list ("#ifdef X" before
    // ", int flags") leaves the declaration as it is.
    // Nor does one between a class head and its body.
    const std::uint8_t s = State();
    const bool head = s == ClassHead || s == StructHead || s == AncestorList;
    if (!head &&
        (Top().ParenLevel == 0 || !(s == MemberDecl || s == MemberInit || s == GlobalDecl)))
      Syntax.clear();
  } else if (AtLineStart && Is("#")) {
    InPreprocessor = true;
    ClearComments();
    CommentOrder = OrderBoth;
  } else {
    if (Is("{")) {
      ++rawBraceDepth_;
    } else if (Is("}")) {
      --rawBraceDepth_;
      if (!fileLevelDepths_.empty() && rawBraceDepth_ < fileLevelDepths_.back()) {
        // A namespace ends at its brace: the one outside it is in force again.
        fileLevelDepths_.pop_back();
        if (!outerNamespaces_.empty()) {
          Namespace = std::move(outerNamespaces_.back());
          outerNamespaces_.pop_back();
        }
      }
    }
    // Operator punctuation written together stays together ("<<", "<=").
    const bool operatorChar = TokenText.size() <= 2 && !TokenText.empty() &&
                              kOperatorByte[static_cast<unsigned char>(TokenText[0])];
    joinToPrevious_ = operatorChar && prevOperatorChar_ && TokenPos == prevTokenEnd_;
    if (!recovering_ && State() == TopLevel && !Stack.IsEmpty() &&
        rawBraceDepth_ <= FileLevelDepth())
      LostDeclaration();
    if (recovering_) {
      if (rawBraceDepth_ <= FileLevelDepth()) ResetToFileLevel();
    } else if (!SkipNoiseToken()) {
      try {
        Dispatch();
      } catch (const EParserStack& error) {
        RecoverFromStackError(error);
      }
    }
    prevOperatorChar_ = operatorChar;
    prevTokenEnd_ = TokenPos + static_cast<std::int32_t>(TokenText.size());
    prevEndsName_ = TokenType == ttIdentifier || Is(">");
  }

  prevTokenBackslash_ = Is("\\");
  if (prevTokenBackslash_) backslashLine_ = LineNo;
  if (AtLineStart) ShowProgress();
}

namespace {

// For every state and every first byte of a token, the rules (one bit each,
// in table order) whose precondition that state or byte meets; made once
// from the rule table.
struct TDispatchFilter {
  std::span<const TCppImport::TRule> Rules;
  std::uint64_t ByState[256] = {};
  std::uint64_t ByFirstByte[256] = {};
  // The rules without a Matches: such a rule matches exactly when its
  // state column holds the state, which its ByState bit already says.
  std::uint64_t StateOnly = 0;
  // Two member rows that are asked about for every token of a class body
  // and nearly never match: the dispatch rules them out itself where their
  // condition cannot hold (no "hierarchy only" option, a visible class).
  std::uint64_t HierarchyOnly = 0;
  std::uint64_t HiddenClass = 0;

  explicit TDispatchFilter(std::span<const TCppImport::TRule> rules) : Rules(rules) {
    for (std::size_t i = 0; i < rules.size(); ++i) {
      const std::uint64_t bit = std::uint64_t{1} << i;
      const std::string_view name = rules[i].Name;
      if (name == "member hierarchy only") HierarchyOnly = bit;
      if (name == "member in hidden class") HiddenClass = bit;
      for (int s = 0; s < 256; ++s)
        if (rules[i].States.Has(static_cast<std::uint8_t>(s))) ByState[s] |= bit;
      for (char c : rules[i].Keys) ByFirstByte[static_cast<unsigned char>(c)] |= bit;
      if (!rules[i].Matches) StateOnly |= bit;
    }
  }
};

// Made before main: the dispatch runs for every token and asks for it
// without a guard.
const TDispatchFilter gDispatchFilter(TCppImport::DispatchRules());

}  // namespace

// (Inline: the dispatch runs for every token.)
[[gnu::always_inline]] inline int TCppImport::DispatchIndex() const {
  const TDispatchFilter& filter = gDispatchFilter;
  const std::span<const TRule> rules = filter.Rules;
  const unsigned char first = TokenText.empty() ? 0 : static_cast<unsigned char>(TokenText[0]);
  const std::uint64_t byState = filter.ByState[State()];
  const std::uint64_t matchedByState = byState & filter.StateOnly;
  std::uint64_t candidates = byState | filter.ByFirstByte[first];
  // (MatchMemberHierarchyOnly and MatchMemberHidden are false then.)
  if (!OptImportHierarchyOnly) candidates &= ~filter.HierarchyOnly;
  if ((candidates & filter.HiddenClass) != 0 && Stack.ParentVisible())
    candidates &= ~filter.HiddenClass;
  int found = -1;
  while (candidates != 0) {
    const int i = std::countr_zero(candidates);
    const TRule& rule = rules[static_cast<std::size_t>(i)];
    if (((matchedByState >> i) & 1) != 0 || (rule.Matches && (this->*rule.Matches)())) {
      found = i;
      break;
    }
    candidates &= candidates - 1;
  }
#ifndef NDEBUG
  // The precondition must never hide a rule that would have matched.
  int plain = -1;
  for (std::size_t i = 0; i < rules.size() && plain < 0; ++i)
    if (RuleMatches(rules[i])) plain = static_cast<int>(i);
  assert(plain == found);
#endif
  return found;
}

bool TCppImport::RuleMatches(const TRule& rule) const {
  return rule.Matches ? (this->*rule.Matches)() : rule.States.Has(State());
}

[[gnu::always_inline]] inline void TCppImport::Dispatch() {
  const int i = DispatchIndex();
  if (i >= 0) (this->*gDispatchFilter.Rules[static_cast<std::size_t>(i)].Apply)();
}

const char* TCppImport::DispatchRuleFor() const {
  const int i = DispatchIndex();
  return i < 0 ? "" : gDispatchFilter.Rules[static_cast<std::size_t>(i)].Name;
}

std::string_view TCppImport::PlainCppSyntax(const TSection* record, const std::string& text) {
  if (text.empty()) return {};
  TPlainSyntax& e = plainSyntax_[record];
  const std::size_t had = e.Raw.size();
  const std::string_view all(text);
  if (had != 0 && all == e.Raw) {
    // Unchanged.
  } else if (had != 0 && e.FreshEnd && all.starts_with(e.Raw)) {
    e.FreshEnd = AppendPlainRtf(all.substr(had), e.Plain);
    e.Raw.append(all.substr(had));
  } else {
    std::string head;
    if (had != 0 && all.ends_with(e.Raw) && AppendPlainRtf(all.substr(0, all.size() - had), head)) {
      e.Plain.insert(0, head);
    } else {
      e.Plain.clear();
      e.FreshEnd = AppendPlainRtf(all, e.Plain);
    }
    e.Raw = text;
  }
  return std::string_view(e.Plain).substr(0, TrimmedPlainLength(e.Plain));
}

int TCppImport::FileLevelDepth() const {
  return fileLevelDepths_.empty() ? 0 : fileLevelDepths_.back();
}

void TCppImport::RecoverFromStackError(const EParserStack& error) {
  // The file goes on: what follows up to the end of the enclosing braces
  // is skipped (nothing of it is a topic), then parsing restarts at the
  // file level.
  ImportLog(StackErrorLine(error));
  recovering_ = true;
  if (rawBraceDepth_ <= FileLevelDepth()) ResetToFileLevel();
}

void TCppImport::LostDeclaration() {
  // The parser is at the file level but an entry of an earlier declaration
  // was left open: what follows would be read as part of it.  It is named
  // in the log and the file goes on from here.
  ImportLog(_("Import: a declaration that could not be read ends at line "),
            std::to_string(LineNo) + " of file " + ExtractFileName(FileName));
  const std::string keep = Namespace;
  ResetToFileLevel();
  Namespace = keep;
}

void TCppImport::ResetToFileLevel() {
  recovering_ = false;
  MemberParamsClosed = false;
  MemberAngleDepth = 0;
  angleParens_ = 0;
  typeParens_ = 0;
  typeEnd_ = 0;
  initAt_ = std::string::npos;
  Stack.Reset();
  Select(nullptr);
  ClearComments();
  CommentOrder = OrderNothing;
  Syntax.clear();
  DeclaredNames.Clear();
  AccessorNames.Clear();
  MemberName.clear();
  LastIdent.clear();
  SkipDecl = false;
  IsPropertyDecl = false;
  CurrentTopic.reset();
  PendingTrailing = false;
  unionClassLevel_ = -1;
  unionClassName_.clear();
  messageMapEnd_ = false;
  headArgDepth_ = 0;
  usingInBody_ = false;
  declNode_.reset();
  declSyntax_.clear();
  RemoveNamelessTopics();
}

// ---------------------------------------------------------------------------
// The dispatch rules, in order

std::span<const TCppImport::TRule> TCppImport::DispatchRules() {
  using S = TStateSet;
  static const TRule kRules[] = {
      // Statements of a function body declare nothing.
      {"function body", nullptr, &TCppImport::ApplyFunctionBody,
       S{GlobalFuncBody, MethodImplBody, InlineBody}, ""},
      {"namespace", &TCppImport::MatchNamespace, &TCppImport::ApplyNamespace, {}, "n"},
      {"namespace name", nullptr, &TCppImport::ApplyNamespaceName, S{NamespaceName}, ""},
      {"using", &TCppImport::MatchUsing, &TCppImport::ApplyUsing, {}, "u"},
      {"using declaration", nullptr, &TCppImport::ApplyUsingDecl, S{UsingDecl}, ""},
      {"typedef or enum", &TCppImport::MatchTypedefOrEnum, &TCppImport::ApplyTypedefOrEnum,
       S{EnumKeyword, EnumBody, ClosureName, TypedefBody, TypedefParen, TypedefPointer,
         TypedefPointerName, TypedefArray, Typedef},
       "te"},
      {"packed", &TCppImport::MatchPacked, &TCppImport::ApplyPacked, {}, "p"},
      {"class head start",
       &TCppImport::MatchClassHeadStart,
       &TCppImport::ApplyClassHeadStart,
       {},
       "ctsu_"},
      // "struct", "class" and "union" left over inside a typedef.
      {"typedef drop", nullptr, &TCppImport::ApplyNothing, S{Typedef}, ""},
      {"access label", &TCppImport::MatchAccessLabel, &TCppImport::ApplyAccessLabel, {}, "p_"},
      {"union", &TCppImport::MatchUnion, &TCppImport::ApplyUnion, {}, "u"},
      {"union head", nullptr, &TCppImport::ApplyUnionHead, S{UnionHead}, ""},
      {"anonymous union", nullptr, &TCppImport::ApplyAnonUnion, S{AnonUnionBody, AnonUnionEnd}, ""},
      {"union in class", nullptr, &TCppImport::ApplyUnionInClass, S{UnionInClass}, ""},
      {"typedef struct end", &TCppImport::MatchTypedefStructEnd, &TCppImport::ApplyTypedefStructEnd,
       S{TypedefStruct}, ""},
      {"forward declaration", &TCppImport::MatchForwardDecl, &TCppImport::ApplyForwardDecl,
       S{ClassHead, StructHead, TypedefStruct}, ""},
      {"class head", nullptr, &TCppImport::ApplyClassHead,
       S{ClassHead, StructHead, TemplateHead, TypedefStruct}, ""},
      {"ancestor list", nullptr, &TCppImport::ApplyAncestorList, S{AncestorList}, ""},
      {"access colon", &TCppImport::MatchAccessColon, &TCppImport::ApplyAccessColon,
       S{AfterAccessKeyword}, ""},
      // "public slots:": the word between the keyword and its ":".
      {"access label word", &TCppImport::MatchAccessLabelWord, &TCppImport::ApplyNothing,
       S{AfterAccessKeyword}, ""},
      {"class body end", &TCppImport::MatchClassBodyEnd, &TCppImport::ApplyClassBodyEnd,
       S{ClassBody}, ""},
      {"skip to access label", nullptr, &TCppImport::ApplySkipToAccessLabel, S{SkipToAccessLabel},
       ""},
      {"after class body", nullptr, &TCppImport::ApplyAfterClassBody, S{AfterClassBody}, ""},
      {"skip body", nullptr, &TCppImport::ApplySkipBody, S{CtorInitList, InlineBody}, ""},
      {"message map", nullptr, &TCppImport::ApplyMessageMap, S{MessageMap}, ""},
      {"guid", &TCppImport::MatchGuid, &TCppImport::ApplyGuid, S{GuidDecl}, "D"},
      // Class members, one declaration at a time (MemberToken runs these
      // rows, from "member message map" to "member token", on its own).
      {"member message map",
       &TCppImport::MatchMemberMessageMap,
       &TCppImport::ApplyMemberMessageMap,
       {},
       "B"},
      {"member in hidden class", &TCppImport::MatchMemberHidden, &TCppImport::ApplyMemberHidden,
       S{ClassBody, MemberDecl, MemberInit}, ""},
      {"member hierarchy only", &TCppImport::MatchMemberHierarchyOnly,
       &TCppImport::ApplyMemberHierarchyOnly, S{ClassBody, MemberDecl, MemberInit}, ""},
      {"member end", &TCppImport::MatchMemberEnd, &TCppImport::ApplyMemberEnd, {}, ";:{"},
      {"member token", nullptr, &TCppImport::ApplyMemberToken, S{ClassBody, MemberDecl, MemberInit},
       ""},
      {"accessor", nullptr, &TCppImport::ApplyAccessor, S{AccessorName, InitAccessorName}, ""},
      {"global", &TCppImport::MatchGlobal, &TCppImport::ApplyGlobal,
       S{MethodImplHead, MethodImplBody, GlobalDecl, GlobalFuncBody, StaticOrConst, TopLevel},
       "es"},
      {"other", nullptr, &TCppImport::ApplyOther, S::All(), ""},
  };
  static_assert(std::size(kRules) <= 64, "one bit per rule");
  return kRules;
}

void TCppImport::ApplyNothing() {}

void TCppImport::ApplyFunctionBody() {
  switch (State()) {
    case GlobalFuncBody:
      return GlobalFuncBodyToken();
    case MethodImplBody:
      return MethodImplBodyToken();
    default:
      return ApplySkipBody();
  }
}

namespace {

// The body of an object-like macro is empty or holds only specifiers,
// attributes (words that begin with "__"), words of other macros (no small
// letter) and what stands in their argument lists.
bool IsSpecifierBody(std::string_view body) {
  static constexpr std::string_view kSpecifiers[] = {
      "constexpr",  "inline",       "static",    "extern",    "noexcept",     "explicit",
      "virtual",    "volatile",     "consteval", "constinit", "thread_local", "alignas",
      "public",     "protected",    "private",   "final",     "override",     "nodiscard",
      "deprecated", "maybe_unused", "noreturn"};
  int parens = 0;
  for (std::size_t i = 0; i < body.size();) {
    const char c = body[i];
    if (c == '"' || c == '\'') {
      // A string (a deprecation message): skipped whole.
      const std::size_t close = body.find(c, i + 1);
      if (close == std::string_view::npos) return false;
      i = close + 1;
      continue;
    }
    if (c == '/' && i + 1 < body.size() && (body[i + 1] == '/' || body[i + 1] == '*')) break;
    if (c == '(') ++parens;
    if (c == ')') --parens;
    if (!(IsAsciiLetter(c) || c == '_')) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < body.size() && (IsAsciiAlnum(body[j]) || body[j] == '_')) ++j;
    const std::string_view word = body.substr(i, j - i);
    i = j;
    if (parens > 0 || word.starts_with("__")) continue;  // an attribute's arguments
    bool small = false;
    for (char w : word) small = small || (w >= 'a' && w <= 'z');
    if (!small) continue;  // another macro's word
    bool specifier = false;
    for (std::string_view s : kSpecifiers) specifier = specifier || word == s;
    if (!specifier) return false;
  }
  return true;
}

}  // namespace

void TCppImport::ScanDefines(const std::string& path) {
  if (!scannedFiles_.insert(path).second) return;
  std::string text;
  if (!ReadFileBytes(path, text)) return;
  const auto word = [](char c) { return IsAsciiAlnum(c) || c == '_'; };
  for (std::size_t at = text.find('#'); at != std::string::npos; at = text.find('#', at + 1)) {
    // "#" first on its line, "define", the name.
    std::size_t b = at;
    while (b > 0 && (text[b - 1] == ' ' || text[b - 1] == '\t')) --b;
    if (b > 0 && text[b - 1] != '\n') continue;
    std::size_t i = at + 1;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (text.compare(i, 6, "define") != 0) continue;
    i += 6;
    if (i >= text.size() || (text[i] != ' ' && text[i] != '\t')) continue;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const std::size_t name = i;
    while (i < text.size() && word(text[i])) ++i;
    if (i == name || !(IsAsciiLetter(text[name]) || text[name] == '_')) continue;
    TMacro macro;
    if (i < text.size() && text[i] == '(') {
      macro.Kind = TMacroKind::Function;
    } else {
      std::size_t end = text.find('\n', i);
      if (end == std::string::npos) end = text.size();
      const std::string_view body = TrimView(std::string_view(text).substr(i, end - i));
      // A word that stands for a name or a type ("#define qreal double",
      // "#define QFoo QBar") is read as what it stands for: only a macro
      // whose body is empty or holds specifiers, attributes and other
      // macros' words is no part of a declaration.
      if (!IsSpecifierBody(body)) continue;
      // A body of one access keyword (and perhaps more words, no label of
      // its own) stands for that access label.
      static constexpr std::pair<std::string_view, std::uint8_t> kAccess[] = {
          {"public", VisPublic}, {"protected", VisProtected}, {"private", VisPrivate}};
      for (const auto& [keyword, visibility] : kAccess)
        if (body.starts_with(keyword) &&
            (body.size() == keyword.size() || !word(body[keyword.size()])) &&
            body.find(':') == std::string_view::npos) {
          macro.Kind = TMacroKind::Access;
          macro.Visibility = visibility;
        }
    }
    const std::string_view macroName = std::string_view(text).substr(name, i - name);
    const std::size_t bit = MacroFilterBit(macroName);
    macroFilter_[bit / 64] |= std::uint64_t{1} << (bit % 64);
    macros_.try_emplace(std::string(macroName), macro);
  }
  // The import of the file takes these bytes instead of reading it again.
  if (scannedBytes_ + text.size() <= kKeptSourceBytes) {
    scannedBytes_ += text.size();
    scannedTexts_.insert_or_assign(path, std::move(text));
  }
}

namespace {

// The states whose identifiers are never left out: bodies, initializers
// and enumerators are not declarations' heads.
constexpr std::array<bool, 256> kNoNoiseState = [] {
  std::array<bool, 256> r{};
  for (std::uint8_t s :
       {TCppImport::GlobalFuncBody, TCppImport::MethodImplBody, TCppImport::InlineBody,
        TCppImport::CtorInitList, TCppImport::EnumBody, TCppImport::UsingDecl})
    r[s] = true;
  return r;
}();

}  // namespace

bool TCppImport::ReadSource(const std::string& path, std::string& bytes) {
  const auto kept = scannedTexts_.find(path);
  if (kept == scannedTexts_.end()) return TImport::ReadSource(path, bytes);
  bytes = std::move(kept->second);
  scannedBytes_ -= bytes.size();
  scannedTexts_.erase(kept);
  return true;
}

bool TCppImport::SkipNoiseWord() {
  if (noiseParenDepth_ > 0) {
    if (Is("(")) {
      ++noiseParenDepth_;
    } else if (Is(")")) {
      --noiseParenDepth_;
    }
    return true;
  }
  if (noiseArgsNext_) {
    noiseArgsNext_ = false;
    if (Is("(")) {
      noiseParenDepth_ = 1;
      return true;
    }
  }
  if (TokenType != ttIdentifier || TokenText.empty() || TokenText[0] == '\'') return false;
  const std::uint8_t s = State();
  if (kNoNoiseState[s]) return false;
  // (A static_assert declares nothing: at the start of a declaration it
  // goes with its arguments, and its ";" ends an empty declaration.)
  bool withArgs = false;
  switch (TokenText.size()) {
    case 7:
      withArgs = Is("alignas");
      break;
    case 10:
      withArgs = Is("__declspec");
      break;
    case 13:
      withArgs = Is("__attribute__") || (Is("static_assert") && (s == ClassBody || s == TopLevel));
      break;
    default:
      break;
  }
  if (withArgs) {
    noiseArgsNext_ = true;
    return true;
  }
  if (macros_.empty()) return false;
  const std::size_t bit = MacroFilterBit(TokenText);
  if ((macroFilter_[bit / 64] >> (bit % 64) & 1) == 0) return false;
  const auto found = macros_.find(std::string_view(TokenText));
  if (found == macros_.end()) return false;
  switch (found->second.Kind) {
    case TMacroKind::Function:
      noiseArgsNext_ = true;
      return true;
    case TMacroKind::Access:
      if (s != ClassBody) return false;
      Top().Visibility = found->second.Visibility;
      ClearComments();
      SetState(AfterAccessKeyword);
      return true;
    default:
      return true;
  }
}

// 1, 2: namespaces.  No entry is pushed: the namespace's "}" is an ordinary
// token and the name stays in force until the next namespace or file.
// A namespace opened after another one on the same line counts too.
bool TCppImport::MatchNamespace() const {
  return Is("namespace") && (AtLineStart || State() == TopLevel);
}
void TCppImport::ApplyNamespace() {
  namespaceOuter_ = Namespace;
  SetState(NamespaceName);
}

void TCppImport::ApplyNamespaceName() {
  if (Is("{")) {
    SetState(TopLevel);
    fileLevelDepths_.push_back(rawBraceDepth_);
    outerNamespaces_.push_back(namespaceOuter_);
  } else if (Is("=") || Is(";")) {
    // A namespace alias: no namespace opens; its ";" ends it.
    Namespace = namespaceOuter_;
    usingInBody_ = false;
    usingName_.clear();
    usingAlias_ = false;
    usingWords_ = 2;
    usingSyntax_ = Syntax;
    SetState(Is(";") ? TopLevel : UsingDecl);
  } else if (!Is("::")) {
    Namespace = TokenText;
  }
}

// 3, 4: using.
bool TCppImport::MatchUsing() const {
  if (!Is("using")) return false;
  const std::uint8_t s = State();
  return AtLineStart || s == TopLevel || s == ClassBody ||
         (s == TemplateHead && Top().BraceLevel == 0);
}
void TCppImport::ApplyUsing() {
  const bool aliasTemplate = State() == TemplateHead;
  if (aliasTemplate) {
    // An alias template: the template head is part of it.
    Stack.Pop();
    Select(Top().SavedNode.get());
  }
  // The line's syntax, kept apart: what came before it goes on after a
  // line that declares no alias.
  usingSyntax_.clear();
  if (!aliasTemplate) {
    std::swap(usingSyntax_, Syntax);
  } else {
    // The alias's own template head, not what an earlier declaration left.
    const std::size_t head = Syntax.rfind("template");
    if (head != std::string::npos) Syntax.erase(0, head);
  }
  usingName_.clear();
  usingAlias_ = false;
  usingWords_ = 0;
  Append();
  // A using declaration or alias inside a body leaves the body where it was.
  const std::uint8_t s = State();
  usingInBody_ = s == ClassBody || s == InlineBody || s == GlobalFuncBody || s == MethodImplBody ||
                 s == SkipToAccessLabel;
  if (usingInBody_) usingBodyState_ = s;
  if (s == MemberDecl && Top().BraceLevel == 0) {
    // What came before it in the class body is no declaration (a macro
    // call without ";", "Q_DECLARE_FLAGS(...)"): dropped, and the body goes
    // on after the using line.
    usingInBody_ = true;
    usingBodyState_ = ClassBody;
    Syntax.clear();
    MemberName.clear();
    LastIdent.clear();
    DeclaredNames.Clear();
    Top().ParenLevel = 0;
    Top().NameComplete = false;
  }
  SetState(UsingDecl);
}

void TCppImport::ApplyUsingDecl() {
  // "using name = type;" is a typedef: the name, then "=".
  ++usingWords_;
  if (usingWords_ == 1 && TokenType == ttIdentifier) usingName_ = TokenText;
  if (usingWords_ == 2 && Is("=") && !usingName_.empty()) usingAlias_ = true;
  Append();
  if (!Is(";")) return;
  SetState(usingInBody_ ? usingBodyState_ : std::uint8_t{TopLevel});
  // (Aliases in function bodies declare nothing outside them.)
  if (usingAlias_ && (!usingInBody_ || usingBodyState_ == ClassBody)) {
    const TNodeRef saved(SelectedNode());
    AddTypedefTopic(usingName_);
    Select(saved.get());
    Syntax.clear();
  } else {
    Syntax = std::move(usingSyntax_);
  }
  usingSyntax_.clear();
  usingAlias_ = false;
}

// 5: typedefs and enums (cppimport_types.cpp).
bool TCppImport::MatchTypedefOrEnum() const {
  if ((AtLineStart || State() == TopLevel || State() == ClassBody) && (Is("typedef") || Is("enum")))
    return true;
  switch (State()) {
    case EnumKeyword:
    case EnumBody:
    case ClosureName:
    case TypedefBody:
    case TypedefParen:
    case TypedefPointer:
    case TypedefPointerName:
    case TypedefArray:
      return true;
    case Typedef:
      return !OneOf(TokenText, {"struct", "class", "union"});
    default:
      return false;
  }
}

void TCppImport::ApplyTypedefOrEnum() {
  const bool starts = AtLineStart || State() == TopLevel || State() == ClassBody;
  if (starts && Is("typedef")) return TypedefStart();
  if (starts && Is("enum")) return EnumStart();
  switch (State()) {
    case EnumKeyword:
      return EnumKeywordToken();
    case EnumBody:
      return EnumBodyToken();
    case ClosureName:
      return ClosureNameToken();
    case TypedefBody:
      return TypedefBodyToken();
    case Typedef:
      return Is("{") ? TypedefBraceToken() : TypedefOtherToken();
    case TypedefParen:
      return TypedefParenToken();
    case TypedefPointer:
      return TypedefPointerToken();
    case TypedefPointerName:
      return TypedefPointerNameToken();
    case TypedefArray:
      return TypedefArrayToken();
    default:
      return;
  }
}

// 6: "packed" in front of a class head.
bool TCppImport::MatchPacked() const { return AtLineStart && Is("packed"); }
void TCppImport::ApplyPacked() { SetState(PackedPrefix); }

// 7: the start of a class, struct, interface or template head.
bool TCppImport::MatchClassHeadStart() const {
  const std::uint8_t s = State();
  // A template union is read as a template struct (its members are public
  // until a label says otherwise).
  if (Is("union")) return s == TemplateHead && Top().BraceLevel == 0;
  if (!OneOf(TokenText, {"class", "template", "struct", "__interface", "__dispinterface"}))
    return false;
  // A second head of the class being read ("#else" before "class QFoo"
  // without a base list): the same class, not a class inside its head.
  if (s == ClassHead || s == StructHead || s == AncestorList) return false;
  if (!(AtLineStart || s == PackedPrefix || s == Typedef || s == StaticOrConst || s == TopLevel ||
        s == ClassBody || s == TemplateHead))
    return false;
  // "class" inside a template's parameter list is a parameter.
  if (s == TemplateHead && Top().BraceLevel > 0) return false;
  return s != GlobalFuncBody && s != AfterAccessKeyword && s != MemberDecl;
}

void TCppImport::ApplyClassHeadStart() {
  const std::uint8_t was = State();
  headArgDepth_ = 0;
  headParenDepth_ = 0;
  headOperator_ = false;
  templateClassHead_ = was == TemplateHead;
  if (was == TemplateHead) {
    // The declaration after a template head on a line of its own: the
    // head's entry reads it, as when both stand on one line, and the
    // template head stays in the syntax.
    Append();
    SetState(Is("class") ? ClassHead : Is("template") ? TemplateHead : StructHead);
    Top().Name.clear();
    Top().Ancestors.clear();
    Top().NameComplete = false;
    Top().HasInitializer = false;
    Top().BraceLevel = 0;
    return;
  }
  Top().SavedNode = SelectedNode();
  const std::string qualified = Top().QualifiedName;
  if (Syntax.find("static") == std::string::npos && Syntax.find("typedef") == std::string::npos)
    Syntax.clear();
  Append();
  if (was != Typedef) {
    Stack.Push();
    Top().QualifiedName = qualified;
  }
  if (was == Typedef)
    SetState(TypedefStruct);
  else if (Is("class"))
    SetState(ClassHead);
  else if (Is("template"))
    SetState(TemplateHead);
  else
    SetState(StructHead);
  Top().Name.clear();
  Top().Ancestors.clear();
}

// 9: an access label at the start of a line.
bool TCppImport::MatchAccessLabel() const {
  // (In a base-class list over several lines the keyword is a base's.)
  return (AtLineStart || State() == ClassBody) && State() != AncestorList &&
         OneOf(TokenText, {"public", "protected", "__published", "private"});
}
void TCppImport::ApplyAccessLabel() {
  IsVisibilityKeyword();
  SetState(AfterAccessKeyword);
  Append();
}

// 10: "union" at the start of a line.
bool TCppImport::MatchUnion() const { return AtLineStart && Is("union"); }
void TCppImport::ApplyUnion() {
  const std::uint8_t s = State();
  SetState(s == ClassBody || s == AfterAccessKeyword ? UnionInClass : UnionHead);
  Syntax.clear();
  Append();
}

// 11: after "union" outside a class body (or a named union in a class).
void TCppImport::ApplyUnionHead() {
  if (!Is("{")) {
    Top().Name = TokenText;
    Append();
    return;
  }
  std::string name = Top().Name;
  bool visible = true;
  if (unionClassLevel_ == Stack.Level) {
    // A named union in a class body: the class entry reads the rest of
    // its body once the union has ended.  The union is named like a
    // nested class, and made a topic only from a section seen outside.
    Top().Name = unionClassName_;
    SetState(ClassBody);
    const std::uint8_t v = Top().Visibility;
    visible = Stack.ParentVisible() && (v == VisPublic || v == VisProtected || v == VisPublished);
    if (!name.empty() && !Top().QualifiedName.empty()) name = Top().QualifiedName + "::" + name;
  } else {
    SetState(TopLevel);
  }
  unionClassLevel_ = -1;
  unionClassName_.clear();
  const std::string qualifiedName = Top().QualifiedName;
  Stack.Push();
  Top().Name = name;
  Top().QualifiedName = name.empty() ? qualifiedName : name;
  if (name.empty() || !visible) {
    SetState(AnonUnionBody);
  } else {
    RegisterClassTopic(name, kMsgUnionExists, true);
    Top().Visibility = VisPublic;
    SetState(ClassBody);
  }
  Syntax.clear();
}

// 12: the body of an anonymous union outside a class, and its ";".
void TCppImport::ApplyAnonUnion() {
  if (State() == AnonUnionBody) {
    // Braces inside the body (an inline function's, an enum's) do not end it.
    if (Is("{")) {
      ++Top().BraceLevel;
    } else if (Is("}")) {
      if (Top().BraceLevel > 0)
        --Top().BraceLevel;
      else
        SetState(AnonUnionEnd);
    }
  } else if (Is(";")) {
    Stack.Pop();
  }
}

// 13: after "union" at the start of a line in a class body.
void TCppImport::ApplyUnionInClass() {
  TTreeNode* selected = SelectedNode();
  if (Is("{")) {
    // Anonymous: its members are members of the class.
    const std::uint8_t visibility = Top().Visibility;
    SetState(ClassBody);
    Top().SavedNode = selected;
    Stack.Push();
    Top().Name = selected ? selected->Text() : std::string();
    Top().Visibility = visibility;
    SetState(ClassBody);
    Syntax.clear();
    return;
  }
  // A named union: the class entry reads the union's head and gets its
  // name back when the union's body opens.
  Top().SavedNode = selected;
  SetState(UnionHead);
  unionClassLevel_ = Stack.Level;
  unionClassName_ = Top().Name;
  Top().Name.clear();
  Top().Ancestors.clear();
  ApplyUnionHead();  // the token is the union's name
}

// 14: a typedef of a struct or class without a body.
bool TCppImport::MatchTypedefStructEnd() const { return State() == TypedefStruct && Is(";"); }
void TCppImport::ApplyTypedefStructEnd() {
  Top().Name.clear();
  ImportLog("NEED TO ADD TYPEDEF STRUCT HERE! @Line " + std::to_string(LineNo));
  Stack.Pop();
}

// 15: a forward declaration.
bool TCppImport::MatchForwardDecl() const {
  const std::uint8_t s = State();
  return (s == ClassHead || s == StructHead || s == TypedefStruct) && Is(";");
}
void TCppImport::ApplyForwardDecl() {
  MemberName = Top().Name;
  Stack.Pop();
  Select(Top().SavedNode.get());
  if (templateClassHead_) {
    // A template's forward declaration declares no member.
    templateClassHead_ = false;
    ClearComments();
    Syntax.clear();
    MemberName.clear();
    return;
  }
  // "class Forward;" in a class body declares no member; "struct tm
  // when;" declares the member "when".
  // (A type only: at most one blank between the words.)
  const std::string plain = StripRtf(Syntax);
  const std::string_view words = TrimView(plain);
  const bool typeOnly = words.find(' ') == words.rfind(' ');
  if (State() == ClassBody && !typeOnly) {
    MemberToken();
  } else {
    ClearComments();
    if (State() == ClassBody) {
      Syntax.clear();
      MemberName.clear();
    }
  }
}

// 16: a class, struct, interface or template head.
void TCppImport::ApplyClassHead() {
  sParseStackEntry& e = Top();
  if (headArgDepth_ > 0) {
    // The template arguments of a specialisation's name: not its name.
    // (A ">" inside their parentheses is a comparison.)
    CountTemplateBrackets(headArgDepth_, headParenDepth_);
    if (e.CodeType == TemplateHead && headParenDepth_ == 0) {
      if (Is("<"))
        ++e.BraceLevel;
      else if (Is(">") && e.BraceLevel > 0)
        --e.BraceLevel;
    }
    Append();
    return;
  }
  if ((e.CodeType == ClassHead || e.CodeType == StructHead) && !e.Name.empty() &&
      IsCppMemberName(e.Name) && OneOf(TokenText, {"(", "*", "&", "&&"}))
    return ElaboratedTypeDeclaration();
  if (Is(":") && (e.CodeType != TemplateHead || e.BraceLevel == 0)) {
    // Members before the first access label are public in a struct.
    ancestorVisibility_ =
        e.CodeType == ClassHead || e.CodeType == TemplateHead ? VisPrivate : VisPublic;
    ancestorAngles_ = 0;
    ancestorParens_ = 0;
    SetState(AncestorList);
    Append();
    return;
  }
  if (Is("{")) {
    e.BraceLevel = 0;  // the template head's angle brackets
    e.Visibility = e.CodeType == ClassHead || e.CodeType == TemplateHead ? VisPrivate : VisPublic;
    if (e.Name.empty()) {
      // Unnamed: a topic without a name, named by what follows the body.
      if (TTreeNode* nameless = AddTypeTopic(std::string(), false))
        namelessTopics_.emplace_back(nameless);
      UpdateClassRecord(true);
    }
    QualifyName();
    SetState(ClassBody);
    if (Stack.ParentVisible() && !Top().Name.empty())
      RegisterClassTopic(Top().Name, kMsgClassExists, true);
    ClearComments();
    Syntax.clear();
    return;
  }
  if (e.CodeType == TemplateHead && headOperator_) {
    // The symbol of an operator ("operator<", "operator<<=", "operator()"):
    // up to its parameter list, no name and no brackets.
    const bool callOperator = Is("(") && Top().Name == "operator";
    if (!Is("(") || callOperator) {
      Top().Name += TokenText;
      Append();
      return;
    }
    headOperator_ = false;
    Top().Name = "operator";
  }
  if (e.CodeType == TemplateHead && e.BraceLevel > 0) {
    // The parameter list: a ">" inside parentheses is a comparison.
    if (Is("("))
      ++headParenDepth_;
    else if (Is(")") && headParenDepth_ > 0)
      --headParenDepth_;
  }
  if (e.CodeType == TemplateHead && headParenDepth_ == 0) {
    // The depth of the parameter list's angle brackets.
    if (Is("<"))
      ++e.BraceLevel;
    else if (Is(">") && e.BraceLevel > 0)
      --e.BraceLevel;
  }
  if (e.CodeType == TemplateHead && e.BraceLevel == 0 && Is("operator")) {
    headOperator_ = true;
    Top().Name = "operator";
    Append();
    return;
  }
  // "=" after a template head: a variable template, not a function.
  // ("operator=" and "operator+=" are functions: the name before "=" is a
  // word other than "operator".)
  if (e.CodeType == TemplateHead && Is("=") && e.BraceLevel == 0 && e.Name != "operator" &&
      !e.Name.empty() && (IsAsciiLetter(e.Name[0]) || e.Name[0] == '_'))
    e.HasInitializer = true;
  if (e.CodeType == TemplateHead && Is("(") && e.BraceLevel == 0 && headParenDepth_ == 0 &&
      !e.HasInitializer) {
    // A function template.
    MemberName = e.Name;
    Stack.Pop();
    if (State() == ClassBody) {
      // A member function template: a method of the class, an operator
      // named as the member parser names it.
      const std::string plain = StripRtf(Syntax);
      const std::size_t op = plain.rfind("operator");
      if (op != std::string::npos) {
        std::string symbol;
        for (char c : std::string_view(plain).substr(op + 8))
          if (!IsTrimmedByte(c)) symbol += c;
        if (!symbol.empty() && !IsAsciiLetter(symbol[0]) && symbol[0] != '_')
          MemberName = "operator " + symbol;
      }
      LastIdent.clear();
      MemberToken();
      return;
    }
    // A global operator template is named by its symbol.
    const std::string symbol = CppOperatorSymbol(StripRtf(Syntax));
    if (!symbol.empty()) MemberName = "operator " + symbol;
    Top().NameComplete = true;
    BeginGlobalDecl();
    ++Top().ParenLevel;
  }
  if (e.CodeType == TemplateHead && Is(";") && e.BraceLevel == 0) {
    // A template that declares no class body and no function (a forward or
    // friend declaration, a variable template): nothing to import, and the
    // context it stands in goes on.
    Stack.Pop();
    Select(Top().SavedNode.get());
    ClearComments();
    Syntax.clear();
    MemberName.clear();
    return;
  }
  const bool named = !Top().Name.empty() && (IsAsciiLetter(Top().Name[0]) || Top().Name[0] == '_');
  if (named && Is("<>")) return Append();  // an empty argument list
  if (named && Is("<")) {
    // "X<int>": the specialisation documents the class X.
    headArgDepth_ = 1;
    Append();
    return;
  }
  // "class QFoo final": the specifier after the name is no name.
  const bool specifier = Is("final") && named;
  if ((State() != TemplateHead || !Top().NameComplete) && !specifier) Top().Name = TokenText;
  Append();
}

void TCppImport::ElaboratedTypeDeclaration() {
  // "struct timespec stamp(...)", "class Clock* self()": the class head was
  // the type of a function or variable, whose name (or declarator) follows.
  const std::string last = Top().Name;
  Stack.Pop();
  Select(Top().SavedNode.get());
  templateClassHead_ = false;
  if (State() == ClassBody) {
    SetState(MemberDecl);
    MemberName = last;
    LastIdent = Is("(") ? last : std::string();
    Top().NameComplete = false;
    Dispatch();
    return;
  }
  if (State() != TopLevel) {
    SetState(TopLevel);
    return;
  }
  ContinueGlobalDecl(last);
}

void TCppImport::ContinueGlobalDecl(const std::string& name) {
  BeginGlobalDecl();
  DeclaredNames.Clear();
  MemberName = name;
  Top().NameComplete = false;
  GlobalDeclToken();
}

// 17: the base-class list of a class head.
void TCppImport::ApplyAncestorList() {
  sParseStackEntry& e = Top();
  if (Is("{") && ancestorAngles_ == 0 && ancestorParens_ == 0) {
    QualifyName();
    e.BraceLevel = 0;
    e.Visibility = ancestorVisibility_;
    SetState(ClassBody);
    if (Stack.ParentVisible() && !e.Name.empty()) {
      SkipDecl = false;
      if (IsDeleted(e.Name)) {
        SkipDecl = true;
        e.Ancestors.clear();
      } else {
        // The interface replaces the "_di_" smart-pointer type made
        // for it earlier.
        TTreeNode* di = FindTopLevel("_di_" + e.Name);
        if (di && di->HasRecord()) DeleteTopicNode(di);
        RegisterClassTopic(e.Name, kMsgClassExists, false);
      }
    }
    Top().Ancestors.clear();
    ClearComments();
    Syntax.clear();
    return;
  }
  // A base is named at the top level of the clause: template arguments and
  // parenthesised expressions inside them name none.
  const bool topLevel = ancestorAngles_ == 0 && ancestorParens_ == 0;
  CountTemplateBrackets(ancestorAngles_, ancestorParens_);
  // Access specifiers and "virtual" are not base classes.
  if (topLevel && !Is("<") && !OneOf(TokenText, {"public", "protected", "private", "virtual"}) &&
      TokenText != ":") {
    if (!e.Ancestors.empty()) e.Ancestors += ' ';
    e.Ancestors += TokenText;
    const std::size_t scope = e.Ancestors.find(" :: ");
    if (scope != std::string::npos) e.Ancestors.replace(scope, 4, "::");
  }
  Append();
}

// 18: the ":" of an access label.
bool TCppImport::MatchAccessColon() const { return State() == AfterAccessKeyword && Is(":"); }
bool TCppImport::MatchAccessLabelWord() const {
  return State() == AfterAccessKeyword && TokenType == ttIdentifier;
}
void TCppImport::ApplyAccessColon() {
  SetState(ClassBody);
  Syntax.clear();
}

// 19: the end of a class body.
bool TCppImport::MatchClassBodyEnd() const { return State() == ClassBody && Is("}"); }
void TCppImport::ApplyClassBodyEnd() {
  SetState(AfterClassBody);
  Append();
  CurrentTopic.reset();
}

// 20: a class with a base-class list is read from its first access label.
void TCppImport::ApplySkipToAccessLabel() {
  if (Is("{")) {
    ++Top().BraceLevel;
  } else if (Is("}")) {
    if (--Top().BraceLevel < 0) SetState(AfterClassBody);
  }
}

// 21: after a class body, up to its ";".
void TCppImport::ApplyAfterClassBody() {
  if (Is(";")) {
    DropAccessorMethods();
    if (!Stack.IsEmpty())
      Stack.Pop();
    else
      ImportLog(kMsgParserStackUnderflow + std::to_string(LineNo));
    if (Top().BraceLevel == 0 && Stack.IsEmpty()) SetState(TopLevel);
    TTreeNode* selected = SelectedNode();
    if (selected && selected->Text().empty()) {
      // An unnamed class that no name followed.
      if (TSection* rec = selected->RecordAs<TSection>()) {
        rec->UnitName = UnitName;
        rec->Namespace = Namespace;
      }
      if (Top().Name.empty())
        DeleteTopicNode(selected);  // nothing to name it after
      else
        NameAnonymousTopic(Top().Name, selected);
    }
    Select(Top().SavedNode.get());
    Syntax.clear();
    return;
  }
  if (Is("{")) {
    ++Top().BraceLevel;
    SetState(SkipToAccessLabel);
    return;
  }
  TTreeNode* selected = SelectedNode();
  if (TokenText.empty() || !IsAsciiLetter(TokenText[0]) || SkipDecl || !selected) return;
  TSection* selectedRec = selected->RecordAs<TSection>();
  if (selected->Text().empty()) {
    // typedef struct { ... } Name;
    const std::string name =
        Top().QualifiedName.empty() ? TokenText : Top().QualifiedName + TokenText;
    if (selectedRec) selectedRec->CppSyntax.Text += name;
    NameAnonymousTopic(Trim(name), selected);
    return;
  }
  // class A { ... } B;
  const std::string c = selected->Text();
  TTreeNode* named = FindTopLevel(TokenText);
  if (!named) named = AddTypeTopic(TokenText, false);
  if (TSection* rec = named ? named->RecordAs<TSection>() : nullptr) {
    const std::string link = Namespace + "." + c;
    rec->LinkTo = link;
    rec->LinkExample = link;
    rec->UnitName = UnitName;
    rec->Namespace = Namespace;
    // See-also names are stored with dots: a load reads "::" as ".", so a
    // nested class's name would change with every load.
    const std::string seeAlso = ScopeToDots(link);
    if (rec->SeeAlso && rec->SeeAlso->IndexOf(seeAlso) < 0) rec->SeeAlso->Add(seeAlso);
  }
  Select(selected);
}

// 22: constructor initializer lists and inline bodies.
void TCppImport::ApplySkipBody() {
  sParseStackEntry& e = Top();
  if (e.CodeType == CtorInitList) {
    // "a_{a}": a member's braced initializer, not the body.
    if (initBraces_ > 0) {
      if (Is("{"))
        ++initBraces_;
      else if (Is("}"))
        --initBraces_;
      return;
    }
    // Parentheses of an initializer: a brace inside them is a lambda's or
    // a braced argument's.
    if (Is("(")) {
      ++initParens_;
    } else if (Is(")")) {
      if (initParens_ > 0) --initParens_;
    } else if (Is("{") && (prevEndsName_ || initParens_ > 0)) {
      initBraces_ = 1;
    } else if (Is(";")) {
      initParens_ = 0;
      SetState(ClassBody);
    } else if (Is("{")) {
      initParens_ = 0;
      SetState(InlineBody);
      e.BraceLevel = 1;
    } else if (Is("}")) {
      initParens_ = 0;
      Stack.Pop();
    }
    return;
  }
  if (Is("}")) {
    if (--e.BraceLevel == 0) SetState(ClassBody);
  } else if (Is("{")) {
    ++e.BraceLevel;
  }
}

// 23: a message map.
void TCppImport::ApplyMessageMap() {
  if (!messageMapEnd_) {
    messageMapEnd_ = Is("END_MESSAGE_MAP");
    return;
  }
  // After END_MESSAGE_MAP: its parenthesised argument (the base class)
  // belongs to it; any other token is the class body's again.
  sParseStackEntry& e = Top();
  if (Is("(")) {
    ++e.ParenLevel;
  } else if (e.ParenLevel > 0) {
    if (Is(")")) --e.ParenLevel;
  } else {
    messageMapEnd_ = false;
    SetState(ClassBody);
    Dispatch();
    return;
  }
  if (e.ParenLevel == 0) {
    messageMapEnd_ = false;
    SetState(ClassBody);
  }
}

// 24: DEFINE_GUID(...); is skipped whole.
bool TCppImport::MatchGuid() const {
  return (State() == TopLevel && Is("DEFINE_GUID")) || State() == GuidDecl;
}
void TCppImport::ApplyGuid() {
  if (State() == TopLevel)
    SetState(GuidDecl);
  else if (Is(";"))
    SetState(TopLevel);
}

std::span<const TCppImport::TRule> TCppImport::MemberRules() {
  static const std::span<const TRule> kMembers = [] {
    const std::span<const TRule> all = DispatchRules();
    std::size_t first = 0;
    while (first < all.size() && std::string_view(all[first].Name) != "member message map") ++first;
    std::size_t last = first;
    while (last < all.size() && std::string_view(all[last].Name) != "member token") ++last;
    assert(last < all.size());
    return all.subspan(first, last - first + 1);
  }();
  return kMembers;
}

// 26: the accessor after "read" or "write" of a property.
void TCppImport::ApplyAccessor() {
  sParseStackEntry& e = Top();
  if (!Is("=")) {
    AccessorNames.Add(TokenText);
    SetState(e.CodeType == AccessorName ? MemberDecl : MemberInit);
  }
  if (e.MemberKind == KindMethod && e.ParenLevel > 0) CollectParamName(TokenText);
}

// 27: global declarations (cppimport_types.cpp).
bool TCppImport::MatchGlobal() const {
  const std::uint8_t s = State();
  if (Stack.IsEmpty() && Is("extern")) return true;
  switch (s) {
    case MethodImplHead:
    case MethodImplBody:
    case GlobalDecl:
    case GlobalFuncBody:
    case StaticOrConst:
      return true;
    default:
      break;
  }
  if (Is("static")) return true;
  if (s == TopLevel) return Is("const") || (!Is("}") && !Is(";"));
  return false;
}

void TCppImport::ApplyGlobal() {
  const std::uint8_t s = State();
  if (Stack.IsEmpty() && Is("extern")) return ExternToken();
  if (s == MethodImplHead) return MethodImplHeadToken();
  if (s == MethodImplBody) return MethodImplBodyToken();
  if (s == GlobalDecl) {
    if (Is("(") && WindowToken(2) == "::" && Top().ParenLevel == 0) return MethodDefinitionHead();
    return GlobalDeclToken();
  }
  if (s == GlobalFuncBody) return GlobalFuncBodyToken();
  if (Is("static")) return StaticToken();
  if (Is("const") && s == TopLevel) return ConstToken();
  if (s == StaticOrConst) return StaticOrConstToken();
  GlobalDeclStart();
}

// 28: anything else returns to the top level.
void TCppImport::ApplyOther() { SetState(TopLevel); }

}  // namespace qv
