// THelpHtmlTemplate: the HTML flavour of the template engine, the one the
// HTML export runs.  It fills the engine's output-language operations with
// HTML and adds the width attribute of table cells and the copying of files
// from the template set into the export folder.
//
// Threads: one engine per export run, built and used on the export worker.
#pragma once

#include <string>

#include "templates/helptemplate.h"

namespace qv {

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
  // RTF sections are converted elsewhere; the flavour writes none yet.
  std::string ConvertRtf(const TRtfProps&, const sPageOptions&) override { return {}; }
  std::string TranslateRtfControl(const std::string&) override { return {}; }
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
  void CopyFiles(const std::string& name);
};

}  // namespace qv
