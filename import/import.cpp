/*
 * Imports one source file at a time into the help project. ImportFile clears the per-file state,
 * reads and converts the bytes, then passes them to ImportExamples or Parse, and settles what was
 * held back even when that step failed. Around it stand tools for the parse: a bounded stack of
 * open declarations, a hash table of what has been stored per record, and builders of declaration
 * syntax as RTF. Log lines gather in pendingLog_ and reach the message log through the main
 * thread's queue, in batches while a file is running.
 */
#include "import/import.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "import/doccomments.h"
#include "import/pasconditionals.h"
#include "model/messages.h"
#include "model/syntaxcolour.h"
#include "model/topicwords.h"
#include "platform/collation.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/textutil.h"
#include "platform/thread.h"
#include "services/busyform.h"
#include "services/options.h"
#include "services/quorvelform.h"

namespace qv {

namespace {

bool IsWordChar(char c) { return IsAsciiAlnum(c) || c == '_'; }

// What the first byte of a syntax token decides, in one table look-up:
// the blank before the token goes; no blank follows it; it is escaped; it
// opens a quoted string; it may start a keyword.
enum : std::uint8_t {
  kDropBlank = 1,
  kNoBlankAfter = 2,
  kEscaped = 4,
  kQuote = 8,
  kLetter = 16,
};

// One byte may carry several flags: "(" has kDropBlank and kNoBlankAfter, so the tokens f ( x )
// come out as "f(x) ", while "," has kDropBlank alone and gives "a, b". The index is cast to
// unsigned char because a plain char above 127 can be negative.
constexpr std::array<std::uint8_t, 256> MakeTokenBytes() {
  std::array<std::uint8_t, 256> t{};
  auto mark = [&t](std::string_view bytes, std::uint8_t flag) {
    for (char c : bytes) t[static_cast<unsigned char>(c)] |= flag;
  };
  mark(":;,.()=[]", kDropBlank);
  mark("~.&=]-[$(", kNoBlankAfter);
  mark("{}\\", kEscaped);
  mark("'\"", kQuote);
  for (int c = 'A'; c <= 'Z'; ++c) t[static_cast<std::size_t>(c)] |= kLetter;
  for (int c = 'a'; c <= 'z'; ++c) t[static_cast<std::size_t>(c)] |= kLetter;
  return t;
}
constexpr std::array<std::uint8_t, 256> kTokenBytes = MakeTokenBytes();

// Position of `name` as a whole word of an RTF text, outside control words
// ("\b", "\f4") and escapes; npos when absent.
std::size_t FindWord(const std::string& text, const std::string& name) {
  if (name.empty()) return std::string::npos;
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    // Skips a backslash, the letters, an optional minus and the digits, so markup never passes for
    // a name: looking for "b" in "\b int\b0 b;" gives 10, the last "b".
    if (c == '\\') {
      ++i;
      if (i < text.size() && IsAsciiLetter(text[i])) {
        while (i < text.size() && IsAsciiLetter(text[i])) ++i;
        if (i < text.size() && text[i] == '-') ++i;
        while (i < text.size() && IsAsciiDigit(text[i])) ++i;
      } else if (i < text.size()) {
        ++i;  // an escaped character
      }
      continue;
    }
    // The whole run is taken before comparing, so "count" is not found inside "counter". The
    // comparison is case-sensitive.
    if (IsWordChar(c)) {
      std::size_t start = i;
      while (i < text.size() && IsWordChar(text[i])) ++i;
      if (text.compare(start, i - start, name) == 0) return start;
      continue;
    }
    ++i;
  }
  return std::string::npos;
}

}  // namespace

// ---------------------------------------------------------------------------
// Parse stack

void TParseStack::Push() {
  // Level is the index of the top entry, so kEntries - 1 is its highest value. The check comes
  // before any change, which leaves the stack as it was when this throws.
  if (Level >= kEntries - 1) throw EParserStack(kParserStackOverflow, true);
  ++Level;
  Top() = sParseStackEntry{};
}

void TParseStack::Pop() {
  // Entry 0 is the base and can't be popped. The entry given up keeps its old contents until Push
  // clears it for reuse.
  if (Level <= 0) throw EParserStack(kParserStackUnderflow, false);
  --Level;
}

void TParseStack::Reset() {
  Level = 0;
  Entries[0] = sParseStackEntry{};
}

// Looks at the entry below the top. At level 0 or 1 there is no enclosing declaration but the
// base, so the answer is true whatever entry 0 holds.
bool TParseStack::ParentVisible() const {
  if (Level <= 1) return true;
  std::uint8_t v = Entries[static_cast<std::size_t>(Level - 1)].Visibility;
  return v == 1 || v == 2;
}

// ---------------------------------------------------------------------------
// Store marks

std::size_t TStoreMarks::Home(const TSection* record) const {
  // Multiplying spreads the address over the upper bits, since the low bits of aligned pointers
  // hardly differ. The mask works as a modulo because the table size is a power of two. Don't call
  // this with an empty table: size() - 1 would wrap round.
  const auto key = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(record));
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & (slots_.size() - 1);
}

// Linear probing from the home slot. The loop ends because FirstStore keeps at least half of the
// slots empty. A null record marks an empty slot, so null can't serve as a key.
TStoreMarks::Slot* TStoreMarks::Find(const TSection* record) {
  if (slots_.empty()) return nullptr;
  for (std::size_t i = Home(record);; i = (i + 1) & (slots_.size() - 1)) {
    Slot& s = slots_[i];
    if (s.record == record) return &s;
    if (s.record == nullptr) return nullptr;
  }
}

// The mask changes with the size, so each entry must be placed again rather than copied to its old
// index. The new table is in place before the loop because Home reads slots_.size().
void TStoreMarks::Grow() {
  std::vector<Slot> old =
      std::exchange(slots_, std::vector<Slot>(slots_.empty() ? 64 : slots_.size() * 2));
  for (const Slot& o : old) {
    if (o.record == nullptr) continue;
    std::size_t i = Home(o.record);
    while (slots_[i].record != nullptr) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = o;
  }
}

// True the first time a section is stored for the record, false after that until Forget or Clear.
// Growth comes first, which also gives an empty table its 64 slots before Home is called. With 64
// slots the 33rd record triggers it: 33 * 2 = 66 > 64.
bool TStoreMarks::FirstStore(const TSection* record, TStoreMark section) {
  if ((size_ + 1) * 2 > slots_.size()) Grow();
  std::size_t i = Home(record);
  while (slots_[i].record != nullptr && slots_[i].record != record)
    i = (i + 1) & (slots_.size() - 1);
  Slot& s = slots_[i];
  if (s.record == nullptr) {
    s.record = record;
    ++size_;
  }
  const bool first = (s.bits & section) == 0;
  s.bits = static_cast<std::uint16_t>(s.bits | section);
  return first;
}

// The cast only lets this share Find, which changes nothing in the table.
bool TStoreMarks::Stored(const TSection* record, TStoreMark section) const {
  const Slot* s = const_cast<TStoreMarks*>(this)->Find(record);
  return s != nullptr && (s->bits & section) != 0;
}

void TStoreMarks::Forget(const TSection* record) {
  Slot* s = Find(record);
  if (s == nullptr) return;
  // Backward shift: the entries after the hole that may sit in it move up,
  // so no probe sequence is broken.
  const std::size_t mask = slots_.size() - 1;
  std::size_t hole = static_cast<std::size_t>(s - slots_.data());
  for (std::size_t j = (hole + 1) & mask; slots_[j].record != nullptr; j = (j + 1) & mask) {
    // With the hole at 5 and j at 6, an entry whose home is 6 stays (0 >= 1 fails), but one whose
    // home is 5 moves down (1 >= 1). Masking the differences keeps this right across the end of
    // the table: hole 63, j 0, home 63 also gives 1 >= 1.
    const std::size_t home = Home(slots_[j].record);
    // j's entry may fill the hole when its home is not in (hole, j].
    if (((j - home) & mask) >= ((j - hole) & mask)) {
      slots_[hole] = slots_[j];
      hole = j;
    }
  }
  // A moved entry leaves its old copy behind, and the last hole is where the final copy sits, so
  // it is emptied after the walk.
  slots_[hole] = Slot{};
  --size_;
}

void TStoreMarks::Clear() {
  slots_.clear();
  size_ = 0;
}

// ---------------------------------------------------------------------------
// Worker

int TImportWorker::SyncMessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                                  int helpContext) {
  // The lambda writes to this local by reference and the value is read straight after Post, so the
  // code relies on Post returning only once the dialog has been answered.
  int answer = mrNone;
  MainThreadQueue::Instance().Post(
      [&] { answer = Dlg().MessageDlg(text, type, buttons, helpContext); });
  return answer;
}

// Null while there is no options form, so callers must test the result.
const TOptionsForm* ImportOptions() { return OptionsForm; }

TTreeNode* TImport::SelectedNode() const {
  return TopicsTreeView ? TopicsTreeView->Selected() : nullptr;
}

TSection* TImport::SelectedTopic() const {
  TTreeNode* n = SelectedNode();
  return n ? n->RecordAs<TSection>() : nullptr;
}

void TImport::Select(TTreeNode* node) {
  if (TopicsTreeView && TopicsTreeView->Selected() != node) TopicsTreeView->SetSelected(node);
}

namespace {

// A link written with C++ scope or member operators names the topic path
// with dots.
std::string DottedReference(const std::string& line) {
  // Both operators end up as dots: "TForm::Canvas->Pen" becomes "TForm.Canvas.Pen".
  std::string out = ScopeToDots(UnescapeCommentText(line));  // a reference, not RTF
  for (std::size_t at = 0; (at = out.find("->", at)) != std::string::npos; ++at)
    out.replace(at, 2, 1, '.');
  return out;
}

}  // namespace

// Returns true when the current section takes references or settings, and false when the line is
// ordinary text that the caller must still place. See-also and keyword lines are passed to
// AddListItems with their pending list; for the link and topic id sections a later line replaces
// an earlier one. A topic id that isn't a number becomes 0.
bool TImport::StoreReferenceLine(const std::string& line) {
  switch (CurrentSection) {
    case csSeeAlso:
      AddListItems(ScopeToDots(line), PendingSeeAlso);  // stored with dots, as a load keeps them
      return true;
    case csKeywords:
      AddListItems(line, PendingKeywords);
      return true;
    case csLinkedTo:
      PendingLinkTo = DottedReference(line);
      return true;
    case csLinkedToExample:
      PendingLinkExample = DottedReference(line);
      return true;
    case csTopicId:
      PendingTopicId = StrToIntDef(line, 0);
      return true;
    case csContextHelp:
      // Any word but "true" or "false" leaves PendingContext unchanged.
      if (SameText(line, "true")) PendingContext = 2;
      if (SameText(line, "false")) PendingContext = 1;
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------
// Construction

TImport::TImport(TImportWorker* worker) : Thread(worker) {
  // Options are copied here, so changing them on the form during a run doesn't affect this
  // importer; DefaultSection is the exception, as it is read again later. Without a main form,
  // worker or options form the matching members keep their defaults.
  GlobalsName = _("Globals");
  LocalsName = _("Locals");
  for (int kind = 1; kind <= 3; ++kind)
    groupWords_[static_cast<std::size_t>(kind - 1)] = _(GroupWord(kind));
  if (QuorvelForm) {
    TopicsTreeView = &QuorvelForm->TopicsTreeView;
    HierarchyTree = &QuorvelForm->HierarchyTree;
    ContentsTree = &QuorvelForm->ContentsTree;
    ErrorLog = &QuorvelForm->ErrorLog;
    SeeAlsoItems = &QuorvelForm->SeeAlsoEdit.Items;
  }
  if (worker) {
    OptImportIgnoreGetSet = worker->ImportIgnoreGetSet;
    OptImportHierarchyOnly = worker->ImportHierarchyOnly;
    OptImportSDKHierarchyOnly = worker->ImportSDKHierarchyOnly;
    OptIgnorePropFuncs = worker->IgnorePropFuncs;
    OptCreateDestroyInherited = worker->CreateDestroyInherited;
    OptNoPMEContents = worker->NoPMEContents;
  }
  // Must follow the copying of the worker's values, which would otherwise overwrite it.
  if (OptImportHierarchyOnly || OptImportSDKHierarchyOnly) OptNoPMEContents = true;
  if (const TOptionsForm* o = ImportOptions()) {
    PtrButtsVars = o->PtrButtsVars.Checked;
    OptPrivateVars = o->ImportPrivateVars.Checked;
    OptPrivateFuncs = o->ImportPrivateFuncs.Checked;
    OptProtectedVars = o->ImportProtectedVars.Checked;
    OptProtectedFuncs = o->ImportProtectedFuncs.Checked;
    OptLocalVars = o->ImportLocalVars.Checked;
    OptLocalFuncs = o->ImportLocalFuncs.Checked;
    // DocTags is on for either "@" style, and PasDocMode tells which of the two. When XmlDocMode
    // is on as well, ProcessDocTag lets it win.
    DocTags = o->JavaDoc.Checked || o->PasDoc.Checked;
    PasDocMode = o->PasDoc.Checked;
    XmlDocMode = o->XmlDoc.Checked;
  }
}

TImport::~TImport() {
  // Hands on lines still queued, such as those held by HoldFileLog. An exception leaving a
  // destructor would end the program, hence the catch.
  try {
    FlushLog();
  } catch (...) {
    // The message log is gone with the run: nothing left to tell it.
  }
}

// Importers running under the same worker share its marks, so what one file stored is known to the
// next. Without a worker the marks live as long as this object.
TStoreMarks& TImport::Marks() { return Thread ? Thread->StoreMarks : ownMarks_; }

bool TImport::Terminated() const { return Thread && Thread->ImportTerminated(); }

// ---------------------------------------------------------------------------
// One file

bool TImport::ReadSource(const std::string& path, std::string& bytes) {
  // The bar shows the reading of a big file in thousandths; the parse then
  // counts the bytes.
  constexpr int kReadScale = 1000;
  bool shown = false;
  return ReadFileBytes(path, bytes, [&](std::uint64_t done, std::uint64_t total) {
    // Smaller files leave the bar alone. For a big one the maximum is set at the first report, and
    // ImportFile sets it again before parsing.
    if (total < kReadProgressStep) return;
    if (!shown) {
      shown = true;
      BusyProgressMax(kReadScale);
    }
    // For example, 3 MB read of 12 MB gives 250. The product is formed in 64 bits, and the min
    // keeps the position at 1000 or below.
    BusyProgressPosition(
        static_cast<int>(std::min<std::uint64_t>(done, total) * kReadScale / total));
  });
}

// The result is true when the import failed. A path that doesn't exist returns false before
// anything is logged.
bool TImport::ImportFile(const std::string& path) {
  // The file's log lines reach the message log in one hand-off when the
  // file is done, however it ends: a hand-off per line would cost the GUI
  // thread a wake-up each.
  struct TLogBatch {
    TImport& imp;
    explicit TLogBatch(TImport& i) : imp(i) { imp.batchingLog_ = true; }
    ~TLogBatch() {
      imp.batchingLog_ = false;
      // Held lines stay in pendingLog_ for a later FlushLog, at the latest the one in the
      // destructor.
      if (imp.HoldFileLog) return;
      try {
        imp.FlushLog();
      } catch (...) {
        // Only when the message log itself failed: nothing to tell it.
      }
    }
  } batch(*this);
  KeepLineBreaks = false;
  NoImportDepth = 0;
  SkipDecl = false;
  if (!FileExists(path)) return false;

  TagLinePrefix = '@';
  TagLineSeparator = '|';
  ClearComments();
  CurrentTopic.reset();  // a comment of this file never reaches a topic of the last one
  ReplacedSections = 0;
  KeptSections = 0;
  FileErrors = 0;
  PendingTrailing = false;
  FileName = path;
  UnitName = ChangeFileExt(ExtractFileName(path), "");
  ImportLog(_("Importing from file: "), ExtractFileName(path));

  InImplementation = false;
  Stack.Reset();
  BusyProgressPosition(0);
  shownPos_ = 0;
  loggedPos_ = 0;
  BusyProgressVisible(true);

  const TOptionsForm* o = ImportOptions();
  // No form or no selection gives -1 and so section 0. BeginDocComment repeats this choice for
  // comments outside PasDoc mode; in PasDoc mode the section set here carries on.
  int defaultSection = o ? o->DefaultSection.ItemIndex : -1;
  CurrentSection = static_cast<std::uint8_t>(defaultSection >= 0 ? defaultSection : 0);
  CommentOrder = 0;
  // ConvertHtmlLinks puts this before a class written without a dot, so while it is unchanged
  // "{@link TBar}" in Foo.pas points to "Foo.TBar".
  Namespace = UnitName;

  bool failed = false;
  // The buffer is a member, so it outlives the call to Parse, which gets only a view of it.
  // Nothing may resize it while the parse runs.
  std::string& bytes = sourceBytes_;
  const bool read = ReadSource(path, bytes);
  if (read) LogSourceLosses(ConvertSourceText(bytes));
  if (!read) {
    ImportLog(_("Import ERROR: Can't open file: "), path + " (" + LastFileError() + ")");
    failed = true;
  } else if (ExamplesMode) {
    try {
      TStringList lines;
      lines.SetText(bytes);
      BusyProgressMax(lines.Count());
      ImportExamples(lines);
    } catch (const std::exception& e) {
      ImportLog(kMsgInternalError, std::string(e.what()) + " in file " + ExtractFileName(path));
      failed = true;
    }
  } else {
    // The language must be settled first, because conditional branches are blanked only in sources
    // that aren't C. The bar's maximum is taken after both changes to the bytes, since
    // ShowProgress reports TokenPos against it.
    CLanguage = IsCLanguage();
    if (!CLanguage) BlankAlternativeBranches(bytes);
    BusyProgressMax(static_cast<int>(bytes.size()));
    try {
      Parse(std::string_view(bytes));
    } catch (const EParserStack& e) {
      // The topics made so far stay; the file counts as failed.
      ImportLog(StackErrorLine(e));
      failed = true;
    } catch (const std::exception& e) {
      ImportLog(kMsgInternalError, std::string(e.what()) + " at line " + std::to_string(LineNo) +
                                       " of file " + ExtractFileName(FileName));
      failed = true;
    }
  }
  // These run after a failure too, because topics made before it stay. The log batch is still open
  // here, so lines they log go out with the file's own.
  SettleHeldSyntax();
  if (SettleTextsPerFile) SettleHeldTexts();
  SettleHeldStates();
  BusyProgressVisible(false);
  return failed;
}

void TImport::LogSourceLosses(TSourceEncoding encoding) {
  // Assigned before the test, so a file without losses also clears those of the file before it.
  SourceLosses = std::move(encoding.Losses);
  if (SourceLosses.empty()) return;
  char code[16];
  // At least four hex digits: 0x3A9 gives "U+03A9", and 0x1F600 gives "U+1F600".
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(SourceLosses[0].Code));
  ImportLog(_("Import WARNING: Windows-1252 lacks character "),
            std::string(code) + " at line " + std::to_string(encoding.FirstLossLine) + " of file " +
                ExtractFileName(FileName) +
                ": it and the file's other such characters become \"?\" in names and syntax");
}

std::string TImport::StackErrorLine(const EParserStack& error) const {
  return std::string(error.Overflow ? kMsgParserStackFull : kMsgParserStackUnderflow) +
         std::to_string(LineNo) + " of file " + ExtractFileName(FileName);
}

// A position that has moved backwards, or a negative shownPos_, is shown at once. Otherwise the
// bar waits until the parse is kProgressStep further on.
void TImport::ShowProgress() const {
  // The bar moves in steps of a few kilobytes: a hand-off for every source
  // line would cost more than reading the line.
  if (shownPos_ >= 0 && TokenPos >= shownPos_ && TokenPos - shownPos_ < kProgressStep) return;
  shownPos_ = TokenPos;
  BusyProgressPosition(TokenPos);
  // In a big file the log follows the parse as well: the lines collected so
  // far are handed on every kLogStep bytes (unless the run holds them).
  if (batchingLog_ && !HoldFileLog && !pendingLog_.empty() &&
      (TokenPos < loggedPos_ || TokenPos - loggedPos_ >= kLogStep)) {
    loggedPos_ = TokenPos;
    FlushLog();
  }
}

// ---------------------------------------------------------------------------
// Shared operations

void TImport::ImportLog(const std::string& a, const std::string& b) {
  if (!ErrorLog) return;
  pendingLog_.push_back(a + b);
  // Outside a file's import nothing else hands the line on.
  if (!batchingLog_) FlushLog();
}

// Unlike ImportLog this never flushes, even outside a file, so the line waits for the next flush.
void TImport::HoldLogLine(std::string line) {
  if (ErrorLog) pendingLog_.push_back(std::move(line));
}

void TImport::FlushLog() const {
  if (pendingLog_.empty()) return;
  std::vector<std::string> lines;
  // The swap empties the queue before the hand-off, so no line is sent twice and later ones start
  // a new batch. The lambda refers to this local vector, so Post must not return before it has
  // run.
  lines.swap(pendingLog_);
  TMessageLog* log = ErrorLog;
  MainThreadQueue::Instance().Post([log, &lines] {
    for (const std::string& line : lines) log->Add(line);
  });
}

// Accepts the untranslated word as well as the translated one, spelled exactly, and returns 1 to
// 3, or 0 when the word names no group.
int TImport::GroupKindOf(std::string_view word) const {
  for (int kind = 1; kind <= 3; ++kind)
    if (word == GroupWord(kind) || word == groupWords_[static_cast<std::size_t>(kind - 1)])
      return kind;
  return 0;
}

// A Pascal program or library has no interface part, so its first keyword counts as the start of
// the implementation.
bool TImport::IsImplementationStart() const {
  return TokenIs("implementation") || TokenIs("program") || TokenIs("library");
}

// A token normally leaves a blank behind it, and the next token removes that blank if it must not
// stand there. The tokens int a = 5 ; thus grow to "int a=5; ". PtrButtsVars decides the side on
// which a star keeps its blank: "char *p" when set, "char* p" when not.
void TImport::AppendSyntaxToken(std::string_view token) {
  if (token.empty()) return;
  const char c = token[0];
  const std::uint8_t bytes = kTokenBytes[static_cast<unsigned char>(c)];
  std::string& s = Syntax;
  if (((bytes & kDropBlank) != 0 || (c == '*' && !PtrButtsVars)) && !s.empty() && s.back() == ' ')
    s.pop_back();
  const bool blankAfter = (bytes & kNoBlankAfter) == 0 && !(c == '*' && PtrButtsVars) &&
                          !(c == ':' && token == std::string_view("::"));
  if ((bytes & kLetter) != 0 && SyntaxColour && SyntaxColour->IsKeyword(token)) {
    // The blank after "\b0" ends the control word and isn't displayed; the visible one is added at
    // the end. A following ";" removes just that one, so the control word keeps its own.
    s.append("\\b ", 3).append(token).append("\\b0 ", 4);
  } else if ((bytes & kQuote) != 0) {
    for (char t : token) {
      if (t == '{' || t == '}' || t == '\\') s += '\\';
      s += t == '\t' ? ' ' : t;
    }
  } else {
    if ((bytes & kEscaped) != 0) s += '\\';
    s.append(token);
  }
  if (blankAfter) s += ' ';
}

// Cuts one declarator out of a shared declaration and leaves Syntax ready for the next. From "int
// a, b; " the name a yields "int a;" and leaves "int b; ", from which b yields "int b;". If the
// name or a separator after it is missing, the whole text is returned and Syntax stays unchanged.
std::string TImport::DeclaratorSyntax(const std::string& name) {
  std::string s = Syntax;
  const std::size_t at = FindWord(Syntax, name);
  if (at == std::string::npos) return s;
  const std::size_t sep = Syntax.find_first_of(",;", at + name.size());
  if (sep == std::string::npos) return s;
  s.erase(sep);

  Syntax.erase(at, sep - at + 1);
  std::size_t p = at;
  if (p < Syntax.size() && Syntax[p] == ' ') Syntax.erase(p, 1);
  if (p > 0) {
    if (Syntax[p - 1] == ' ' && p >= 2 && Syntax[p - 2] == '*') {
      Syntax.erase(p - 2, 2);
    } else {
      // A star attached to the name belongs to that declarator alone: taking a out of "int *a, b;
      // " must leave "int b; ".
      while (p > 0 && Syntax[p - 1] != ' ') {
        Syntax.erase(p - 1, 1);
        --p;
      }
    }
  }

  s += ';';
  if (!PtrButtsVars) {
    // After a bold keyword the blank that ends "\b0" still stands before the star. It can go,
    // because the star itself ends the control word.
    std::size_t blank = s.find(" *");
    if (blank != std::string::npos) s.erase(blank, 1);
  }
  return s;
}

// The name is the last token before a "," or ")". Brackets aren't remembered, so "int a, char
// b[])" adds a and b, and a lone "void" adds nothing.
void TImport::CollectParamName(std::string_view token) {
  if (!token.empty() && (token[0] == ',' || token[0] == ')') && !LastParamToken.empty() &&
      LastParamToken != "void")
    ParamNames.Add(LastParamToken);
  if (token != "[" && token != "]" && token != ")") LastParamToken = token;
}

bool TImport::AppendPlainRtf(std::string_view text, std::string& out) {
  return ForEachPlainRun(text, [&out](std::string_view run) {
    out.append(run);
    return true;
  });
}

// Text made up of trimmed bytes alone keeps its first one; empty text gives 0.
std::size_t TImport::TrimmedPlainLength(std::string_view plain) {
  std::size_t n = plain.size();
  while (n > 1 && IsTrimmedByte(plain[n - 1])) --n;
  return n;
}

std::string TImport::StripRtf(std::string_view text) const {
  std::string out;
  out.reserve(text.size());
  AppendPlainRtf(text, out);
  // Trimming waits until the runs are joined, as a blank at the end of an inner run may separate
  // two words.
  out.resize(TrimmedPlainLength(out));
  return out;
}

// ---------------------------------------------------------------------------
// Parameter names

void TParamNameList::Add(std::string_view name) {
  const std::string* first = begin();
  const std::string* at = std::lower_bound(
      first, end(), name,
      [](const std::string& a, std::string_view b) { return AnsiCompareText(a, b) < 0; });
  // Names that compare equal are kept once, in the spelling that came first.
  if (at != end() && AnsiCompareText(*at, name) == 0) return;
  // Taken as an index now, because emplace_back may move the strings and leave both pointers
  // dangling.
  const std::size_t pos = static_cast<std::size_t>(at - first);
  // The first count_ strings are the list; any beyond them are spare and get reused. Adding b to
  // a, c writes it to slot 2, and the rotation from position 1 gives a, b, c.
  if (count_ == names_.size()) names_.emplace_back();
  names_[count_].assign(name);
  // Into its place: the strings after it move up by one.
  std::rotate(names_.begin() + static_cast<std::ptrdiff_t>(pos),
              names_.begin() + static_cast<std::ptrdiff_t>(count_),
              names_.begin() + static_cast<std::ptrdiff_t>(count_ + 1));
  ++count_;
}

std::string TParamNameList::CommaText() const {
  TStringList list;
  for (const std::string& n : *this) list.Add(n);
  return list.CommaText();
}

}  // namespace qv
