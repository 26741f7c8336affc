// Arbitrary bytes through every picture decoder and the metafile player; the
// decoded image is encoded once so the encoder sees what decoders produce.
#include <cstddef>
#include <cstdint>
#include <string>

#include "templates/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  qv::TRgbImage image;
  std::string error;
  std::string jpeg;
  int skipped = 0;
  if (qv::DecodeDib(bytes, image, error) && image.Width * image.Height <= 4096)
    qv::EncodeJpeg(image, jpeg, error);
  qv::DecodeBmpFile(bytes, image, error);
  qv::DecodeIconFile(bytes, image, error);
  qv::DecodePng(bytes, image, error);
  qv::PlayMetafile(bytes, image, error, skipped);
  // The embedded form: the header from the first four bytes, then the records.
  if (size >= 4) {
    const int w = data[0] | (data[1] << 8), h = data[2] | (data[3] << 8);
    qv::PlayMetafile(qv::PlaceableMetafileHeader(w, h) + bytes.substr(4), image, error, skipped);
  }
  return 0;
}
