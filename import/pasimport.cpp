// TPasImport: the dispatch of a token to the rule tables, the step of one
// token, look-ups, and the recovery from constructs the rules do not know.
#include "import/pasimport.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <memory>
#include <span>
#include <vector>

#include "import/parsestates.h"
#include "model/helptopic.h"
#include "model/helptopicfile.h"
#include "model/messages.h"
#include "model/syntaxcolour.h"
#include "model/topicwords.h"
#include "platform/collation.h"
#include "platform/files.h"
#include "platform/textutil.h"
#include "services/options.h"

namespace qv {

using namespace std::string_view_literals;

static_assert(psProcTypeParams == passtate::ParamList, "the comment routing knows this code");
static_assert(psImplParams == passtate::ParamList, "the comment routing knows this code");

std::string TPasImport::Wrapped(const std::string& syntax) {
  return std::string(SyntaxBegin) + syntax + SyntaxEnd;
}

TSection* TPasImport::RecordOf(const TTreeNode* node) {
  return node ? node->RecordAs<TSection>() : nullptr;
}

// ---------------------------------------------------------------------------
// Dispatch

namespace {

const TTokenWords& PascalTokenWords();

// A set of words, each with its number (1, 2, ... in the order given; 0 for
// none), and the look-up of the word a token spells, ASCII letter case
// ignored: one hash of the token's length and its first and last bytes.
class TWordSet {
 public:
  TWordSet() : words_(1) {}
  // Words are blank-separated.
  explicit TWordSet(std::string_view list) : TWordSet() {
    for (const std::string& word : Split(list)) Add(word);
    MapTokenWords();
  }

  // Numbers the words of the tokenizer's table (PascalTokenWords) with
  // this set's numbers, once all words are added.
  void MapTokenWords() {
    const TTokenWords& all = PascalTokenWords();
    for (std::size_t n = 1; n < all.Size(); ++n)
      byTokenWord_[n] = static_cast<std::uint8_t>(Find(std::string_view(all.Word(n))));
  }
  // The number of the word the token spells, from the number the tokenizer
  // gave it (looked up when it gave none).
  std::size_t Find(const TTokenText& token) const {
    const std::uint16_t n = token.Word();
    return n != TTokenText::kUnclassified ? byTokenWord_[n] : Find(std::string_view(token));
  }

  // The number of word (added when new).
  std::size_t Add(const std::string& word) {
    for (std::size_t id = 1; id < words_.size(); ++id)
      if (words_[id] == word) return id;
    assert(words_.size() < 256 && !word.empty());
    assert(word.size() < 32);
    words_.push_back(word);
    maxLength_ = std::max(maxLength_, word.size());
    lengthsByFirst_[static_cast<unsigned char>(word[0])] |= std::uint32_t{1} << word.size();
    std::size_t slot = Hash(word);
    while (slots_[slot] != 0) slot = (slot + 1) % kSlots;
    slots_[slot] = static_cast<std::uint8_t>(words_.size() - 1);
    return words_.size() - 1;
  }
  std::size_t Size() const { return words_.size(); }

  // The number of the word `token` spells; 0 for none.  (Kept out of line:
  // tokens are classified by the tokenizer, and the dispatch of one token
  // stays short.)
  [[gnu::noinline]] std::size_t Find(std::string_view token) const {
    if (token.empty() || token.size() > maxLength_) return 0;
    // Most tokens are ruled out by their first byte and length alone.
    if (!((lengthsByFirst_[static_cast<unsigned char>(Folded(token[0]))] >> token.size()) & 1))
      return 0;
    for (std::size_t slot = Hash(token); slots_[slot] != 0; slot = (slot + 1) % kSlots) {
      const std::string& word = words_[slots_[slot]];
      if (word.size() != token.size()) continue;
      std::size_t i = 0;
      while (i < word.size() && Folded(token[i]) == word[i]) ++i;
      if (i == word.size()) return slots_[slot];
    }
    return 0;
  }

  // The words of a blank-separated list, in lower case.
  static std::vector<std::string> Split(std::string_view list) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < list.size()) {
      const std::size_t end = std::min(list.find(' ', at), list.size());
      if (end > at) {
        std::string word(list.substr(at, end - at));
        for (char& c : word) c = Folded(c);
        out.push_back(std::move(word));
      }
      at = end + 1;
    }
    return out;
  }

 private:
  static constexpr std::size_t kSlots = 256;

  static char Folded(char c) { return IsAsciiUpper(c) ? static_cast<char>(c + 32) : c; }
  static std::size_t Hash(std::string_view word) {
    const auto first = static_cast<unsigned char>(Folded(word.front()));
    const auto last = static_cast<unsigned char>(Folded(word.back()));
    return (first * 7u + last * 3u + word.size() * 31u) % kSlots;
  }

  std::vector<std::string> words_;  // [0] stands for no word
  std::size_t maxLength_ = 0;
  std::array<std::uint8_t, kSlots> slots_{};
  // For each first byte, the lengths of the words that begin with it (one bit each).
  std::array<std::uint32_t, 256> lengthsByFirst_{};
  // This set's number of each word of the tokenizer's table.
  std::array<std::uint8_t, 256> byTokenWord_{};
};

// A rule table's dispatch index, built once from the table: the words of its
// Keys columns, and for every state and every word the rules (one bit each,
// in table order) that the state or the word allows.  A token is classified
// once (which word it spells, if any), and only the rules both allow are
// tried; the first of them that matches still wins.
class TRuleIndex {
 public:
  // A set of rules, one bit per row.
  struct TRows {
    std::uint64_t Bits[2] = {0, 0};
    void Add(std::size_t i) { Bits[i >> 6] |= std::uint64_t{1} << (i & 63); }
  };

  explicit TRuleIndex(std::span<const TPasImport::TRule> rules) : rules_(rules) {
    assert(rules.size() <= 128);
    // Word 0 stands for every token that spells none of the words.
    byWord_.emplace_back();
    for (std::size_t i = 0; i < rules.size(); ++i) {
      for (int s = 0; s < kStates; ++s)
        if (rules[i].States.Has(static_cast<std::uint8_t>(s))) byState_[s].Add(i);
      if (rules[i].Keys.empty()) {
        for (TRows& rows : byWord_) rows.Add(i);
        withoutWords_.Add(i);
        continue;
      }
      for (const std::string& word : TWordSet::Split(rules[i].Keys)) {
        const std::size_t id = words_.Add(word);
        if (id == byWord_.size()) byWord_.push_back(withoutWords_);
        byWord_[id].Add(i);
      }
    }
    words_.MapTokenWords();
  }

  // The table the index was built from.
  std::span<const TPasImport::TRule> Rules() const { return rules_; }
  // The number of the word `token` spells; 0 for none.
  std::size_t WordOf(const TTokenText& token) const { return words_.Find(token); }
  // The rules that state s and word w both allow.
  TRows Candidates(std::uint8_t s, std::size_t word) const {
    TRows rows;
    if (s >= kStates) return rows;
    for (int k = 0; k < 2; ++k) rows.Bits[k] = byState_[s].Bits[k] & byWord_[word].Bits[k];
    return rows;
  }
  // Rule i allows word w (a rule without words allows every token).
  bool Allows(std::size_t i, std::size_t word) const {
    return (byWord_[word].Bits[i >> 6] >> (i & 63)) & 1;
  }

 private:
  static constexpr int kStates = 128;  // every state code is below 128

  std::span<const TPasImport::TRule> rules_;
  TWordSet words_;
  std::array<TRows, kStates> byState_{};
  TRows withoutWords_;
  std::vector<TRows> byWord_;
};

}  // namespace

// The dispatch indexes of the two tables, made once for all importers.
struct TPasImport::TRuleIndexes {
  TRuleIndex Part[2] = {TRuleIndex(InterfaceRules()), TRuleIndex(ImplementationRules())};

  static const TRuleIndexes& Get() {
    static const TRuleIndexes indexes;
    return indexes;
  }
};

const TPasImport::TRuleIndexes& TPasImport::Indexes() { return TRuleIndexes::Get(); }

int TPasImport::FirstMatchingRule(std::span<const TRule> rules, std::uint64_t low,
                                  std::uint64_t high) const {
  const std::uint64_t halves[2] = {low, high};
  for (int k = 0; k < 2; ++k)
    for (std::uint64_t bits = halves[k]; bits != 0; bits &= bits - 1) {
      const int i = k * 64 + std::countr_zero(bits);
      const TRule& rule = rules[static_cast<std::size_t>(i)];
      if (!rule.Matches || (this->*rule.Matches)()) return i;
    }
  return -1;
}

int TPasImport::DispatchIndex() const {
  const TRuleIndex& index = ruleIndexes_->Part[InImplementation ? 1 : 0];
  const std::span<const TRule> rules = index.Rules();
  const std::uint8_t s = State();
  // An "&"-escaped identifier spells no keyword.
  const std::size_t word = TokenEscaped ? 0 : index.WordOf(TokenText);
  const TRuleIndex::TRows candidates = index.Candidates(s, word);
  // Most tokens of a routine body are candidates for no rule at all.
  const int found = (candidates.Bits[0] | candidates.Bits[1]) == 0
                        ? -1
                        : FirstMatchingRule(rules, candidates.Bits[0], candidates.Bits[1]);
#ifndef NDEBUG
  // The index must never hide a rule that would have taken the token: the
  // full scan tests every row's words by comparing the token itself.
  int plain = -1;
  for (std::size_t i = 0; i < rules.size() && plain < 0; ++i) {
    const TRule& rule = rules[i];
    if (!rule.States.Has(s)) continue;
    bool spelled = rule.Keys.empty();
    for (std::string_view list = rule.Keys; !spelled && !list.empty();) {
      const std::size_t end = std::min(list.find(' '), list.size());
      spelled = !TokenEscaped && SameText(TokenText, list.substr(0, end));
      list.remove_prefix(std::min(end + 1, list.size()));
    }
    assert(spelled == index.Allows(i, word));
    if (spelled && (!rule.Matches || (this->*rule.Matches)())) plain = static_cast<int>(i);
  }
  assert(plain == found);
#endif
  return found;
}

const char* TPasImport::DispatchRuleFor() const {
  const int i = DispatchIndex();
  if (i < 0) return "";
  return (InImplementation ? ImplementationRules() : InterfaceRules())[static_cast<std::size_t>(i)]
      .Name;
}

void TPasImport::Dispatch() {
  const int i = DispatchIndex();
  if (i < 0) return;
  const std::span<const TRule> rules = ruleIndexes_->Part[InImplementation ? 1 : 0].Rules();
  (this->*rules[static_cast<std::size_t>(i)].Apply)();
}

// ---------------------------------------------------------------------------
// Construction and options

namespace {

// Words of the Pascal keyword table that are directives only where they
// stand as one; elsewhere (a parameter "Index", a property "Name") they are
// names.  Lower case.
bool IsDirectiveWord(std::string_view lower) {
  static constexpr std::string_view kWords[] = {
      "absolute",  "abstract",   "assembler", "at",          "cdecl",    "contains",
      "default",   "dispid",     "dynamic",   "export",      "external", "far",
      "forward",   "implements", "index",     "message",     "name",     "near",
      "nodefault", "on",         "overload",  "override",    "package",  "pascal",
      "read",      "readonly",   "register",  "reintroduce", "requires", "resident",
      "safecall",  "stdcall",    "stored",    "virtual",     "write",    "writeonly"};
  for (std::string_view w : kWords)
    if (w == lower) return true;
  return false;
}

// The keyword test of the Pascal import's syntax: a directive word is a
// keyword only where the importer reads a directive.
class TPasSyntaxWords : public PascalSyntaxColor {
 public:
  explicit TPasSyntaxWords(const TPasImport& importer) : importer_(importer) {}
  bool IsKeyword(std::string_view word) const override {
    if (!PascalSyntaxColor::IsKeyword(word)) return false;
    if (word.size() > 11) return true;
    return importer_.DirectivePosition() || !IsDirectiveWord(LowerCase(std::string(word)));
  }

 private:
  const TPasImport& importer_;
};

}  // namespace

bool TPasImport::DirectivePosition() const {
  return bracketDepth_ == 0 && !prevIntroducesName_ && !AtLineStart;
}

TPasImport::TPasImport(TImportWorker* worker) : TImport(worker), ruleIndexes_(&Indexes()) {
  SyntaxColour = std::make_unique<TPasSyntaxWords>(*this);
  TokenWords = &PascalTokenWords();
}

TPasImport::~TPasImport() = default;

bool TPasImport::BeforeMode() const {
  const TOptionsForm* o = ImportOptions();
  return o ? o->CommentPos.ItemIndex == 0 : false;
}

int TPasImport::FunctionCommentsMode() const {
  const TOptionsForm* o = ImportOptions();
  return o ? o->FunctionComments.ItemIndex : 2;
}

bool TPasImport::IgnoreAllComments() const {
  const TOptionsForm* o = ImportOptions();
  return o ? o->IgnoreAllComments.Checked : false;
}

bool TPasImport::CommentCollected() const {
  for (const TRtfProps* p :
       {&PendingOverview, &PendingDescription, &PendingCppExample, &PendingCsExample,
        &PendingDelphiExample, &PendingCppSyntax, &PendingCsSyntax, &PendingDelphiSyntax})
    if (!p->Text.empty()) return true;
  return !PendingSeeAlso.empty() || !PendingKeywords.empty() || !PendingLinkTo.empty() ||
         !PendingLinkExample.empty() || PendingTopicId != 0 || PendingContext != 0;
}

void TPasImport::ClearCollected() {
  // Most tokens pass with nothing collected (no comment text has made any
  // storage): only the section goes back to the default, as ClearComments
  // would set it.
  if (CommentTextsHoldStorage()) return ClearComments();
  if (!PendingSeeAlso.empty() || !PendingKeywords.empty() || !PendingLinkTo.empty() ||
      !PendingLinkExample.empty())
    return ClearComments();
  ResetCommentTarget();
}

bool TPasImport::IsRoutineKeyword() const {
  return TokenIs("procedure") || TokenIs("function") || TokenIs("constructor") ||
         TokenIs("destructor");
}

std::uint8_t TPasImport::VisibilityOfToken() const {
  if (TokenIs("public")) return 1;
  if (TokenIs("protected")) return 2;
  if (TokenIs("published")) return 3;
  if (TokenIs("private")) return 4;
  return 0;
}

bool TPasImport::IsVisibilityKeyword() {
  const std::uint8_t v = VisibilityOfToken();
  if (v == 0) return false;
  Top().Visibility = v;
  if (State() != psClassHeader) ClearComments();
  return true;
}

void TPasImport::AppendCommentToTopic(TSection& record) {
  record.DelphiExample.Text = ExampleHeader + Syntax;
}

bool TPasImport::ImportFile(const std::string& path) {
  raw_.Clear();
  recovering_ = false;
  inlineRecord_ = false;
  inlineInRecord_ = false;
  valueParens_ = 0;
  endClosesBody_ = false;
  LastLineEmpty = false;
  storedInFile_.clear();
  overloadRecord_ = nullptr;
  interfaceHeader_ = false;
  bracketDepth_ = 0;
  prevIntroducesName_ = introducesName_ = false;
  // A file that ends inside a declaration (a field's parentheses, a
  // variant, a generic's parameters) leaves none of it to the next file.
  setOf_ = enumOrdinal_ = false;
  fieldNames_ = -1;
  variantParens_ = recordParens_ = 0;
  variantBases_.clear();
  ClearFieldNames();
  genericDepth_ = ancestorAngles_ = 0;
  genericConstraint_ = false;
  skip_ = TSkip::None;
  fileBeforeMode_ = BeforeMode();
  stopCheck_ = 31;  // the first token of a file looks
  includeFolders_.clear();
  includedFiles_.clear();
  defines_.Clear();
  const bool failed = TImport::ImportFile(path);
  includeTexts_.clear();
  // Names of a declaration the file left open never reach the next file.
  DeclaredNames.Clear();
  return failed;
}

// ---------------------------------------------------------------------------
// One token

// The interface part's steps before the rules: the raw nesting, recovery,
// skipped constructs and inline records; true when they took the token.
// (Apart from the routine of every token, so that a token of the
// implementation part costs little.)
bool TPasImport::InterfaceTokenTaken() {
  bool closedByEnd = false;
  const Opener closed = TrackNesting(closedByEnd);
  if (recovering_ && RecoveryToken()) return true;
  if (skip_ != TSkip::None && SkipToken()) return true;
  if (inlineRecord_) {
    // The fields of an inline record make no topics.
    if (raw_.Depth() <= inlineDepth_) {
      if (!inlineInRecord_) {
        Syntax += "... ";
        AppendSyntaxToken(TokenText);
      }
      inlineRecord_ = false;
      inlineInRecord_ = false;
    }
    return true;
  }
  lastClosedByEnd_ = closedByEnd;
  lastClosed_ = closed;
  UpdateEndClosesBody();
  if (MissedImplementation()) {
    // A routine body at the unit level: the implementation part began
    // unseen (its keyword stands in an include file, or a program has no
    // heading).  What follows is read as the implementation part.
    ImportLog("Implementation part assumed at line: " + std::to_string(LineNo) + " of file " +
              ExtractFileName(FileName));
    const bool header = State() == psGlobalRoutine;
    InImplementation = true;
    PendingTrailing = false;
    ResetToUnitLevel();
    SetState(header ? psImplHeader : psIdle);
    CommentOrder = 0;
  }
  return false;
}

void TPasImport::ProcessToken() {
  // A stop request is looked at every few dozen tokens (the test is a call
  // through the worker, and most tokens cost less): the parse still ends
  // within microseconds of it.
  if ((++stopCheck_ & 31) == 0 && Terminated()) {
    StopParsing = true;
    return;
  }
  if (NoImportDepth > 0) return;
  try {
    endClosesBody_ = false;
    ++tokenNumber_;
    TrackDirectiveContext();
    if (!InImplementation && InterfaceTokenTaken()) {
      ReportProgress();
      return;
    }
    CommentPreStep();
    if (AtLineStart && IsImplementationStart()) {
      InImplementation = true;
      PendingTrailing = false;
      if (recovering_ || Stack.Level > 0) ResetToUnitLevel();
      SetState(psIdle);
      ClearComments();
      CommentOrder = 0;
    }
    Dispatch();
    // (An inline record's opener is counted, but it makes no body level; nor
    // does the opener of a class, record or helper whose header is still
    // being read.)
    if (!InImplementation && !recovering_ && !inlineRecord_ && skip_ == TSkip::None &&
        !In({psClassHeader, psRecordKeyword, psHelperHeader, psHelperTarget}) && raw_.Settled() &&
        raw_.Depth() != static_cast<std::size_t>(BodyLevels()))
      BeginRecovery(raw_.Depth() < static_cast<std::size_t>(BodyLevels()));
  } catch (const EParserStack& e) {
    BeginRecovery(e.Overflow);
  }
  ReportProgress();
}

void TPasImport::TrackDirectiveContext() {
  // (What the previous token was is kept until this one is read.)
  const bool introduces = introducesName_;
  introducesName_ = false;
  prevIntroducesName_ = introduces;
  if (TokenType == ttIdentifier) {
    introducesName_ = TokenIs("procedure") || TokenIs("function") || TokenIs("constructor") ||
                      TokenIs("destructor") || TokenIs("property") || TokenIs("operator") ||
                      TokenIs("var") || TokenIs("threadvar") || TokenIs("const") || TokenIs("type");
    return;
  }
  if (TokenText.size() != 1) return;
  switch (TokenText[0]) {
    case '(':
    case '[':
      ++bracketDepth_;
      break;
    case ')':
    case ']':
      if (bracketDepth_ > 0) --bracketDepth_;
      break;
    case '.':
    case ',':
    case ':':
    case '=':
      introducesName_ = true;
      break;
    default:
      break;
  }
}

bool TPasImport::MissedImplementation() const {
  if (Stack.Level != 0 || recovering_ || skip_ != TSkip::None) return false;
  if (State() == psIdle)
    return TokenIs("begin") || TokenIs("asm") ||
           (AtLineStart && (TokenIs("constructor") || TokenIs("destructor")));
  // "procedure TFoo.Bar": a method's heading.
  return State() == psGlobalRoutine && !Top().NameComplete && TokenType == ttIdentifier &&
         TokenText.find('.') != std::string::npos;
}

void TPasImport::UpdateEndClosesBody() {
  endClosesBody_ = lastClosedByEnd_ && lastClosed_ != Opener::Block && !AtLineStart &&
                   raw_.Depth() < static_cast<std::size_t>(BodyLevels());
}

void TPasImport::Redispatch() {
  UpdateEndClosesBody();
  Dispatch();
}

void TPasImport::ReportProgress() {
  // (An include file's positions are not the unit's.)
  if (AtLineStart && includeFolders_.size() <= 1) ShowProgress();
}

void TPasImport::ClearImages(TTreeNode* node) {
  const TSection* rec = RecordOf(node);
  if (!rec) return;
  auto bare = [](const TTreeNode* n) {
    return !n || (n->ImageIndex() == -1 && n->SelectedIndex() == -1);
  };
  if (bare(node) && bare(rec->HierarchyNode) && bare(rec->ContentsNode)) return;
  SetNodeImages(node, -1, -1, -1);
}

bool TPasImport::In(std::initializer_list<std::uint8_t> states) const {
  for (std::uint8_t s : states)
    if (s == State()) return true;
  return false;
}

void TPasImport::CommentPreStep() {
  SectionFromTag = false;  // a tag's section holds for the comment text up to the next token
  const std::uint8_t state = State();
  if (state == psIdle || state == psMemberIdle || state == psRecordBody) {
    // The directive test runs for every token of these states: only asked
    // when its answer matters.
    const auto directive = [this] {
      return TokenIs("virtual") || TokenIs("abstract") || TokenIs("static") ||
             TokenIs("reintroduce") || TokenIs("override") || TokenIs("final") ||
             TokenIs("safecall") || TokenIs("deprecated");
    };
    if (!(CommentOrder == 2 && directive())) {
      const bool before = fileBeforeMode_;
      if ((!before || CommentOrder == 4) && TokenText != ";"sv) {
        ClearCollected();
        CommentOrder = 0;
      } else if (before && CommentOrder == 2) {
        ClearCollected();
        CommentOrder = 0;
      } else if (CommentOrder == 0 && PendingTrailing && before) {
        ClearCollected();
      }
    }
  }
  if (CommentOrder == 0)
    CommentOrder = 4;
  else if (CommentOrder == 1)
    CommentOrder = 2;
}

// ---------------------------------------------------------------------------
// Look-ups

bool TPasImport::Deleted(const std::string& name) const {
  return DeletedTopics && DeletedTopics->IndexOf(name) >= 0;
}

bool TPasImport::MemberDeleted(const std::string& name) const {
  // (The path is only built when the list holds anything.)
  return DeletedTopics && DeletedTopics->Count() > 0 && Deleted(ClassNodeText() + "." + name);
}

bool TPasImport::GlobalDeleted(const std::string& name) const {
  return Deleted(GlobalsName) || Deleted(GlobalsName + "." + name);
}

TTreeNode* TPasImport::FindTopLevelType(std::string_view name) {
  return TopicsTreeView ? TopicsTreeView->Items.FindTopLevel(name) : nullptr;
}

TTreeNode* TPasImport::FindMember(TTreeNode* cls, std::uint8_t kind, std::string_view name) {
  if (!cls) return nullptr;
  if (kind == KindNone) {
    for (std::uint8_t k : {KindMethod, KindProperty, KindEvent})
      if (TTreeNode* n = FindMember(cls, k, name)) return n;
    return nullptr;
  }
  TTreeNode* group = cls->Level() == 1 ? cls : FindChildOfKind(cls, kind);
  if (name.empty() || !group) return group;
  return group->FindChild(name);
}

TTreeNode* TPasImport::FindPath(std::string_view path) {
  if (TTreeNode* whole = FindTopLevelType(path)) return whole;
  const std::size_t dot = path.find('.');
  if (dot == std::string::npos) return nullptr;
  TTreeNode* cls = FindTopLevelType(path.substr(0, dot));
  if (!cls) return nullptr;
  const std::string_view rest = path.substr(dot + 1);
  const std::size_t dot2 = rest.find('.');
  const std::string_view group = dot2 == std::string::npos ? rest : rest.substr(0, dot2);
  if (const int kind = GroupKindOf(group); kind != 0)
    return FindMember(cls, static_cast<std::uint8_t>(kind),
                      dot2 == std::string::npos ? "" : rest.substr(dot2 + 1));
  if (dot2 != std::string::npos) return nullptr;
  return FindMember(cls, KindNone, rest);
}

TTreeNode* TPasImport::FindOrMakeGlobals() {
  TTreeNode* globals = FindTopLevelType(GlobalsName);
  if (!globals) globals = AddTypeTopic(GlobalsName, false);
  // (Found again on a re-import: it holds what this file declares.)
  if (TSection* rec = RecordOf(globals)) rec->Imported = 1;
  Select(globals);
  return globals;
}

std::string TPasImport::RoutinePath() const {
  return MemberName.find('.') != std::string::npos ? MemberName : GlobalsName + "." + MemberName;
}

TTreeNode* TPasImport::TypesNode() {
  if (!ContentsTree) return nullptr;
  if (!TypesContentsNode) {
    TTreeNode* types = FindTopicByPath(*ContentsTree, "Types");
    if (!types) {
      types = ContentsTree->Items.Add(nullptr, "Types");
      types->SetImageIndex(-1);
      types->SetSelectedIndex(-1);
    }
    TypesContentsNode = types;
  }
  return TypesContentsNode.get();
}

// ---------------------------------------------------------------------------
// Raw nesting and recovery

namespace {

// The tokens the raw nesting looks at, numbered as kNestingWords lists them.
enum TNestingWord : std::uint8_t {
  nwOther,
  nwEnd,
  nwBegin,
  nwTry,
  nwAsm,
  nwCase,
  nwRecord,
  nwHelper,
  nwClass,
  nwObject,
  nwInterface,
  nwDispinterface,
  nwAbstract,
  nwSealed,
  nwType,
  nwEquals,
  nwPacked,
  nwBitpacked,
  nwGreaterEqual,
  nwOpen,
  nwClose,
  nwSemicolon,
  nwOf,
  nwObjcClass,  // Objective-Pascal's objcclass, objcprotocol, objccategory
  nwObjcProtocol,
  nwObjcCategory,
  nwExternal,
  nwName,
};
constexpr std::string_view kNestingWords =
    "end begin try asm case record helper class object interface dispinterface abstract sealed "
    "type = packed bitpacked >= ( ) ; of objcclass objcprotocol objccategory external name";
const TWordSet& NestingWords() {
  static const TWordSet words(kNestingWords);
  assert(words.Size() == nwName + 1u);
  return words;
}

// Every word the rule tables and the nesting ask about: the tokenizer
// classifies each token by these once.
const TTokenWords& PascalTokenWords() {
  static const TTokenWords words = [] {
    TTokenWords all;
    for (const auto& rules : {TPasImport::InterfaceRules(), TPasImport::ImplementationRules()})
      for (const TPasImport::TRule& rule : rules)
        if (!rule.Keys.empty()) all.AddList(rule.Keys);
    all.AddList(kNestingWords);
    return all;
  }();
  return words;
}

}  // namespace

TPasImport::Opener TPasImport::TrackNesting(bool& closedByEnd) {
  closedByEnd = false;
  Opener closed = Opener::Block;
  // (Only an identifier can spell a word of letters.)
  const auto w = static_cast<std::uint8_t>(TokenEscaped ? 0 : NestingWords().Find(TokenText));
  bool consumed = false;
  if (raw_.pendingClass) {
    if (raw_.pendingParens > 0) {
      if (w == nwOpen) ++raw_.pendingParens;
      if (w == nwClose && --raw_.pendingParens == 0) raw_.pendingAfterParens = true;
      consumed = true;
    } else if (!raw_.pendingAfterParens && w == nwOpen) {
      raw_.pendingParens = 1;
      consumed = true;
    } else if (!raw_.pendingAfterParens && (w == nwAbstract || w == nwSealed)) {
      consumed = true;  // "class abstract(TBase)": the ancestors may follow
    } else if (!raw_.pendingAfterParens &&
               (w == nwExternal || w == nwName ||
                (TokenType == ttString &&
                 (raw_.prevWord == nwName || raw_.prevWord == nwExternal)))) {
      // "objcclass external name 'NSView'", "class external 'java.lang' name
      // 'Object'": may still be a forward one
      consumed = true;
    } else {
      // A forward declaration, a class reference or a one-line class has no "end".
      raw_.pendingClass = false;
      const bool opens =
          raw_.pendingAfterParens ? w != nwSemicolon : (w != nwSemicolon && w != nwOf);
      raw_.pendingAfterParens = false;
      if (opens) raw_.open.push_back(Opener::Class);
    }
  }
  if (!consumed && TokenType == ttIdentifier) {
    const std::uint8_t prev = raw_.prevWord;
    if (w == nwEnd) {
      if (!raw_.open.empty()) {
        closed = raw_.open.back();
        raw_.open.pop_back();
        closedByEnd = true;
      }
    } else if (w == nwBegin || w == nwTry || w == nwAsm) {
      raw_.open.push_back(Opener::Block);
    } else if (w == nwCase) {
      // The variant part of a record shares the record's "end".
      if (raw_.open.empty() || raw_.open.back() != Opener::Record)
        raw_.open.push_back(Opener::Block);
    } else if (w == nwRecord) {
      // A "record" constraint of a type parameter ("<K: record>") or in a
      // routine heading opens nothing.
      if (!In({psGenericParams, psRoutineName, psMemberTail, psMemberParams, psGlobalRoutine,
               psGlobalParams}))
        raw_.open.push_back(Opener::Record);
    } else if (w == nwHelper && prev == nwType) {
      raw_.open.push_back(Opener::Class);  // "type helper for": no "type" opens a body
    } else if ((w == nwClass || w == nwObject || w == nwInterface || w == nwDispinterface ||
                w == nwObjcClass || w == nwObjcProtocol || w == nwObjcCategory) &&
               (prev == nwEquals || prev == nwPacked || prev == nwBitpacked ||
                prev == nwGreaterEqual)) {  // (">=": "TBox<T>=class")
      raw_.pendingClass = true;
    }
  }
  raw_.prevWord = w;
  return closed;
}

int TPasImport::BodyLevels() const {
  int levels = 0;
  for (int i = 1; i <= Stack.Level; ++i)
    if (Stack.Entries[static_cast<std::size_t>(i)].OpenBracket != '[') ++levels;
  return levels;
}

void TPasImport::BeginRecovery(bool overflow) {
  // Declarations up to the next point where the unit level is certain are
  // lost: an ERROR line, so that a script's exit code tells.
  ImportLog(kMsgErrorPrefix +
            StackErrorLine(
                EParserStack(overflow ? kParserStackOverflow : kParserStackUnderflow, overflow)) +
            ": declarations skipped up to the next section");
  ++RecoveryCount;
  ++FileErrors;
  recovering_ = true;
  inlineRecord_ = false;
  if (raw_.Depth() == 0 && raw_.Settled() && TokenText == ";"sv) ResetToUnitLevel();
}

bool TPasImport::RecoveryToken() {
  if (AtLineStart && TokenType == ttIdentifier) {
    const bool unitSection = TokenIs("implementation") || TokenIs("resourcestring");
    const bool section = TokenIs("type") || TokenIs("var") || TokenIs("const");
    // Sections of the same names may stand inside a class.
    const bool inClass = !raw_.open.empty() && raw_.open.back() == Opener::Class;
    if (unitSection || (section && (raw_.Depth() == 0 || !inClass))) {
      raw_.Clear();
      ResetToUnitLevel();
      return false;
    }
  }
  if (raw_.Depth() == 0 && raw_.Settled() && TokenText == ";"sv) ResetToUnitLevel();
  return true;
}

void TPasImport::BeginSkip(TSkip kind, const std::string& what, int line) {
  ImportLog("Skipped " + what + " at line: " + std::to_string(line) + " of file " +
            ExtractFileName(FileName));
  skip_ = kind;
  skipResume_ = State();
  // A nested type section ends at the depth of the body it stands in; a
  // construct whose opener was counted ends when that opener is closed.
  skipDepth_ = kind == TSkip::NestedTypes || raw_.Depth() == 0 ? raw_.Depth() : raw_.Depth() - 1;
  ClearComments();
  Syntax.clear();
}

bool TPasImport::MemberSectionToken() const {
  return VisibilityOfToken() != 0 || TokenIs("strict") || IsRoutineKeyword() ||
         TokenIs("property") || TokenIs("class") || TokenIs("var") || TokenIs("threadvar") ||
         TokenIs("const") || TokenIs("operator");
}

bool TPasImport::SkipToken() {
  const std::size_t depth = raw_.Depth();
  if (skip_ == TSkip::NestedTypes) {
    if (depth < skipDepth_ ||
        (depth == skipDepth_ && raw_.Settled() && AtLineStart && MemberSectionToken())) {
      skip_ = TSkip::None;
      SetState(skipResume_);
      return false;
    }
    return true;
  }
  if (depth < skipDepth_ || (depth == skipDepth_ && raw_.Settled() && TokenText == ";"sv)) {
    skip_ = TSkip::None;
    SetState(psIdle);
    ClearComments();
    CommentOrder = 0;
    return depth == skipDepth_;  // its ";" belongs to it
  }
  return true;
}

void TPasImport::BeginHelper(const char* kind) {
  Top().Ancestors.clear();
  helperKind_ = kind;
  helperLine_ = LineNo;
  helperTarget_.clear();
  SetState(psHelperHeader);
}

void TPasImport::HelperTargetRule() {
  if (TokenType == ttIdentifier && (helperTarget_.empty() || helperTarget_.ends_with("."))) {
    helperTarget_ += TokenText;
    return;
  }
  if (TokenText == "."sv && !helperTarget_.empty()) {
    helperTarget_ += ".";
    return;
  }
  // The header is complete: a unit-qualified name stands for its last part.
  const std::size_t dot = helperTarget_.rfind('.');
  const std::string target =
      dot == std::string::npos ? helperTarget_ : helperTarget_.substr(dot + 1);
  TTreeNode* node = target.empty() ? nullptr : FindTopLevelType(target);
  if (!node || Deleted(target) || IsGlobalsWord(target)) {
    BeginSkip(TSkip::Construct, helperKind_ + " " + Top().Name + " for " + helperTarget_,
              helperLine_);
    if (!SkipToken()) Redispatch();
    return;
  }
  SetState(psIdle);
  SkipDecl = false;
  Select(node);
  PushClassLevel(node, psMemberIdle, 1);
  ClearComments();
  Syntax.clear();
  if (TokenText != ";"sv) Redispatch();
}

void TPasImport::GenericParameterRule() {
  // The topic's name takes the parameters' names ("TBox<T, K>"); the text as
  // written, constraints and all, is the declaration's.
  std::string& name = Top().Name;
  const TTokenText& t = TokenText;
  const int depth = genericDepth_;
  if (t == "<"sv) ++genericDepth_;
  if (t == ">"sv || t == ">="sv) --genericDepth_;
  if (t == ">="sv) {
    genericText_ += ">";
  } else if (t == ","sv || t == ":"sv || t == ";"sv) {
    genericText_ += t + " ";
  } else {
    genericText_ += t;
  }
  if (depth == 1) {
    if (t == ","sv || t == ";"sv) {
      name += ", ";
      genericConstraint_ = false;
    } else if (t == ":"sv) {
      genericConstraint_ = true;
    } else if (genericDepth_ == 0) {
      name += ">";
    } else if (!genericConstraint_ && t != "<"sv) {
      name += t;
    }
  }
  if (genericDepth_ > 0) return;
  SetState(psDeclName);
  if (t == ">="sv) {
    // "TBox<T>= class": the "=" of the declaration came with the ">".
    SetState(psDeclEquals);
    Syntax = genericText_ + " = ";
  }
}

const std::string& TPasImport::DeclaredText() const {
  return genericText_.empty() ? Top().Name : genericText_;
}

void TPasImport::TakeOverOldGenericName() {
  // Earlier imports named a generic type with its constraints
  // ("TObjectList<T: class>"): that topic is the type's.
  if (genericText_.empty() || genericText_ == Top().Name || !TopicsTreeView) return;
  TTreeNode* first = TopicsTreeView->Items.GetFirstNode();
  if (FindTopicNode(Top().Name, KindClass, first)) return;
  TTreeNode* old = FindTopicNode(genericText_, KindClass, first);
  if (!old) return;
  old->SetText(Top().Name);
  if (TSection* rec = RecordOf(old)) {
    if (rec->HierarchyNode) rec->HierarchyNode->SetText(Top().Name);
    if (rec->ContentsNode) rec->ContentsNode->SetText(Top().Name);
  }
  ImportLog("Generic type renamed: " + genericText_ + " is now " + Top().Name);
}

void TPasImport::NoteGenericTopic(const TTreeNode* node) {
  if (!node) return;
  const std::string& text = node->Text();
  const std::size_t open = text.find('<');
  if (open == std::string::npos || open == 0) return;
  genericTopics_.emplace(GenericKey(text.substr(0, open), GenericArity(text, open)), text);
}

int TPasImport::GenericArity(std::string_view text, std::size_t open) {
  int depth = 0;
  int arity = 1;
  for (std::size_t i = open; i < text.size(); ++i) {
    if (text[i] == '<') ++depth;
    if (text[i] == '>') --depth;
    if (depth == 1 && (text[i] == ',' || text[i] == ';')) ++arity;
  }
  return arity;
}

std::string TPasImport::GenericKey(std::string_view base, int arity) {
  return LowerCase(base) + "/" + std::to_string(arity);
}

std::string TPasImport::GenericAncestor(const std::string& written) const {
  // "TCustomList<T>", "TList<Integer>": the generic topic of that name and
  // number of parameters, when this run knows one.
  const std::size_t open = written.find('<');
  if (open == std::string::npos || open == 0) return written;
  const auto it = genericTopics_.find(
      GenericKey(std::string_view(written).substr(0, open), GenericArity(written, open)));
  return it == genericTopics_.end() ? written : it->second;
}

void TPasImport::ResetToUnitLevel() {
  Stack.Reset();
  skip_ = TSkip::None;
  ClearFieldNames();
  ClearComments();
  CommentOrder = 0;
  Syntax.clear();
  DeclaredNames.Clear();
  SkipDecl = false;
  SkipMember = false;
  PendingTrailing = false;
  InPreprocessor = false;
  InArrayBounds = false;
  FieldTypeSeen = false;
  valueParens_ = 0;
  inlineRecord_ = false;
  recovering_ = false;
  inlineInRecord_ = false;
  CurrentTopic.reset();
}

}  // namespace qv
