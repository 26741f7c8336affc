#include "app/richedit/rtfwriter.h"

#include <QColor>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFragment>

#include <algorithm>
#include <cmath>

#include "app/richedit/metafile.h"
#include "app/richedit/rtfdocument.h"
#include "model/rtfprops.h"
#include "model/rtfreader.h"
#include "model/rtfsymbols.h"
#include "platform/codepage.h"

namespace qv {
namespace {

constexpr int kMaxFonts = 40;

struct CharState {
  int font = 0;
  int halfPoints = 24;
  int colour = 0;
  int background = 0;
  bool bold = false;
  bool italic = false;
  int underline = 0;  // 0 none, 1 single, 2 double
  bool protect = false;
};

struct FontEntry {
  QString name;
  int charset = -1;  // -1: not known
  int codePage = 1252;
  SymbolFontKind kind = SymbolFontKind::None;
};

class Writer {
 public:
  Writer(const QTextDocument& doc, const RtfWriteOptions& options, RtfWriteResult& result)
      : doc_(doc), options_(options), result_(result) {
    QVariant cp = doc.property("qvCodePage");
    if (cp.isValid() && cp.toInt() > 0) docCodePage_ = cp.toInt();
    QFont f = doc.defaultFont();
    defaultHalfPoints_ =
        f.pointSizeF() > 0 ? static_cast<int>(std::lround(f.pointSizeF() * 2)) : 24;
    AddFont(f.family(), -1);
    // The first text always states its size: a reader takes a missing \fs
    // as its own default, which need not be RTF's 12 points (ours is the
    // document's font), so leaving 12 points unsaid is no fixed point.
    state_.halfPoints = -1;
  }

  void Run() {
    std::string body;
    body_ = &body;
    const bool empty = doc_.blockCount() == 1 && doc_.begin().length() <= 1 &&
                       !doc_.begin().blockFormat().hasProperty(rich::BulletTextGroup) &&
                       !doc_.begin().blockFormat().hasProperty(rich::BulletGroup);
    if (!empty) {
      rich::ParagraphTwips prev;
      bool first = true;
      for (QTextBlock b = doc_.begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat bf = b.blockFormat();
        rich::ParagraphTwips p = rich::ParagraphOf(bf);
        if (first || !(p == prev)) WriteParagraphWords(p, first);
        first = false;
        prev = p;
        const QStringList fonts = bf.property(rich::GroupFonts).toStringList();
        WriteGroup(bf.property(rich::BulletTextGroup).toByteArray(), fonts);
        WriteGroup(bf.property(rich::BulletGroup).toByteArray(), fonts);
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) WriteFragment(it.fragment());
        ++result_.paragraphs;
        if (b.next().isValid() || options_.finalParagraph) {
          Word("par");
          Raw("\r\n");
        }
      }
    }
    std::string& out = result_.rtf;
    out = "{\\rtf1\\ansi\\ansicpg" + std::to_string(docCodePage_) + "\\deff0{\\fonttbl";
    for (size_t i = 0; i < fonts_.size(); ++i) {
      // A font of unknown character set reads in the document's code page;
      // naming a set for it would change its bytes' meaning on the next read.
      const int charset = fonts_[i].charset >= 0 ? fonts_[i].charset : 0;
      const bool named = fonts_[i].charset >= 0 || docCodePage_ == 1252;
      out += "{\\f" + std::to_string(i) + "\\fnil" +
             (named ? "\\fcharset" + std::to_string(charset) : std::string()) + " " +
             Utf8ToWin1252(fonts_[i].name.toStdString()) + ";}";
    }
    out += "}\r\n{\\colortbl ;";
    for (int i = 1; i < kPaletteSize; ++i)
      WriteColourEntry(out, SectionPalette[static_cast<size_t>(i)]);
    out += "}\r\n";
    out += body;
    out += "}";
  }

 private:
  static void WriteColourEntry(std::string& out, TColour c) {
    out += "\\red" + std::to_string(c & 0xFF) + "\\green" + std::to_string((c >> 8) & 0xFF) +
           "\\blue" + std::to_string((c >> 16) & 0xFF) + ";";
  }

  // --- output primitives -------------------------------------------------
  void Word(std::string_view w, int param) { Word(std::string(w) + std::to_string(param)); }
  void Word(std::string_view w) {
    *body_ += '\\';
    *body_ += w;
    delimit_ = true;
  }
  void Raw(std::string_view s) {
    *body_ += s;
    delimit_ = false;
  }
  void TextByte(char c) {
    if (delimit_) *body_ += ' ';
    delimit_ = false;
    *body_ += c;
  }

  void WriteGroup(const QByteArray& g, const QStringList& fonts) {
    if (!g.isEmpty())
      Raw(RenumberGroupFonts(std::string_view(g.constData(), static_cast<size_t>(g.size())),
                             fonts));
  }

  // A kept group names fonts by the numbers of the RTF it came from: give
  // them the numbers of the table written here.
  std::string RenumberGroupFonts(std::string_view raw, const QStringList& fonts) {
    if (fonts.isEmpty()) return std::string(raw);
    std::string out;
    size_t copied = 0;
    RtfTokenizer tok(raw);
    for (RtfToken t = tok.Next(); t.type != RtfTokenType::End; t = tok.Next()) {
      if (t.type == RtfTokenType::ControlWord && t.text == "bin" && t.param > 0) {
        tok.TakeBinary(static_cast<size_t>(t.param));
        continue;
      }
      if (t.type != RtfTokenType::ControlWord || t.text != "f" || !t.hasParam) continue;
      for (const QString& entry : fonts) {
        const QStringList parts = entry.split(QLatin1Char('\t'));
        if (parts.size() != 3 || parts[0].toInt() != t.param) continue;
        out.append(raw.substr(copied, t.begin - copied));
        out += "\\f" + std::to_string(AddFont(parts[2], parts[1].toInt()));
        if (raw[t.end - 1] == ' ') out += ' ';
        copied = t.end;
        break;
      }
    }
    out.append(raw.substr(copied));
    return out;
  }

  // The first paragraph always states its space after: a stored section is
  // loaded behind "\pard\sa80", which would otherwise give it 80.
  void WriteParagraphWords(const rich::ParagraphTwips& p, bool first) {
    Word("pard");
    size_t mark = body_->size();
    if (p.style >= 0) Word("s", p.style);
    static const char* kAlign[] = {nullptr, "qc", "qr", "qj"};
    if (p.align > 0 && p.align < 4) Word(kAlign[p.align]);
    if (p.first) Word("fi", p.first);
    if (p.left) Word("li", p.left);
    if (p.right) Word("ri", p.right);
    if (p.before) Word("sb", p.before);
    if (p.after || first) Word("sa", p.after);
    for (int t : p.tabs) Word("tx", t);
    if (body_->size() == mark) Word("ql");
  }

  // --- fonts and colours ---------------------------------------------------
  int AddFont(const QString& name, int charset) {
    for (size_t i = 0; i < fonts_.size(); ++i)
      if (fonts_[i].name == name && std::max(fonts_[i].charset, 0) == std::max(charset, 0))
        return static_cast<int>(i);
    if (static_cast<int>(fonts_.size()) >= kMaxFonts) {
      if (!fontsNoted_)
        result_.log.push_back(
            "RTF: more than 40 fonts; the others are written in the default font");
      fontsNoted_ = true;
      return 0;
    }
    FontEntry e;
    e.name = name;
    e.charset = charset;
    std::string bytes = Utf8ToWin1252(name.toStdString());
    e.kind = SymbolFontOf(bytes, charset);
    if (charset < 0 || charset == 1)
      e.codePage = docCodePage_;
    else if (charset == 0)
      e.codePage = 1252;
    else
      e.codePage = CodePageOfCharset(charset) > 0 ? CodePageOfCharset(charset) : docCodePage_;
    fonts_.push_back(e);
    return static_cast<int>(fonts_.size() - 1);
  }

  int FontOf(const QTextCharFormat& f) {
    const QString name = rich::FontName(f);
    if (name.isEmpty()) return 0;
    int charset = f.hasProperty(rich::FontCharset) ? f.intProperty(rich::FontCharset) : -1;
    return AddFont(name, charset);
  }

  int ColourOf(const QColor& c) {
    if (!c.isValid()) return 0;
    TColour v = MakeColour(static_cast<unsigned>(c.red()), static_cast<unsigned>(c.green()),
                           static_cast<unsigned>(c.blue()));
    for (int i = 0; i < kPaletteSize; ++i)
      if (SectionPalette[static_cast<size_t>(i)] == v) return i;
    // A stored section knows the palette only; other colours are shown in
    // the default colour, as the section store would make them anyway.
    return 0;
  }

  CharState StateOf(const QTextCharFormat& f) {
    CharState s;
    s.font = FontOf(f);
    s.halfPoints = f.hasProperty(QTextFormat::FontPointSize)
                       ? static_cast<int>(std::lround(f.fontPointSize() * 2))
                       : defaultHalfPoints_;
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
      s.colour = ColourOf(f.foreground().color());
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
      s.background = ColourOf(f.background().color());
    s.bold = f.fontWeight() >= QFont::DemiBold;
    s.italic = f.fontItalic();
    s.underline = f.fontUnderline() ? (f.boolProperty(rich::DoubleUnderline) ? 2 : 1) : 0;
    s.protect = rich::IsProtected(f);
    return s;
  }

  // Words that take the state to `t`.  The link words come last and in this
  // order (colour, underline, protection), so a link reads "\cf13\ul\protect".
  void ChangeTo(const CharState& t, bool linkWordsOnly) {
    CharState& s = state_;
    if (!linkWordsOnly) {
      if (t.font != s.font) Word("f", t.font);
      if (t.halfPoints != s.halfPoints) Word("fs", t.halfPoints);
      if (t.bold != s.bold) Word(t.bold ? "b" : "b0");
      if (t.italic != s.italic) Word(t.italic ? "i" : "i0");
      if (t.background != s.background) Word("cb", t.background);
      s.font = t.font;
      s.halfPoints = t.halfPoints;
      s.bold = t.bold;
      s.italic = t.italic;
      s.background = t.background;
    }
    // A link opens with all of its words, also those the text before it
    // already had: the help writers take "\cf13\ul\protect" as one mark.
    const bool linkStart = t.protect && !s.protect;
    if (t.colour != s.colour || (linkStart && t.colour != 0)) Word("cf", t.colour);
    if (t.underline != s.underline || (linkStart && t.underline != 0))
      Word(t.underline == 2 ? "uldb" : t.underline == 1 ? "ul" : "ulnone");
    if (t.protect != s.protect) Word(t.protect ? "protect" : "protect0");
    s.colour = t.colour;
    s.underline = t.underline;
    s.protect = t.protect;
  }

  // --- text ------------------------------------------------------------------
  // A character of the text.  `hidden` text (link targets) is written as the
  // bytes of its characters whatever the font: a target is never symbol text.
  void WriteChar(char32_t ch, bool hidden = false) {
    switch (ch) {
      case '\t':
        Word("tab");
        return;
      case 0x2028:
        Word("line");
        return;
      case 0x2011:
        Raw("\\_");
        return;
      default:
        break;
    }
    if (ch < 0x20) return;
    const FontEntry& font = fonts_[static_cast<size_t>(state_.font)];
    if (font.kind != SymbolFontKind::None && !hidden) {
      // A character of the symbol font is its byte; any other character was
      // typed or pasted as that byte, which the font draws as it likes.
      int b = UnicodeToSymbolByte(font.kind, ch);
      if (b < 0) b = UnicodeToWin1252(ch);
      EmitByte(static_cast<char>(b < 0 ? '?' : b));
      return;
    }
    if (ch < 0x80) {
      EmitByte(static_cast<char>(ch));
      return;
    }
    const int codePage = font.codePage;  // a symbol font's is the document's
    if (codePage == 1252) {
      int b = UnicodeToWin1252(ch);
      EmitByte(static_cast<char>(b < 0 ? '?' : b));
      return;
    }
    std::string utf8;
    AppendUtf8(utf8, ch);
    std::string bytes = Utf8ToCodePage(utf8, codePage, '?');
    if (bytes.empty()) bytes = "?";
    for (char c : bytes) EmitByte(c);
  }

  // One byte of text; RTF's own characters escaped, as control symbols (also
  // a trail byte of a double-byte code page: "\\" reads back as the byte).
  void EmitByte(char c) {
    if (c == '\\' || c == '{' || c == '}') {
      Raw(std::string("\\") + c);
      return;
    }
    TextByte(c);
  }

  void WriteString(const QString& s, bool hidden = false) {
    for (int i = 0; i < s.size(); ++i) {
      char32_t ch = s.at(i).unicode();
      if (QChar::isHighSurrogate(ch) && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
        ch = QChar::surrogateToUcs4(s.at(i), s.at(i + 1));
        ++i;
      }
      WriteChar(ch, hidden);
    }
  }

  void WriteFragment(const QTextFragment& frag) {
    const QTextCharFormat f = frag.charFormat();
    const QString text = frag.text();
    if (rich::IsHiddenText(f)) {
      QString hidden = f.property(rich::HiddenText).toString();
      for (int n = 0; n < text.size(); ++n) {
        if (hidden.isEmpty()) continue;
        if (state_.protect) ++result_.links;
        CharState t = StateOf(f);
        t.protect = false;
        ChangeTo(t, true);
        Word("v");
        WriteString(hidden, true);
        Word("v0");
      }
      return;
    }
    if (rich::IsPicture(f)) {
      for (int n = 0; n < text.size(); ++n) WritePicture(f);
      return;
    }
    CharState t = StateOf(f);
    // Inside a link run the text carries no control words.
    if (!(state_.protect && t.protect)) ChangeTo(t, false);
    WriteString(text);
  }

  void WritePicture(const QTextCharFormat& f) {
    QByteArray group = f.property(rich::PictureGroup).toByteArray();
    std::string g;
    if (!group.isEmpty()) {
      g = RenumberGroupFonts(std::string_view(group.constData(), static_cast<size_t>(group.size())),
                             f.property(rich::GroupFonts).toStringList());
    } else {
      QImage image = f.property(rich::PictureImage).value<QImage>();
      if (image.isNull()) {
        result_.log.push_back("RTF: a picture without an image was left out");
        return;
      }
      g = EncodeMetafilePicture(image);
    }
    if (g.size() > kLargePictureBytes)
      result_.log.push_back("RTF: a picture of " + std::to_string(g.size() / 1024) +
                            " KB makes the section large");
    ++result_.pictures;
    Raw(g);
  }

  const QTextDocument& doc_;
  RtfWriteOptions options_;
  RtfWriteResult& result_;
  std::string* body_ = nullptr;
  bool delimit_ = false;
  CharState state_;
  std::vector<FontEntry> fonts_;
  int docCodePage_ = 1252;
  int defaultHalfPoints_ = 24;
  bool fontsNoted_ = false;
};

}  // namespace

RtfWriteResult WriteRtf(const QTextDocument& doc, const RtfWriteOptions& options) {
  RtfWriteResult result;
  Writer w(doc, options, result);
  w.Run();
  return result;
}

RtfWriteResult WriteRtfFragment(const QTextDocumentFragment& fragment, const QFont& defaultFont) {
  QTextDocument part;
  part.setDefaultFont(defaultFont);
  part.setUndoRedoEnabled(false);
  QTextCursor c(&part);
  c.insertFragment(fragment);
  RtfWriteOptions o;
  o.finalParagraph = false;
  return WriteRtf(part, o);
}

}  // namespace qv
