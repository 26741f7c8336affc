// What a section editor shows of a stored section, as Windows-1252 text: the
// text searches look in, and whose offsets the editor selects.
//
// One byte per character the editor shows: text as the RTF reader decodes it
// ("\'hh", symbols, "\uN"; a character outside Windows-1252 becomes "?"), a
// blank for each tab, line break and paragraph end.  Hidden text (a link's
// target) and the groups the editor keeps whole (pictures, bullet texts) add
// nothing: the editor skips them when it turns an offset of this text into a
// position of its own.
//
// Thread-safe (no shared state); never fails.
#pragma once

#include <string>
#include <string_view>

#include "model/rtfreader.h"

namespace qv {

// Collects the visible text of what a reader reads.
// Collects the visible text of what a reader reads, appended to `visible`
// (Windows-1252).
class TVisibleTextListener : public RtfListener {
 public:
  explicit TVisibleTextListener(std::string& visible) : Visible(visible) {}
  void Text(std::string_view utf8, const RtfCharFormat& format) override;
  void ParagraphEnd(const RtfParaFormat& format) override;

  std::string& Visible;
};

// The visible text of a stored section body, read as the editor reads it
// (a body without "\par" breaks its paragraphs at its line feeds).
std::string SectionVisibleText(std::string_view storedText);
// The same into `out` (replacing its content), so that a search over many
// sections reuses one buffer.
void SectionVisibleText(std::string_view storedText, std::string& out);

}  // namespace qv
