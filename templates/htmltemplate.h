// THelpHtmlTemplate: the HTML flavour of the template engine, the one the
// HTML export runs.  It fills the engine's output-language operations with
// HTML and adds the width attribute of table cells and the copying of files
// from the template set into the export folder.
//
// Threads: one engine per export run, built and used on the export worker.
#pragma once

#include <string>
#include <vector>

#include "model/rtfpicture.h"
#include "model/rtfreader.h"
#include "templates/helptemplate.h"

namespace qv {

// Whether font `number` of the shared font table is a fixed-pitch one: the
// two Courier fonts every project has (3 and 4), and any other font whose
// name marks it monospaced ("Mono", "Courier", "Consolas", "Fixed", ...), as
// the section editors store code typed in their monospaced font.
bool IsFixedPitchFont(int number);

// The paragraph record of one conversion.
struct TParFormat {
  int Start = 0;              // 1-based output position where the paragraph's text begins; 0 none
  int FirstIndent = 0;        // twips; negative for a hanging indent
  int LeftIndent = 0;         // twips
  int Font = 0;               // number in the shared font table
  std::vector<int> TabStops;  // twips, in order of appearance

  void Reset() { *this = TParFormat{}; }
  bool HasIndent() const { return FirstIndent != 0 || LeftIndent != 0; }
  bool CodeFont() const { return IsFixedPitchFont(Font); }
  // The i-th tab stop, or -1 past the last.
  int TabStop(int i) const {
    return i >= 0 && i < static_cast<int>(TabStops.size()) ? TabStops[i] : -1;
  }
};

class THelpHtmlTemplate : public THelpTemplate {
 public:
  explicit THelpHtmlTemplate(const TThread* owner) : THelpTemplate(owner) {}

  void WritePageBreak() override;
  std::string LineBreak() override { return "<br>"; }
  std::string LinkSeparator() override { return " "; }
  std::string Anchor(const sPageOptions&) override { return {}; }
  void WriteEndHead() override;
  std::string FileExtension() override { return ".htm"; }
  std::string FormatError(const std::string& text) override { return "ERROR: " + text; }
  // The cached template "<name>.htm" (the file is found ignoring letter
  // case); an empty or missing one is logged and returned empty.
  const TStringList& GetTemplate(const std::string& name) override;
  // A name beginning with "." is used as it stands; any other is encoded and
  // put in PageFolder.  An empty extension means ".htm".
  std::string OutputFileName(const std::string& name, const std::string& extension) override;
  void WriteText(const std::string& text) override;
  // A stored section's RTF as HTML, in one tolerant pass: paragraphs become
  // divs with CSS indents, tab-stop paragraphs one-row tables, code-font
  // stretches PRE blocks, colours font elements, links anchors.  Reads the
  // tag's IndentCount, NoPre and Xml.  Never fails: what it does not know it
  // drops.  Embedded pictures become JPEG files (ConvertEmbeddedPicture).
  std::string ConvertRtf(const TRtfProps& section, const sPageOptions& options) override;
  // One control word (a leading backslash is dropped) or a text run between
  // syntax tokens as HTML: white space stands, a word of the fixed table gives
  // its markup, anything else nothing.
  std::string TranslateRtfControl(const std::string& control) override;

  // The control word at the cursor (which stands on a backslash), without its
  // backslash; the cursor moves past it and its ending blank, line end or
  // brace.  "'xx" is a character by its code, a word beginning "{bm" a bitmap
  // reference, and a backslash before any other non-letter a one-character
  // control symbol.
  static std::string ReadRtfControl(TRtfInput& input);
  // The plain text at the cursor up to a backslash or brace, HTML-escaped.
  static std::string ConvertTextRun(TRtfInput& input);
  // " Style=\"text-indent:..;margin-left:..\"" for the record, `extra` twips
  // added to both indents.
  static std::string ParagraphStyle(const TParFormat& format, int extra);
  // The number in `word` from `start` (0-based) up to white space, a
  // backslash or the end; a "-" makes it negative.  The digits are removed
  // from the word; 0 when they are no number.
  static int ParseRtfNumber(std::string& word, std::size_t start);
  // Position of "\" + `word` in `text` from `start` on; npos when none.
  static std::size_t FindRtfControl(std::string_view text, std::string_view word,
                                    std::size_t start);
  // A stored link at the cursor (just after "\protect"): the visible text up
  // to "\protect0", then the hidden target between "\v " and "\v0".  Empty,
  // the cursor unmoved, when no "\protect0" follows.
  std::string ConvertRtfLink(TRtfInput& input);
  // A picture group at the cursor (just after "\pict", or "\object" whose
  // picture is its "\result"), read to its closing brace, as a JPEG file
  // named after the project and PictureCounter in PageFolder and an img
  // element; XML makes the element self-closing.  A picture that cannot be
  // written is logged and gives no markup.
  std::string ConvertEmbeddedPicture(TRtfInput& input, bool isObject, bool xml);
  // A bitmap reference word ("{bm", a placement letter l, r or c, a blank,
  // the file name) as WriteBitmapFile of the name.
  std::string ConvertBitmapRef(const std::string& word, bool xml);
  // The picture file (relative to BaseFolder, backslashes maybe doubled) as
  // a JPEG named by its file-name part in PageFolder and an img element,
  // aligned left (placement 1) or right (2).  A missing file is logged
  // ("Can't find bitmap file:") and gives no markup, as does a failure.
  std::string WriteBitmapFile(const std::string& path, int placement, bool xml);
  // Writes a picture (its kind's control word, "dibitmap", "jpegblip", ...,
  // names it in messages) as PageFolder + name: a JPEG blip as it stands,
  // the other kinds as the picture decoder reads them; the img element, or
  // nothing after a logged failure.
  std::string WritePictureFile(const std::string& kind, const RtfPicture& picture,
                               const std::string& name, bool xml);
  // A link to a mail or web address (written unchanged), to the topic the
  // target names, or to a member of the current class of that name; else an
  // "ERROR: INVALID LINK" link and a log line.  The text is HTML-escaped.
  std::string MakeLink(const std::string& target, const std::string& text,
                       const sPageOptions& options) override;
  // The definition link to the node's topic, the text as given; a node of
  // the reference hierarchy is linked by its (class) name.  Without a
  // definition, or for another kind of node, the text stands unlinked.
  std::string MakeTopicLink(TTreeNode* node, const std::string& target, const std::string& text,
                            const sPageOptions& options) override;
  std::string LinkStart(const std::string& className) override;
  std::string LinkEnd() override { return "</A>"; }
  // Removes RTF control words in one pass: \'xx becomes its byte and \\, \{
  // and \} their characters.  A control word runs to the next blank
  // (included) or to a "<" before it; one with no blank after it goes, at
  // most 999 bytes, into `carry` at `index` and the text ends before it.
  void StripRtfControls(std::string& text, std::string& carry, int index) override;
  // The link of a stored topic jump: "!ExecFile("..."), pop-up jumps in a new
  // window, "Class_Member" to the member's anchor, else the encoded page.
  std::string WriteJumpLink(const std::string& text, const std::string& target) override;

  // " width='Npx'" for a cell ending at `position` (twips, 15 to a pixel)
  // after one ending at `lastPosition`, which becomes `position`; empty for
  // a negative position.
  static std::string CellWidthAttr(int& lastPosition, int position);
  // Copies the files that `name` (a file name or mask relative to the
  // template set's folder, "\", "/" or ":" ending its folder part) matches
  // into the same sub-folder of the export folder, creating it.  Names that
  // lead out of the set's folder or the export folder copy nothing, and the
  // page being written is never replaced.
  void CopyFiles(const std::string& name) override;
};

}  // namespace qv
