/*
 * Fills a QTextDocument from RTF and converts paragraph and font settings between their RTF values
 * and Qt formats. Read joins an RtfReader to a DocumentBuilder, which inserts text, pictures and
 * paragraphs at its own cursor as the reader reports them. The builder holds back hidden text and
 * new blocks until the next event shows where they belong, so Finish has to follow the reader's
 * run. ReadRtfDocument fills the target itself, while InsertRtf fills a temporary document and
 * pastes it as a fragment.
 */
#include "app/richedit/rtfdocument.h"

#include <QColor>
#include <QFontDatabase>
#include <QImage>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextList>

#include <algorithm>

#include "app/richedit/metafile.h"
#include "model/rtfpicture.h"
#include "model/rtfreader.h"
#include "model/rtfsymbols.h"
#include "platform/codepage.h"

namespace qv {

namespace rich {

// A stored twips property wins over the margin that shows it, so values set by ApplyParagraph come
// back exactly, without a detour through pixels.
ParagraphTwips ParagraphOf(const QTextBlockFormat& f) {
  ParagraphTwips p;
  Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
  if (a & Qt::AlignHCenter)
    p.align = 1;
  else if (a & Qt::AlignRight)
    p.align = 2;
  else if (a & Qt::AlignJustify)
    p.align = 3;
  // The cast cuts toward zero, so the rounding half takes the sign of the value: -24 pixels give
  // -360.5, cut to -360.
  auto twips = [&](int prop, double pixels) {
    if (f.hasProperty(prop)) return f.intProperty(prop);
    return static_cast<int>(pixels / kPixelsPerTwip + (pixels < 0 ? -0.5 : 0.5));
  };
  p.left = twips(LeftIndent, f.leftMargin());
  p.first = twips(FirstIndent, f.textIndent());
  p.right = twips(RightIndent, f.rightMargin());
  p.before = twips(SpaceBefore, f.topMargin());
  p.after = twips(SpaceAfter, f.bottomMargin());
  // An empty stored list counts too: it means the paragraph has no tab stops, and the positions
  // are not consulted.
  if (f.hasProperty(TabStops)) {
    const QList<int> tabs = f.property(TabStops).value<QList<int>>();
    p.tabs.assign(tabs.begin(), tabs.end());
  } else {
    for (const QTextOption::Tab& t : f.tabPositions())
      p.tabs.push_back(static_cast<int>(t.position / kPixelsPerTwip + 0.5));
  }
  if (p.tabs.size() > kMaxTabStops) p.tabs.resize(kMaxTabStops);
  // -1 keeps "no style" apart from style 0, which is a real \s0.
  p.style = f.hasProperty(StyleNumber) ? f.intProperty(StyleNumber) : -1;
  return p;
}

void ApplyParagraph(QTextBlockFormat& f, const ParagraphTwips& p) {
  static const Qt::Alignment kAlign[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight,
                                         Qt::AlignJustify};
  // The mask keeps the index inside the four-entry table for every value of align.
  f.setAlignment(kAlign[p.align & 3]);
  f.setProperty(LeftIndent, p.left);
  f.setProperty(FirstIndent, p.first);
  f.setProperty(RightIndent, p.right);
  f.setProperty(SpaceBefore, p.before);
  f.setProperty(SpaceAfter, p.after);
  f.setLeftMargin(p.left * kPixelsPerTwip);
  f.setTextIndent(p.first * kPixelsPerTwip);
  f.setRightMargin(p.right * kPixelsPerTwip);
  f.setTopMargin(p.before * kPixelsPerTwip);
  f.setBottomMargin(p.after * kPixelsPerTwip);
  QList<int> tabs;
  QList<QTextOption::Tab> positions;
  for (size_t i = 0; i < p.tabs.size() && i < kMaxTabStops; ++i) {
    tabs.append(p.tabs[i]);
    positions.append(QTextOption::Tab(p.tabs[i] * kPixelsPerTwip, QTextOption::LeftTab));
  }
  f.setProperty(TabStops, QVariant::fromValue(tabs));
  f.setTabPositions(positions);
  // The format may come from another paragraph, so an old style number has to be removed when p
  // has none.
  if (p.style >= 0)
    f.setProperty(StyleNumber, p.style);
  else
    f.clearProperty(StyleNumber);
}

// For Symbol and Wingdings text the family is only the desktop font shown in its place, so the
// stored name is asked first. Without either the result is empty.
QString FontName(const QTextCharFormat& f) {
  if (f.hasProperty(RtfFontName)) return f.stringProperty(RtfFontName);
  const QStringList families = f.fontFamilies().toStringList();
  return families.isEmpty() ? QString() : families.first();
}

// The format may already carry another font, so each path sets or clears both the character set
// and RtfFontName. A leftover RtfFontName would make FontName return the old symbol font.
void SetFontName(QTextCharFormat& f, const QString& name, int charset) {
  if (charset >= 0)
    f.setProperty(FontCharset, charset);
  else
    f.clearProperty(FontCharset);
  const SymbolFontKind kind = SymbolFontOf(Utf8ToWin1252(name.toStdString()), charset);
  if (kind != SymbolFontKind::Symbol && kind != SymbolFontKind::Wingdings) {
    // A text font, or a symbol font whose bytes stand for no known
    // character: only the font itself can draw them.
    f.clearProperty(RtfFontName);
    f.setFontFamilies(QStringList{name});
    return;
  }
  f.setProperty(RtfFontName, name);
  f.setFontFamilies(QStringList{QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()});
}

bool IsHiddenText(const QTextCharFormat& f) { return f.objectType() == HiddenTextObject; }
bool IsPicture(const QTextCharFormat& f) { return f.objectType() == PictureObject; }
bool IsProtected(const QTextCharFormat& f) { return f.boolProperty(Protected); }

}  // namespace rich

namespace {

QString FromBytes(const std::string& bytes) { return QString::fromStdString(Win1252ToUtf8(bytes)); }

// Text that may go into the document as it is: no block or frame marks and no
// object characters of its own.
QString CleanText(std::string_view utf8) {
  QString s = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  // insertText would start a new block at a paragraph mark or line end, behind the back of the
  // builder's own block handling. Each character is replaced by one other, so "\r\n" becomes two
  // line separators. U+FFFC is reserved for the hidden-text and picture objects.
  for (QChar& c : s) {
    char16_t u = c.unicode();
    if (u == 0x2029 || u == '\n' || u == '\r')
      c = QChar(0x2028);
    else if (u == 0xFFFC || u == 0xFDD0 || u == 0xFDD1 || (u < 0x20 && u != '\t'))
      c = QChar(0xFFFD);
  }
  return s;
}

// Keeps the state between reader events: pending hidden text, a pending new block, the bullet
// groups of the current paragraph and whether the last visible text was protected.
class DocumentBuilder : public RtfListener {
 public:
  DocumentBuilder(QTextDocument& doc, RtfReadResult& result) : cur_(&doc), result_(result) {}
  // Fonts and colours are looked up through this pointer; while it is null, CharFormat leaves them
  // unset.
  void SetReader(const RtfReader* r) { reader_ = r; }

  void Text(std::string_view utf8, const RtfCharFormat& f) override {
    if (f.hidden) {
      // Hidden text may arrive in several pieces. They become one object, which takes the format
      // of the first.
      if (hidden_.isEmpty()) hiddenFormat_ = CharFormat(f);
      hidden_ += QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
      return;
    }
    // Hidden text that came earlier must enter the document before this run, or the order would
    // change.
    FlushHidden();
    EnsureBlock();
    cur_.insertText(CleanText(utf8), CharFormat(f));
    lastProtected_ = f.protect;
  }

  // The paragraph's format and bullet groups are applied at its end, when its content is already
  // in the block. EnsureBlock gives an empty paragraph a block of its own: two marks in a row make
  // two blocks.
  void ParagraphEnd(const RtfParaFormat& p) override {
    FlushHidden();
    EnsureBlock();
    rich::ParagraphTwips t;
    t.align = static_cast<int>(p.align);
    t.left = p.leftIndent;
    t.first = p.firstIndent;
    t.right = p.rightIndent;
    t.before = p.spaceBefore;
    t.after = p.spaceAfter;
    t.tabs = p.tabs;
    t.style = p.style;
    QTextBlockFormat bf;
    rich::ApplyParagraph(bf, t);
    bool bullet = !bulletText_.isEmpty() || !bullet_.isEmpty();
    if (!bulletText_.isEmpty()) bf.setProperty(rich::BulletTextGroup, bulletText_);
    if (!bullet_.isEmpty()) bf.setProperty(rich::BulletGroup, bullet_);
    QStringList fonts = GroupFonts(bulletText_.toStdString() + bullet_.toStdString());
    if (!fonts.isEmpty()) bf.setProperty(rich::GroupFonts, fonts);
    // This replaces the whole block format, including the link to a list, so it has to come before
    // ShowAsBullet.
    cur_.setBlockFormat(bf);
    if (bullet) ShowAsBullet();
    bulletText_.clear();
    bullet_.clear();
    // The next block is opened only when something follows. "a\par b\par" therefore gives two
    // blocks, not three, and endsWithParagraph reports the last mark.
    needBlock_ = true;
    lastProtected_ = false;
  }

  void Group(RtfGroupKind kind, std::string_view raw, const RtfCharFormat& f) override {
    QByteArray bytes(raw.data(), static_cast<qsizetype>(raw.size()));
    // Bullet groups add no text. They wait here until ParagraphEnd stores them on the block.
    if (kind == RtfGroupKind::BulletText) {
      EnsureBlock();
      bulletText_ = bytes;
      return;
    }
    if (kind == RtfGroupKind::Bullet) {
      EnsureBlock();
      bullet_ = bytes;
      return;
    }
    FlushHidden();
    EnsureBlock();
    RtfPicture pic = ParseRtfPicture(raw);
    int w = 0, h = 0;
    RtfPictureSize(pic, w, h);
    QImage image = DecodePicture(pic);
    // Without a usable size in the group, each image pixel counts as 15 twips: 100 pixels give
    // 1500. A picture that cannot be shown gets 480 twips, a square of 32 pixels.
    if (w <= 0 || h <= 0) {
      w = image.isNull() ? 480 : image.width() * 15;
      h = image.isNull() ? 480 : image.height() * 15;
    }
    RtfCharFormat plain = f;
    plain.hidden = false;
    QTextCharFormat cf = CharFormat(plain);
    cf.setObjectType(rich::PictureObject);
    // The writer puts these bytes back, so a picture that cannot be decoded is still kept.
    cf.setProperty(rich::PictureGroup, bytes);
    QStringList fonts = GroupFonts(raw);
    if (!fonts.isEmpty()) cf.setProperty(rich::GroupFonts, fonts);
    cf.setProperty(rich::PictureImage, image);
    cf.setProperty(rich::PictureWidth, w);
    cf.setProperty(rich::PictureHeight, h);
    cur_.insertText(QString(QChar::ObjectReplacementCharacter), cf);
    ++result_.pictures;
    lastProtected_ = false;
  }

  // Hidden text at the very end has no later event to push it out, so this must run after the
  // reader is done.
  void Finish() { FlushHidden(); }

 private:
  void EnsureBlock() {
    if (needBlock_) {
      // Empty formats keep the new paragraph from inheriting the list, indents or bullet groups of
      // the one before.
      cur_.insertBlock(QTextBlockFormat(), QTextCharFormat());
      needBlock_ = false;
    }
  }

  // Inserts the collected hidden text as one object. Directly after protected text it is a link
  // target: protected "Topic" followed by hidden "T1" gives an object holding "T1" and adds one
  // link. The flag is then cleared, so a second hidden run does not count as another target.
  void FlushHidden() {
    if (hidden_.isEmpty()) return;
    EnsureBlock();
    QTextCharFormat cf = hiddenFormat_;
    cf.setObjectType(rich::HiddenTextObject);
    cf.setProperty(rich::HiddenText, hidden_);
    if (lastProtected_) cf.setProperty(rich::LinkTarget, true);
    cur_.insertText(QString(QChar::ObjectReplacementCharacter), cf);
    if (lastProtected_) ++result_.links;
    hidden_.clear();
    lastProtected_ = false;
  }

  // Joins the list of the paragraph before if that one has a list and a \pntext group; otherwise
  // it starts a new list.
  void ShowAsBullet() {
    QTextBlock block = cur_.block();
    QTextBlock prev = block.previous();
    if (prev.isValid() && prev.textList() &&
        prev.blockFormat().hasProperty(rich::BulletTextGroup)) {
      prev.textList()->add(block);
      return;
    }
    QTextListFormat lf;
    lf.setStyle(QTextListFormat::ListDisc);
    // The margins from the twips place the paragraph, so the list must not add an indent of its
    // own.
    lf.setIndent(0);
    cur_.createList(lf);
    // createList re-indents the block: give it back its own format.
    QTextBlockFormat bf = cur_.blockFormat();
    bf.setIndent(0);
    cur_.setBlockFormat(bf);
  }

  // The fonts a kept group names with "\fN", so that the writer can number
  // them as its own font table does.
  QStringList GroupFonts(std::string_view raw) const {
    QStringList out;
    // A cheap test that saves the tokenizer run for most groups. It also lets words such as "\fs"
    // through; the loop sorts those out.
    if (!reader_ || raw.find("\\f") == std::string_view::npos) return out;
    RtfTokenizer tok(raw);
    std::vector<int> seen;
    for (RtfToken t = tok.Next(); t.type != RtfTokenType::End; t = tok.Next()) {
      // Binary data is skipped as a block, since its bytes could look like control words.
      if (t.type == RtfTokenType::ControlWord && t.text == "bin" && t.param > 0) {
        tok.TakeBinary(static_cast<size_t>(t.param));
        continue;
      }
      if (t.type != RtfTokenType::ControlWord || t.text != "f" || !t.hasParam) continue;
      if (std::find(seen.begin(), seen.end(), t.param) != seen.end()) continue;
      seen.push_back(t.param);
      // The name and character set are stored as text because the reader is gone once Read
      // returns. A font 2 named Symbol with character set 2 gives "2<TAB>2<TAB>Symbol". Numbers
      // the reader does not know are left out, and the writer then keeps them as they are.
      if (const RtfFont* font = reader_->Font(t.param))
        out << QString::number(t.param) + QLatin1Char('\t') + QString::number(font->charset) +
                   QLatin1Char('\t') + FromBytes(font->name);
    }
    return out;
  }

  // Sets only what the RTF state names; everything else stays unset and follows the document's
  // defaults.
  QTextCharFormat CharFormat(const RtfCharFormat& f) const {
    QTextCharFormat cf;
    if (const RtfFont* font = reader_ ? reader_->Font(f.font) : nullptr) {
      rich::SetFontName(cf, FromBytes(font->name), font->charset);
    }
    // RTF counts half points: 21 is 10.5 points.
    if (f.fontSize > 0) cf.setFontPointSize(f.fontSize / 2.0);
    // Colour 0 sets a foreground only if the colour table gives that entry a colour. Otherwise the
    // text keeps the default colour.
    if (f.colour > 0 || (reader_ && reader_->Colour(0))) {
      if (const RtfColour* c = reader_ ? reader_->Colour(f.colour) : nullptr)
        cf.setForeground(QColor(c->red, c->green, c->blue));
    }
    if (f.background > 0)
      if (const RtfColour* c = reader_ ? reader_->Colour(f.background) : nullptr)
        cf.setBackground(QColor(c->red, c->green, c->blue));
    if (f.bold) cf.setFontWeight(QFont::Bold);
    if (f.italic) cf.setFontItalic(true);
    if (f.underline != RtfUnderline::None) cf.setFontUnderline(true);
    // Qt's underline flag does not tell single from double, so the property carries the difference
    // to the writer.
    if (f.underline == RtfUnderline::Double) cf.setProperty(rich::DoubleUnderline, true);
    if (f.protect) cf.setProperty(rich::Protected, true);
    return cf;
  }

  QTextCursor cur_;
  RtfReadResult& result_;
  const RtfReader* reader_ = nullptr;
  // True after a paragraph mark until the next content opens a block.
  bool needBlock_ = false;
  QString hidden_;
  QTextCharFormat hiddenFormat_;
  bool lastProtected_ = false;
  QByteArray bulletText_, bullet_;
};

void Read(QTextDocument& doc, std::string_view rtf, RtfReadResult& result) {
  // The whole fill is one edit block: the document announces one change at
  // its end, so a highlighter and the layout go over each paragraph once
  // instead of once per inserted run (which made a paragraph of many runs
  // quadratic).
  QTextCursor edit(&doc);
  edit.beginEditBlock();
  // Closes the edit block on every way out, also when an exception leaves the function. It is
  // declared before the builder and so runs after the builder is gone.
  struct EndEdit {
    QTextCursor& c;
    ~EndEdit() { c.endEditBlock(); }
  } endEdit{edit};
  DocumentBuilder builder(doc, result);
  RtfReader reader(builder);
  // The reader needs the builder in its constructor, so the builder learns of the reader only now,
  // before any event arrives.
  builder.SetReader(&reader);
  reader.Read(rtf);
  builder.Finish();
  result.log = reader.Log();
  result.endsWithParagraph = reader.EndedWithParagraphMark();
  // The writer takes its \ansicpg from this property and uses 1252 when it is absent.
  if (reader.CodePage() != 1252) doc.setProperty("qvCodePage", reader.CodePage());
}

}  // namespace

RtfReadResult ReadRtfDocument(QTextDocument& doc, std::string_view rtf) {
  RtfReadResult result;
  bool undo = doc.isUndoRedoEnabled();
  // Loading is not an undoable step, and the fill need not be recorded. The caller's setting comes
  // back afterwards.
  doc.setUndoRedoEnabled(false);
  doc.clear();
  Read(doc, rtf, result);
  doc.setUndoRedoEnabled(undo);
  doc.setModified(false);
  return result;
}

RtfReadResult InsertRtf(QTextCursor& cursor, std::string_view rtf) {
  RtfReadResult result;
  QTextDocument part;
  if (cursor.document()) part.setDefaultFont(cursor.document()->defaultFont());
  part.setUndoRedoEnabled(false);
  // The RTF is read into its own document first, so the target sees only the steps in the edit
  // block below.
  Read(part, rtf, result);
  cursor.beginEditBlock();
  cursor.removeSelectedText();
  // Text without a paragraph mark joins the paragraph it goes into, which
  // keeps its own paragraph format.
  const QTextBlockFormat paragraph = cursor.blockFormat();
  // "{\rtf \v G\v0}" counts as inline: one block and no paragraph mark. "a\par b" has two blocks
  // and brings its own paragraph formats.
  const bool inline_ = part.blockCount() == 1 && !result.endsWithParagraph;
  // "{\rtf }" yields an empty document: nothing is inserted, and only the selection is removed.
  if (!part.isEmpty() || part.blockCount() > 1) cursor.insertFragment(QTextDocumentFragment(&part));
  if (inline_) cursor.setBlockFormat(paragraph);
  // The builder opens no block after a final \par, so the split that mark stands for is made here.
  if (result.endsWithParagraph) cursor.insertBlock();
  cursor.endEditBlock();
  return result;
}

}  // namespace qv
