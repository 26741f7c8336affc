/*
 * Edits one section's RTF in a QTextEdit: the stored text is read into the QTextDocument, changed
 * there by commands, keys, paste and drop, and written back by the RTF writer. Hidden text and
 * pictures stand in the document as object characters whose data lies in their character format,
 * so document positions count them while visible offsets do not. A link is a run of protected
 * characters with its hidden target directly behind it, and many methods rely on that order. Plain
 * mode loads and pastes bare text and turns the link rules for keys and clicks off. Whether the
 * section has changed is answered from the undo history and one flag, so the history must be
 * cleared through ClearUndo.
 */
#include "app/richedit/sectioneditor.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextList>
#include <QTextObjectInterface>

#include <algorithm>
#include <cmath>

#include "app/richedit/rtfwriter.h"
#include "desk/editcommands.h"
#include "model/jumplist.h"
#include "model/rtfreader.h"
#include "model/rtfsymbols.h"
#include "platform/codepage.h"

namespace qv {

// Pictures are drawn at their size; hidden text takes no room at all.
class RichObjectHandler : public QObject, public QTextObjectInterface {
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)

 public:
  // The parent owns the handler; the document layout only refers to it.
  explicit RichObjectHandler(QObject* parent) : QObject(parent) {}

  // Sizes are stored in twips and scaled to pixels here. An object that is not a picture gets an
  // empty size, which is how hidden text keeps its character in the document without moving the
  // text around it.
  QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& f) override {
    if (f.objectType() != rich::PictureObject) return QSizeF(0, 0);
    return QSizeF(f.intProperty(rich::PictureWidth) * rich::kPixelsPerTwip,
                  f.intProperty(rich::PictureHeight) * rich::kPixelsPerTwip);
  }

  void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                  const QTextFormat& f) override {
    if (f.objectType() != rich::PictureObject) return;
    QImage image = f.property(rich::PictureImage).value<QImage>();
    // A picture without a decoded image still takes its stored size, shown as a dashed frame. The
    // right and bottom edges are pulled in by one pixel so that the pen stays inside the
    // rectangle.
    if (image.isNull()) {
      painter->save();
      painter->setPen(QPen(Qt::gray, 1, Qt::DashLine));
      painter->drawRect(rect.adjusted(0, 0, -1, -1));
      painter->restore();
      return;
    }
    painter->drawImage(rect, image);
  }
};

namespace {

// Compiled once and shared by the highlighter and the mouse handler, so what looks like an address
// and what a click selects are the same. The match stops at U+FFFC, the object character, and so
// never runs over hidden text or a picture.
const QRegularExpression& UrlPattern() {
  static const QRegularExpression re(
      QStringLiteral("\\b(?:(?:https?|ftp)://|www\\.|mailto:)[^\\s<>\"\\x{FFFC}]+"),
      QRegularExpression::CaseInsensitiveOption);
  return re;
}

// Web addresses in the text look like links.  The look is the layout's only:
// it never reaches the document's formats, so it is never stored.
class UrlHighlighter : public QSyntaxHighlighter {
 public:
  explicit UrlHighlighter(QTextDocument* doc) : QSyntaxHighlighter(doc) {}

 protected:
  void highlightBlock(const QString& text) override {
    QTextCharFormat f;
    f.setFontUnderline(true);
    f.setForeground(QColor(0, 0, 255));
    auto it = UrlPattern().globalMatch(text);
    while (it.hasNext()) {
      auto m = it.next();
      setFormat(static_cast<int>(m.capturedStart()), static_cast<int>(m.capturedLength()), f);
    }
  }
};

// An index of 0, below it or beyond the palette gives an invalid QColor, which SetSelColour takes
// as "no colour of its own".
QColor PaletteColour(int index) {
  if (index <= 0 || index >= kPaletteSize) return {};
  // The red part lies in the low byte: 0x003399 gives red 0x99 = 153, green 0x33 = 51 and blue 0.
  TColour c = SectionPalette[static_cast<size_t>(index)];
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}

// Turns Qt's internal characters into outside ones. Object characters go, so the result can be
// shorter than the selection it came from; paragraph ends and line breaks both become a single CR
// and can no longer be told apart.
QString VisibleText(QString s) {
  s.remove(QChar::ObjectReplacementCharacter);
  s.replace(QChar::ParagraphSeparator, QLatin1Char('\r'));
  s.replace(QChar::LineSeparator, QLatin1Char('\r'));
  return s;
}

// The symbol-font kind of a character format (None for a text font).
SymbolFontKind SymbolKindOf(const QTextCharFormat& f) {
  const QString name = rich::FontName(f);
  if (name.isEmpty()) return SymbolFontKind::None;
  // A format that carries no charset passes -1, leaving the font's name to decide.
  const int charset = f.hasProperty(rich::FontCharset) ? f.intProperty(rich::FontCharset) : -1;
  return SymbolFontOf(Utf8ToWin1252(name.toStdString()), charset);
}

// Text stored under a symbol font is bytes that the font draws: text that
// goes from a font of kind `from` to one of kind `to` keeps its bytes and
// shows what the new font draws for them.  Characters without a byte, and
// control characters, stay as they are.
QString KeepBytes(const QString& text, SymbolFontKind from, SymbolFontKind to) {
  if (from == to) return text;
  QString out;
  // Walks whole code points, so a surrogate pair is looked up as one character. The result may
  // then differ from the input in UTF-16 length, which SetSelFont checks before it uses it.
  for (char32_t ch : text.toUcs4()) {
    char32_t shown = ch;
    if (ch >= 0x20 && ch != 0x2028) {
      const int b =
          from == SymbolFontKind::None ? UnicodeToWin1252(ch) : UnicodeToSymbolByte(from, ch);
      if (b >= 0) {
        const auto byte = static_cast<unsigned char>(b);
        const char32_t c =
            to == SymbolFontKind::None ? Win1252ToUnicode(byte) : SymbolByteToUnicode(to, byte);
        // A byte for which the new font has no character, or only a control character, leaves the
        // old character standing.
        if (c != 0xFFFD && c >= 0x20) shown = c;
      }
    }
    out += QString::fromUcs4(&shown, 1);
  }
  return out;
}

// A cursor takes its format from the text beside it, so behind a picture or hidden text it carries
// the object's properties. New text must lose them or it would count as an object too. Font,
// colour and protection stay; callers that want no protection clear it themselves.
void RemoveObjectProperties(QTextCharFormat& f) {
  f.setObjectType(QTextFormat::NoObject);
  for (int p : {rich::HiddenText, rich::PictureGroup, rich::PictureImage, rich::PictureWidth,
                rich::PictureHeight})
    f.clearProperty(p);
}

}  // namespace

SectionEditor::SectionEditor(QWidget* parent) : QTextEdit(parent) {
  setAcceptRichText(false);  // pasted rich text comes as RTF, through our reader
  setTabChangesFocus(false);
  setLineWrapMode(QTextEdit::WidgetWidth);
  QFont f(QStringLiteral("Arial"));
  f.setPointSizeF(10);
  document()->setDefaultFont(f);
  document()->setUndoRedoEnabled(true);
  // The handlers must be known to the layout before it meets the first object character.
  RegisterObjects();
  urls_ = new UrlHighlighter(document());
  // A change made while undo is switched off leaves no trace in the history, so it is remembered
  // in the flag that SectionChanged reads. LoadRtf sets the flag back once its own changes are
  // done.
  connect(document(), &QTextDocument::contentsChanged, this, [this] {
    if (!document()->isUndoRedoEnabled()) changedOutsideUndo_ = true;
  });
}

SectionEditor::~SectionEditor() = default;

void SectionEditor::RegisterObjects() {
  // Made once and kept for the editor's life; later calls only register the same handler again.
  if (!objects_) objects_ = new RichObjectHandler(this);
  auto* handler = static_cast<RichObjectHandler*>(objects_);
  document()->documentLayout()->registerHandler(rich::HiddenTextObject, handler);
  document()->documentLayout()->registerHandler(rich::PictureObject, handler);
}

// ---------------------------------------------------------------------------
// RTF

RtfReadResult SectionEditor::LoadRtf(std::string_view rtf) {
  // Qt lays a paragraph out whole at each width the viewport takes.  The
  // vertical scroll bar stands while the text goes in, so that its coming
  // (or its going with the old text) does not change the width and lay a long
  // paragraph out once more; a text that needs no bar loses it afterwards.
  const Qt::ScrollBarPolicy bar = verticalScrollBarPolicy();
  if (bar == Qt::ScrollBarAsNeeded) setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  RtfReadResult r;
  // Plain mode keeps only the text of the RTF, and the result returned is then an empty one.
  if (plain_) {
    setPlainText(QString::fromStdString(RtfToPlainText(rtf)));
  } else {
    r = ReadRtfDocument(*document(), rtf);
  }
  RegisterObjects();
  setTextCursor(QTextCursor(document()));
  // The order matters: ClearUndo may itself raise the changed flag, so the flag is reset after it.
  // The other way round, a freshly loaded section could count as changed.
  ClearUndo();
  changedOutsideUndo_ = false;
  if (bar == Qt::ScrollBarAsNeeded) setVerticalScrollBarPolicy(bar);
  return r;
}

// The load clears the undo history, so an edit the history still holds is
// one away from the loaded text, and with every edit undone the text is the
// loaded one.  (The document's modified mark cannot tell: the editor's
// commands reset it to keep typing from merging into them.)
bool SectionEditor::SectionChanged() const {
  return changedOutsideUndo_ || document()->isUndoAvailable();
}

// The log, if asked for, replaces what the caller's vector held; it is not added to it.
std::string SectionEditor::SaveRtf(std::vector<std::string>* log) const {
  RtfWriteResult r = WriteRtf(*document());
  if (log) *log = r.log;
  return r.rtf;
}

// Replaces the selection in one command and leaves the caret where the insertion put the cursor.
// In plain mode the RTF goes in as its text and the result is empty.
RtfReadResult SectionEditor::ReplaceSelectionRtf(std::string_view rtf) {
  const rich::CommandStep step(document());
  QTextCursor c = textCursor();
  if (plain_) {
    c.insertText(QString::fromStdString(RtfToPlainText(rtf)));
    setTextCursor(c);
    return {};
  }
  RtfReadResult r = InsertRtf(c, rtf);
  setTextCursor(c);
  return r;
}

void SectionEditor::LoadSection(TRtfProps& props) {
  LoadRtf(props.LoadEditorRtf());
  SetSelection(0, 0);
  ScrollLines(props.TopLine() - FirstVisibleLine());
  SetSelection(props.SelStart(), props.SelLength());
}

void SectionEditor::StoreSection(TRtfProps& props) {
  props.StoreEditorRtf(SaveRtf(), FirstVisibleLine(), SelStart(), SelLength());
  // The record now holds this text, not the loaded one the undo history leads
  // back to (a save stores the shown topic and keeps its history): from here
  // on each store writes the text as it stands.
  changedOutsideUndo_ = true;
}

// Writes only the scroll position and the selection. The record's text and the changed flag stay
// as they are, unlike in StoreSection.
void SectionEditor::StoreSectionView(TRtfProps& props) {
  props.SetView(FirstVisibleLine(), SelStart(), SelLength());
}

// Clearing goes through the loader, so the undo history and the changed flag start afresh as well.
void SectionEditor::ClearSection() { LoadRtf({}); }

// The colours are taken from the application's palette rather than the editor's own, so switching
// back and forth always finds the original values.
void SectionEditor::SetSectionColour(Colour colour) {
  QPalette p = palette();
  const QPalette system = QApplication::palette();
  p.setColor(QPalette::Base, colour == Colour::Window ? system.color(QPalette::Base)
                                                      : system.color(QPalette::Button));
  setPalette(p);
}

// Changes the flag and the default font only. Text already in the document is not converted; the
// next LoadRtf reads it in the new mode.
void SectionEditor::SetPlainTextMode(bool plain) {
  plain_ = plain;
  QFont f(plain ? QStringLiteral("Courier New") : QStringLiteral("Arial"));
  f.setPointSizeF(10);
  document()->setDefaultFont(f);
}

// ---------------------------------------------------------------------------
// caret, selection, view

int SectionEditor::CaretLine() const { return textCursor().blockNumber() + 1; }
// Counted from 1 within the paragraph, with object characters included, so a hidden target in
// front of the caret adds one.
int SectionEditor::CaretColumn() const { return textCursor().positionInBlock() + 1; }

// Line and column count from 1, and values out of range go to the nearest place: a line past the
// end means the last paragraph, one below 1 the first.
void SectionEditor::SetCaretLineColumn(int line, int column) {
  QTextBlock b = document()->findBlockByNumber(std::max(line - 1, 0));
  if (!b.isValid()) b = document()->lastBlock();
  QTextCursor c(b);
  // A block's length includes its paragraph end, so the last caret place is length - 1. In "abc"
  // the length is 4, and column 9 is clamped from 8 to 3, right behind the "c".
  c.setPosition(b.position() + std::clamp(column - 1, 0, b.length() - 1));
  setTextCursor(c);
}

// Counts paragraphs from 0, unlike CaretLine, and takes no account of wrapping: when the view
// starts in the middle of a long paragraph, that paragraph's number is returned.
int SectionEditor::FirstVisibleLine() const {
  return cursorForPosition(QPoint(0, 0)).blockNumber();
}

void SectionEditor::ScrollLines(int delta) {
  if (delta == 0) return;
  // Stays within the document: with 10 paragraphs, the first visible one being 7, a delta of 5
  // gives 9 and not 12.
  int target = std::clamp(FirstVisibleLine() + delta, 0, std::max(document()->blockCount() - 1, 0));
  QTextBlock b = document()->findBlockByNumber(target);
  QRectF r = document()->documentLayout()->blockBoundingRect(b);
  // The vertical scroll bar counts in document pixels, so the paragraph's top edge can be used as
  // its value directly.
  verticalScrollBar()->setValue(static_cast<int>(r.top()));
}

int SectionEditor::SelStart() const { return textCursor().selectionStart(); }
int SectionEditor::SelLength() const {
  return textCursor().selectionEnd() - textCursor().selectionStart();
}

// Takes document positions, hidden characters included. A negative length selects nothing and one
// too long is cut: in a text of 20, start 15 with length 10 selects 15 to 20. The anchor stays at
// the start and the caret goes to the end.
void SectionEditor::SetSelection(int start, int length) {
  const int last = TextLength();
  start = std::clamp(start, 0, last);
  int end = std::clamp(start + std::max(length, 0), 0, last);
  QTextCursor c(document());
  c.setPosition(start);
  c.setPosition(end, QTextCursor::KeepAnchor);
  setTextCursor(c);
}

QString SectionEditor::SelectedText() const { return VisibleText(textCursor().selectedText()); }

// Qt counts the last paragraph's end as a character even in an empty document, so that one is
// taken off; an empty document has length 0.
int SectionEditor::TextLength() const { return std::max(document()->characterCount() - 1, 0); }

// Finds the format of the character that begins at the position. A paragraph end belongs to no
// fragment and gives a default format, so it is neither protected nor hidden, and a walk along a
// link's characters stops there.
static QTextCharFormat FormatAt(const QTextDocument* doc, int position) {
  QTextBlock b = doc->findBlock(position);
  if (!b.isValid()) return {};
  for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
    QTextFragment f = it.fragment();
    if (position >= f.position() && position < f.position() + f.length()) return f.charFormat();
  }
  return {};
}

// The hidden words are not in the document's text; they are kept as a property of the object
// character's format. Any other character gives an empty string.
QString SectionEditor::HiddenTextAt(int position) const {
  QTextCharFormat f = FormatAt(document(), position);
  return rich::IsHiddenText(f) ? f.property(rich::HiddenText).toString() : QString();
}

// Positions outside the text are simply not protected, so callers may ask for pos - 1 at the very
// start. Hidden text never counts as protected, even if its format says so; that is what separates
// a link's text from its target.
bool SectionEditor::IsProtectedAt(int position) const {
  if (position < 0 || position >= TextLength()) return false;
  QTextCharFormat f = FormatAt(document(), position);
  return rich::IsProtected(f) && !rich::IsHiddenText(f);
}

bool SectionEditor::IsHiddenAt(int position) const {
  if (position < 0 || position >= TextLength()) return false;
  return rich::IsHiddenText(FormatAt(document(), position));
}

// Hidden text counts as a link's target only when the character directly before it is protected.
bool SectionEditor::LinkTargetAt(int position) const {
  return IsHiddenAt(position) && IsProtectedAt(position - 1);
}

// ---------------------------------------------------------------------------
// attributes

SectionEditor::Attributes SectionEditor::SelectionAttributes() const {
  // With a selection, the format of each visible fragment it touches is gathered, and an attribute
  // gets a value only when all of them agree. Without one, the format for the next typed character
  // is used.
  Attributes a;
  QTextCursor c = textCursor();
  std::vector<QTextCharFormat> formats;
  if (!c.hasSelection()) {
    formats.push_back(currentCharFormat());
  } else {
    const int s = c.selectionStart(), e = c.selectionEnd();
    for (QTextBlock b = document()->findBlock(s); b.isValid() && b.position() < e; b = b.next())
      for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
        QTextFragment fr = it.fragment();
        if (fr.position() + fr.length() <= s || fr.position() >= e) continue;
        if (rich::IsHiddenText(fr.charFormat())) continue;
        formats.push_back(fr.charFormat());
      }
    // A selection of hidden text or paragraph ends alone gathers nothing. The cursor's format then
    // fills in, because the comparison below needs at least one entry.
    if (formats.empty()) formats.push_back(c.charFormat());
  }
  // Gives the common value, or an empty optional as soon as one format differs: bold next to
  // normal text yields neither true nor false.
  auto same = [&](auto get) {
    auto first = get(formats.front());
    for (const QTextCharFormat& f : formats)
      if (!(get(f) == first)) return std::optional<decltype(first)>();
    return std::optional<decltype(first)>(first);
  };
  a.bold = same([](const QTextCharFormat& f) { return f.fontWeight() >= QFont::DemiBold; });
  a.italic = same([](const QTextCharFormat& f) { return f.fontItalic(); });
  a.underline = same([](const QTextCharFormat& f) { return f.fontUnderline(); });
  a.protect = same([](const QTextCharFormat& f) { return rich::IsProtected(f); });
  a.hidden = same([](const QTextCharFormat& f) { return rich::IsHiddenText(f); });
  // Text that names no font is shown in the default one, so it counts as having that name and does
  // not make the selection look mixed beside text that names it.
  QString defaultFamily = document()->defaultFont().family();
  a.font = same([&](const QTextCharFormat& f) {
    const QString name = rich::FontName(f);
    return name.isEmpty() ? defaultFamily : name;
  });
  // Text without a colour of its own gives an invalid QColor, which is not the same as text set to
  // black.
  a.colour = same([](const QTextCharFormat& f) {
    return f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color() : QColor();
  });
  return a;
}

// Applies a change to each stretch of the selection on its own, so that attributes the change does
// not touch stay different where they were different. Without a selection only the format for the
// next typed text changes.
void SectionEditor::ModifySelection(const std::function<void(QTextCharFormat&)>& change) {
  const rich::CommandStep step(document());
  QTextCursor c = textCursor();
  if (!c.hasSelection()) {
    QTextCharFormat f = currentCharFormat();
    RemoveObjectProperties(f);
    change(f);
    setCurrentCharFormat(f);
    return;
  }
  const int s = c.selectionStart(), e = c.selectionEnd();
  struct Range {
    int from, to;
    QTextCharFormat format;
  };
  std::vector<Range> ranges;
  // The ranges are gathered before anything is changed, because setting a format can split or join
  // fragments under the iterator. Fragments are cut to the selection: 3 to 8 over fragments 0 to 5
  // and 5 to 10 gives 3 to 5 and 5 to 8.
  for (QTextBlock b = document()->findBlock(s); b.isValid() && b.position() < e; b = b.next())
    for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
      QTextFragment fr = it.fragment();
      int from = std::max(fr.position(), s), to = std::min(fr.position() + fr.length(), e);
      if (from < to) ranges.push_back({from, to, fr.charFormat()});
    }
  // The edit block makes all ranges one undo step.
  c.beginEditBlock();
  for (Range& r : ranges) {
    change(r.format);
    QTextCursor k(document());
    k.setPosition(r.from);
    k.setPosition(r.to, QTextCursor::KeepAnchor);
    k.setCharFormat(r.format);
  }
  c.endEditBlock();
}

void SectionEditor::SetSelBold(bool on) {
  ModifySelection([on](QTextCharFormat& f) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); });
}
void SectionEditor::SetSelItalic(bool on) {
  ModifySelection([on](QTextCharFormat& f) { f.setFontItalic(on); });
}
void SectionEditor::SetSelUnderline(bool on) {
  ModifySelection([on](QTextCharFormat& f) {
    f.setFontUnderline(on);
    // The double underline is a property of its own and would otherwise outlive the plain one.
    if (!on) f.clearProperty(rich::DoubleUnderline);
  });
}
void SectionEditor::SetSelFont(const QString& name) {
  const rich::CommandStep step(document());
  // Only the name decides whether this is a symbol font; the charset stored with it follows from
  // that.
  const bool symbol = SymbolFontOf(Utf8ToWin1252(name.toStdString()), -1) != SymbolFontKind::None;
  auto refont = [&](QTextCharFormat& f) { rich::SetFontName(f, name, symbol ? 2 : -1); };
  QTextCursor c = textCursor();
  if (!c.hasSelection()) {
    ModifySelection(refont);
    return;
  }
  // Text that changes between a symbol font and a text font keeps its bytes:
  // its characters change with the font, as the store will read them back.
  const int s = c.selectionStart(), e = c.selectionEnd();
  struct Range {
    int from, to;
    QTextCharFormat format;
    QString text;
  };
  std::vector<Range> ranges;
  for (QTextBlock b = document()->findBlock(s); b.isValid() && b.position() < e; b = b.next())
    for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment fr = it.fragment();
      const int from = std::max(fr.position(), s), to = std::min(fr.position() + fr.length(), e);
      if (from < to)
        ranges.push_back(
            {from, to, fr.charFormat(), fr.text().mid(from - fr.position(), to - from)});
    }
  c.beginEditBlock();
  for (Range& r : ranges) {
    // The kind is read on both sides of the font change, since the old kind tells which byte a
    // character stands for and the new one what that byte shows.
    const SymbolFontKind before = SymbolKindOf(r.format);
    refont(r.format);
    const SymbolFontKind after = SymbolKindOf(r.format);
    QTextCursor k(document());
    k.setPosition(r.from);
    k.setPosition(r.to, QTextCursor::KeepAnchor);
    // Pictures and hidden text keep their object character and take only the new format.
    const bool text = r.format.objectType() == QTextFormat::NoObject;
    const QString shown = text ? KeepBytes(r.text, before, after) : r.text;
    // The text is replaced only when its length stays the same. The ranges were measured
    // beforehand, and a change in length would put all later ones in the wrong place.
    if (shown != r.text && shown.size() == r.text.size())
      k.insertText(shown, r.format);
    else
      k.setCharFormat(r.format);
  }
  c.endEditBlock();
  // Replacing text moves the cursor, so the selection is set again; the old positions still hold
  // because no length has changed.
  c.setPosition(s);
  c.setPosition(e, QTextCursor::KeepAnchor);
  setTextCursor(c);
}
// An invalid colour removes the text's own colour, so it is drawn in the default one.
void SectionEditor::SetSelColour(const QColor& colour) {
  ModifySelection([&](QTextCharFormat& f) {
    if (colour.isValid())
      f.setForeground(colour);
    else
      f.clearForeground();
  });
}
void SectionEditor::SetSelPaletteColour(int index) { SetSelColour(PaletteColour(index)); }
void SectionEditor::SetSelProtected(bool on) {
  ModifySelection([on](QTextCharFormat& f) {
    // A target stays unprotected, so that the end of a link's text can still be found.
    if (rich::IsHiddenText(f)) return;
    if (on)
      f.setProperty(rich::Protected, true);
    else
      f.clearProperty(rich::Protected);
  });
}
// Gives the selection a link's look and protection only. The hidden target is not made here, and
// one already inside the selection keeps its format.
void SectionEditor::SetSelLinkEffect() {
  const QColor blue = PaletteColour(13);
  ModifySelection([&](QTextCharFormat& f) {
    if (rich::IsHiddenText(f)) return;
    f.setProperty(rich::Protected, true);
    f.setFontUnderline(true);
    f.setForeground(blue);
  });
}

// Inserts the bytes as the characters the font draws for them, then a tab in the surrounding
// format, and leaves the caret in front of both. Under a text font the byte 0x95 becomes the
// bullet U+2022.
void SectionEditor::InsertSymbolText(const QString& fontName, std::string_view bytes) {
  const rich::CommandStep step(document());
  std::string name = Utf8ToWin1252(fontName.toStdString());
  // A text font's bytes are Windows-1252 (None maps each byte to itself).
  const SymbolFontKind kind = SymbolFontOf(name, -1);
  QString text;
  for (char b : bytes) {
    // A plain char may be negative from 0x80 upwards, so it is made unsigned before the lookup.
    const auto byte = static_cast<unsigned char>(b);
    std::string u;
    AppendUtf8(
        u, kind == SymbolFontKind::None ? Win1252ToUnicode(byte) : SymbolByteToUnicode(kind, byte));
    text += QString::fromStdString(u);
  }
  QTextCursor c = textCursor();
  c.beginEditBlock();
  c.removeSelectedText();
  // Read after the selection is gone, so the format is the one at the place of insertion. Object
  // properties and protection are taken off to keep the symbol from becoming part of a link or a
  // picture.
  QTextCharFormat base = c.charFormat();
  RemoveObjectProperties(base);
  base.clearProperty(rich::Protected);
  QTextCharFormat sym = base;
  rich::SetFontName(sym, fontName, kind != SymbolFontKind::None ? 2 : -1);
  const int start = c.position();
  c.insertText(text, sym);
  c.insertText(QStringLiteral("\t"), base);
  c.endEditBlock();
  c.setPosition(start);
  setTextCursor(c);
}

void SectionEditor::InsertPicture(const QImage& image) {
  const rich::CommandStep step(document());
  // An empty image changes nothing, and the selection stays.
  if (image.isNull()) return;
  QTextCursor c = textCursor();
  QTextCharFormat f = c.charFormat();
  RemoveObjectProperties(f);
  f.clearProperty(rich::Protected);
  f.setObjectType(rich::PictureObject);
  f.setProperty(rich::PictureImage, image);
  // The size is stored in twips at 96 pixels to the inch: 1440 / 96 = 15 twips a pixel, so 100
  // pixels become 1500. No source group is set, as there is none to write back unchanged.
  f.setProperty(rich::PictureWidth, image.width() * 15);
  f.setProperty(rich::PictureHeight, image.height() * 15);
  c.insertText(QString(QChar::ObjectReplacementCharacter), f);
  setTextCursor(c);
}

// ---------------------------------------------------------------------------
// paragraphs

rich::ParagraphTwips SectionEditor::Paragraph() const {
  return rich::ParagraphOf(textCursor().blockFormat());
}

void SectionEditor::ForEachSelectedBlock(const std::function<void(const QTextBlock&)>& visit) {
  const rich::CommandStep step(document());
  QTextCursor c = textCursor();
  const int s = c.selectionStart(), e = c.selectionEnd();
  c.beginEditBlock();
  // The end is included, unlike in the character loops: the caret's paragraph is visited without
  // any selection, and so is one whose very start the selection just reaches. The next paragraph
  // is looked up after the visit, so a visitor may change formats but must not remove its
  // paragraph.
  for (QTextBlock b = document()->findBlock(s); b.isValid() && b.position() <= e; b = b.next())
    visit(b);
  c.endEditBlock();
}

// Each paragraph is read into twips, changed and written back by itself, so values the change
// leaves alone may differ from one paragraph to the next.
void SectionEditor::ModifyParagraphs(const std::function<void(rich::ParagraphTwips&)>& change) {
  ForEachSelectedBlock([&](const QTextBlock& b) {
    QTextBlockFormat bf = b.blockFormat();
    rich::ParagraphTwips p = rich::ParagraphOf(bf);
    change(p);
    rich::ApplyParagraph(bf, p);
    QTextCursor k(b);
    k.setBlockFormat(bf);
  });
}

void SectionEditor::SetParagraph(const rich::ParagraphTwips& p) {
  ModifyParagraphs([&](rich::ParagraphTwips& q) { q = p; });
}

// Gives points in the ruler's terms: "first" is where the first line starts, and "left" is how far
// the other lines stand to the right of it. With left 720 and first -360 twips, that is 18 and 18.
void SectionEditor::ParagraphIndents(double& first, double& left, double& right) const {
  rich::ParagraphTwips p = Paragraph();
  first = (p.left + p.first) / 20.0;
  left = -p.first / 20.0;
  right = p.right / 20.0;
}

// The reverse of ParagraphIndents, rounded to whole twips: 18 and 18 points give a left indent of
// (18 + 18) * 20 = 720 and a first line of -360.
void SectionEditor::SetParagraphIndents(double first, double left, double right) {
  const int li = static_cast<int>(std::lround((first + left) * 20));
  const int fi = static_cast<int>(std::lround(-left * 20));
  const int ri = static_cast<int>(std::lround(right * 20));
  ModifyParagraphs([&](rich::ParagraphTwips& p) {
    p.left = li;
    p.first = fi;
    p.right = ri;
  });
}

void SectionEditor::Indent() {
  ModifyParagraphs([](rich::ParagraphTwips& p) { p.left = IndentedLeft(p.left, p.first); });
}

void SectionEditor::Outdent() {
  ModifyParagraphs([](rich::ParagraphTwips& p) { p.left = OutdentedLeft(p.left, p.first); });
}

void SectionEditor::SetTabStops(const std::vector<int>& twips) {
  // Stops beyond the highest number allowed are dropped from the end of the list.
  std::vector<int> t(twips.begin(), twips.begin() + std::min(twips.size(), kMaxTabStops));
  ModifyParagraphs([&](rich::ParagraphTwips& p) { p.tabs = t; });
}

void SectionEditor::SetAlignment(int align) {
  // Values outside 0 to 3 are moved to the nearer end.
  ModifyParagraphs([&](rich::ParagraphTwips& p) { p.align = std::clamp(align, 0, 3); });
}

void SectionEditor::SetSpaceAfter(int twips) {
  ModifyParagraphs([&](rich::ParagraphTwips& p) { p.after = twips; });
}

namespace {

// Either stored group is enough; whether Qt shows the paragraph in a list is not asked.
bool IsBulletParagraph(const QTextBlockFormat& bf) {
  return bf.hasProperty(rich::BulletTextGroup) || bf.hasProperty(rich::BulletGroup);
}

}  // namespace

bool SectionEditor::HasBullet() const { return IsBulletParagraph(textCursor().blockFormat()); }

void SectionEditor::SetBullets(bool on) {
  // The groups a stored bullet paragraph carries; the bullet is the text
  // font's own (Windows-1252 0x95), so it names no font of its own.
  static const QByteArray kText("{\\pntext\\'95\\tab}");
  constexpr int kBulletIndent = 360;  // twips
  static const QByteArray kBullet("{\\*\\pn\\pnlvlblt\\pnindent0{\\pntxtb\\'95}}");
  ForEachSelectedBlock([&](const QTextBlock& b) {
    QTextBlockFormat bf = b.blockFormat();
    const bool has = IsBulletParagraph(bf);
    QTextCursor k(b);
    // A bullet stands in the paragraph's left indent, which it gives and
    // takes back.
    rich::ParagraphTwips p = rich::ParagraphOf(bf);
    if (!on) {
      if (!has) return;
      // Only the exact indent a bullet gives is taken back. A paragraph at 720 twips, or one with
      // its own first-line indent, keeps what it has.
      if (p.left == kBulletIndent && p.first == 0) p.left = 0;
      rich::ApplyParagraph(bf, p);
      bf.clearProperty(rich::BulletTextGroup);
      bf.clearProperty(rich::BulletGroup);
      bf.clearProperty(rich::GroupFonts);
      if (QTextList* list = b.textList()) list->remove(b);
      bf.setIndent(0);
      // The format was copied while the paragraph was still in the list. Without this reset,
      // setting it would put the paragraph back into the list it has just left.
      bf.setObjectIndex(-1);
      k.setBlockFormat(bf);
      return;
    }
    // A paragraph that already has a bullet is left alone, so switching bullets on twice neither
    // moves it nor starts a new list.
    if (has) return;
    if (p.left + p.first < kBulletIndent) {
      // Brings the start of the first line to at least 360 twips. Left 0 with first -200 gives 360
      // + 200 = 560, so the first line starts at 360; left 720 with first -360 already starts
      // there and is not changed.
      p.left = kBulletIndent - std::min(p.first, 0);
      rich::ApplyParagraph(bf, p);
    }
    bf.setProperty(rich::BulletTextGroup, kText);
    bf.setProperty(rich::BulletGroup, kBullet);
    bf.clearProperty(rich::GroupFonts);
    // This must come before the paragraph joins a list: the copied format knows of no list, and
    // set afterwards it would take the paragraph out again.
    k.setBlockFormat(bf);
    // Shown as a list: joined to the bullet list just above, else a new one.
    const QTextBlock prev = b.previous();
    if (prev.isValid() && prev.textList() != nullptr &&
        prev.blockFormat().hasProperty(rich::BulletTextGroup)) {
      prev.textList()->add(b);
    } else {
      QTextListFormat lf;
      lf.setStyle(QTextListFormat::ListDisc);
      lf.setIndent(0);
      k.createList(lf);
    }
    // The paragraph's place comes from its margins alone, so Qt's own list indent is kept at zero.
    // Merging touches just this property and leaves the list membership in place.
    QTextBlockFormat indent;
    indent.setIndent(0);
    k.mergeBlockFormat(indent);
  });
}

// ---------------------------------------------------------------------------

bool SectionEditor::FindText(const QString& text, bool wholeWord, bool matchCase, bool backwards) {
  if (text.isEmpty()) return false;
  QTextDocument::FindFlags flags;
  if (wholeWord) flags |= QTextDocument::FindWholeWords;
  if (matchCase) flags |= QTextDocument::FindCaseSensitively;
  if (backwards) flags |= QTextDocument::FindBackward;
  // The search goes on from the current selection, so repeated calls step from match to match. It
  // does not wrap round, and a failed search leaves the selection as it was.
  QTextCursor c = document()->find(text, textCursor(), flags);
  if (c.isNull()) return false;
  setTextCursor(c);
  return true;
}

void SectionEditor::ClearUndo() {
  // With the history gone, nothing would show that the text differs from the loaded one, so the
  // flag takes over first. If no undo is left, the history holds no change to remember.
  if (document()->isUndoAvailable()) changedOutsideUndo_ = true;
  document()->clearUndoRedoStacks();
}

// ---------------------------------------------------------------------------
// find and insert field

namespace {

// Walks the document's visible characters (one per character shown and per
// paragraph end; hidden text and pictures skipped) until `stop` returns true
// for a (visible offset, document position) pair.  Returns that pair, or the
// document's end.
template <class Stop>
std::pair<int, int> WalkVisible(const QTextDocument* doc, Stop stop) {
  // For "ab", a hidden target and "c", the pairs seen are (0,0), (1,1), (2,3) for "c" and (3,4)
  // for the paragraph end; position 2, the target, is never offered.
  int visible = 0;
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      if (rich::IsHiddenText(f.charFormat()) || rich::IsPicture(f.charFormat())) continue;
      const QString t = f.text();
      for (int i = 0; i < t.size(); ++i) {
        // A surrogate pair counts once, at the position of its first half.
        if (t[i].isLowSurrogate()) continue;
        if (stop(visible, f.position() + i)) return {visible, f.position() + i};
        ++visible;
      }
    }
    // The last position of a block is its paragraph end, which counts as one visible character.
    const int end = b.position() + b.length() - 1;
    if (stop(visible, end)) return {visible, end};
    ++visible;
  }
  return {visible, std::max(doc->characterCount() - 1, 0)};
}

}  // namespace

// Stops at the first visible character with this offset and so lands behind any hidden text before
// it. Offsets past the end give the end of the document.
int SectionEditor::VisiblePosition(int offset) const {
  return WalkVisible(document(), [offset](int visible, int) { return visible >= offset; }).second;
}

// A position on hidden text or a picture gives the offset of the next visible character.
int SectionEditor::VisibleOffset(int position) const {
  return WalkVisible(document(), [position](int, int pos) { return pos >= position; }).first;
}

void SectionEditor::SelectVisibleText(int start, int length) {
  // The selection ends right behind the last character: never over a hidden
  // target that follows it.
  const int from = VisiblePosition(start);
  // In "ab", target, "c", selecting two characters from 0 ends at VisiblePosition(1) + 1 = 2.
  // Asking for offset 2 directly would give 3 and take the target in.
  const int to = length > 0 ? VisiblePosition(start + length - 1) + 1 : from;
  SetSelection(from, to - from);
}

// Hidden text and pictures add nothing, so a selection made up only of them has length 0.
void SectionEditor::VisibleSelection(int& start, int& length) const {
  const QTextCursor c = textCursor();
  start = VisibleOffset(c.selectionStart());
  length = VisibleOffset(c.selectionEnd()) - start;
}

std::string SectionEditor::SelectedVisibleText() const {
  std::string text = Utf8ToWin1252(SelectedText().toStdString());
  // Paragraph ends and tabs become blanks, so the result is a single line; SelectedPlainText
  // leaves them in.
  for (char& ch : text)
    if (ch == '\r' || ch == '\n' || ch == '\t') ch = ' ';
  return text;
}

// Asks whether the editor would show within its window, so a window that is itself hidden does not
// make this false.
bool SectionEditor::SectionShown() const { return window() == this || isVisibleTo(window()); }

void SectionEditor::FocusSection() { setFocus(Qt::OtherFocusReason); }

bool SectionEditor::FindEditorText(const std::string& text, bool wholeWord, bool matchCase,
                                   bool backwards) {
  return FindText(QString::fromStdString(Win1252ToUtf8(text)), wholeWord, matchCase, backwards);
}

void SectionEditor::InsertTemplateTag(const std::string& tag) {
  const rich::CommandStep step(document());
  QTextCursor c = textCursor();
  c.beginEditBlock();
  c.removeSelectedText();
  QString text = QString::fromStdString(Win1252ToUtf8(tag));
  if (plain_) {
    // Plain mode keeps the tag's line breaks, each becoming a single paragraph end; otherwise they
    // are removed and the tag stays in one paragraph.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    c.insertText(text);
  } else {
    text.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    // Never into a link: behind its text and its hidden target.
    int pos = c.position();
    // With link text at 4 and 5 and its target at 6, a caret at 5 moves to 7. A caret at 4 stays,
    // because the character before it is not protected. Both walks end with the text, where
    // neither test holds.
    if (IsProtectedAt(pos - 1)) {
      while (IsProtectedAt(pos)) ++pos;
      while (IsHiddenAt(pos)) ++pos;
      c.setPosition(pos);
    }
    // An empty format keeps the tag from taking over colour, font or protection from its
    // neighbours.
    c.insertText(text, QTextCharFormat());
  }
  c.endEditBlock();
  setTextCursor(c);
}

// ---------------------------------------------------------------------------
// the editing commands and the ruler

TRichEditState SectionEditor::RichState() const {
  TRichEditState s;
  s.Enabled = isEnabled();
  s.Plain = plain_;
  // Only visible text counts, so a selected picture alone does not set this.
  s.HasSelection = !SelectedText().isEmpty();
  const Attributes a = SelectionAttributes();
  // A mixed selection shows as off.
  s.Bold = a.bold.value_or(false);
  s.Italic = a.italic.value_or(false);
  s.Underline = a.underline.value_or(false);
  const int start = SelStart();
  // With a selection only its first character is asked; a bare caret counts as protected with a
  // link on either side. SelectLinkAtCaret decides by the same rule.
  s.Protected =
      SelLength() > 0 ? IsProtectedAt(start) : (IsProtectedAt(start - 1) || IsProtectedAt(start));
  if (a.font) s.Font = Utf8ToWin1252(a.font->toStdString());
  const rich::ParagraphTwips p = Paragraph();
  s.Alignment = p.align;
  s.Bullet = HasBullet();
  s.CanUndo = document()->isUndoAvailable();
  s.CanRedo = document()->isRedoAvailable();
  s.Line = CaretLine();
  s.Column = CaretColumn();
  return s;
}

bool SectionEditor::CanUndoEdit() const { return document()->isUndoAvailable(); }

void SectionEditor::SetSelStyle(TFontStyle style, bool on) {
  switch (style) {
    case TFontStyle::Bold:
      SetSelBold(on);
      break;
    case TFontStyle::Italic:
      SetSelItalic(on);
      break;
    case TFontStyle::Underline:
      SetSelUnderline(on);
      break;
  }
}

void SectionEditor::SetSelFontName(const std::string& name1252) {
  SetSelFont(QString::fromStdString(Win1252ToUtf8(name1252)));
}

void SectionEditor::SetHideSelection(bool hide) {
  QPalette p = palette();
  const QPalette normal = QApplication::palette(this);
  // Only the colours used without focus change: the highlight takes the look of ordinary text, so
  // the selection is still there but cannot be seen.
  for (auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
    const QColor shown =
        hide ? normal.color(QPalette::Inactive,
                            role == QPalette::Highlight ? QPalette::Base : QPalette::Text)
             : normal.color(QPalette::Inactive, role);
    p.setColor(QPalette::Inactive, role, shown);
  }
  setPalette(p);
}

void SectionEditor::SelectWholeLink() {
  std::string text, target;
  // The signal state is put back as it was found, since a caller may already have blocked it.
  const bool blocked = signalsBlocked();
  blockSignals(true);
  SelectLinkAtCaret(*this, text, target);
  blockSignals(blocked);
}

void SectionEditor::InsertBulletText(const std::string& font1252, const std::string& bytes) {
  InsertSymbolText(QString::fromStdString(Win1252ToUtf8(font1252)), bytes);
}

std::string SectionEditor::SelectedPlainText() const {
  return Utf8ToWin1252(SelectedText().toStdString());
}

// Whole points for the ruler, with the rest cut off: 730 twips give 36. ParagraphIndents keeps the
// fraction.
void SectionEditor::RulerIndents(int& first, int& left, int& right) const {
  const rich::ParagraphTwips p = Paragraph();
  first = (p.left + p.first) / 20;
  left = -p.first / 20;
  right = p.right / 20;
}

void SectionEditor::SetRulerFirstLeft(int firstPt, int leftPt) {
  // Left and first change together, because the ruler's left mark is measured from the first line.
  // First 18 with left 18 points gives 720 and -360 twips; the right indent stays.
  ModifyParagraphs([&](rich::ParagraphTwips& p) {
    p.left = (firstPt + leftPt) * 20;
    p.first = -leftPt * 20;
  });
}

void SectionEditor::SetRulerRight(int rightPt) {
  ModifyParagraphs([&](rich::ParagraphTwips& p) { p.right = rightPt * 20; });
}

// ---------------------------------------------------------------------------
// events

bool SectionEditor::RefusedKey(QKeyEvent* e) const {
  if (plain_) return false;
  QTextCursor c = textCursor();
  // A selection is never refused; what its removal leaves behind is dealt with after the key.
  if (c.hasSelection()) return false;
  const int pos = c.position();
  // With link text at 4 and 5 and its target at 6, Backspace is refused with the caret at 5, 6 and
  // 7, and Delete at 4, 5 and 6. Single keys therefore cannot take a link apart or remove its
  // target alone.
  if (e->key() == Qt::Key_Backspace) return IsProtectedAt(pos - 1) || LinkTargetAt(pos - 1);
  if (e->key() == Qt::Key_Delete) return IsProtectedAt(pos) || LinkTargetAt(pos);
  if (e->text() == QLatin1String(".") || e->text() == QLatin1String("\b"))
    return IsProtectedAt(pos - 1);
  return false;
}

// Keeps typed or pasted text from inheriting the object properties of a picture or hidden text in
// front of the caret. The format is set only when it carries some, so a chosen typing format is
// not disturbed.
void SectionEditor::CleanTypingFormat() {
  QTextCursor c = textCursor();
  if (c.hasSelection()) return;
  QTextCharFormat f = c.charFormat();
  if (f.objectType() != QTextFormat::NoObject || f.hasProperty(rich::HiddenText) ||
      f.hasProperty(rich::PictureGroup) || f.hasProperty(rich::PictureImage)) {
    RemoveObjectProperties(f);
    setCurrentCharFormat(f);
  }
}

// True only when the selection runs from the first protected character to just before the target:
// 4 to 6 for link text at 4 and 5 with its target at 6. Part of a link, or one with its target
// selected too, does not match.
bool SectionEditor::WholeLinkSelected() const {
  const QTextCursor c = textCursor();
  if (!c.hasSelection()) return false;
  const int s = c.selectionStart(), e = c.selectionEnd();
  if (IsProtectedAt(s - 1) || !LinkTargetAt(e)) return false;
  for (int p = s; p < e; ++p)
    if (!IsProtectedAt(p)) return false;
  return true;
}

void SectionEditor::keyPressEvent(QKeyEvent* e) {
  if (RefusedKey(e)) {
    // Accepted although nothing happens, so the key does not go on to a parent widget.
    e->accept();
    return;
  }
  if (!e->text().isEmpty()) CleanTypingFormat();
  const QString typed = e->text();
  // Keys held with Ctrl, Alt or Meta are left to QTextEdit, so shortcuts do not insert text by the
  // two special paths below.
  const bool commandKey =
      e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  const bool printable = !commandKey && !typed.isEmpty() && typed.at(0).isPrint();
  if (!plain_ && printable && !isReadOnly() && WholeLinkSelected()) {
    // Typing over a whole link replaces it by plain text: the link goes, and
    // its target with it.
    QTextCursor c = textCursor();
    // Removal and typing form one undo step.
    c.beginEditBlock();
    c.removeSelectedText();
    QTextCharFormat f = c.charFormat();
    RemoveObjectProperties(f);
    f.clearProperty(rich::Protected);
    c.insertText(typed, f);
    c.endEditBlock();
    setTextCursor(c);
    // The selection ended in front of the target, so the hidden character is still there until
    // this call.
    DropOrphanTargets();
    ensureCursorVisible();
    e->accept();
    return;
  }
  // Typed into a symbol font, a key gives the character its byte draws there.
  if (!plain_ && printable && !isReadOnly()) {
    const QTextCharFormat f = currentCharFormat();
    const SymbolFontKind kind = SymbolKindOf(f);
    if (kind != SymbolFontKind::None) {
      QTextCursor c = textCursor();
      // Inserting replaces any selection. This path bypasses QTextEdit, so scrolling to the caret
      // and accepting the key are done by hand.
      c.insertText(KeepBytes(typed, SymbolFontKind::None, kind), f);
      setTextCursor(c);
      ensureCursorVisible();
      e->accept();
      return;
    }
  }
  QTextEdit::keyPressEvent(e);
  DropOrphanTargets();
}

void SectionEditor::inputMethodEvent(QInputMethodEvent* e) {
  // Composed text does not come through keyPressEvent, so left-over targets are looked for here as
  // well.
  QTextEdit::inputMethodEvent(e);
  DropOrphanTargets();
}

void SectionEditor::dropEvent(QDropEvent* e) {
  const rich::CommandStep step(document());
  QTextEdit::dropEvent(e);
  DropOrphanTargets();
}

void SectionEditor::CutSelection() {
  const rich::CommandStep step(document());
  // cut() fetches its data from createMimeDataFromSelection, so the RTF is written before the text
  // goes.
  cut();
  DropOrphanTargets();
}

void SectionEditor::PasteClipboard() {
  // CommandStep objects nest on this path: paste() leads to insertFromMimeData, which holds one of
  // its own, and ReplaceSelectionRtf or InsertPicture adds a third.
  const rich::CommandStep step(document());
  paste();
  DropOrphanTargets();
}

void SectionEditor::mousePressEvent(QMouseEvent* e) {
  QTextEdit::mousePressEvent(e);
  if (e->button() != Qt::LeftButton || plain_) return;
  // The mouse position is relative to the viewport while the layout works in document coordinates,
  // so the scrolled distance is added.
  const QPointF docPoint =
      e->position() + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
  // An exact hit gives -1 for a click beside the text, which therefore activates no link.
  const int hit = document()->documentLayout()->hitTest(docPoint, Qt::ExactHit);
  if (hit < 0) return;
  int at = hit;
  // A click on the right half of a character gives the position behind it. On a link's last
  // character that would miss the link, so the character before is tried too.
  if (!IsProtectedAt(at) && IsProtectedAt(at - 1)) at = hit - 1;
  if (IsProtectedAt(at)) {
    if (e->modifiers() & Qt::ControlModifier)
      emit linkFollowRequested(at);
    else
      emit linkClicked(at);
    return;
  }
  // A web address shown as a link is selected, never opened.
  QTextBlock b = document()->findBlock(hit);
  auto it = UrlPattern().globalMatch(b.text());
  while (it.hasNext()) {
    auto m = it.next();
    // Matches count from the start of the paragraph, so its position is added to get document
    // positions.
    const int s = b.position() + static_cast<int>(m.capturedStart());
    if (hit >= s && hit < s + m.capturedLength()) {
      SetSelection(s, static_cast<int>(m.capturedLength()));
      return;
    }
  }
}

QMimeData* SectionEditor::createMimeDataFromSelection() const {
  auto* m = new QMimeData;
  QTextCursor c = textCursor();
  QString text = VisibleText(c.selectedText());
  // Paragraph ends arrive here as CR; the plain text on the clipboard uses LF.
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  m->setText(text);
  if (!plain_) {
    // The RTF carries what plain text loses, such as hidden targets and pictures, so a link
    // survives copying within the editor. Plain mode offers text only.
    RtfWriteResult r = WriteRtfFragment(c.selection(), document()->defaultFont());
    m->setData(QString::fromLatin1(kRtfMimeType), QByteArray::fromStdString(r.rtf));
  }
  return m;
}

bool SectionEditor::canInsertFromMimeData(const QMimeData* source) const {
  if (plain_) return source->hasText() || source->hasHtml();
  return source->hasFormat(QString::fromLatin1(kRtfMimeType)) || source->hasImage() ||
         source->hasText() || source->hasHtml();
}

void SectionEditor::insertFromMimeData(const QMimeData* source) {
  const rich::CommandStep step(document());
  if (!plain_) {
    // The first format that fits wins: RTF, then a picture, then plain text, and HTML only when
    // there is no text. Each way ends by dropping targets whose link was replaced.
    if (source->hasFormat(QString::fromLatin1(kRtfMimeType))) {
      QByteArray b = source->data(QString::fromLatin1(kRtfMimeType));
      // The view points into the local byte array, which must live until the call returns.
      ReplaceSelectionRtf(std::string_view(b.constData(), static_cast<size_t>(b.size())));
      DropOrphanTargets();
      return;
    }
    if (source->hasImage()) {
      InsertPicture(qvariant_cast<QImage>(source->imageData()));
      DropOrphanTargets();
      return;
    }
  }
  if (source->hasText()) {
    // The text takes the format at the caret, so object properties must be gone from it first.
    CleanTypingFormat();
    QTextEdit::insertFromMimeData(source);
  } else if (source->hasHtml()) {
    // Other programs' HTML goes in as its text: the store cannot hold it.
    CleanTypingFormat();
    textCursor().insertText(QTextDocumentFragment::fromHtml(source->html()).toPlainText());
  }
  DropOrphanTargets();
}

// ---------------------------------------------------------------------------

bool SelectLinkAtCaret(SectionEditor& e, std::string& text, std::string& target) {
  // Returns false when the caret or the start of the selection is not on a link; text is then the
  // selection and target is empty. On a link it selects the whole link text without the target,
  // hands out both in Windows-1252 and returns true.
  const int s0 = e.SelStart(), l0 = e.SelLength();
  const bool isProtected =
      l0 > 0 ? e.IsProtectedAt(s0) : (e.IsProtectedAt(s0 - 1) || e.IsProtectedAt(s0));
  if (!isProtected) {
    text = Utf8ToWin1252(e.SelectedText().toStdString());
    target.clear();
    return false;
  }
  const bool blocked = e.signalsBlocked();
  // The selection changes made on the way are not announced to listeners.
  e.blockSignals(true);
  int s = s0;
  while (s > 0 && e.IsProtectedAt(s - 1)) --s;
  // Here only the typing format changes: protection and colour are removed for the next
  // characters. Nothing is selected, and text and target keep the values the caller passed in.
  if (s == s0 && l0 == 0 && !e.IsProtectedAt(s0 - 1)) {
    // The caret stands directly in front of a link: type plain text there.
    e.SetSelection(s0, 0);
    QTextCharFormat f = e.currentCharFormat();
    f.clearProperty(rich::Protected);
    f.clearForeground();
    e.setCurrentCharFormat(f);
    e.blockSignals(blocked);
    return true;
  }
  // Starting from the link's first character, the walk ends at the target, since hidden text is
  // not protected. Two links with a target between them are thus kept apart.
  int end = s;
  while (end < e.TextLength() && e.IsProtectedAt(end)) ++end;
  e.SetSelection(s, end - s);
  text = Utf8ToWin1252(e.SelectedText().toStdString());
  // The target, if there is one, stands exactly where the link text ends; anything else there
  // gives an empty string. A closing CR is not part of it.
  QString t = e.HiddenTextAt(end);
  if (t.endsWith(QLatin1Char('\r'))) t.chop(1);
  target = Utf8ToWin1252(t.toStdString());
  e.SetSelection(s, end - s);
  e.blockSignals(blocked);
  return true;
}

void CopyJumpLinksToClipboard(const TJumpList& list) {
  auto* m = new QMimeData;
  m->setData(QString::fromLatin1(kJumpLinksMimeType),
             QByteArray::fromStdString(list.CopyJumpLinks()));
  // The clipboard takes ownership of the data, so it is not deleted here.
  QApplication::clipboard()->setMimeData(m);
}

int PasteJumpLinksFromClipboard(TJumpList& list) {
  const QMimeData* m = QApplication::clipboard()->mimeData();
  // Without this format on the clipboard the list stays as it is and 0 is returned.
  if (!m || !m->hasFormat(QString::fromLatin1(kJumpLinksMimeType))) return 0;
  QByteArray b = m->data(QString::fromLatin1(kJumpLinksMimeType));
  return list.PasteJumpLinks(std::string_view(b.constData(), static_cast<size_t>(b.size())));
}

}  // namespace qv

#include "sectioneditor.moc"
