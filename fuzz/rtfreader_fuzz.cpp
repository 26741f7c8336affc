// Any input: the RTF reader and the picture parser end, without a fault; the
// token cursor hands out every byte in order; the topic writer's control-word
// finder moves forward; the stored form's rewrites of control words end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/rtfpicture.h"
#include "model/rtfprops.h"
#include "model/rtfreader.h"
#include "output/rtfwords.h"

namespace {

class Listener : public qv::RtfListener {
 public:
  size_t bytes = 0;
  void Text(std::string_view utf8, const qv::RtfCharFormat&) override { bytes += utf8.size(); }
  void ParagraphEnd(const qv::RtfParaFormat& p) override { bytes += p.tabs.size(); }
  void Group(qv::RtfGroupKind, std::string_view raw, const qv::RtfCharFormat&) override {
    qv::RtfPicture pic = qv::ParseRtfPicture(raw);
    int w = 0, h = 0;
    qv::RtfPictureSize(pic, w, h);
    bytes += pic.data.size() + static_cast<size_t>(w > 0) + static_cast<size_t>(h > 0);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  Listener l;
  qv::RtfReader reader(l);
  reader.Read(in);
  for (const qv::RtfFont& f : reader.Fonts()) reader.CodePageOfFont(f.number);
  qv::ParseRtfPicture(in);

  qv::TRtfInput input{std::string(in)};
  while (!input.AtEnd()) {
    const size_t at = input.Pos;
    const qv::RtfToken t = qv::NextRtfToken(input);
    if (input.Pos <= at || t.end != input.Pos - at) __builtin_trap();
  }
  if (input.Pos != size) __builtin_trap();

  qv::TRtfWord w;
  for (size_t from = 0; qv::NextRtfWord(in, from, w); from = w.End) {
    if (w.Start < from || w.End <= w.Start || w.End > size) __builtin_trap();
    if (qv::RtfWordEnd(in, w.Start) < w.End) __builtin_trap();
  }

  qv::TKsColourTable colours;
  qv::TKsFontTable fonts;
  colours.RenumberColours(in);
  fonts.RenumberFonts(in);
  qv::ConvertEditorRtf(in, colours, fonts);
  return 0;
}
