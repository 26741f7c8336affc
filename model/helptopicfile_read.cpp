// The project file reader: LoadTopics, ParseTopics and their helpers.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/helptopic.h"
#include "model/helptopicfile.h"
#include "model/jumplist.h"
#include "model/messages.h"
#include "model/section.h"
#include "model/topicwords.h"
#include "model/tpcformat.h"
#include "model/tpclines.h"
#include "platform/collation.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/scopes.h"
#include "platform/treeview.h"
#include "services/quorvelform.h"

namespace qv {

namespace {

// A record that needs a current topic, class or entry met none; `what` says
// which.
struct TReadFault {
  std::string what;
};

// A contents entry as a load looks it up: its parent, its topic and its text.
struct TContentsKey {
  const TTreeNode* parent;
  const TTreeNode* topic;
  std::string_view text;
  bool operator==(const TContentsKey&) const = default;
};
TContentsKey ContentsKeyOf(const TContentsKey& key) { return key; }
TContentsKey ContentsKeyOf(const TTreeNode* node) {
  return {node->Parent(), node->Twin(), node->Text()};
}

// Contents nodes by their key, looked up by a key without making a node.
struct TContentsHash {
  using is_transparent = void;
  template <class T>
  size_t operator()(const T& item) const {
    const TContentsKey key = ContentsKeyOf(item);
    size_t h = std::hash<std::string_view>()(key.text);
    for (const TTreeNode* p : {key.parent, key.topic})
      h = (h ^ std::hash<const TTreeNode*>()(p)) * 0x9E3779B97F4A7C15ull;
    return h;
  }
};
struct TContentsEqual {
  using is_transparent = void;
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return ContentsKeyOf(a) == ContentsKeyOf(b);
  }
};

// Entries of a string list by their text, held as entry numbers (the list
// keeps the text; entries are only ever appended while the index lives).
struct TEntryHash {
  using is_transparent = void;
  const TStringList* list;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  size_t operator()(int i) const { return (*this)(list->Strings(i)); }
};
struct TEntryEqual {
  using is_transparent = void;
  const TStringList* list;
  std::string_view Text(std::string_view s) const { return s; }
  std::string_view Text(int i) const { return list->Strings(i); }
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return Text(a) == Text(b);
  }
};

}  // namespace

// Hash indexes over what a load looks up again and again, so that a load
// stays linear.  Each gives the same result as the scan it replaces: the
// first entry or node of its key.  They hold no copies of the texts: a load
// keeps tens of thousands of keys.
struct THelpTopicFile::TReadIndexes {
  explicit TReadIndexes(const TStringList& topicPaths)
      : paths(0, TEntryHash{&topicPaths}, TEntryEqual{&topicPaths}) {}
  // TopicPaths: the first entry of each path; entries below `pathsIndexed`
  // are in the set (entries added meanwhile are taken in on the next look-up).
  std::unordered_set<int, TEntryHash, TEntryEqual> paths;
  int pathsIndexed = 0;
  // Contents nodes by parent, topic and text.
  std::unordered_set<TTreeNode*, TContentsHash, TContentsEqual> contents;
  bool contentsSeeded = false;
  // Top-level class/topic nodes by text (merging only).
  std::unordered_map<std::string, TTreeNode*> topLevel;
  // Keywords already in KeywordNames (folded as that list compares).
  std::unordered_set<std::string> keywords;
  bool keywordsSeeded = false;
};

namespace {

enum class TopicKind { None, Class, Unit, Property, Method, Event };

constexpr std::string_view kDisabledWord = "\\disabled";

// Gives the memory pages that lie wholly inside [from, to) back to the
// system; they read as zeros afterwards.
void ReleasePages(const char* from, const char* to) {
  static const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const std::uintptr_t b = (reinterpret_cast<std::uintptr_t>(from) + page - 1) & ~(page - 1);
  const std::uintptr_t e = reinterpret_cast<std::uintptr_t>(to) & ~(page - 1);
  if (e > b) ::madvise(reinterpret_cast<void*>(b), e - b, MADV_DONTNEED);
}

// Whether `text` holds kDisabledWord.  One search of a whole input spares one
// per line; it skips ahead by the word's length where it can (a search that
// stops at every backslash of an RTF text stops every few bytes).
bool MayHoldDisabled(std::string_view text) {
  if (text.size() < 64)
    return ::memmem(text.data(), text.size(), kDisabledWord.data(), kDisabledWord.size()) !=
           nullptr;
  static const std::boyer_moore_horspool_searcher searcher(kDisabledWord.begin(),
                                                           kDisabledWord.end());
  return std::search(text.begin(), text.end(), searcher) != text.end();
}

// The length a text of `size` bytes reaches when `first` and then each line of
// `rest` (split at CR LF, LF and CR) are appended, each after `separator`
// unless the text is still empty, and each line of `rest` `growth` bytes
// longer than it stands.
size_t JoinedSize(size_t size, std::string_view first, std::string_view rest,
                  std::string_view separator, size_t growth) {
  auto add = [&](size_t length) {
    if (size != 0) size += separator.size();
    size += length;
  };
  add(first.size());
  while (!rest.empty()) {
    const size_t lf = std::min(rest.find('\n'), rest.size());
    const size_t end = std::min(rest.substr(0, lf).find('\r'), lf);
    add(end + growth);
    size_t next = end + 1;
    if (end + 1 < rest.size() && rest[end] == '\r' && rest[end + 1] == '\n') ++next;
    rest.remove_prefix(std::min(next, rest.size()));
  }
  return size;
}

class TpcParser {
 public:
  TpcParser(THelpTopicFile& f, bool clear, int* highest)
      : f_(f), clear_(clear), highest_(highest), idx_(f.TopicPaths) {}
  void Run();

 private:
  bool Line(std::string_view raw);
  void Token(TTpcToken t);
  bool Value(std::string_view line);
  void ClassLine(std::string_view line);
  void UnitLine(std::string_view line);
  void MemberLine(std::string_view line);
  void MemberValue(TopicKind kind, std::string_view line);
  void FinishRecord();
  void FinalSteps();

  TSection& Rec() {
    if (rec_ == nullptr) throw TReadFault{"a topic line before any topic"};
    return *rec_;
  }

  // What each record token does, one row per token (kRecordRows below): its
  // token line opens its record or only sets a flag, and each value line of
  // the record goes to its handler.  A token without a row opens its record
  // and ignores its value lines.
  enum : std::uint8_t {
    kOpens = 1,       // the token line starts the token's record
    kNeedsName = 2,   // a name line must follow: a file never ends right after it
    kNeedsTopic = 4,  // its value lines need a topic record before them
  };
  struct TRecordRow {
    TTpcToken token;
    std::uint8_t flags;
    void (*onToken)(TpcParser&, TTpcToken);         // after the opening; null: nothing
    void (*onValue)(TpcParser&, std::string_view);  // null: the line is ignored
  };
  static const TRecordRow kRecordRows[];
  static const TRecordRow& RowOf(TTpcToken t);
  // The token-line steps the rows share.
  void RecordInClassOnly(TTpcToken t);
  void ClassFlag(TTpcToken t);
  bool InMemberRecord(TTpcToken t);
  void MemberFlag(TTpcToken t);
  // The value-line steps the rows share.
  void SyntaxLine(TRtfProps& section, std::string_view line);
  void SettingLines(std::string& target, std::string_view line);
  static bool SettingNumber(int& target, std::string_view line);
  void FontLine(std::string_view line);
  void JumpLine(std::string_view line);
  void ImportedFileLine(TStringList* list, std::string_view line);
  // Appends a value line of a section record, after `separator` unless the
  // text is empty.  `lineGrowth`: how much longer the caller may make each
  // later line of the record before it is appended.
  void AppendSection(TRtfProps& section, std::string_view line, std::string_view separator,
                     size_t lineGrowth = 0);
  void AddKeywordName(const std::string& keyword);
  void QualifyCurrentSeeAlsoEntry(const std::string& ns);
  // Whether the current class is the globals' or the locals' (asked for
  // every member: the answer is kept while the class stays).
  bool ClassHasOwnNamespaces() {
    if (f_.CurrentClass != wordsClass_ || !wordsKnown_) {
      wordsClass_ = f_.CurrentClass;
      wordsKnown_ = true;
      ownNamespaces_ = IsGlobalsWord(wordsClass_) || IsLocalsWord(wordsClass_);
    }
    return ownNamespaces_;
  }
  // Takes the first value line of a record that replaces its setting.
  bool FirstLine() { return std::exchange(firstLine_, false); }

  THelpTopicFile& f_;
  const TTpcLineSource* reader_ = nullptr;  // the source being read, when there is one
  bool mayHoldDisabled_ = true;             // false: no line of the input holds kDisabledWord
  bool clear_;
  int* highest_;
  THelpTopicFile::TReadIndexes idx_;
  TBulkLoadMemory memory_;

  TTpcToken record_ = TTpcToken::None;
  bool firstLine_ = true;
  bool awaitingName_ = false;  // the last line opened a record that a name line must follow
  bool sawContents_ = false;   // the "%CONTENTS%" record, which every project file ends with, came
  TSection* rec_ = nullptr;
  TTreeNode* classNode_ = nullptr;
  TTreeNode* lastMember_ = nullptr;
  TopicKind kind_ = TopicKind::None;
  bool skip_ = false;
  bool remapFonts_ = false;
  TRtfProps* openSection_ = nullptr;
  int seeAlsoEntry_ = -1;
  TTreeNode* seeAlsoNode_ = nullptr;
  std::vector<std::string> heldGroupLines_;
  std::vector<std::unique_ptr<TSection>> orphans_;  // unit records the unit list did not take
  // Read into empty trees, the classes and members go into TopicIndex only
  // when a step at the end asks it (the references of an old file): until
  // then their nodes wait here, in the order read.
  std::vector<TTreeNode*> indexLater_;
  void IndexTopic(const std::string& name, TTreeNode* node) {
    if (clear_)
      indexLater_.push_back(node);
    else
      f_.TopicIndex->AddObject(name, node);
  }
  void IndexWaitingTopics();
  std::string scratch_;
  std::string syntaxLine_;  // a syntax line while it is tightened (reused: no allocation per line)
  std::string wordsClass_;
  bool wordsKnown_ = false;
  bool ownNamespaces_ = false;
};

void TpcParser::Run() {
  f_.ReadIndexes = &idx_;
  struct Reset {
    THelpTopicFile& f;
    ~Reset() { f.ReadIndexes = nullptr; }
  } reset{f_};

  // Relative files of the project resolve against where it lies, whatever
  // the current folder is later.
  f_.ProjectFolder = AbsoluteProjectFolder(f_.ProjectFolder);
  f_.CurrentClass.clear();
  f_.LegacyQueued = false;
  if (clear_) {
    if (f_.DeletedTopics != nullptr) f_.DeletedTopics->Clear();
  } else if (f_.TopicsTreeView != nullptr) {
    for (TTreeNode* n = f_.TopicsTreeView->Items.GetFirstNode(); n != nullptr; n = n->GetNext())
      f_.TopicPaths.AddObject(THelpTopicFile::ContentsTopicPath(n), n);
    for (TTreeNode* n = f_.TopicsTreeView->Items.GetFirstNode(); n != nullptr;
         n = n->getNextSibling())
      idx_.topLevel.emplace(n->Text(), n);
  }
  f_.TopicIndex = std::make_unique<TTopicSearchList>(f_.TopicsTreeView);

  // The lines come from Source, else from the file SourceFileName (read
  // whole, never mapped: see LoadSourceFromFile), else from the list's own
  // strings.
  std::unique_ptr<TTpcLineSource> source;
  std::string fileBytes;
  std::string_view bytes;
  int lines = f_.Count();
  // A file that LoadSourceFromFile read for this load is parsed once and
  // then gone: its pages go back to the system as the reading passes them,
  // so that a big project and its file are not held in full at once.
  bool consume = false;
  if (!f_.Source.empty() && !f_.SourceName.empty()) {
    fileBytes = std::move(f_.Source);
    f_.Source.clear();
    bytes = fileBytes;
    consume = true;
  } else if (!f_.Source.empty()) {
    bytes = f_.Source;
  } else if (!f_.SourceFileName.empty()) {
    if (ReadFileBytes(f_.SourceFileName, fileBytes))
      bytes = fileBytes;
    else
      f_.LogLine("ERROR: Can't read ", f_.SourceFileName + ": " + LastFileError());
    lines = 0;
  }
  if (!bytes.empty()) {
    source = std::make_unique<TTpcBufferLines>(bytes);
    lines = TTpcBufferLines::Count(bytes);
    mayHoldDisabled_ = MayHoldDisabled(bytes);
  }
  if (f_.ProgressBar != nullptr) {
    f_.ProgressBar->SetPosition(0);
    f_.ProgressBar->SetMax(lines / 50);
    f_.ProgressBar->SetVisible(true);
  }

  f_.LineNumber = 0;
  try {
    if (source) {
      reader_ = source.get();
      std::string_view line;
      bool reachedEnd = true;
      constexpr std::size_t kReleaseStep = std::size_t{1} << 20;
      const char* released = bytes.data();
      while (source->Next(line)) {
        if (consume && static_cast<std::size_t>(line.data() - released) >= kReleaseStep) {
          ReleasePages(released, line.data());
          released = line.data();
        }
        if (!Line(line)) {
          reachedEnd = false;
          break;
        }
      }
      reader_ = nullptr;
      // A file cut short (a copy or a download that stopped, a disk that
      // filled up) is told by its structure: it stops at a record whose name
      // line never came, or before the "%CONTENTS%" record that the writer
      // of version 3 always puts last (older versions had no such record:
      // their contents are built from the topics).  A last line without its
      // line end is complete: an editor may well have saved it so.
      if (reachedEnd && (awaitingName_ || (!sawContents_ && f_.FileVersion >= 3))) {
        f_.Cut = true;
        f_.LogLine(_("WARNING: The project file ends in the middle of a record (cut short?): "),
                   f_.SourceName.empty() ? f_.SourceFileName : f_.SourceName);
      }
    } else if (f_.SourceFileName.empty()) {
      for (int i = 0; i < f_.Count(); ++i)
        if (!Line(f_.Strings(i))) break;
    }
  } catch (const TReadFault& fault) {
    f_.LogLine("INTERNAL Error on line: " + std::to_string(f_.LineNumber), ": " + fault.what);
  }
  reader_ = nullptr;
  FinishRecord();
  FinalSteps();
}

// One line; false ends the reading.
bool TpcParser::Line(std::string_view raw) {
  ++f_.LineNumber;
  if (f_.LineNumber % 50 == 0 && f_.ProgressBar != nullptr) f_.ProgressBar->StepIt();
  if (f_.LineNumber % 100 == 0) {
    memory_.Poll();
    if (f_.OnLoadIdle) f_.OnLoadIdle();
  }

  std::string_view line = raw;
  if (mayHoldDisabled_ && MayHoldDisabled(line)) {
    scratch_.assign(raw);
    for (std::string_view w : {std::string_view("\\disabled0"), std::string_view("\\disabled")})
      for (size_t p = scratch_.find(w); p != std::string::npos; p = scratch_.find(w, p))
        scratch_.erase(p, w.size());
    line = scratch_;
  }

  awaitingName_ = false;
  if (!line.empty() && line[0] == '%') {
    TTpcToken t = MatchTpcToken(line);
    if (t != TTpcToken::None) {
      if (t == TTpcToken::Contents) sawContents_ = true;
      Token(t);
      awaitingName_ = (RowOf(t).flags & kNeedsName) != 0;
      return true;
    }
    f_.LogParseError("ERROR: Illegal token: " + std::string(line));
  }
  // Value() may overwrite scratch_, so hand it a copy when the line lives there.
  if (line.data() == scratch_.data()) {
    std::string copy(line);
    return Value(copy);
  }
  return Value(line);
}

void TpcParser::FinishRecord() {
  if (openSection_ != nullptr) {
    TRtfText& text = openSection_->Text;
    if (text.empty())
      text.clear();  // frees what the first line made room for
    else if (text.Edit().capacity() > text.size() + 64)
      text.Edit().shrink_to_fit();
  }
  openSection_ = nullptr;
}

void TpcParser::Token(TTpcToken t) {
  FinishRecord();
  const TRecordRow& row = RowOf(t);
  if ((row.flags & kOpens) != 0) {
    record_ = t;
    firstLine_ = true;
    // A record of the project's own ends the skipping of a duplicate class.
    if (t != TTpcToken::Component && !IsTopicRecord(t)) skip_ = false;
  }
  if (row.onToken != nullptr) row.onToken(*this, t);
}

// %DERIVED_FROM% and %GLYPH%: records of a class.
void TpcParser::RecordInClassOnly(TTpcToken t) {
  if (kind_ != TopicKind::Class)
    f_.LogParseError("ERROR: Can only use " + std::string(TpcTokenText(t)) + " in " +
                     std::string(TpcTokenText(TTpcToken::Component)) + " section");
}

// %DELEGATE% and %MSSDK%: flags of a class record.
void TpcParser::ClassFlag(TTpcToken t) {
  if (skip_) return;
  if (kind_ != TopicKind::Class)
    f_.LogParseError("ERROR: Can't use " + std::string(TpcTokenText(t)) +
                     " in Property,Method or Event section");
  else
    (t == TTpcToken::Delegate ? Rec().Delegate : Rec().MsSdk) = 1;
}

// A flag of a member record: false while a duplicate class is skipped, and
// with an error line in a class record.
bool TpcParser::InMemberRecord(TTpcToken t) {
  if (skip_) return false;
  if (kind_ == TopicKind::Class) {
    f_.LogParseError("ERROR: Can't use " + std::string(TpcTokenText(t)) + " in " +
                     std::string(TpcTokenText(TTpcToken::Component)) + " section");
    return false;
  }
  return true;
}

// %PROTECTED%, %PRIVATE%, %PUBLISHED% and %READONLY%: flags of a member record.
void TpcParser::MemberFlag(TTpcToken t) {
  if (!InMemberRecord(t)) return;
  TSection& r = Rec();
  (t == TTpcToken::Protected   ? r.Protected
   : t == TTpcToken::Private   ? r.Private
   : t == TTpcToken::Published ? r.Published
                               : r.ReadOnly) = 1;
  SetProtectionImage(r);
}

void TpcParser::SyntaxLine(TRtfProps& section, std::string_view line) {
  syntaxLine_.assign(line);
  StripProtect(syntaxLine_);
  TightenSyntaxLine(syntaxLine_);
  AppendSection(section, syntaxLine_, "\r\n", kSyntaxLineLead.size());
}

// Multi-line texts: the record replaces the setting, one line after another;
// empty lines are left out.
void TpcParser::SettingLines(std::string& target, std::string_view line) {
  if (line.empty()) return;
  if (FirstLine()) target.clear();
  target.append(line);
  target += '\n';
}

// An empty line leaves the setting as it is: false.
bool TpcParser::SettingNumber(int& target, std::string_view line) {
  if (line.empty()) return false;
  int v = 0;
  target = ParseTpcInt(line, v) ? v : 0;
  return true;
}

// Every line takes the next font number, an empty one too: the sections' font
// numbers count its place.
void TpcParser::FontLine(std::string_view line) {
  std::string_view name = line;
  int charset = 0;
  if (size_t comma = line.rfind(',');
      comma != std::string_view::npos && ParseTpcInt(line.substr(comma + 1), charset))
    name = line.substr(0, comma);
  else
    charset = 0;
  const int fontNumber = f_.FontCount++;
  FontTable.AddFont(fontNumber, name, charset);
  if (fontNumber < FontTable.Capacity && FontTable.MapFont(fontNumber) != fontNumber)
    remapFonts_ = true;
}

void TpcParser::JumpLine(std::string_view line) {
  size_t tab = line.find('\t');
  if (tab == std::string_view::npos) {
    f_.LogParseError("ERROR: Jump topic corrupt: (text <tab> link)");
  } else if (tab == 0 || tab + 1 == line.size()) {
    f_.LogParseError("ERROR: Jump topic corrupt: No link (text <tab> link)");
  } else {
    TSection& r = Rec();
    if (!r.JumpList) r.JumpList = std::make_unique<TJumpList>();
    r.JumpList->AddJump(std::string(line.substr(0, tab)), std::string(line.substr(tab + 1)));
    f_.QueueLegacyRecord(rec_);
  }
}

void TpcParser::ImportedFileLine(TStringList* list, std::string_view line) {
  if (line.empty() || list == nullptr) return;
  list->Add(AbsoluteProjectPath(f_.ProjectFolder, line));
}

using P = TpcParser;
using T = TTpcToken;
using L = std::string_view;

const TpcParser::TRecordRow TpcParser::kRecordRows[] = {
    // --- The project's settings and lists.
    {T::Unsorted, 0,
     [](P& p, T) {
       if (p.f_.TopicsTreeView != nullptr) p.f_.TopicsTreeView->SetSortType(stNone);
       if (p.f_.HierarchyTree != nullptr) p.f_.HierarchyTree->SetSortType(stNone);
     },
     nullptr},
    {T::Title, kOpens, nullptr, [](P& p, L l) { p.f_.Settings.HelpTitle = std::string(l); }},
    {T::Copyright, kOpens, nullptr,
     [](P& p, L l) { p.f_.Settings.HelpCopyright = std::string(l); }},
    {T::Citation, kOpens, nullptr, [](P& p, L l) { p.f_.Settings.Citation = std::string(l); }},
    {T::Default, kOpens, nullptr, [](P& p, L l) { p.f_.Settings.DefaultTopic = std::string(l); }},
    {T::WinHelpTemplate, kOpens, nullptr,
     [](P& p, L l) { p.f_.Settings.WinHelpTemplate = std::string(l); }},
    {T::ManualTemplate, kOpens, nullptr,
     [](P& p, L l) { p.f_.Settings.ManualTemplate = std::string(l); }},
    {T::HtmlHelpTemplate, kOpens, nullptr,
     [](P& p, L l) { p.f_.Settings.HtmlHelpTemplate = std::string(l); }},
    {T::HtmlTemplate, kOpens, nullptr,
     [](P& p, L l) { p.f_.Settings.HtmlTemplate = std::string(l); }},
    {T::HtmlHelpVersion, kOpens, nullptr,
     [](P& p, L l) { p.f_.Settings.HtmlHelpVersion = std::string(l); }},
    {T::IndexSeparators, kOpens, nullptr,
     [](P& p, L l) { p.f_.Settings.IndexSeparators = std::string(l); }},
    {T::WindowSizes, kOpens, nullptr,
     [](P& p, L l) { p.SettingLines(p.f_.Settings.WindowSizes, l); }},
    {T::HtmlWindowSizes, kOpens, nullptr,
     [](P& p, L l) { p.SettingLines(p.f_.Settings.HtmlWindowSizes, l); }},
    {T::TemplateVars, kOpens, nullptr,
     [](P& p, L l) { p.SettingLines(p.f_.Settings.TemplateVars, l); }},
    // The footer's lines, empty ones included, joined by CR LF.
    {T::Footer, kOpens, nullptr,
     [](P& p, L l) {
       std::string& footer = p.f_.Settings.Footer;
       if (p.FirstLine())
         footer.clear();
       else
         footer += "\r\n";
       footer.append(l);
     }},
    {T::FileVersion, kOpens, nullptr,
     [](P& p, L l) { SettingNumber(p.f_.FileVersion, l); }},
    {T::VclVersionMask, kOpens, nullptr,
     [](P& p, L l) { SettingNumber(p.f_.Settings.VclVersionMask, l); }},
    {T::DotNetVersionMask, kOpens, nullptr,
     [](P& p, L l) { SettingNumber(p.f_.Settings.DotNetVersionMask, l); }},
    {T::Charset, kOpens, nullptr,
     [](P& p, L l) {
       if (SettingNumber(p.f_.Settings.Charset, l)) FontTable.SetCharset(p.f_.Settings.Charset);
     }},
    {T::HelpLang, kOpens, nullptr,
     [](P& p, L l) {
       if (l.empty()) return;
       int v = 0;
       p.f_.Settings.HelpLanguage = ParseTpcInt(l, v) ? v : kDefaultHelpLanguage;
     }},
    {T::WinHelpFileType, kOpens, nullptr,
     [](P& p, L l) { ReadFilesCreated(p.f_.Settings.WinFilesCreated, l); }},
    {T::HtmlHelpFileType, kOpens, nullptr,
     [](P& p, L l) { ReadFilesCreated(p.f_.Settings.HtmlHlpFilesCreated, l); }},
    {T::HtmlFileType, kOpens, nullptr,
     [](P& p, L l) { ReadFilesCreated(p.f_.Settings.HtmlFilesCreated, l); }},
    {T::ManFileType, kOpens, nullptr,
     [](P& p, L l) { ReadFilesCreated(p.f_.Settings.ManFilesCreated, l); }},
    // The old single kind: the leading whole number, its low byte.
    {T::HelpFileType, kOpens, nullptr,
     [](P& p, L l) {
       size_t i = 0;
       while (i < l.size() && l[i] == ' ') ++i;
       size_t start = i;
       if (i < l.size() && (l[i] == '-' || l[i] == '+')) ++i;
       while (i < l.size() && l[i] >= '0' && l[i] <= '9') ++i;
       int v = 0;
       if (ParseTpcInt(l.substr(start, i - start), v))
         p.f_.Settings.WinFilesCreated.Kind =
             static_cast<std::int8_t>(static_cast<std::uint8_t>(v & 0xFF));
     }},
    {T::VclVersions, kOpens, nullptr,
     [](P& p, L l) {
       for (char c : l)
         if (c >= '0' && c <= '9') p.f_.Settings.VclVersionMask |= 1 << (c - '0');
     }},
    {T::Fonts, kOpens,
     [](P& p, T) {
       if (p.f_.FontCount == 0) FontTable.ForgetEditorFonts();
     },
     [](P& p, L l) { p.FontLine(l); }},
    {T::ImportedFiles, kOpens, nullptr, [](P& p, L l) { p.ImportedFileLine(p.f_.ImportedFiles, l); }},
    {T::ImportedExampleFiles, kOpens, nullptr,
     [](P& p, L l) { p.ImportedFileLine(p.f_.ImportedExampleFiles, l); }},
    {T::TopicGroupList, kOpens, nullptr,
     [](P& p, L l) {
       if (p.f_.FileVersion < 3)
         p.heldGroupLines_.emplace_back(l);
       else if (p.f_.TopicGroupList != nullptr)
         ReadTopicGroupLine(*p.f_.TopicGroupList, l);
     }},
    {T::HelpFiles, kOpens, nullptr,
     [](P& p, L l) {
       if (!l.empty() && p.f_.HelpFiles != nullptr) p.f_.HelpFiles->Add(std::string(l));
     }},
    {T::Deleted, kOpens, nullptr,
     [](P& p, L l) {
       if (p.f_.DeletedTopics != nullptr) p.f_.DeletedTopics->Add(std::string(l));
     }},
    {T::RichText, 0, [](P& p, T) { p.f_.RichText = true; }, nullptr},
    {T::IgSymbols, 0, [](P& p, T) { p.f_.Settings.IgnoreSymbols = true; }, nullptr},
    {T::IgNonSpace, 0, [](P& p, T) { p.f_.Settings.IgnoreNonSpacing = true; }, nullptr},
    {T::DontCompress, 0, [](P& p, T) { p.f_.Settings.DontCompress = true; }, nullptr},
    {T::NoVclVersion, 0, [](P& p, T) { p.f_.Settings.NoVclVersion = true; }, nullptr},
    {T::Contents, kOpens,
     [](P& p, T) {
       p.f_.ContentsCursor = nullptr;
       p.f_.ContentsRead = true;
     },
     [](P& p, L l) { p.f_.ReadContentsLine(l); }},

    // --- Topics: classes, units and members, and their flags.
    {T::Component, kOpens | kNeedsName,
     [](P& p, T) {
       p.kind_ = TopicKind::Class;
       p.f_.LegacyQueued = false;
     },
     [](P& p, L l) {
       p.skip_ = false;
       p.ClassLine(l);
     }},
    {T::TempUnit, kOpens | kNeedsName, [](P& p, T) { p.kind_ = TopicKind::Unit; },
     [](P& p, L l) { p.UnitLine(l); }},
    {T::Property, kOpens | kNeedsName, [](P& p, T) { p.f_.LegacyQueued = false; },
     [](P& p, L l) { p.MemberValue(TopicKind::Property, l); }},
    {T::Method, kOpens | kNeedsName, [](P& p, T) { p.f_.LegacyQueued = false; },
     [](P& p, L l) { p.MemberValue(TopicKind::Method, l); }},
    {T::Event, kOpens | kNeedsName, [](P& p, T) { p.f_.LegacyQueued = false; },
     [](P& p, L l) { p.MemberValue(TopicKind::Event, l); }},
    {T::Delegate, 0, [](P& p, T t) { p.ClassFlag(t); }, nullptr},
    {T::MsSdk, 0, [](P& p, T t) { p.ClassFlag(t); }, nullptr},
    {T::Protected, 0, [](P& p, T t) { p.MemberFlag(t); }, nullptr},
    {T::Private, 0, [](P& p, T t) { p.MemberFlag(t); }, nullptr},
    {T::Published, 0, [](P& p, T t) { p.MemberFlag(t); }, nullptr},
    {T::ReadOnly, 0, [](P& p, T t) { p.MemberFlag(t); }, nullptr},
    {T::Inherited, 0,
     [](P& p, T t) {
       if (p.InMemberRecord(t) && p.rec_ != nullptr && p.lastMember_ != nullptr &&
           p.lastMember_->RecordAs<TSection>() == p.rec_)
         p.rec_->Inherited = 1;
     },
     nullptr},
    {T::Context, 0,
     [](P& p, T t) {
       if (p.skip_) return;
       if (p.kind_ == TopicKind::Class)
         p.Rec().Context = 1;
       else
         p.RecordInClassOnly(t);
     },
     nullptr},
    {T::NoHelp, 0,
     [](P& p, T) {
       if (!p.skip_) p.Rec().NoHelp = 1;
     },
     nullptr},

    // --- Fields of a topic record.
    {T::Unit, kOpens, nullptr,
     [](P& p, L l) {
       TSection& r = p.Rec();
       r.UnitName = StripFirstPar(l);
       if (p.f_.FileVersion == 0) r.Namespace = r.UnitName;
     }},
    {T::Namespace, kOpens, nullptr,
     [](P& p, L l) {
       p.Rec().Namespace = StripFirstPar(l);
       p.QualifyCurrentSeeAlsoEntry(p.rec_->Namespace);
     }},
    {T::DerivedFrom, kOpens | kNeedsName, [](P& p, T t) { p.RecordInClassOnly(t); },
     [](P& p, L l) {
       p.Rec().DerivedFrom = StripFirstPar(l);
       p.f_.QueueLegacyRecord(p.rec_);
     }},
    // Held absolute, so that a save into another folder still names it.
    {T::Glyph, kOpens | kNeedsName, [](P& p, T t) { p.RecordInClassOnly(t); },
     [](P& p, L l) {
       std::string glyph = StripFirstPar(l);
       p.Rec().GlyphFile = glyph.empty() ? glyph : AbsoluteProjectPath(p.f_.ProjectFolder, glyph);
     }},
    {T::LinkTo, kOpens, [](P& p, T) { p.f_.QueueLegacyRecord(p.rec_); },
     [](P& p, L l) { p.Rec().LinkTo = StripFirstPar(l); }},
    {T::LinkExample, kOpens, [](P& p, T) { p.f_.QueueLegacyRecord(p.rec_); },
     [](P& p, L l) { p.Rec().LinkExample = StripFirstPar(l); }},
    {T::TopicGroups, kOpens, nullptr, [](P& p, L l) { p.Rec().TopicGroups = std::string(l); }},
    {T::Keywords, kOpens, nullptr,
     [](P& p, L l) {
       if (l.empty()) return;
       std::string keyword(l);
       p.Rec().Keywords->Add(keyword);
       p.AddKeywordName(keyword);
     }},
    {T::TopicId, kOpens, nullptr,
     [](P& p, L l) {
       int id = 0;
       if (!ParseTpcInt(l, id)) id = 0;
       p.Rec().TopicId = id;
       if (p.highest_ != nullptr && id > *p.highest_) *p.highest_ = id;
     }},
    {T::SeeAlso, kOpens | kNeedsTopic, [](P& p, T) { p.f_.QueueLegacyRecord(p.rec_); },
     [](P& p, L l) {
       if (l.empty()) return;
       std::string entry(l);
       if (entry.find('\t') != std::string::npos)
         p.f_.LogParseError("ERROR: Can't have tabs in see-also topic. (One topic per line)");
       if (size_t at = entry.find("::"); at != std::string::npos) entry.replace(at, 2, ".");
       p.Rec().SeeAlso->Add(entry);
     }},
    {T::JumpLinks, kOpens, [](P& p, T) { p.f_.QueueLegacyRecord(p.rec_); },
     [](P& p, L l) { p.JumpLine(l); }},
    {T::Example, kOpens,
     [](P& p, T t) {
       if (p.f_.CurrentClass.empty())
         p.f_.LogParseError("ERROR: No component or property for " +
                            std::string(TpcTokenText(t)));
       else
         p.f_.LogParseError("ERROR: Can't have " + std::string(TpcTokenText(t)) +
                            " token in topic file");
     },
     nullptr},

    // --- The sections of a topic record.
    {T::Overview, kOpens | kNeedsTopic, nullptr,
     [](P& p, L l) { p.AppendSection(p.Rec().Overview, l, "\n"); }},
    {T::Description, kOpens | kNeedsTopic, nullptr,
     [](P& p, L l) { p.AppendSection(p.Rec().Description, l, "\n"); }},
    {T::Table, kOpens, nullptr, [](P& p, L l) { p.AppendSection(p.Rec().Description, l, "\n"); }},
    {T::BcbExample, kOpens, nullptr,
     [](P& p, L l) { p.AppendSection(p.Rec().CppExample, l, "\n"); }},
    {T::CsExample, kOpens, nullptr, [](P& p, L l) { p.AppendSection(p.Rec().CsExample, l, "\n"); }},
    {T::DelphiExample, kOpens, nullptr,
     [](P& p, L l) { p.AppendSection(p.Rec().DelphiExample, l, "\n"); }},
    {T::DelphiSyntax, kOpens | kNeedsTopic, nullptr,
     [](P& p, L l) { p.SyntaxLine(p.Rec().DelphiSyntax, l); }},
    {T::BcbSyntax, kOpens | kNeedsTopic, nullptr,
     [](P& p, L l) { p.SyntaxLine(p.Rec().CppSyntax, l); }},
    {T::CsSyntax, kOpens, nullptr, [](P& p, L l) { p.SyntaxLine(p.Rec().CsSyntax, l); }},
};

const TpcParser::TRecordRow& TpcParser::RowOf(TTpcToken t) {
  static constexpr TRecordRow kPlain{TTpcToken::None, kOpens, nullptr, nullptr};
  static const auto rows = [] {
    std::array<const TRecordRow*, static_cast<std::size_t>(TTpcToken::Count_)> byToken{};
    byToken.fill(&kPlain);
    for (const TRecordRow& row : kRecordRows) byToken[static_cast<std::size_t>(row.token)] = &row;
    return byToken;
  }();
  return *rows[static_cast<std::size_t>(t)];
}

void TpcParser::AppendSection(TRtfProps& section, std::string_view line, std::string_view separator,
                              size_t lineGrowth) {
  if (openSection_ != &section && reader_ != nullptr) {
    // The first line of the record: make room for all of it at once, and for
    // the paragraph end a save puts back in place, but no more (a load holds
    // a hundred thousand of these texts).
    const std::string_view rest = reader_->ValueExtent();
    const bool mayGrow = remapFonts_ || (f_.RichText ? rest.find('%') != std::string_view::npos
                                                     : rest.find_first_of("{}") != rest.npos);
    section.Text.Edit().reserve(
        mayGrow ? section.Text.size() + separator.size() + line.size() + rest.size() +
                      5 * (static_cast<size_t>(std::count(rest.begin(), rest.end(), '\n')) + 1)
                : JoinedSize(section.Text.size(), line, rest, separator, lineGrowth) +
                      kSectionEnd.size());
  }
  openSection_ = &section;
  std::string& text = section.Text.Edit();
  if (!text.empty()) text.append(separator);
  if (remapFonts_)
    text += FontTable.RenumberFonts(line);
  else
    text.append(line);
}

void TpcParser::AddKeywordName(const std::string& keyword) {
  TStringList* names = f_.KeywordNames;
  if (names == nullptr) return;
  auto key = [names](std::string_view s) {
    return names->CaseSensitive() ? std::string(s) : AnsiLowerCase(s);
  };
  if (!idx_.keywordsSeeded) {
    idx_.keywordsSeeded = true;
    for (const std::string& s : *names) idx_.keywords.insert(key(s));
  }
  if (idx_.keywords.insert(key(keyword)).second) names->Add(keyword);
}

void TpcParser::QualifyCurrentSeeAlsoEntry(const std::string& ns) {
  TStringList* names = f_.SeeAlsoNames;
  if (names == nullptr || seeAlsoNode_ == nullptr || ns.empty()) return;
  int i = seeAlsoEntry_;
  if (i < 0 || i >= names->Count() || names->Objects(i) != seeAlsoNode_)
    i = names->IndexOfObject(seeAlsoNode_);
  if (i < 0) return;
  std::string entry = ns + "." + names->Strings(i);
  if (names->Sorted()) {
    names->Delete(i);
    seeAlsoEntry_ = names->AddObject(entry, seeAlsoNode_);
  } else {
    names->SetString(i, entry);
  }
}

// false: stop reading.
bool TpcParser::Value(std::string_view line) {
  if (skip_ && record_ != TTpcToken::Component) return true;
  if (line.substr(0, 2) == "\\%") line.remove_prefix(2);

  std::string converted;
  if (f_.RichText && line.find('%') != std::string_view::npos &&
      (line.find("%EXT%") != std::string_view::npos ||
       line.find("%REF%") != std::string_view::npos ||
       line.find("%BMP") != std::string_view::npos)) {
    converted = ConvertLegacyMarkers(line);
    line = converted;
  }

  if (IsTopicRecord(record_) && f_.CurrentClass.empty() &&
      (f_.Units == nullptr || f_.Units->Count() == 0)) {
    f_.LogLine("ERROR: No component name specified at line: ", std::to_string(f_.LineNumber));
    return false;
  }
  if ((RowOf(record_).flags & kNeedsTopic) != 0 && rec_ == nullptr) {
    f_.LogLine("ERROR: No property/Method/Event!");
    return false;
  }

  std::string braced;
  if (!f_.RichText && line.find_first_of("{}") != std::string_view::npos) {
    for (char c : line) {
      if (c == '{' || c == '}') braced += '\\';
      braced += c;
    }
    line = braced;
  }

  if (auto onValue = RowOf(record_).onValue) onValue(*this, line);
  return true;
}

// A member record's name line.
void TpcParser::MemberValue(TopicKind kind, std::string_view line) {
  f_.CurrentMember = std::string(line);
  kind_ = kind;
  if (!line.empty()) MemberLine(line);
}

void TpcParser::ClassLine(std::string_view line) {
  std::string name(line);
  if (!clear_) {
    auto it = idx_.topLevel.find(name);
    if (it != idx_.topLevel.end()) {
      TTreeNode* node = it->second;
      if (AnsiSameText(node->Text(), "globals") || IsGlobalsWord(node->Text(), true)) {
        classNode_ = node;
        rec_ = node->RecordAs<TSection>();
        lastMember_ = nullptr;
        seeAlsoEntry_ = -1;
        seeAlsoNode_ = nullptr;
        f_.CurrentClass = name;
      } else {
        f_.LogLine("Duplicate Component/Class/Topic: " + name, " - ignored");
        skip_ = true;
        rec_ = nullptr;
        lastMember_ = nullptr;
        seeAlsoNode_ = nullptr;
      }
      return;
    }
  }
  if (name.empty()) return;
  if (f_.TopicsTreeView == nullptr) throw TReadFault{"no class/topic tree to read into"};

  f_.CurrentClass = name;
  f_.CurrentMember.clear();
  TTreeNode* node = f_.TopicsTreeView->Items.AddChild(nullptr, name);
  auto owned = std::make_unique<TSection>(KindClass);
  TSection* rec = owned.get();
  node->SetRecord(std::move(owned));
  seeAlsoNode_ = node;
  seeAlsoEntry_ = f_.SeeAlsoNames != nullptr ? f_.SeeAlsoNames->AddObject(name, node) : -1;
  f_.TopicPaths.AddObject(name, node);
  IndexTopic(name, node);
  if (f_.HierarchyTree != nullptr) {
    TTreeNode* h = f_.HierarchyTree->Items.AddChild(nullptr, name);
    h->SetTwin(node);
    h->SetImageIndex(-1);
    h->SetSelectedIndex(-1);
    rec->HierarchyNode = h;
  }
  node->SetImageIndex(-1);
  node->SetSelectedIndex(-1);
  if (!clear_) idx_.topLevel.emplace(name, node);
  classNode_ = node;
  rec_ = rec;
  lastMember_ = nullptr;
}

// Every line opens a unit record, one with an empty name too: the records
// after it are that unit's, never the previous unit's.
void TpcParser::UnitLine(std::string_view line) {
  auto owned = std::make_unique<TSection>(KindUnit);
  TSection* rec = owned.get();
  if (f_.Units != nullptr) owned = f_.Units->AddUnit(std::string(line), std::move(owned));
  // A name already listed keeps its first record; this one takes the values
  // that follow and is freed after the load.
  if (owned) orphans_.push_back(std::move(owned));
  rec_ = rec;
  lastMember_ = nullptr;
  seeAlsoNode_ = nullptr;
}

void TpcParser::MemberLine(std::string_view line) {
  const std::uint8_t kind = kind_ == TopicKind::Property ? KindProperty
                            : kind_ == TopicKind::Method ? KindMethod
                                                         : KindEvent;
  TTreeNode* node = classNode_ != nullptr ? f_.AddMemberNode(kind, classNode_) : nullptr;
  if (node == nullptr) throw TReadFault{"a member without a class"};
  lastMember_ = node;
  rec_ = node->RecordAs<TSection>();

  const TSection* classRec = classNode_->RecordAs<TSection>();
  std::string entry;
  if (classRec != nullptr && !classRec->UnitName.empty()) entry = classRec->UnitName + ".";
  entry += f_.CurrentClass + "." + std::string(line);
  seeAlsoNode_ = nullptr;
  if (f_.SeeAlsoNames != nullptr) {
    int i = f_.SeeAlsoNames->AddObject(entry, node);
    // The member's own namespace qualifies the entries of global and local
    // members; other members never touch their class's entry.
    if (ClassHasOwnNamespaces()) {
      seeAlsoEntry_ = i;
      seeAlsoNode_ = node;
    }
  }
  const TTreeNode* group = node->Parent();
  f_.TopicPaths.AddObject(f_.CurrentClass + "." +
                              (group != nullptr ? group->Text() : std::string()) + "." +
                              f_.CurrentMember,
                          node);
  if (clear_)
    IndexTopic({}, node);
  else
    IndexTopic(f_.CurrentClass + "." + f_.CurrentMember, node);
}

// A class waiting for the index is there under its name, a member under
// its class's name "." its own: what they would have been indexed under when
// read (into empty trees, the class being read is its node's text).
void TpcParser::IndexWaitingTopics() {
  for (TTreeNode* node : indexLater_) {
    const TTreeNode* group = node->Parent();
    const TTreeNode* cls = group != nullptr ? group->Parent() : nullptr;
    f_.TopicIndex->AddObject(cls != nullptr ? cls->Text() + "." + node->Text() : node->Text(),
                             node);
  }
  indexLater_ = {};
}

void TpcParser::FinalSteps() {
  rec_ = nullptr;
  // Only the references of an old file are looked up in the index.
  if (f_.FileVersion == 0 || !heldGroupLines_.empty())
    IndexWaitingTopics();
  else
    indexLater_ = {};
  if (f_.FileVersion == 0) {
    if (!f_.Settings.DefaultTopic.empty())
      f_.Settings.DefaultTopic = f_.QualifyLegacyPath(f_.Settings.DefaultTopic);
    for (TSection* r : f_.LegacyRecords) {
      if (r == nullptr) continue;
      if (!std::as_const(*r).SeeAlso->Empty()) f_.QualifySeeAlso(*r->SeeAlso);
      if (r->JumpList && r->JumpList->Count() > 0) {
        f_.QualifyJumpTargets(*r->JumpList);
        for (int i = 0; i < r->JumpList->Count(); ++i) {
          const std::string link = "\\protect " + r->JumpList->Strings(i) + "\\";
          const std::string target = "\\v " + r->JumpList->GetTarget(i) + "\\v0 ";
          for (TRtfProps* s :
               {&r->Overview, &r->Description, &r->CppExample, &r->CsExample, &r->DelphiExample})
            s->Text = InsertLinkTargets(s->Text, link, target);
        }
        r->JumpList.reset();
      }
      for (TRecordString* s : {&r->LinkTo, &r->LinkExample, &r->DerivedFrom})
        if (!s->empty()) *s = f_.QualifyLegacyPath(*s);
    }
  }
  f_.LegacyRecords.clear();

  if (f_.TopicGroupList != nullptr && (!f_.TopicGroupList->empty() || !heldGroupLines_.empty())) {
    for (const std::string& line : heldGroupLines_)
      ReadTopicGroupLine(*f_.TopicGroupList, f_.QualifyLegacyPath(line));
    // Memberships of topics that are not in the project go.  A member counts
    // as there under its group name or under its see-also name.
    TGroupNameSet names = TopicGroupMemberNames(f_.TopicsTreeView);
    if (f_.SeeAlsoNames != nullptr)
      for (const std::string& s : *f_.SeeAlsoNames) names.insert(s);
    PruneTopicGroups(*f_.TopicGroupList, names);
  }
  if (f_.ProgressBar != nullptr) f_.ProgressBar->SetVisible(false);
}

}  // namespace

bool THelpTopicFile::LoadSourceFromFile(const std::string& fileName) {
  // Read whole with ordinary reads, not mapped: a mapped file that another
  // program shortens while it is parsed would kill the program, and a file
  // that changes while it is read is refused here, before anything of the
  // open project changes.
  std::string bytes;
  if (!ReadFileBytes(fileName, bytes)) return false;
  Source = std::move(bytes);
  SourceFileName.clear();
  SourceName = fileName;
  return true;
}

void THelpTopicFile::ParseTopics(bool clear, int* highestTopicId) {
  TpcParser parser(*this, clear, highestTopicId);
  parser.Run();
}

int THelpTopicFile::LoadTopics(TProgressBar* progressBar, int* highestTopicId, bool clear) {
  // The settings that every load states afresh, a merge included.
  const TProjectSettings defaults;
  ErrorCount = 0;
  Cut = false;
  RichText = false;
  Settings.Charset = defaults.Charset;
  Settings.HelpLanguage = kDefaultHelpLanguage;
  Settings.IgnoreNonSpacing = defaults.IgnoreNonSpacing;
  Settings.IgnoreSymbols = defaults.IgnoreSymbols;
  Settings.IndexSeparators = defaults.IndexSeparators;
  Settings.DontCompress = defaults.DontCompress;
  Settings.NoVclVersion = defaults.NoVclVersion;
  ProgressBar = progressBar;

  if (TopicsTreeView != nullptr) TopicsTreeView->SetSelected(nullptr);
  if (HierarchyTree != nullptr) HierarchyTree->SetSelected(nullptr);
  auto items = [](TTreeView* tree) { return tree != nullptr ? &tree->Items : nullptr; };
  TUpdateScope<TTreeNodes> topicsUpdate(items(TopicsTreeView));
  TUpdateScope<TTreeNodes> hierarchyUpdate(items(HierarchyTree));
  TUpdateScope<TTreeNodes> contentsUpdate(items(ContentsTree));

  // The handlers are detached for the whole load and put back even when it fails.
  using ChangeHandler = decltype(TTreeView::OnChange);
  std::optional<TRestoreScope<ChangeHandler>> topicsChange, hierarchyChange, contentsChange;
  std::optional<TRestoreScope<decltype(TTreeView::OnChanging)>> topicsChanging;
  if (TopicsTreeView != nullptr) {
    topicsChange.emplace(TopicsTreeView->OnChange, nullptr);
    topicsChanging.emplace(TopicsTreeView->OnChanging, nullptr);
  }
  if (HierarchyTree != nullptr) hierarchyChange.emplace(HierarchyTree->OnChange, nullptr);
  if (ContentsTree != nullptr) contentsChange.emplace(ContentsTree->OnChange, nullptr);

  ContentsRead = false;
  FontCount = 0;
  FileVersion = 0;
  if (clear) {
    if (ContentsTree != nullptr) ContentsTree->Items.Clear();
    if (HierarchyTree != nullptr) HierarchyTree->Items.Clear();
    if (TopicsTreeView != nullptr) TopicsTreeView->Items.Clear();
    if (Units != nullptr) Units->ClearUnits();
    if (TopicGroupList != nullptr) TopicGroupList->clear();
    Settings.HelpTitle = defaults.HelpTitle;
    Settings.HelpCopyright = defaults.HelpCopyright;
    Settings.Citation = defaults.Citation;
    Settings.DefaultTopic = defaults.DefaultTopic;
    Settings.WindowSizes = defaults.WindowSizes;
    Settings.HtmlWindowSizes = defaults.HtmlWindowSizes;
    Settings.TemplateVars = defaults.TemplateVars;
    Settings.Footer = defaults.Footer;
    Settings.HtmlHelpVersion = defaults.HtmlHelpVersion;
  }

  try {
    ParseTopics(clear, highestTopicId);
  } catch (const std::exception& e) {
    LogLine("INTERNAL Error: ", e.what());
  }

  if (ErrorCount != 0) {
    LogLine("");
    LogLine(std::to_string(ErrorCount), " Errors");
  }
  LogLine(_("Creating class hierarchy"), "...");
  BuildClassHierarchy();
  topicsUpdate.End();
  for (auto* handler : {&topicsChange, &hierarchyChange, &contentsChange})
    if (*handler) (*handler)->Restore();
  if (topicsChanging) topicsChanging->Restore();
  hierarchyUpdate.End();

  if (!ContentsRead && TopicsTreeView != nullptr)
    BuildContentsFromTopics(TopicsTreeView->Items.GetFirstNode(), nullptr);
  if (ContentsTree != nullptr && FixContentsOrder(ContentsTree->Items.GetFirstNode()))
    LogLine(_(kMsgContentsCorrected));
  return ErrorCount;
}

TTreeNode* THelpTopicFile::FindTopicPath(std::string_view path) {
  if (ReadIndexes == nullptr) {
    for (int i = 0; i < TopicPaths.Count(); ++i)
      if (TopicPaths.Strings(i) == path) return TopicPaths.ObjectAs<TTreeNode>(i);
    return nullptr;
  }
  TReadIndexes& idx = *ReadIndexes;
  for (; idx.pathsIndexed < TopicPaths.Count(); ++idx.pathsIndexed)
    idx.paths.insert(idx.pathsIndexed);
  auto it = idx.paths.find(path);
  return it != idx.paths.end() ? TopicPaths.ObjectAs<TTreeNode>(*it) : nullptr;
}

void THelpTopicFile::ReadContentsLine(std::string_view line) {
  if (ContentsTree == nullptr) return;
  size_t comma = line.find(',');
  if (comma == std::string_view::npos) return;
  int level = 0;
  // A level that is no number (or below 0) puts the entry at the top level.
  if (!ParseTpcInt(line.substr(0, comma), level) || level < 0) level = 0;
  std::string_view rest = line.substr(comma + 1);
  std::string_view text = rest, path;
  if (size_t tab = rest.find('\t'); tab != std::string_view::npos) {
    text = rest.substr(0, tab);
    path = rest.substr(tab + 1);
  }
  TTreeNode* topic = path.empty() ? nullptr : FindTopicPath(path);

  TTreeNode* parent = nullptr;
  if (level != 0 && ContentsCursor != nullptr) {
    parent = ContentsCursor;
    while (parent != nullptr && parent->Level() >= level) parent = parent->Parent();
  }

  // The first child of the parent with this text and this topic, else a new one.
  TTreeNode* node = nullptr;
  if (ReadIndexes != nullptr) {
    TReadIndexes& idx = *ReadIndexes;
    if (!idx.contentsSeeded) {
      idx.contentsSeeded = true;
      for (TTreeNode* n = ContentsTree->Items.GetFirstNode(); n != nullptr; n = n->GetNext())
        idx.contents.insert(n);
    }
    auto it = idx.contents.find(TContentsKey{parent, topic, text});
    if (it != idx.contents.end()) node = *it;
  } else {
    TTreeNode* c = parent != nullptr ? parent->getFirstChild() : ContentsTree->Items.GetFirstNode();
    for (; c != nullptr && node == nullptr; c = c->getNextSibling())
      if (c->Text() == text && c->Twin() == topic) node = c;
  }
  if (node == nullptr) {
    node = ContentsTree->Items.AddChild(parent, std::string(text));
    if (topic != nullptr) {
      node->SetTwin(topic);
      if (TSection* rec = topic->RecordAs<TSection>()) rec->ContentsNode = node;
    }
    // Keyed by what the node now holds: its parent, topic and text.
    if (ReadIndexes != nullptr) ReadIndexes->contents.insert(node);
  }
  ContentsCursor = node;
  if (topic != nullptr) {
    if (TSection* rec = topic->RecordAs<TSection>()) rec->ContentsNode = node;
    SetNodeImages(topic, -1, -1, -1);
  } else {
    node->SetImageIndex(-1);
    node->SetSelectedIndex(-1);
    node->SetStateIndex(-1);
  }
}

void THelpTopicFile::QueueLegacyRecord(TSection* record) {
  if (FileVersion != 0 || LegacyQueued || record == nullptr) return;
  LegacyQueued = true;
  LegacyRecords.push_back(record);
}

std::string THelpTopicFile::QualifyLegacyPath(std::string_view reference) {
  if (size_t eq = reference.find('='); eq != std::string_view::npos) {
    std::string out(reference.substr(0, eq + 1));
    std::string_view rest = reference.substr(eq + 1);
    for (size_t semi = rest.find(';'); semi != std::string_view::npos; semi = rest.find(';')) {
      out += QualifyLegacyPath(rest.substr(0, semi));
      out += ';';
      rest.remove_prefix(semi + 1);
    }
    return out;
  }
  if (!TopicIndex) return std::string(reference);
  int index = 0;
  std::string ref(reference);
  if (!TopicIndex->Find(ref, index) && !TopicIndex->Find("Globals." + ref, index)) return ref;
  if (ref.starts_with("Globals.")) ref.erase(0, 8);
  std::string unit = TopicIndex->GetEntryUnit(index);
  return unit.empty() ? ref : unit + "." + ref;
}

void THelpTopicFile::QualifySeeAlso(TStringList& list) {
  const bool sorted = list.Sorted();
  list.SetSorted(false);
  for (int i = 0; i < list.Count(); ++i) list.SetString(i, QualifyLegacyPath(list.Strings(i)));
  list.SetSorted(sorted);
}

void THelpTopicFile::QualifyJumpTargets(TJumpList& jumps) {
  const bool sorted = jumps.Sorted();
  jumps.SetSorted(false);
  for (int i = 0; i < jumps.Count(); ++i) jumps.SetTarget(QualifyLegacyPath(jumps.GetTarget(i)), i);
  jumps.SetSorted(sorted);
}

}  // namespace qv
