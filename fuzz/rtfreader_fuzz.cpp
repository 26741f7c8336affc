// Any input: the RTF reader and the picture parser end, without a fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/rtfpicture.h"
#include "model/rtfreader.h"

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
  return 0;
}
