#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QMimeData>
#include <QSyntaxHighlighter>
#include <QTest>
#include <QTemporaryDir>
#include <QTextBlock>

#include <fstream>
#include <functional>

#include "app/richedit/metafile.h"
#include "app/richedit/rtfwriter.h"
#include "app/richedit/sectioneditor.h"
#include "model/jumplist.h"
#include "model/rtfpicture.h"
#include "model/rtfprops.h"
#include "tests/model/dibbuilder.h"

namespace qv {
namespace {

// "See " + link "TFoo" (positions 4..7) + hidden target (8) + " now." (9..13)
const char* kLinkSection =
    "\\pard\\sa80 See \\cf13\\ul\\protect TFoo\\cf0\\ulnone\\protect0\\v Unit.TFoo\\v0  now.\\par";

std::string Store(SectionEditor& e) {
  TRtfProps props;
  e.StoreSection(props);
  return props.Text;
}

void Load(SectionEditor& e, const std::string& stored) {
  FontTable.ResetFontTable();
  TRtfProps props;
  props.Text = stored;
  e.LoadSection(props);
}

QString Visible(SectionEditor& e) {
  QString s = e.toPlainText();
  s.remove(QChar::ObjectReplacementCharacter);
  return s;
}

TEST(SectionEditor, ProtectsLinksFromSingleCharacterEdits) {
  struct Case {
    int caret;
    int selLength;
    Qt::Key key;
    const char* text;
    const char* visibleAfter;
  } cases[] = {
      {6, 0, Qt::Key_Backspace, "", "See TFoo now."},  // inside: refused
      {6, 0, Qt::Key_Delete, "", "See TFoo now."},
      {8, 0, Qt::Key_Backspace, "", "See TFoo now."},  // right after the link text
      {9, 0, Qt::Key_Backspace, "", "See TFoo now."},  // after the hidden target
      {6, 0, Qt::Key_Period, ".", "See TFoo now."},
      {6, 0, Qt::Key_X, "x", "See TFxoo now."},       // other typing is accepted
      {4, 0, Qt::Key_Backspace, "", "SeeTFoo now."},  // in front of the link: plain text
      {5, 2, Qt::Key_Delete, "", "See To now."},      // a selected part goes
      {5, 2, Qt::Key_Backspace, "", "See To now."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.caret) + " " + c.text);
    SectionEditor e;
    Load(e, kLinkSection);
    e.SetSelection(c.caret, c.selLength);
    QTest::keyClick(&e, c.key, Qt::NoModifier);
    EXPECT_EQ(Visible(e).toStdString(), c.visibleAfter);
  }
}

TEST(SectionEditor, SelectLinkAtCaret) {
  struct Case {
    int start, length;
    bool result;
    const char* text;
    const char* target;
    int selStart, selLength;
  } cases[] = {
      {6, 0, true, "TFoo", "Unit.TFoo", 4, 4},  // inside
      {5, 2, true, "TFoo", "Unit.TFoo", 4, 4},  // part of it selected
      {8, 0, true, "TFoo", "Unit.TFoo", 4, 4},  // at its end
      {4, 0, true, "(kept)", "(kept)", 4, 0},   // directly in front of it
      {1, 2, false, "ee", "", 1, 2},            // outside
      {11, 0, false, "", "", 11, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + "," + std::to_string(c.length));
    SectionEditor e;
    Load(e, kLinkSection);
    e.SetSelection(c.start, c.length);
    std::string text = "(kept)", target = "(kept)";
    EXPECT_EQ(SelectLinkAtCaret(e, text, target), c.result);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(target, c.target);
    EXPECT_EQ(e.SelStart(), c.selStart);
    EXPECT_EQ(e.SelLength(), c.selLength);
  }
}

TEST(SectionEditor, LinkClicksAreReported) {
  SectionEditor e;
  e.resize(400, 200);
  e.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
  Load(e, kLinkSection);
  int clicked = -1, followed = -1;
  QObject::connect(&e, &SectionEditor::linkClicked, [&](int p) { clicked = p; });
  QObject::connect(&e, &SectionEditor::linkFollowRequested, [&](int p) { followed = p; });
  QTextCursor c(e.document());
  c.setPosition(6);
  QPoint at = e.cursorRect(c).center() + QPoint(1, 0);
  QTest::mouseClick(e.viewport(), Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_GE(clicked, 4);
  EXPECT_LE(clicked, 7);
  QTest::mouseClick(e.viewport(), Qt::LeftButton, Qt::ControlModifier, at);
  EXPECT_GE(followed, 4);
  // A web address looks like a link, a click selects it, and it is stored as plain text.
  Load(e, "\\pard\\sa80 Visit www.x.org today\\par");
  c.setPosition(9);
  QTest::mouseClick(e.viewport(), Qt::LeftButton, Qt::NoModifier,
                    e.cursorRect(c).center() + QPoint(1, 0));
  EXPECT_EQ(e.SelectedText(), "www.x.org");
  EXPECT_EQ(Store(e), "\\sa80 Visit www.x.org today\\par");
}

// Counts the paragraphs a highlighter is asked to format.
class CountingHighlighter : public QSyntaxHighlighter {
 public:
  using QSyntaxHighlighter::QSyntaxHighlighter;
  int calls = 0;

 protected:
  void highlightBlock(const QString&) override { ++calls; }
};

// Filling the editor with a section formats each paragraph once, not once per
// inserted run: a paragraph of many runs loads in time linear in its size.
TEST(SectionEditor, LoadingASectionHighlightsEachParagraphOnce) {
  const auto runs = [](int n) {
    std::string rtf = "\\pard ";
    for (int i = 0; i < n; ++i) rtf += "{\\b x}";
    return rtf + "\\par";
  };
  const struct {
    const char* name;
    std::string section;
    int paragraphs;
  } cases[] = {
      {"runs", runs(2000), 1},
      {"runs, hidden text and a link",
       "\\pard a{\\b b}\\cf13\\ul\\protect L\\cf0\\ulnone\\protect0"
       "\\v T\\v0 {\\i c}\\par\\pard d{\\b e}\\par",
       2},
      {"plain", std::string("\\pard ") + std::string(2000, 'x') + "\\par", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SectionEditor e;
    CountingHighlighter counter(e.document());
    Load(e, c.section);
    EXPECT_LE(e.document()->blockCount(), c.paragraphs + 1);
    EXPECT_GE(counter.calls, 1);
    EXPECT_LE(counter.calls, c.paragraphs + 2);
  }
  // A paste of many runs is one change as well.
  SectionEditor e;
  Load(e, "\\pard start\\par");
  CountingHighlighter counter(e.document());
  e.SetSelection(2, 0);
  e.ReplaceSelectionRtf("{\\rtf1 " + runs(2000) + "}");
  EXPECT_LE(counter.calls, 3);
}

TEST(SectionEditor, UndoGoesBackToTheLoadedStateButNotBeyond) {
  SectionEditor e;
  Load(e, kLinkSection);
  const std::string loaded = Store(e);
  EXPECT_FALSE(e.document()->isUndoAvailable());  // loading is not an edit
  e.SetSelection(0, 0);
  QTest::keyClicks(&e, "Now ");
  e.SetSelection(0, 3);
  e.SetSelBold(true);
  e.SetSelection(9, 0);
  e.SetSelLinkEffect();
  EXPECT_NE(Store(e), loaded);
  while (e.document()->isUndoAvailable()) e.undo();
  EXPECT_EQ(Store(e), loaded);
}

TEST(SectionEditor, IndentsAndTabStopsAreExactAfterARoundTrip) {
  SectionEditor e;
  Load(e, "\\pard\\sa80 One\\par\r\nTwo\\par");
  e.SetSelection(0, 0);
  e.SetParagraphIndents(12.5, 7.25, 3);  // points: first line absolute, left relative to it
  e.SetTabStops({10, 733, 1441});
  e.SetSelection(5, 0);
  e.Indent();
  e.Indent();
  e.Outdent();
  e.SetAlignment(1);
  e.SetSpaceAfter(123);
  const std::string stored = Store(e);
  EXPECT_EQ(stored,
            "\\fi-145\\li395\\ri60\\sa80\\tx10\\tx733\\tx1441 One\\par\r\n"
            "\\pard\\qc\\li200\\sa123 Two\\par");
  SectionEditor again;
  Load(again, stored);
  double first = 0, left = 0, right = 0;
  again.ParagraphIndents(first, left, right);
  EXPECT_DOUBLE_EQ(first, 12.5);
  EXPECT_DOUBLE_EQ(left, 7.25);
  EXPECT_DOUBLE_EQ(right, 3);
  EXPECT_EQ(again.Paragraph().tabs, (std::vector<int>{10, 733, 1441}));
  EXPECT_EQ(Store(again), stored);
  // Outdent moves 10 points; a first line below 20 points goes to 0.
  again.SetSelection(0, 0);
  again.SetParagraphIndents(30, 5, 0);
  again.Outdent();
  again.ParagraphIndents(first, left, right);
  EXPECT_DOUBLE_EQ(first, 20);
  EXPECT_DOUBLE_EQ(left, 5);
  again.SetParagraphIndents(12.5, 5, 0);
  again.Outdent();
  again.ParagraphIndents(first, left, right);
  EXPECT_DOUBLE_EQ(first, 0);
  // At most 32 tab stops.
  again.SetTabStops(std::vector<int>(40, 100));
  EXPECT_EQ(again.Paragraph().tabs.size(), 32u);
}

TEST(SectionEditor, NewPictureIsAMetafileOfTheBitmap) {
  QImage img(3, 2, QImage::Format_RGB32);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) img.setPixel(x, y, qRgb(x * 80, y * 120, 7));
  SectionEditor e;
  Load(e, "\\pard\\sa80 A\\par");
  e.SetSelection(1, 0);
  e.InsertPicture(img);
  const std::string stored = Store(e);
  const size_t open = stored.find("{\\pict");
  ASSERT_NE(open, std::string::npos);
  const std::string group = stored.substr(open, stored.find('}', open) + 1 - open);
  EXPECT_EQ(group.rfind("{\\pict\\wmetafile8\\picw79\\pich53\\picwgoal45\\pichgoal30 ", 0), 0u)
      << group;
  EXPECT_EQ(group.find('{', 1), std::string::npos);    // no nested groups
  EXPECT_EQ(group.find('\\', 60), std::string::npos);  // no words in the data
  RtfPicture pic = ParseRtfPicture(group);
  ASSERT_EQ(pic.format, RtfPictureFormat::Wmf);
  // METAHEADER, SETWINDOWORG, SETWINDOWEXT, STRETCHDIB, EOF; no placeable header.
  EXPECT_EQ(pic.data.substr(0, 6), std::string("\x01\x00\x09\x00\x00\x03", 6));
  EXPECT_EQ(pic.data.substr(pic.data.size() - 6), std::string("\x03\x00\x00\x00\x00\x00", 6));
  QImage back = DecodePicture(pic);
  ASSERT_EQ(back.size(), img.size());
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(back.pixel(x, y) & 0xFFFFFF, img.pixel(x, y) & 0xFFFFFF);
  // Stored again, the picture is the same group byte for byte.
  SectionEditor again;
  Load(again, stored);
  EXPECT_EQ(Store(again), stored);
}

// A stored metafile shows as the export writes it: every bitmap record at
// its place in the window, on white.
TEST(SectionEditor, StoredMetafileShowsEveryBitmapRecordInPlace) {
  using namespace testing_pictures;
  const std::string red = SolidDib(2, 2, 0xFF0000), blue = SolidDib(2, 2, 0x0000FF);
  const std::string window = MetaRecord(0x020C, {2, 4});  // 4 x 2 units
  struct Case {
    const char* Name;
    std::string Records;
    QRgb Left, Right;  // pixels (0, 0) and (3, 1)
  };
  const std::vector<Case> cases = {
      {"SETDIBTODEV into the right half", MetaRecord(0x0D33, {0, 2, 0, 0, 0, 2, 2, 0, 2}, red),
       qRgb(255, 255, 255), qRgb(255, 0, 0)},
      {"DIBBITBLT into the right half", MetaRecord(0x0940, {0, 0, 2, 2, 0, 2}, red, 0xCC0020),
       qRgb(255, 255, 255), qRgb(255, 0, 0)},
      {"two STRETCHDIBs side by side",
       MetaRecord(0x0F43, {0, 2, 2, 0, 0, 2, 2, 0, 0}, red, 0xCC0020) +
           MetaRecord(0x0F43, {0, 2, 2, 0, 0, 2, 2, 0, 2}, blue, 0xCC0020),
       qRgb(255, 0, 0), qRgb(0, 0, 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    RtfPicture pic;
    pic.format = RtfPictureFormat::Wmf;
    pic.goalw = 60;  // 4 x 2 pixels
    pic.goalh = 30;
    pic.data = Metafile(window + c.Records);
    const QImage image = DecodePicture(pic);
    ASSERT_EQ(image.size(), QSize(4, 2));
    EXPECT_EQ(image.pixel(0, 0), c.Left);
    EXPECT_EQ(image.pixel(3, 1), c.Right);
  }
}

// Inserted bitmap files are read by the decoder the export uses.
TEST(SectionEditor, InsertedBitmapFileKeepsItsPixels) {
  using namespace testing_pictures;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string dib =
      MakeDib(2, 1, 24, 0, "", std::string("\x00\x00\xff\xff\x00\x00\x00\x00", 8));
  std::string bmp = "BM";
  Put32(bmp, static_cast<std::uint32_t>(14 + dib.size()));
  Put32(bmp, 0);
  Put32(bmp, 14 + 40);
  bmp += dib;
  const std::string path = dir.filePath("two.bmp").toStdString();
  const std::string notBmp = dir.filePath("png.bmp").toStdString();
  {
    std::ofstream(path, std::ios::binary) << bmp;
    std::ofstream(notBmp, std::ios::binary) << "\x89PNG\r\n\x1a\n";
  }
  SectionEditor e;
  Load(e, "\\pard\\sa80 A\\par");
  e.SetSelection(1, 0);
  EXPECT_FALSE(e.InsertBitmapFile(notBmp));
  EXPECT_FALSE(e.InsertBitmapFile(dir.filePath("missing.bmp").toStdString()));
  ASSERT_TRUE(e.InsertBitmapFile(path));
  const std::string stored = Store(e);
  const size_t open = stored.find("{\\pict");
  ASSERT_NE(open, std::string::npos);
  const QImage back = DecodePicture(ParseRtfPicture(stored.substr(open)));
  ASSERT_EQ(back.size(), QSize(2, 1));
  EXPECT_EQ(back.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(back.pixel(1, 0), qRgb(0, 0, 255));
}

TEST(RtfWriter, WritesTheStoredShape) {
  SectionEditor e;
  e.LoadRtf(
      "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 "
      "Tahoma;}}{\\colortbl;\\red1\\green2\\blue3;\\red255\\green255\\blue0;}"
      "\\f1 Caf\\'e9 \\u1046? \\\\ \\{\\} \\highlight2\\keepn x \\cf1 y}");
  const std::string rtf = e.SaveRtf();
  EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}"
                      "{\\f1\\fnil\\fcharset0 Tahoma;}}\r\n{\\colortbl ;\\red153\\green51\\blue0;",
                      0),
            0u)
      << rtf;
  const std::string body = rtf.substr(rtf.find("}\r\n\\pard") + 3);
  // 8-bit text raw, "?" outside the code page, yellow is palette 26, an
  // off-palette colour is the default colour.
  EXPECT_EQ(body, "\\pard\\sa0\\f1\\fs20 Caf\xe9 ? \\\\ \\{\\} \\cb26 x y\\par\r\n}");
  for (const char* word : {"\\uc1", "\\u", "\\highlight", "\\keepn", "\\viewkind"})
    EXPECT_EQ(body.find(word), std::string::npos) << word;
  // An empty document has no body at all.
  e.LoadRtf("{\\rtf1 }");
  const std::string empty = e.SaveRtf();
  EXPECT_EQ(empty.substr(empty.find("\\colortbl")).find("\\pard"), std::string::npos);
}

TEST(SectionEditor, InsertsFragmentsAndCarriesHiddenTextThroughTheClipboard) {
  SectionEditor e;
  Load(e, kLinkSection);
  e.SetSelection(13, 0);  // after "now"
  e.ReplaceSelectionRtf("{\\rtf \\v G\\v0}");
  e.ReplaceSelectionRtf("{\\rtf  }");
  e.SetSelection(0, 0);
  e.ReplaceSelectionRtf("{\\rtf T}");
  EXPECT_EQ(Store(e),
            "\\sa80 TSee \\cf13\\ul\\protect TFoo\\cf0\\ulnone\\protect0\\v Unit.TFoo\\v0  now\\v "
            "G\\v0  .\\par");
  // Copy the link with its target, paste it at the end.
  e.SetSelection(5, 5);
  e.copy();
  EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(kRtfMimeType));
  e.SetSelection(e.TextLength(), 0);
  e.paste();
  std::string text, target;
  e.SetSelection(e.TextLength() - 2, 0);
  EXPECT_TRUE(SelectLinkAtCaret(e, text, target));
  EXPECT_EQ(text, "TFoo");
  EXPECT_EQ(target, "Unit.TFoo");
}

TEST(SectionEditor, SelectionAttributesTellMixedApart) {
  SectionEditor e;
  Load(e, "\\pard\\sa80 a\\b b\\b0 c\\par");
  e.SetSelection(0, 1);
  EXPECT_EQ(e.SelectionAttributes().bold, false);
  e.SetSelection(1, 1);
  EXPECT_EQ(e.SelectionAttributes().bold, true);
  e.SetSelection(0, 2);
  EXPECT_FALSE(e.SelectionAttributes().bold.has_value());
  EXPECT_EQ(e.SelectionAttributes().font, QString("Arial"));
  e.SetSelection(0, 0);
  EXPECT_TRUE(e.FindText("B", false, false, false));
  EXPECT_EQ(e.SelStart(), 1);
  EXPECT_FALSE(e.FindText("B", false, true, false));
  e.SetSelection(3, 0);
  EXPECT_FALSE(e.FindText("ab", true, false, true));  // not a whole word
  EXPECT_TRUE(e.FindText("a", false, false, true));
  EXPECT_EQ(e.CaretLine(), 1);
  EXPECT_EQ(e.CaretColumn(), 2);
}

TEST(SectionEditor, SymbolBulletIsWrittenAsItsByte) {
  SectionEditor e;
  Load(e, "\\pard\\sa80 x\\par");
  e.SetSelection(0, 0);
  e.InsertSymbolText("Symbol", "\xb7");
  EXPECT_EQ(e.toPlainText().left(2), QString::fromUtf8("\u2022\t"));
  EXPECT_EQ(Store(e), "\\sa80\\f1 \xb7\\f0\\tab x\\par");  // Symbol is font 1 of the shared table
}

// A bullet or sign of Symbol or Wingdings is shown as the Unicode character
// it draws, in a text font that has it (a font that fontconfig hands out for
// "Symbol" may draw nothing there), and the stored bytes stay as they were,
// also after editing around them.
TEST(SectionEditor, SymbolCharactersShowInATextFontAndKeepTheirBytes) {
  struct Case {
    const char* name;
    std::string stored;  // a section whose first character is the sign
    char32_t shown;
    std::string edited;  // the same after typing "!" at the end of its paragraph
  };
  const Case cases[] = {
      {"Symbol bullet", "\\sa80\\f1 \xb7\\f0\\tab item\\par", 0x2022,
       "\\sa80\\f1 \xb7\\f0\\tab item!\\par"},
      {"Symbol diamond", "\\sa80\\f1 \xa8\\f0\\tab item\\par", 0x2666,
       "\\sa80\\f1 \xa8\\f0\\tab item!\\par"},
      {"Wingdings bullet", "\\sa80\\f5 l\\f0\\tab item\\par", 0x25CF,
       "\\sa80\\f5 l\\f0\\tab item!\\par"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SectionEditor e;
    FontTable.ResetFontTable();
    FontTable.AddFont(5, "Wingdings", 2);  // as a project's "%FONTS%" line adds it
    TRtfProps props;
    props.Text = c.stored;
    e.LoadSection(props);
    ASSERT_GE(e.TextLength(), 1);
    EXPECT_EQ(e.toPlainText().toUcs4().value(0), c.shown);
    e.SetSelection(0, 1);
    const QTextCharFormat f = e.textCursor().charFormat();
    const QString family = f.fontFamilies().toStringList().value(0);
    EXPECT_NE(family, "Symbol");
    EXPECT_NE(family, "Wingdings");
    EXPECT_TRUE(QFontMetrics(f.font()).inFontUcs4(static_cast<uint>(c.shown)))
        << family.toStdString();
    EXPECT_EQ(Store(e), c.stored);
    e.SetSelection(e.textCursor().block().length() - 1, 0);
    QTest::keyClicks(&e, "!");
    EXPECT_EQ(Store(e), c.edited);
  }
  FontTable.ResetFontTable();
}

// Text under a symbol font is bytes the font draws: choosing the font, or
// typing in it, keeps the bytes and shows what the font draws for them; a
// link's target stays text in any font.
TEST(SectionEditor, SymbolFontTextKeepsItsBytes) {
  SectionEditor e;
  Load(e, "\\pard\\sa80 ab\\\\c\\par");
  e.SetSelection(0, 4);
  e.SetSelFont("Symbol");
  EXPECT_EQ(e.toPlainText(), QString::fromUtf8("\u03b1\u03b2\u2234\u03c7"));
  e.SetSelection(4, 0);
  QTest::keyClicks(&e, "d");  // typed in Symbol: delta
  EXPECT_EQ(e.toPlainText(), QString::fromUtf8("\u03b1\u03b2\u2234\u03c7\u03b4"));
  const std::string stored = Store(e);
  EXPECT_EQ(stored, "\\sa80\\f1 ab\\\\cd\\par");
  e.SetSelection(0, 2);
  e.SetSelFont("Arial");  // back to text: the same bytes
  EXPECT_EQ(Store(e), "\\sa80 ab\\f1\\\\cd\\par");

  Load(e,
       "\\pard\\sa80 See \\cf13\\ul\\protect TFoo\\cf0\\ulnone\\protect0\\v Unit.TFoo\\v0  "
       "now.\\par");
  e.SetSelection(4, 5);  // the link with its target
  e.SetSelFont("Symbol");
  const std::string link = Store(e);
  EXPECT_EQ(link,
            "\\sa80 See \\f1\\cf13\\ul\\protect TFoo\\cf0\\ulnone\\protect0\\v Unit.TFoo\\v0\\f0  "
            "now.\\par");
  Load(e, link);
  std::string text, target;
  e.SetSelection(5, 0);
  EXPECT_TRUE(SelectLinkAtCaret(e, text, target));
  EXPECT_EQ(target, "Unit.TFoo");
}

// Whatever the text before it, a link opens with its colour, underline and
// protection words side by side.
TEST(SectionEditor, LinkOpensWithAllItsWords) {
  SectionEditor e;
  Load(e, "\\pard\\sa80\\cf13\\ul Blue underlined \\cf0\\ulnone\\par");
  e.SetSelection(16, 0);
  e.ReplaceSelectionRtf("{\\rtf X}");
  e.SetSelection(16, 1);
  e.SetSelLinkEffect();
  e.SetSelection(17, 0);
  e.ReplaceSelectionRtf("{\\rtf \\v TFoo\\v0}");
  EXPECT_EQ(Store(e),
            "\\sa80\\cf13\\ul Blue underlined \\cf13\\ul\\protect X\\cf0\\ulnone\\protect0\\v "
            "TFoo\\v0\\par");
}

// Loading is no change; typing, a formatting command and a link are, until
// they are undone back to the loaded text.  (The topic panel stores only a
// changed section.)
TEST(SectionEditor, OnlyTheAuthorsEditsCountAsAChange) {
  struct Case {
    const char* name;
    std::function<void(SectionEditor&)> act;
    bool changed;
  } cases[] = {
      {"load alone", [](SectionEditor&) {}, false},
      {"caret and selection", [](SectionEditor& e) { e.SelectVisibleText(1, 3); }, false},
      {"typing", [](SectionEditor& e) { QTest::keyClicks(&e, "x"); }, true},
      {"bold",
       [](SectionEditor& e) {
         e.SelectVisibleText(0, 3);
         e.SetSelStyle(TFontStyle::Bold, true);
       },
       true},
      {"indent", [](SectionEditor& e) { e.IndentParagraphs(); }, true},
      {"link", [](SectionEditor& e) { e.InsertLink("Bar", "Unit.TBar"); }, true},
      {"typing undone",
       [](SectionEditor& e) {
         QTest::keyClicks(&e, "xy");
         while (e.document()->isUndoAvailable()) e.undo();
       },
       false},
      {"bold and link undone",
       [](SectionEditor& e) {
         e.SelectVisibleText(0, 3);
         e.SetSelStyle(TFontStyle::Bold, true);
         e.InsertLink("Bar", "Unit.TBar");
         e.undo();
         e.undo();
       },
       false},
      {"undone, then typed again",
       [](SectionEditor& e) {
         QTest::keyClicks(&e, "x");
         e.undo();
         QTest::keyClicks(&e, "y");
       },
       true},
      {"undone and redone",
       [](SectionEditor& e) {
         QTest::keyClicks(&e, "x");
         e.undo();
         e.redo();
       },
       true},
      {"undo history cleared after typing",
       [](SectionEditor& e) {
         QTest::keyClicks(&e, "x");
         e.ClearSectionUndo();
       },
       true},
      {"load again",
       [](SectionEditor& e) {
         QTest::keyClicks(&e, "x");
         Load(e, kLinkSection);
       },
       false},
      {"cleared",
       [](SectionEditor& e) {
         QTest::keyClicks(&e, "x");
         e.ClearSection();
       },
       false},
  };
  for (const Case& c : cases) {
    SectionEditor e;
    Load(e, kLinkSection);
    EXPECT_FALSE(e.SectionChanged()) << c.name;
    c.act(e);
    EXPECT_EQ(e.SectionChanged(), c.changed) << c.name;
  }
}

TEST(SectionEditor, HeadlessAndWidgetEditorsCommitAlike) {
  TRtfProps a, b;
  a.Text = b.Text = "\\f0 \\pard\\sa80 Stored\\par";
  THeadlessSectionEditor headless;
  headless.LoadSection(a);
  headless.StoreSection(a);
  EXPECT_EQ(a.Text, "\\pard\\sa80 Stored\\par");
  SectionEditor widget;
  FontTable.ResetFontTable();
  widget.LoadSection(b);
  widget.StoreSection(b);
  EXPECT_EQ(b.Text, "\\sa80 Stored\\par");
}

TEST(SectionEditor, JumpLinksTravelThroughTheClipboard) {
  TJumpList from, to;
  from.AddJump("Bar", "TFoo.Bar");
  from.AddJump("Web", "!ExecFile(\"http://x\")");
  CopyJumpLinksToClipboard(from);
  EXPECT_EQ(PasteJumpLinksFromClipboard(to), 2);
  EXPECT_EQ(to.GetTarget(to.IndexOf("Web")), "!ExecFile(\"http://x\")");
}

}  // namespace
}  // namespace qv
