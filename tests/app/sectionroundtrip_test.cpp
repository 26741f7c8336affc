// The author's text on its whole road: a document built in a section editor is
// stored, loaded into a fresh editor and stored again.  The two stored texts
// are the same bytes, and the text, its runs, links, targets, hidden text and
// paragraphs are what the author made.  Texts the importers and the colourers
// store reach that fixed point after one load and store, keeping their text.
//
// The documents come from a fixed-seed generator: a failure names its case,
// which replays alone with QV_ROUNDTRIP_CASE=N.
#include <gtest/gtest.h>

#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFragment>

#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "app/richedit/rtfdocument.h"
#include "app/richedit/sectioneditor.h"
#include "model/jumplist.h"
#include "model/rtfprops.h"
#include "model/rtfreader.h"
#include "model/syntaxcolour.h"
#include "platform/codepage.h"

namespace qv {
namespace {

// splitmix64: small, fast and the same everywhere.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : s_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
  bool OneIn(int n) { return Below(n) == 0; }
  template <class T, size_t N>
  const T& Pick(const T (&a)[N]) {
    return a[Below(static_cast<int>(N))];
  }

 private:
  std::uint64_t s_;
};

QString FromBytes(std::string_view bytes) { return QString::fromStdString(Win1252ToUtf8(bytes)); }

// Windows-1252 text an author types: printable ASCII (RTF's own "\", "{",
// "}" and ";" included) and every defined byte from 0x80 on.
std::string RandomBytes(Rng& r, int minLength, int maxLength) {
  std::string s;
  const int n = minLength + r.Below(maxLength - minLength + 1);
  while (static_cast<int>(s.size()) < n) {
    unsigned char c;
    switch (r.Below(6)) {
      case 0:
        c = static_cast<unsigned char>(0x80 + r.Below(0x80));
        break;
      case 1:
        c = static_cast<unsigned char>(r.Pick({'\\', '{', '}', ';', ' ', '.', '\'', '"'}));
        break;
      default:
        c = static_cast<unsigned char>(0x20 + r.Below(0x5F));
        break;
    }
    if (Win1252ToUnicode(c) == 0xFFFD || (c >= 0x80 && UnicodeToWin1252(Win1252ToUnicode(c)) != c))
      continue;  // no character in the code page
    s += static_cast<char>(c);
  }
  return s;
}

std::string EscapeRtf(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\\' || c == '{' || c == '}') out += '\\';
    out += c;
  }
  return out;
}

// ---------------------------------------------------------------------------
// What the author sees and made, independent of how it is written down.

struct Snapshot {
  std::string text;                     // visible text (UTF-8), "\n" between paragraphs, "<pic>"
  std::vector<std::string> links;       // "text -> target"
  std::vector<std::string> hidden;      // hidden texts that are no link targets
  std::vector<std::string> runs;        // character attributes, run-length coded
  std::vector<std::string> paragraphs;  // paragraph twips
};

int PaletteIndex(const QTextCharFormat& f) {
  if (!f.hasProperty(QTextFormat::ForegroundBrush) || f.foreground().style() == Qt::NoBrush)
    return 0;
  const QColor c = f.foreground().color();
  const TColour v = MakeColour(static_cast<unsigned>(c.red()), static_cast<unsigned>(c.green()),
                               static_cast<unsigned>(c.blue()));
  for (int i = 0; i < kPaletteSize; ++i)
    if (SectionPalette[static_cast<size_t>(i)] == v) return i;
  return -1;
}

Snapshot Take(const QTextDocument& doc) {
  Snapshot s;
  const QString defaultFamily = doc.defaultFont().family();
  std::string linkText, lastRun;
  int runLength = 0;
  auto endRun = [&] {
    if (runLength > 0) s.runs.push_back(lastRun + " x" + std::to_string(runLength));
    runLength = 0;
  };
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    if (b != doc.begin()) s.text += '\n';
    const rich::ParagraphTwips p = rich::ParagraphOf(b.blockFormat());
    std::string para = "align=" + std::to_string(p.align) + " li=" + std::to_string(p.left) +
                       " fi=" + std::to_string(p.first) + " ri=" + std::to_string(p.right) +
                       " sb=" + std::to_string(p.before) + " s=" + std::to_string(p.style) +
                       " tabs=";
    for (int t : p.tabs) para += std::to_string(t) + ",";
    // Space after: the first paragraph of a stored text loads behind "\sa80",
    // so only what the writer states is comparable; it always states it.
    para += " sa=" + std::to_string(p.after);
    s.paragraphs.push_back(para);
    for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment fr = it.fragment();
      const QTextCharFormat f = fr.charFormat();
      if (rich::IsHiddenText(f)) {
        const std::string target = f.property(rich::HiddenText).toString().toStdString();
        if (!linkText.empty())
          s.links.push_back(linkText + " -> " + target);
        else
          s.hidden.push_back(target);
        linkText.clear();
        continue;
      }
      if (rich::IsPicture(f)) {
        s.text += "<pic>";
        linkText.clear();
        continue;
      }
      const QString font = rich::FontName(f);
      const QString family = font.isEmpty() ? defaultFamily : font;
      std::string attrs = family.toStdString() + " c" + std::to_string(PaletteIndex(f));
      if (f.fontWeight() >= QFont::DemiBold) attrs += " b";
      if (f.fontItalic()) attrs += " i";
      if (f.fontUnderline()) attrs += " u";
      if (rich::IsProtected(f)) attrs += " p";
      QString shown = fr.text();
      shown.replace(QChar::LineSeparator, QLatin1Char('\n'));        // \line
      shown.replace(QChar::ReplacementCharacter, QLatin1Char('?'));  // written as "?"
      const std::string text = shown.toStdString();
      s.text += text;
      if (rich::IsProtected(f))
        linkText += text;
      else
        linkText.clear();
      if (attrs != lastRun) endRun();
      lastRun = attrs;
      runLength += static_cast<int>(fr.text().size());
    }
    linkText.clear();
  }
  endRun();
  return s;
}

void ExpectSame(const Snapshot& want, const Snapshot& got) {
  EXPECT_EQ(want.text, got.text);
  EXPECT_EQ(want.links, got.links);
  EXPECT_EQ(want.hidden, got.hidden);
  EXPECT_EQ(want.runs, got.runs);
  EXPECT_EQ(want.paragraphs, got.paragraphs);
}

// Every link of a stored text is one run in the shape the help writers read:
// colour, "\ul\protect", the text without control words, the resets,
// "\protect0" and the target: \cf13\ul\protect Text\cf0\ulnone\protect0\v Target\v0
void ExpectLinkShape(const std::string& stored) {
  static const std::regex link(
      R"((?:\\cf\d+)?\\ul\\protect ?(?:[^\\{}]|\\[\\{}])+(?:\\cf0|\\ulnone)*\\protect0\\v (?:[^\\{}]|\\[\\{}])*\\v0)");
  size_t words = 0;
  for (size_t p = stored.find("\\protect"); p != std::string::npos;
       p = stored.find("\\protect", p + 1))
    if (p + 8 >= stored.size() || stored[p + 8] == ' ' || stored[p + 8] == '\\') ++words;
  const auto matches = std::distance(std::sregex_iterator(stored.begin(), stored.end(), link),
                                     std::sregex_iterator());
  EXPECT_EQ(static_cast<size_t>(matches), words) << stored;
}

std::string Store(SectionEditor& e) {
  TRtfProps props;
  e.StoreSection(props);
  return props.Text;
}

// Loads a stored text into a fresh editor and stores it again.
std::string LoadStore(const std::string& stored, Snapshot* loaded = nullptr) {
  TRtfProps props;
  props.Text = stored;
  SectionEditor e;
  e.LoadSection(props);
  if (loaded) *loaded = Take(*e.document());
  e.StoreSection(props);
  return props.Text;
}

// ---------------------------------------------------------------------------
// Building a document through the editor's interface.

class Author {
 public:
  Author(SectionEditor& e, Rng& r) : e_(e), r_(r) {}

  void Write() {
    const int paragraphs = 1 + r_.Below(4);
    for (int p = 0; p < paragraphs; ++p) {
      if (p > 0) {
        QTextCursor c = End();
        c.insertBlock();
        e_.setTextCursor(c);
      }
      const int pieces = r_.Below(6);  // 0: an empty paragraph
      for (int i = 0; i < pieces; ++i) Piece();
      if (r_.OneIn(4)) RestyleParagraph();
      FormatParagraph();
      if (p > 0 && r_.OneIn(4)) CopyParagraph();
    }
  }

 private:
  QTextCursor End() {
    QTextCursor c(e_.document());
    c.movePosition(QTextCursor::End);
    return c;
  }

  // Plain text at the end; the range it took.
  std::pair<int, int> Type(const std::string& bytes) {
    QTextCursor c = End();
    const int start = c.position();
    c.insertText(FromBytes(bytes), QTextCharFormat());
    e_.setTextCursor(c);
    return {start, c.position() - start};
  }

  void Piece() {
    switch (r_.Below(10)) {
      case 0:
      case 1:
      case 2:
        Type(RandomBytes(r_, 1, 12));
        break;
      case 3:
      case 4:
        Formatted();
        break;
      case 5:
      case 6:
        Link();
        break;
      case 7:
        Hidden();
        break;
      case 8:
        if (r_.OneIn(2)) {
          Bullet();
        } else {
          Type(r_.OneIn(2) ? "\t" : "a\tb");
        }
        break;
      case 9:
        Picture();
        break;
    }
  }

  void Formatted() {
    auto [start, length] = Type(RandomBytes(r_, 1, 10));
    e_.SetSelection(start, length);
    if (r_.OneIn(2)) e_.SetSelBold(true);
    if (r_.OneIn(3)) e_.SetSelItalic(true);
    if (r_.OneIn(3)) e_.SetSelUnderline(true);
    if (r_.OneIn(2)) e_.SetSelPaletteColour(r_.Below(kPaletteSize));
    if (r_.OneIn(3)) {
      static const char* const kFonts[] = {"Arial",           "Courier New", "Tahoma",
                                           "Times New Roman", "Symbol",      "Verdana"};
      e_.SetSelFont(QString::fromLatin1(r_.Pick(kFonts)));
    }
    // Part of the run back to plain: runs that start and end inside text.
    if (length > 2 && r_.OneIn(3)) {
      e_.SetSelection(start + 1, 1);
      e_.SetSelBold(false);
      e_.SetSelPaletteColour(0);
    }
    e_.SetSelection(e_.TextLength(), 0);
  }

  // An earlier paragraph's text, copied and pasted at the end (through the
  // clipboard's RTF).
  void CopyParagraph() {
    const QTextBlock b =
        e_.document()->findBlockByNumber(r_.Below(e_.document()->blockCount() - 1));
    if (b.length() <= 1) return;
    e_.SetSelection(b.position(), b.length() - 1);
    e_.copy();
    e_.SetSelection(e_.TextLength(), 0);
    if (e_.IsHiddenAt(e_.TextLength() - 1)) Type(" ");
    e_.paste();
  }

  // The whole paragraph, links and pictures included, gets one attribute.
  void RestyleParagraph() {
    const QTextBlock b = e_.document()->lastBlock();
    e_.SetSelection(b.position(), b.length() - 1);
    switch (r_.Below(4)) {
      case 0:
        e_.SetSelBold(true);
        break;
      case 1:
        e_.SetSelItalic(true);
        break;
      case 2:
        e_.SetSelPaletteColour(r_.Below(kPaletteSize));
        break;
      case 3:
        e_.SetSelFont(QString::fromLatin1(r_.OneIn(2) ? "Symbol" : "Georgia"));
        break;
    }
    e_.SetSelection(e_.TextLength(), 0);
  }

  static std::string Target(Rng& r) {
    static const char* const kTargets[][2] = {
        {"TFoo", "TBar"},
        {"http://www.example.org/a_b?x=1&y=2", "C:\\Help\\Caf\xe9 File.hlp"},
        {"someone@example.org", "caf\xe9@example.org"},
        {"TFoo", "Caf\xe9"},
        {"Unit.TFoo.Bar", "Graphics.TCanvas.Pen"},
        {"Topic Name", "Other;Topic"},
        {"TFoo.Bar", "Unit.TFoo.Create"},
    };
    const int kind = r.Below(7);
    return MakeJumpTarget(kind, kTargets[kind][r.Below(2)]);
  }

  // A link as the link dialog writes it: the text, the link look, the
  // target as hidden text right after it, a blank after that when the next
  // character is no white space or punctuation.
  void Link() {
    std::string text = RandomBytes(r_, 1, 8);
    auto [start, length] = Type(text);
    e_.SetSelection(start, length);
    e_.SetSelLinkEffect();
    const std::string target = Target(r_);
    e_.SetSelection(start + length, 0);
    e_.ReplaceSelectionRtf("{\\rtf \\v " + EscapeRtf(target) + "\\v0}");
    if (r_.OneIn(5)) {  // the whole link in another font
      e_.SetSelection(start, length + 1);
      e_.SetSelFont(QString::fromLatin1(r_.OneIn(2) ? "Symbol" : "Courier New"));
    }
    if (r_.OneIn(4)) {  // punctuation right after the link needs no blank
      Type(r_.OneIn(2) ? "." : ", ");
      return;
    }
    e_.SetSelection(e_.TextLength(), 0);
    e_.ReplaceSelectionRtf("{\\rtf  }");
  }

  // Hidden text of its own (hidden text right after hidden text is one run).
  void Hidden() {
    if (e_.IsHiddenAt(e_.TextLength() - 1)) Type(" ");
    e_.SetSelection(e_.TextLength(), 0);
    e_.ReplaceSelectionRtf("{\\rtf \\v " + EscapeRtf(RandomBytes(r_, 1, 8)) + "\\v0}");
  }

  void Bullet() {
    e_.SetSelection(e_.TextLength(), 0);
    e_.InsertSymbolText(QStringLiteral("Symbol"), "\xb7");
  }

  void Picture() {
    QImage img(1 + r_.Below(3), 1 + r_.Below(3), QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        img.setPixel(x, y, qRgb(r_.Below(256), r_.Below(256), r_.Below(256)));
    e_.SetSelection(e_.TextLength(), 0);
    e_.InsertPicture(img);
  }

  void FormatParagraph() {
    e_.SetSelection(e_.TextLength(), 0);
    if (r_.OneIn(3)) e_.SetParagraphIndents(r_.Below(80) / 4.0, r_.Below(60) / 4.0, r_.Below(20));
    if (r_.OneIn(4)) e_.Indent();
    if (r_.OneIn(4)) {
      std::vector<int> tabs;
      for (int n = 1 + r_.Below(4), t = 0; n > 0; --n) tabs.push_back(t += 1 + r_.Below(1500));
      e_.SetTabStops(tabs);
    }
    if (r_.OneIn(4)) e_.SetAlignment(r_.Below(4));
    if (r_.OneIn(3)) e_.SetSpaceAfter(r_.Below(300));
  }

  SectionEditor& e_;
  Rng& r_;
};

int CaseCount(int all) {
  const char* one = std::getenv("QV_ROUNDTRIP_CASE");
  return one ? -1 - std::atoi(one) : all;
}

// Runs `body` for case i (or only for the case named in QV_ROUNDTRIP_CASE).
template <class F>
void ForEachCase(int all, F body) {
  int n = CaseCount(all);
  if (n < 0) {
    body(-1 - n);
    return;
  }
  for (int i = 0; i < n && !::testing::Test::HasFatalFailure(); ++i) body(i);
}

int FailureCount() {
  return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

TEST(SectionRoundTrip, AuthorsDocumentsSurviveStoreAndLoad) {
  int failedCases = 0;
  ForEachCase(300, [&](int i) {
    if (failedCases > 3) return;  // a few cases tell enough
    SCOPED_TRACE("case " + std::to_string(i));
    Rng r(0x5EC710A + static_cast<std::uint64_t>(i) * 7919);
    FontTable.ResetFontTable();
    SectionEditor e;
    TRtfProps empty;
    e.LoadSection(empty);
    Author(e, r).Write();
    const Snapshot made = Take(*e.document());
    const std::string first = Store(e);
    if (first.empty()) {  // empty paragraphs only: stored as nothing
      EXPECT_EQ(made.text.find_first_not_of('\n'), std::string::npos);
      return;
    }
    Snapshot loaded;
    const std::string second = LoadStore(first, &loaded);
    const int before = FailureCount();
    EXPECT_EQ(first, second);
    ExpectSame(made, loaded);
    ExpectLinkShape(first);
    if (FailureCount() != before) {
      ++failedCases;
      ADD_FAILURE() << "stored: " << first;
    }
  });
}

// The font table is the program's one table: topics shown one after the
// other (or side by side in the eight editors) each add their fonts to it,
// and every stored text keeps naming the fonts it named.
TEST(SectionRoundTrip, SharedFontTableKeepsEveryTopicsFonts) {
  FontTable.ResetFontTable();
  FontTable.AddFont(5, "Tahoma", 0);   // the project's own fonts, as its
  FontTable.AddFont(6, "Verdana", 0);  // "%FONTS%" record gives them
  TRtfProps a, b;
  a.Text = "\\pard\\sa80\\f5 X\\f6 Y\\f0 a\\par";
  b.Text = "\\pard\\sa80\\f6 Y\\f7 Z\\f0 b\\par";  // Z: font 7, named by no table yet
  SectionEditor ea, eb;
  ea.LoadSection(a);
  FontTable.AddFont(7, "Georgia", 0);  // known by the time B is shown
  eb.LoadSection(b);
  // The author adds a font new to the program in B and a known one in A.
  eb.SetSelection(eb.TextLength(), 0);
  QTextCursor c = eb.textCursor();
  c.insertText(QStringLiteral("W"));
  eb.SetSelection(eb.TextLength() - 1, 1);
  eb.SetSelFont(QStringLiteral("Garamond"));
  ea.SetSelection(0, 1);
  ea.SetSelFont(QStringLiteral("Courier New"));
  // B is stored first, which adds a name while A is still shown.
  eb.StoreSection(b);
  ea.StoreSection(a);
  EXPECT_EQ(b.Text, "\\sa80\\f6 Y\\f7 Z\\f0 b\\f8 W\\par");
  EXPECT_EQ(a.Text, "\\sa80\\f4 X\\f6 Y\\f0 a\\par");
  EXPECT_EQ(FontTable.GetFontList(),
            "Arial\r\nSymbol\r\nHelv\r\nCourier\r\nCourier "
            "New\r\nTahoma\r\nVerdana\r\nGeorgia\r\nGaramond\r\n");
  // Shown again, in the other order, each run is in the font it was.
  for (TRtfProps* props : {&b, &a}) {
    SectionEditor e;
    e.LoadSection(*props);
    QStringList families;
    for (QTextBlock::iterator it = e.document()->begin().begin(); !it.atEnd(); ++it)
      families << it.fragment().text() + "=" + rich::FontName(it.fragment().charFormat());
    EXPECT_EQ(families.join(' '), props == &a ? "X=Courier New Y=Verdana a=Arial"
                                              : "Y=Verdana Z=Georgia b=Arial W=Garamond");
    const std::string stored = props->Text;
    e.StoreSection(*props);
    EXPECT_EQ(props->Text, stored);
  }
}

// ---------------------------------------------------------------------------
// Texts stored by the importers and the colourers.

void ExpectFixedPoint(const std::string& stored) {
  FontTable.ResetFontTable();
  Snapshot once, twice;
  const std::string y = LoadStore(stored, &once);
  if (y.empty()) {  // empty paragraphs only: stored as nothing
    EXPECT_EQ(once.text.find_first_not_of('\n'), std::string::npos) << "from: " << stored;
    return;
  }
  EXPECT_EQ(LoadStore(y, &twice), y) << "from: " << stored;
  ExpectSame(once, twice);
  // The editor reads the same text as the headless reader.
  TRtfProps props;
  props.Text = stored;
  std::string plain = RtfToPlainText(props.LoadEditorRtf());
  if (!plain.empty() && plain.back() == '\n') plain.pop_back();  // the last paragraph's end
  // A control character (from "\u6") or U+FFFD is no text: the editor writes "?".
  for (char& c : plain)
    if (c > 0 && c < 0x20 && c != '\n' && c != '\t') c = '?';
  for (size_t p; (p = plain.find("\xEF\xBF\xBD")) != std::string::npos;) plain.replace(p, 3, "?");
  std::string shown = once.text;
  for (size_t p; (p = shown.find("<pic>")) != std::string::npos;) shown.erase(p, 5);
  EXPECT_EQ(plain, shown) << "from: " << stored;
}

std::string RandomComment(Rng& r) {
  std::string s;
  const int pieces = 1 + r.Below(6);
  for (int i = 0; i < pieces; ++i) {
    switch (r.Below(7)) {
      case 0:
        s += r.OneIn(3) ? "\n" : "\r\n";
        break;  // LF alone: an old project's line
      case 1:
        s += r.OneIn(2) ? "\t" : "\f";
        break;
      case 2: {  // the importers' link
        const std::string t = RandomBytes(r, 1, 6);
        std::string text;
        for (char c : t)
          if (c != '\\' && c != '{' && c != '}') text += c;
        if (text.empty()) text = "X";
        s += "\\ul\\protect " + text + "\\ul0\\protect0\\v " +
             MakeJumpTarget(r.Below(7), "Unit.TFoo") + "\\v0 ";
        break;
      }
      case 3:
        s += "\\cf11\\ul\\protect Old\\cf0\\ulnone\\protect0\\v TFoo\\v0 ";
        break;
      default:
        s += RandomBytes(r, 1, 12);
        break;
    }
  }
  return s;
}

// Whole documents of other programs, read and written as rtf_roundtrip does:
// the first write is already what every later one writes.
TEST(SectionRoundTrip, WholeDocumentsAreAFixedPointAfterOnePass) {
  const struct {
    const char* name;
    const char* rtf;
  } docs[] = {
      {"first paragraph 12 points, the next unsized",
       "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard\\fs24 x\\par\\pard y\\par}"},
      {"first paragraph without a size",
       "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard x\\par\\pard\\fs24 y\\par}"},
      {"code page 437, a font of unknown set",
       "{\\rtf1\\ansi\\ansicpg437\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\pard\\fs24 "
       "caf\\'82 \\u8364? \\u233?\\par}"},
      {"JIS",
       "{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fnil\\fcharset128 MS Mincho;}}"
       "\\uc1\\pard\\fs24\\'93\\'fa\\u26412?\\par}"},
  };
  for (const auto& d : docs) {
    SCOPED_TRACE(d.name);
    std::string written[2];
    std::string in = d.rtf;
    for (std::string& out : written) {
      SectionEditor e;
      e.LoadRtf(in);
      out = e.SaveRtf();
      in = out;
    }
    EXPECT_EQ(written[1], written[0]);
  }
}

TEST(SectionRoundTrip, ImportedTextReachesAFixedPoint) {
  ForEachCase(200, [&](int i) {
    SCOPED_TRACE("case " + std::to_string(i));
    Rng r(0xC0FFEE + static_cast<std::uint64_t>(i) * 104729);
    TRtfProps props;
    for (int n = 1 + r.Below(3); n > 0; --n) props.CommentToRtf(RandomComment(r));
    ExpectFixedPoint(props.Text);
  });
}

TEST(SectionRoundTrip, ColouredSourceReachesAFixedPoint) {
  PascalSyntaxColor pascal;
  CppSyntaxColor cpp;
  CsSyntaxColor cs;
  SyntaxColor* colourers[] = {&pascal, &cpp, &cs};
  static const char* const kSources[] = {
      "procedure TFoo.Bar(const S: string); // caf\xe9\r\nbegin\r\n  S := '{x}\\y';\r\nend;",
      "#include <vcl.h>\r\nclass TFoo : public TBar {\r\n  int Count; /* a \\ b */\r\n};",
      "public sealed class Foo { string s = \"\\\\n\xe9\"; }",
      "",
  };
  for (SyntaxColor* c : colourers)
    for (const char* src : kSources) {
      SCOPED_TRACE(src);
      ExpectFixedPoint(c->Colorize(src, false));
      // Pasted as a whole document and stored.
      FontTable.ResetFontTable();
      SectionEditor e;
      e.LoadRtf(c->Colorize(src, true));
      const Snapshot pasted = Take(*e.document());
      Snapshot loaded;
      const std::string stored = Store(e);
      EXPECT_EQ(LoadStore(stored, &loaded), stored);
      EXPECT_EQ(pasted.text, loaded.text);
    }
}

}  // namespace
}  // namespace qv
