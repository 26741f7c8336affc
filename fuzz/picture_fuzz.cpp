// Arbitrary bytes through every picture decoder of model/ (the one the
// editor and the export share) and the metafile player; the decoded image is
// encoded once so the encoder sees what decoders produce.
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/picture.h"
#include "templates/jpegencoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  qv::TRgbaImage image;
  std::string error;
  std::string jpeg;
  int skipped = 0;
  if (qv::DecodeDib(bytes, image, error) && image.Width * image.Height <= 4096)
    qv::EncodeJpeg(image, jpeg, error);
  qv::DecodeBmpFile(bytes, image, error);
  qv::DecodeIconFile(bytes, image, error);
  qv::DecodePng(bytes, image, error);
  qv::DecodeJpeg(bytes, image, error);
  qv::DecodeEnhancedMetafile(bytes, image, error);
  qv::PlayMetafile(bytes, image, error, skipped);
  // The forms a "\pict" group stores: the box from the first four bytes
  // (zero sides leave it to the metafile), then the picture.
  if (size >= 4) {
    qv::RtfPicture picture;
    picture.goalw = data[0] | (data[1] << 8);
    picture.goalh = data[2] | (data[3] << 8);
    picture.data = bytes.substr(4);
    for (qv::RtfPictureFormat format : {qv::RtfPictureFormat::Wmf, qv::RtfPictureFormat::Dib}) {
      picture.format = format;
      if (qv::DecodeRtfPicture(picture, image, error, skipped) &&
          image.Width * image.Height <= 4096)
        qv::EncodeJpeg(image, jpeg, error);
    }
  }
  return 0;
}
