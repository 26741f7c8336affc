// How a section's rich text lives in a QTextDocument, and the reader that
// builds such a document from RTF.
//
// Character formats carry the RTF character state: font family (and the
// font's character set when the RTF gave one), point size, colour, background,
// bold, italic, underline (double underline as a property), protection.
// Paragraph indents, spacing and tab stops are kept in exact twips as block
// properties; the block's margins only show them.
//
// Two kinds of object character (U+FFFC) stand for what the document cannot
// hold as text:
//   - hidden text (\v ... \v0): a zero-width object whose property holds the
//     text, so undo, cut and paste carry it;
//   - a picture: the image shown, its displayed size in twips, and the RTF
//     group it was read from (written back byte for byte; empty for a picture
//     inserted here, which the writer encodes as a metafile).
// Legacy bullet paragraphs keep their {\pntext ...} and {\*\pn ...} groups on
// the block.
#pragma once

#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFormat>

#include <string>
#include <string_view>
#include <vector>

#include "model/rtfreader.h"

namespace qv {

namespace rich {

enum Property {
  // character
  Protected = QTextFormat::UserProperty + 1,  // bool
  DoubleUnderline,                            // bool
  FontCharset,                                // int, the font's RTF character set
  HiddenText,                                 // QString, on a hidden-text object
  LinkTarget,     // bool, on a hidden-text object that is the target of the link before it
  RtfFontName,    // QString, the font of Symbol or Wingdings text (its family shows a text font)
  PictureGroup,   // QByteArray, on a picture object
  PictureImage,   // QImage, on a picture object
  PictureWidth,   // int twips
  PictureHeight,  // int twips
  // block (twips)
  LeftIndent,
  FirstIndent,
  RightIndent,
  SpaceBefore,
  SpaceAfter,
  TabStops,         // QList<int>, twips
  StyleNumber,      // int, \sN
  BulletTextGroup,  // QByteArray, {\pntext ...}
  BulletGroup,      // QByteArray, {\*\pn ...}
  // The fonts that "\fN" words inside a kept group name: QStringList of
  // "N<TAB>charset<TAB>name" (on a picture object, and on a bullet block).
  GroupFonts,
};

enum ObjectType {
  HiddenTextObject = QTextFormat::UserObject + 1,
  PictureObject,
};

// Pixels shown per twip: the document is laid out at 96 dots per inch.
constexpr double kPixelsPerTwip = 1.0 / 15.0;

// Paragraph properties in twips, as the RTF knows them.
struct ParagraphTwips {
  int align = 0;  // 0 left, 1 centre, 2 right, 3 justify
  int left = 0, first = 0, right = 0, before = 0, after = 0;
  std::vector<int> tabs;
  int style = -1;
  bool operator==(const ParagraphTwips&) const = default;
};

// The twips of a block format (its properties, or its margins when it has none).
ParagraphTwips ParagraphOf(const QTextBlockFormat& f);
// Writes the twips into a block format: the properties and the margins, text
// indent, tab positions and alignment that show them.
void ApplyParagraph(QTextBlockFormat& f, const ParagraphTwips& p);

// A command of the editor as an undo step of its own: typing before or after
// it never merges into it.  (The document merges an insert into the one
// before it only while it is marked modified; the mark is not used otherwise.)
class CommandStep {
 public:
  explicit CommandStep(QTextDocument* doc) : doc_(doc) { doc_->setModified(false); }
  ~CommandStep() { doc_->setModified(false); }
  CommandStep(const CommandStep&) = delete;
  CommandStep& operator=(const CommandStep&) = delete;

 private:
  QTextDocument* doc_;
};

// The font a character format names in the RTF.
QString FontName(const QTextCharFormat& f);
// Gives a character format its RTF font (charset -1: not known).  Text in
// Symbol or Wingdings holds the Unicode characters the font's bytes draw, and
// is shown in the desktop's text font: a font that fontconfig hands out for
// "Symbol" may draw nothing at those characters.  The writer still names the
// symbol font, so the stored bytes stay as they were.
void SetFontName(QTextCharFormat& f, const QString& name, int charset);

bool IsHiddenText(const QTextCharFormat& f);
bool IsPicture(const QTextCharFormat& f);
bool IsProtected(const QTextCharFormat& f);

}  // namespace rich

struct RtfReadResult {
  std::vector<std::string> log;
  int pictures = 0;
  int links = 0;
  bool endsWithParagraph = false;  // the text's last paragraph ended with \par
};

// Replaces the whole document by the RTF text (clears its undo history).
RtfReadResult ReadRtfDocument(QTextDocument& doc, std::string_view rtf);

// Replaces the cursor's selection by the RTF text (an inserted fragment such as
// "{\rtf }" or "{\rtf \v G\v0}"): the inserted text has the fragment's own
// formatting.  One undo step.
RtfReadResult InsertRtf(QTextCursor& cursor, std::string_view rtf);

}  // namespace qv
