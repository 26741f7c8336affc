// The project file reader: LoadTopics, ParseTopics and their helpers.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <utility>
#include <vector>

#include "model/helptopic.h"
#include "model/helptopicfile.h"
#include "model/jumplist.h"
#include "model/messages.h"
#include "model/section.h"
#include "model/topicwords.h"
#include "model/tpcformat.h"
#include "platform/collation.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/treeview.h"
#include "services/quorvelform.h"

namespace qv {

namespace {

// A record that needs a current topic, class or entry met none.
struct TReadFault {};

std::string ContentsKey(const TTreeNode* parent, const TTreeNode* topic, std::string_view text) {
  std::string key(2 * sizeof(void*), '\0');
  std::memcpy(key.data(), &parent, sizeof(void*));
  std::memcpy(key.data() + sizeof(void*), &topic, sizeof(void*));
  key.append(text);
  return key;
}

// Where the lines of a load come from.  A line stays valid until the next
// call of Next.
class LineSource {
 public:
  virtual ~LineSource() = default;
  virtual bool Next(std::string_view& line) = 0;
  // The bytes from the read position to the next token line (or as far as
  // the source can see), and how many line ends they hold: room enough for
  // the value lines of a record.
  virtual std::pair<size_t, size_t> ValueExtent() const = 0;

 protected:
  // Splits the next line off data[pos, size); false when no line end lies
  // in it (a CR at the very end counts only when `final`, as an LF may follow).
  static bool SplitLine(const char* data, size_t size, size_t& pos, bool final,
                        std::string_view& line) {
    const char* base = data + pos;
    const size_t avail = size - pos;
    const void* lf = std::memchr(base, '\n', avail);
    size_t end = lf != nullptr ? static_cast<size_t>(static_cast<const char*>(lf) - base) : avail;
    if (const void* cr = std::memchr(base, '\r', end))
      end = static_cast<size_t>(static_cast<const char*>(cr) - base);
    if (end == avail || (base[end] == '\r' && end + 1 == avail && !final)) {
      if (!final || avail == 0) return false;
      line = std::string_view(base, avail);
      pos = size;
      return true;
    }
    line = std::string_view(base, end);
    pos += end + (base[end] == '\r' && end + 1 < avail && base[end + 1] == '\n' ? 2 : 1);
    return true;
  }
  static std::pair<size_t, size_t> Extent(const char* data, size_t size, size_t pos) {
    size_t p = pos;
    for (;;) {
      const void* pc = std::memchr(data + p, '%', size - p);
      if (pc == nullptr) {
        p = size;
        break;
      }
      p = static_cast<size_t>(static_cast<const char*>(pc) - data);
      if ((p == pos || data[p - 1] == '\n' || data[p - 1] == '\r') &&
          MatchTpcToken(std::string_view(data + p, std::min<size_t>(32, size - p))) !=
              TTpcToken::None)
        break;
      ++p;
    }
    return {p - pos, static_cast<size_t>(std::count(data + pos, data + p, '\n'))};
  }
};

// The lines of bytes held in memory.
class BufferLines : public LineSource {
 public:
  explicit BufferLines(std::string_view text) : text_(text) {}
  bool Next(std::string_view& line) override {
    return SplitLine(text_.data(), text_.size(), pos_, true, line);
  }
  std::pair<size_t, size_t> ValueExtent() const override {
    return Extent(text_.data(), text_.size(), pos_);
  }
  static int Count(std::string_view text) {
    int n = 0;
    BufferLines r(text);
    std::string_view l;
    while (r.Next(l)) ++n;
    return n;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// The lines of a file, read a piece at a time.
class FileLines : public LineSource {
 public:
  explicit FileLines(std::FILE* file) : file_(file) {}
  bool Next(std::string_view& line) override {
    for (;;) {
      if (SplitLine(buf_.data(), buf_.size(), pos_, eof_, line)) return true;
      if (eof_) return false;
      Refill();
    }
  }
  std::pair<size_t, size_t> ValueExtent() const override {
    return Extent(buf_.data(), buf_.size(), pos_);
  }
  // About the number of lines of the file (for the progress bar): its LFs,
  // or its CRs when it has more of those.
  static int Count(std::FILE* file) {
    std::vector<char> chunk(kChunk);
    size_t lf = 0, cr = 0;
    for (size_t got; (got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0;) {
      lf += static_cast<size_t>(std::count(chunk.data(), chunk.data() + got, '\n'));
      cr += static_cast<size_t>(std::count(chunk.data(), chunk.data() + got, '\r'));
    }
    std::rewind(file);
    return static_cast<int>(std::min<size_t>(std::max(lf, cr) + 1, INT_MAX));
  }

 private:
  static constexpr size_t kChunk = 1 << 20;
  void Refill() {
    buf_.erase(0, pos_);
    pos_ = 0;
    const size_t kept = buf_.size();
    buf_.resize(kept + kChunk);
    const size_t got = std::fread(buf_.data() + kept, 1, kChunk, file_);
    buf_.resize(kept + got);
    if (got == 0) eof_ = true;
  }
  std::FILE* file_;
  std::string buf_;
  size_t pos_ = 0;
  bool eof_ = false;
};

// Hash look-ups by string_view without making a string first.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};
template <class T>
using TextMap = std::unordered_map<std::string, T, TextHash, std::equal_to<>>;

}  // namespace

// Hash indexes over what a load looks up again and again, so that a load
// stays linear.  Each gives the same result as the scan it replaces: the
// first entry or node of its key.
struct THelpTopicFile::TReadIndexes {
  // TopicPaths: path -> node of its first entry; entries below `pathsIndexed`
  // are in the map (entries added meanwhile are taken in on the next look-up).
  TextMap<TTreeNode*> paths;
  int pathsIndexed = 0;
  // Contents nodes by parent, topic and text.
  TextMap<TTreeNode*> contents;
  bool contentsSeeded = false;
  // Top-level class/topic nodes by text (merging only).
  std::unordered_map<std::string, TTreeNode*> topLevel;
  // Keywords already in KeywordNames (folded as that list compares).
  std::unordered_set<std::string> keywords;
  bool keywordsSeeded = false;
};

namespace {

enum class TopicKind { None, Class, Unit, Property, Method, Event };

class TpcParser {
 public:
  TpcParser(THelpTopicFile& f, bool clear, int* highest)
      : f_(f), clear_(clear), highest_(highest) {}
  void Run();

 private:
  bool Line(std::string_view raw);
  void Token(TTpcToken t);
  bool Value(std::string_view line);
  void Setting(std::string_view line);
  void ClassLine(std::string_view line);
  void UnitLine(std::string_view line);
  void MemberLine(std::string_view line);
  void FinishRecord();
  void FinalSteps();

  TSection& Rec() {
    if (rec_ == nullptr) throw TReadFault{};
    return *rec_;
  }
  TRtfProps& Section(TTpcToken t);
  void AppendSection(TRtfProps& section, std::string_view line, std::string_view separator);
  void AddKeywordName(const std::string& keyword);
  void QualifyCurrentSeeAlsoEntry(const std::string& ns);
  // Takes the first value line of a record that replaces its setting.
  bool FirstLine() { return std::exchange(firstLine_, false); }

  THelpTopicFile& f_;
  const LineSource* reader_ = nullptr;  // the source being read, when there is one
  bool clear_;
  int* highest_;
  THelpTopicFile::TReadIndexes idx_;

  TTpcToken record_ = TTpcToken::None;
  bool firstLine_ = true;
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
  std::string scratch_;
};

void TpcParser::Run() {
  f_.ReadIndexes = &idx_;
  struct Reset {
    THelpTopicFile& f;
    ~Reset() { f.ReadIndexes = nullptr; }
  } reset{f_};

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

  // The lines come from Source, else from the file SourceFileName, else from
  // the list's own strings.
  std::unique_ptr<LineSource> source;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(nullptr, &std::fclose);
  int lines = f_.Count();
  if (!f_.Source.empty()) {
    source = std::make_unique<BufferLines>(f_.Source);
    lines = BufferLines::Count(f_.Source);
  } else if (!f_.SourceFileName.empty()) {
    file.reset(std::fopen(ToNativePath(f_.SourceFileName).c_str(), "rb"));
    if (file) {
      lines = FileLines::Count(file.get());
      source = std::make_unique<FileLines>(file.get());
    } else {
      f_.LogLine("ERROR: Can't read ", f_.SourceFileName);
      lines = 0;
    }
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
      while (source->Next(line))
        if (!Line(line)) break;
      reader_ = nullptr;
    } else if (f_.SourceFileName.empty()) {
      for (int i = 0; i < f_.Count(); ++i)
        if (!Line(f_.Strings(i))) break;
    }
  } catch (const TReadFault&) {
    f_.LogLine("INTERNAL Error", " on line: " + std::to_string(f_.LineNumber));
  }
  reader_ = nullptr;
  FinishRecord();
  FinalSteps();
}

// One line; false ends the reading.
bool TpcParser::Line(std::string_view raw) {
  ++f_.LineNumber;
  if (f_.LineNumber % 50 == 0 && f_.ProgressBar != nullptr) f_.ProgressBar->StepIt();
  if (f_.LineNumber % 100 == 0 && f_.OnLoadIdle) f_.OnLoadIdle();

  std::string_view line = raw;
  if (::memmem(line.data(), line.size(), "\\disabled", 9) != nullptr) {
    scratch_.assign(raw);
    for (std::string_view w : {std::string_view("\\disabled0"), std::string_view("\\disabled")})
      for (size_t p = scratch_.find(w); p != std::string::npos; p = scratch_.find(w, p))
        scratch_.erase(p, w.size());
    line = scratch_;
  }

  if (!line.empty() && line[0] == '%') {
    TTpcToken t = MatchTpcToken(line);
    if (t != TTpcToken::None) {
      Token(t);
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
  if (openSection_ != nullptr && openSection_->Text.capacity() > openSection_->Text.size() + 64)
    openSection_->Text.shrink_to_fit();
  openSection_ = nullptr;
}

void TpcParser::Token(TTpcToken t) {
  FinishRecord();
  const bool isClass = kind_ == TopicKind::Class;
  auto record = [&] {
    record_ = t;
    firstLine_ = true;
    // A record of the project's own ends the skipping of a duplicate class.
    if (t != TTpcToken::Component && !IsTopicRecord(t)) skip_ = false;
  };
  auto tokenName = [&] { return std::string(TpcTokenText(t)); };

  switch (t) {
    case TTpcToken::Unsorted:
      if (f_.TopicsTreeView != nullptr) f_.TopicsTreeView->SetSortType(stNone);
      if (f_.HierarchyTree != nullptr) f_.HierarchyTree->SetSortType(stNone);
      break;
    case TTpcToken::Component:
      record();
      kind_ = TopicKind::Class;
      f_.LegacyQueued = false;
      break;
    case TTpcToken::Fonts:
      record();
      if (f_.FontCount == 0) FontTable.ForgetEditorFonts();
      break;
    case TTpcToken::TempUnit:
      record();
      kind_ = TopicKind::Unit;
      break;
    case TTpcToken::DerivedFrom:
      record();
      if (!isClass) f_.LogParseError("ERROR: Can only use %DERIVED_FROM% in %COMPONENT% section");
      break;
    case TTpcToken::Glyph:
      record();
      if (!isClass) f_.LogParseError("ERROR: Can only use %GLYPH% in %COMPONENT% section");
      break;
    case TTpcToken::Delegate:
    case TTpcToken::MsSdk:
      if (skip_) break;
      if (!isClass) {
        f_.LogParseError("ERROR: Can't use " + tokenName() +
                         " in Property,Method or Event section");
      } else if (t == TTpcToken::Delegate) {
        Rec().Delegate = 1;
      } else {
        Rec().MsSdk = 1;
      }
      break;
    case TTpcToken::Inherited:
      if (skip_) break;
      if (isClass) {
        f_.LogParseError("ERROR: Can't use %INHERITED% in %COMPONENT% section");
      } else if (rec_ != nullptr && lastMember_ != nullptr &&
                 lastMember_->RecordAs<TSection>() == rec_) {
        rec_->Inherited = 1;
      }
      break;
    case TTpcToken::Protected:
    case TTpcToken::Private:
    case TTpcToken::Published:
    case TTpcToken::ReadOnly:
      if (skip_) break;
      if (isClass) {
        f_.LogParseError("ERROR: Can't use " + tokenName() + " in %COMPONENT% section");
      } else {
        TSection& r = Rec();
        (t == TTpcToken::Protected   ? r.Protected
         : t == TTpcToken::Private   ? r.Private
         : t == TTpcToken::Published ? r.Published
                                     : r.ReadOnly) = 1;
        SetProtectionImage(r);
      }
      break;
    case TTpcToken::Context:
      if (skip_) break;
      if (isClass)
        Rec().Context = 1;
      else
        f_.LogParseError("ERROR: Can only use %CONTEXT% in %COMPONENT% section");
      break;
    case TTpcToken::NoHelp:
      if (!skip_) Rec().NoHelp = 1;
      break;
    case TTpcToken::Property:
    case TTpcToken::Method:
    case TTpcToken::Event:
      record();
      f_.LegacyQueued = false;
      break;
    case TTpcToken::SeeAlso:
    case TTpcToken::LinkTo:
    case TTpcToken::LinkExample:
    case TTpcToken::JumpLinks:
      record();
      f_.QueueLegacyRecord(rec_);
      break;
    case TTpcToken::Example:
      record();
      if (f_.CurrentClass.empty())
        f_.LogParseError("ERROR: No component or property for %EXAMPLE%");
      else
        f_.LogParseError("ERROR: Can't have %EXAMPLE% token in topic file");
      break;
    case TTpcToken::RichText:
      f_.RichText = true;
      break;
    case TTpcToken::Contents:
      record();
      f_.ContentsCursor = nullptr;
      f_.ContentsRead = true;
      break;
    case TTpcToken::IgSymbols:
      f_.IgnoreSymbols = true;
      break;
    case TTpcToken::IgNonSpace:
      f_.IgnoreNonSpacing = true;
      break;
    case TTpcToken::DontCompress:
      f_.DontCompress = true;
      break;
    case TTpcToken::NoVclVersion:
      f_.NoVclVersion = true;
      break;
    default:
      record();
      break;
  }
}

TRtfProps& TpcParser::Section(TTpcToken t) {
  TSection& r = Rec();
  switch (t) {
    case TTpcToken::Overview:
      return r.Overview;
    case TTpcToken::DelphiSyntax:
      return r.DelphiSyntax;
    case TTpcToken::BcbSyntax:
      return r.CppSyntax;
    case TTpcToken::CsSyntax:
      return r.CsSyntax;
    case TTpcToken::BcbExample:
      return r.CppExample;
    case TTpcToken::CsExample:
      return r.CsExample;
    case TTpcToken::DelphiExample:
      return r.DelphiExample;
    default:
      return r.Description;  // %DESCRIPTION% and %TABLE%
  }
}

void TpcParser::AppendSection(TRtfProps& section, std::string_view line,
                              std::string_view separator) {
  if (openSection_ != &section && reader_ != nullptr) {
    // The first line of the record: make room for all of it at once.
    auto [bytes, lineEnds] = reader_->ValueExtent();
    section.Text.reserve(section.Text.size() + separator.size() + line.size() + bytes +
                         5 * (lineEnds + 1));
  }
  openSection_ = &section;
  if (!section.Text.empty()) section.Text.append(separator);
  if (remapFonts_)
    section.Text += FontTable.RenumberFonts(line);
  else
    section.Text.append(line);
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
  switch (record_) {
    case TTpcToken::Overview:
    case TTpcToken::DelphiSyntax:
    case TTpcToken::BcbSyntax:
    case TTpcToken::Description:
    case TTpcToken::SeeAlso:
      if (rec_ == nullptr) {
        f_.LogLine("ERROR: No property/Method/Event!");
        return false;
      }
      break;
    default:
      break;
  }

  std::string braced;
  if (!f_.RichText && line.find_first_of("{}") != std::string_view::npos) {
    for (char c : line) {
      if (c == '{' || c == '}') braced += '\\';
      braced += c;
    }
    line = braced;
  }

  switch (record_) {
    case TTpcToken::Component:
      skip_ = false;
      ClassLine(line);
      break;
    case TTpcToken::TempUnit:
      UnitLine(line);
      break;
    case TTpcToken::Property:
    case TTpcToken::Method:
    case TTpcToken::Event:
      f_.CurrentMember = std::string(line);
      kind_ = record_ == TTpcToken::Property ? TopicKind::Property
              : record_ == TTpcToken::Method ? TopicKind::Method
                                             : TopicKind::Event;
      if (!line.empty()) MemberLine(line);
      break;
    case TTpcToken::Unit: {
      TSection& r = Rec();
      r.UnitName = StripFirstPar(line);
      if (f_.FileVersion == 0) r.Namespace = r.UnitName;
      break;
    }
    case TTpcToken::Namespace:
      Rec().Namespace = StripFirstPar(line);
      QualifyCurrentSeeAlsoEntry(rec_->Namespace);
      break;
    case TTpcToken::DerivedFrom:
      Rec().DerivedFrom = StripFirstPar(line);
      f_.QueueLegacyRecord(rec_);
      break;
    case TTpcToken::LinkTo:
      Rec().LinkTo = StripFirstPar(line);
      break;
    case TTpcToken::LinkExample:
      Rec().LinkExample = StripFirstPar(line);
      break;
    case TTpcToken::Glyph:
      Rec().GlyphFile = StripFirstPar(line);
      break;
    case TTpcToken::TopicGroups:
      Rec().TopicGroups = std::string(line);
      break;
    case TTpcToken::Keywords:
      if (!line.empty()) {
        std::string keyword(line);
        Rec().Keywords->Add(keyword);
        AddKeywordName(keyword);
      }
      break;
    case TTpcToken::TopicId: {
      int id = 0;
      if (!ParseTpcInt(line, id)) id = 0;
      Rec().TopicId = id;
      if (highest_ != nullptr && id > *highest_) *highest_ = id;
      break;
    }
    case TTpcToken::SeeAlso:
      if (!line.empty()) {
        std::string entry(line);
        if (entry.find('\t') != std::string::npos)
          f_.LogParseError("ERROR: Can't have tabs in see-also topic. (One topic per line)");
        if (size_t p = entry.find("::"); p != std::string::npos) entry.replace(p, 2, ".");
        Rec().SeeAlso->Add(entry);
      }
      break;
    case TTpcToken::Overview:
    case TTpcToken::Description:
    case TTpcToken::BcbExample:
    case TTpcToken::CsExample:
    case TTpcToken::DelphiExample:
    case TTpcToken::Table:
      AppendSection(Section(record_), line, "\n");
      break;
    case TTpcToken::DelphiSyntax:
    case TTpcToken::BcbSyntax:
    case TTpcToken::CsSyntax:
      AppendSection(Section(record_), TightenSyntaxLine(StripProtect(line)), "\r\n");
      break;
    case TTpcToken::JumpLinks: {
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
      break;
    }
    case TTpcToken::Contents:
      f_.ReadContentsLine(line);
      break;
    case TTpcToken::Example:
    case TTpcToken::TodoText:
    case TTpcToken::TodoOwner:
    case TTpcToken::TodoClass:
    case TTpcToken::None:
      break;
    default:
      Setting(line);
      break;
  }
  return true;
}

// Value lines of the project's settings and lists.
void TpcParser::Setting(std::string_view line) {
  auto number = [&](int& target) {
    int v = 0;
    target = ParseTpcInt(line, v) ? v : 0;
  };
  // Multi-line texts: the record replaces the setting, one line after another.
  auto appendLine = [&](std::string& target) {
    if (line.empty()) return;
    if (FirstLine()) target.clear();
    target.append(line);
    target += '\n';
  };

  switch (record_) {
    case TTpcToken::Title:
      f_.HelpTitle = std::string(line);
      break;
    case TTpcToken::Copyright:
      f_.HelpCopyright = std::string(line);
      break;
    case TTpcToken::Citation:
      f_.Citation = std::string(line);
      break;
    case TTpcToken::Default:
      f_.DefaultTopic = std::string(line);
      break;
    case TTpcToken::WinHelpTemplate:
      f_.WinHelpTemplate = std::string(line);
      break;
    case TTpcToken::ManualTemplate:
      f_.ManualTemplate = std::string(line);
      break;
    case TTpcToken::HtmlHelpTemplate:
      f_.HtmlHelpTemplate = std::string(line);
      break;
    case TTpcToken::HtmlTemplate:
      f_.HtmlTemplate = std::string(line);
      break;
    case TTpcToken::HtmlHelpVersion:
      f_.HtmlHelpVersion = std::string(line);
      break;
    case TTpcToken::IndexSeparators:
      f_.IndexSeparators = std::string(line);
      break;
    case TTpcToken::WindowSizes:
      appendLine(f_.WindowSizes);
      break;
    case TTpcToken::HtmlWindowSizes:
      appendLine(f_.HtmlWindowSizes);
      break;
    case TTpcToken::TemplateVars:
      appendLine(f_.TemplateVars);
      break;
    case TTpcToken::Footer:
      // The footer's lines, empty ones included, joined by CR LF.
      if (FirstLine())
        f_.Footer.clear();
      else
        f_.Footer += "\r\n";
      f_.Footer.append(line);
      break;
    case TTpcToken::FileVersion:
      if (!line.empty()) number(f_.FileVersion);
      break;
    case TTpcToken::VclVersionMask:
      if (!line.empty()) number(f_.VclVersionMask);
      break;
    case TTpcToken::DotNetVersionMask:
      if (!line.empty()) number(f_.DotNetVersionMask);
      break;
    case TTpcToken::Charset:
      if (!line.empty()) {
        number(f_.Charset);
        FontTable.SetCharset(f_.Charset);
      }
      break;
    case TTpcToken::HelpLang:
      if (!line.empty()) {
        int v = 0;
        f_.HelpLanguage = ParseTpcInt(line, v) ? v : 2057;
      }
      break;
    case TTpcToken::WinHelpFileType:
      ReadFilesCreated(f_.WinFilesCreated, line);
      break;
    case TTpcToken::HtmlHelpFileType:
      ReadFilesCreated(f_.HtmlHlpFilesCreated, line);
      break;
    case TTpcToken::HtmlFileType:
      ReadFilesCreated(f_.HtmlFilesCreated, line);
      break;
    case TTpcToken::ManFileType:
      ReadFilesCreated(f_.ManFilesCreated, line);
      break;
    case TTpcToken::HelpFileType: {
      size_t i = 0;
      while (i < line.size() && line[i] == ' ') ++i;
      size_t start = i;
      if (i < line.size() && (line[i] == '-' || line[i] == '+')) ++i;
      while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
      int v = 0;
      if (ParseTpcInt(line.substr(start, i - start), v))
        f_.WinFilesCreated.Kind = static_cast<std::int8_t>(static_cast<std::uint8_t>(v & 0xFF));
      break;
    }
    case TTpcToken::VclVersions:
      for (char c : line)
        if (c >= '0' && c <= '9') f_.VclVersionMask |= 1 << (c - '0');
      break;
    case TTpcToken::Fonts: {
      if (line.empty()) break;
      std::string_view name = line;
      int charset = 0;
      if (size_t comma = line.rfind(',');
          comma != std::string_view::npos && ParseTpcInt(line.substr(comma + 1), charset))
        name = line.substr(0, comma);
      else
        charset = 0;
      const int number = f_.FontCount++;
      FontTable.AddFont(number, name, charset);
      if (number < FontTable.Capacity && FontTable.MapFont(number) != number) remapFonts_ = true;
      break;
    }
    case TTpcToken::ImportedFiles:
    case TTpcToken::ImportedExampleFiles: {
      TStringList* list =
          record_ == TTpcToken::ImportedFiles ? f_.ImportedFiles : f_.ImportedExampleFiles;
      if (line.empty() || list == nullptr) break;
      std::string folder = f_.ProjectFolder.empty() ? IncludeTrailingPathDelimiter(GetCurrentDir())
                                                    : f_.ProjectFolder;
      list->Add(AbsoluteProjectPath(folder, line));
      break;
    }
    case TTpcToken::TopicGroupList:
      if (f_.FileVersion < 3)
        heldGroupLines_.emplace_back(line);
      else if (f_.TopicGroupList != nullptr)
        ReadTopicGroupLine(*f_.TopicGroupList, line);
      break;
    case TTpcToken::HelpFiles:
      if (!line.empty() && f_.HelpFiles != nullptr) f_.HelpFiles->Add(std::string(line));
      break;
    case TTpcToken::Deleted:
      if (f_.DeletedTopics != nullptr) f_.DeletedTopics->Add(std::string(line));
      break;
    default:
      break;
  }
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
  if (f_.TopicsTreeView == nullptr) throw TReadFault{};

  f_.CurrentClass = name;
  f_.CurrentMember.clear();
  TTreeNode* node = f_.TopicsTreeView->Items.AddChild(nullptr, name);
  auto owned = std::make_unique<TSection>(KindClass);
  TSection* rec = owned.get();
  node->SetRecord(std::move(owned));
  seeAlsoNode_ = node;
  seeAlsoEntry_ = f_.SeeAlsoNames != nullptr ? f_.SeeAlsoNames->AddObject(name, node) : -1;
  f_.TopicPaths.AddObject(name, node);
  f_.TopicIndex->AddObject(name, node);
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

void TpcParser::UnitLine(std::string_view line) {
  if (line.empty()) return;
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
  if (node == nullptr) throw TReadFault{};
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
    if (IsGlobalsWord(f_.CurrentClass) || IsLocalsWord(f_.CurrentClass)) {
      seeAlsoEntry_ = i;
      seeAlsoNode_ = node;
    }
  }
  const TTreeNode* group = node->Parent();
  f_.TopicPaths.AddObject(f_.CurrentClass + "." +
                              (group != nullptr ? group->Text() : std::string()) + "." +
                              f_.CurrentMember,
                          node);
  f_.TopicIndex->AddObject(f_.CurrentClass + "." + f_.CurrentMember, node);
}

void TpcParser::FinalSteps() {
  rec_ = nullptr;
  if (f_.FileVersion == 0) {
    if (!f_.DefaultTopic.empty()) f_.DefaultTopic = f_.QualifyLegacyPath(f_.DefaultTopic);
    for (TSection* r : f_.LegacyRecords) {
      if (r == nullptr) continue;
      if (r->SeeAlso && r->SeeAlso->Count() > 0) f_.QualifySeeAlso(*r->SeeAlso);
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
      for (std::string* s : {&r->LinkTo, &r->LinkExample, &r->DerivedFrom})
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
  std::FILE* f = std::fopen(ToNativePath(fileName).c_str(), "rb");
  if (f == nullptr) return false;
  std::fclose(f);
  Source.clear();
  SourceFileName = fileName;
  return true;
}

void THelpTopicFile::ParseTopics(bool clear, int* highestTopicId) {
  TpcParser parser(*this, clear, highestTopicId);
  parser.Run();
}

int THelpTopicFile::LoadTopics(TProgressBar* progressBar, int* highestTopicId, bool clear) {
  ErrorCount = 0;
  RichText = false;
  Charset = 0;
  HelpLanguage = 2057;
  IgnoreNonSpacing = IgnoreSymbols = false;
  IndexSeparators.clear();
  DontCompress = NoVclVersion = false;
  ProgressBar = progressBar;

  TTreeView* trees[] = {TopicsTreeView, HierarchyTree, ContentsTree};
  if (TopicsTreeView != nullptr) TopicsTreeView->SetSelected(nullptr);
  if (HierarchyTree != nullptr) HierarchyTree->SetSelected(nullptr);
  for (TTreeView* t : trees)
    if (t != nullptr) t->Items.BeginUpdate();

  // The handlers are detached for the whole load and put back even when it fails.
  struct Handlers {
    TTreeView* topics;
    TTreeView* hierarchy;
    TTreeView* contents;
    decltype(TTreeView::OnChange) topicsChange, hierarchyChange, contentsChange;
    decltype(TTreeView::OnChanging) topicsChanging;
    bool restored = false;
    void Detach() {
      if (topics)
        topicsChange = std::exchange(topics->OnChange, {}),
        topicsChanging = std::exchange(topics->OnChanging, {});
      if (hierarchy) hierarchyChange = std::exchange(hierarchy->OnChange, {});
      if (contents) contentsChange = std::exchange(contents->OnChange, {});
    }
    void Restore() {
      if (restored) return;
      restored = true;
      if (topics)
        topics->OnChange = std::move(topicsChange), topics->OnChanging = std::move(topicsChanging);
      if (hierarchy) hierarchy->OnChange = std::move(hierarchyChange);
      if (contents) contents->OnChange = std::move(contentsChange);
    }
  };
  struct Guard {
    Handlers h;
    bool topicsOpen = true, hierarchyOpen = true, contentsOpen = true;
    ~Guard() {
      h.Restore();
      if (topicsOpen && h.topics) h.topics->Items.EndUpdate();
      if (hierarchyOpen && h.hierarchy) h.hierarchy->Items.EndUpdate();
      if (contentsOpen && h.contents) h.contents->Items.EndUpdate();
    }
  } guard{{TopicsTreeView, HierarchyTree, ContentsTree, {}, {}, {}, {}}};
  guard.h.Detach();

  ContentsRead = false;
  FontCount = 0;
  FileVersion = 0;
  if (clear) {
    if (ContentsTree != nullptr) ContentsTree->Items.Clear();
    if (HierarchyTree != nullptr) HierarchyTree->Items.Clear();
    if (TopicsTreeView != nullptr) TopicsTreeView->Items.Clear();
    if (Units != nullptr) Units->ClearUnits();
    if (TopicGroupList != nullptr) TopicGroupList->clear();
    HelpTitle.clear();
    HelpCopyright.clear();
    Citation.clear();
    DefaultTopic.clear();
    WindowSizes.clear();
    HtmlWindowSizes.clear();
    TemplateVars.clear();
    Footer.clear();
    HtmlHelpVersion = "1";
  }

  try {
    ParseTopics(clear, highestTopicId);
  } catch (const std::exception&) {
    LogLine("INTERNAL Error");
  }

  if (ErrorCount != 0) {
    LogLine("");
    LogLine(std::to_string(ErrorCount), " Errors");
  }
  LogLine(_("Creating class hierarchy"), "...");
  BuildClassHierarchy();
  if (TopicsTreeView != nullptr) TopicsTreeView->Items.EndUpdate();
  guard.topicsOpen = false;
  guard.h.Restore();
  if (HierarchyTree != nullptr) HierarchyTree->Items.EndUpdate();
  guard.hierarchyOpen = false;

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
    idx.paths.emplace(TopicPaths.Strings(idx.pathsIndexed),
                      TopicPaths.ObjectAs<TTreeNode>(idx.pathsIndexed));
  auto it = idx.paths.find(path);
  return it != idx.paths.end() ? it->second : nullptr;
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
        idx.contents.emplace(ContentsKey(n->Parent(), n->Twin(), n->Text()), n);
    }
    auto it = idx.contents.find(ContentsKey(parent, topic, text));
    if (it != idx.contents.end()) node = it->second;
  } else {
    TTreeNode* c = parent != nullptr ? parent->getFirstChild() : ContentsTree->Items.GetFirstNode();
    for (; c != nullptr && node == nullptr; c = c->getNextSibling())
      if (c->Text() == text && c->Twin() == topic) node = c;
  }
  if (node == nullptr) {
    node = ContentsTree->Items.AddChild(parent, std::string(text));
    if (ReadIndexes != nullptr)
      ReadIndexes->contents.emplace(ContentsKey(parent, topic, text), node);
    if (topic != nullptr) {
      node->SetTwin(topic);
      if (TSection* rec = topic->RecordAs<TSection>()) rec->ContentsNode = node;
    }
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
