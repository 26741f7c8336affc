/*
 * Turns images into RTF picture groups and picture groups back into images. On the way out,
 * EncodeMetafilePicture wraps the bytes of EncodeWmf in hex, and EncodeWmf lays out the bitmap
 * first because the sizes in the metafile header depend on its length. On the way in,
 * DecodePicture hands the group to the model's decoder and ToQImage copies the pixels. The
 * functions share no state, and failed decoding shows as a null image.
 */
#include "app/richedit/metafile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace qv {
namespace {

void Put16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, std::uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}
constexpr unsigned kStretchDib = 0x0F43;

}  // namespace

std::string EncodeWmf(const QImage& source) {
  // RGB888 has no alpha, so transparency is lost here. A null source becomes one white pixel, so
  // the result is a complete metafile even then.
  QImage img = source.convertToFormat(QImage::Format_RGB888);
  if (img.isNull()) {
    img = QImage(1, 1, QImage::Format_RGB888);
    img.fill(Qt::white);
  }
  // The record fields are signed 16-bit numbers. An image of 65534 x 20000 becomes 32767 x 10000.
  if (img.width() > 32767 || img.height() > 32767)
    img = img.scaled(32767, 32767, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  const unsigned w = static_cast<unsigned>(img.width()), h = static_cast<unsigned>(img.height());
  // Bitmap rows fill whole 4-byte units: 5 pixels take 15 bytes, so the row is 16 with one pad
  // byte.
  const std::uint32_t row = (w * 3 + 3) & ~3u;
  const std::uint32_t bits = row * h;
  std::string dib;
  dib.reserve(40 + bits);
  Put32(dib, 40);  // BITMAPINFOHEADER
  Put32(dib, w);
  Put32(dib, h);   // bottom-up
  Put16(dib, 1);   // planes
  Put16(dib, 24);  // bits per pixel
  Put32(dib, 0);   // BI_RGB
  Put32(dib, bits);
  Put32(dib, 3780);  // 96 dpi in pixels per metre
  Put32(dib, 3780);
  Put32(dib, 0);
  Put32(dib, 0);
  // A positive height in the header means the bottom row comes first.
  for (int y = static_cast<int>(h) - 1; y >= 0; --y) {
    const uchar* line = img.constScanLine(y);
    for (unsigned x = 0; x < w; ++x) {
      dib += static_cast<char>(line[x * 3 + 2]);  // blue, green, red
      dib += static_cast<char>(line[x * 3 + 1]);
      dib += static_cast<char>(line[x * 3]);
    }
    for (unsigned pad = w * 3; pad < row; ++pad) dib += '\0';
  }
  // Sizes count 16-bit words, and 28 bytes precede the bitmap in its record. One pixel gives a
  // 44-byte bitmap and 36 words.
  const std::uint32_t stretchWords = static_cast<std::uint32_t>((28 + dib.size() + 1) / 2);
  const std::uint32_t totalWords = 9 + 5 + 5 + stretchWords + 3;
  std::string m;
  m.reserve(totalWords * 2);
  Put16(m, 1);       // memory metafile
  Put16(m, 9);       // header words
  Put16(m, 0x0300);  // version
  Put32(m, totalWords);
  Put16(m, 0);  // objects
  Put32(m, stretchWords);
  Put16(m, 0);
  Put32(m, 5), Put16(m, 0x020B), Put16(m, 0), Put16(m, 0);  // SETWINDOWORG y, x
  Put32(m, 5), Put16(m, 0x020C), Put16(m, h), Put16(m, w);  // SETWINDOWEXT y, x
  Put32(m, stretchWords);
  Put16(m, kStretchDib);
  Put32(m, 0x00CC0020);                                // SRCCOPY
  Put16(m, 0);                                         // DIB_RGB_COLORS
  Put16(m, h), Put16(m, w), Put16(m, 0), Put16(m, 0);  // source height, width, y, x
  Put16(m, h), Put16(m, w), Put16(m, 0), Put16(m, 0);  // destination height, width, y, x
  m += dib;
  if (dib.size() % 2) m += '\0';
  Put32(m, 3), Put16(m, 0);  // EOF
  return m;
}

std::string EncodeMetafilePicture(const QImage& image) {
  std::string wmf = EncodeWmf(image);
  const int w = std::max(1, image.width()), h = std::max(1, image.height());
  // These sizes come from the image as given, so scaling in EncodeWmf does not change the
  // displayed size. At 96 pixels, \picw is 2540 and \picwgoal 1440.
  std::string g = "{\\pict\\wmetafile8\\picw" + std::to_string((w * 2540 + 48) / 96) + "\\pich" +
                  std::to_string((h * 2540 + 48) / 96) + "\\picwgoal" + std::to_string(w * 15) +
                  "\\pichgoal" + std::to_string(h * 15) + " ";
  static const char kHex[] = "0123456789abcdef";
  g.reserve(g.size() + wmf.size() * 2 + 1);
  for (unsigned char c : wmf) {
    g += kHex[c >> 4];
    g += kHex[c & 15];
  }
  g += '}';
  return g;
}

QImage ToQImage(const TRgbaImage& image) {
  // The copy below trusts the sizes, so the buffer must hold exactly 4 bytes per pixel. The cast
  // keeps the product out of int arithmetic.
  if (image.Width < 1 || image.Height < 1 ||
      image.Pixels.size() != static_cast<std::size_t>(image.Width) * image.Height * 4)
    return {};
  QImage out(image.Width, image.Height, QImage::Format_RGBA8888);
  if (out.isNull()) return {};
  const std::size_t row = static_cast<std::size_t>(image.Width) * 4;
  for (int y = 0; y < image.Height; ++y)
    std::memcpy(out.scanLine(y), image.Pixels.data() + row * y, row);
  return out;
}

QImage DecodePicture(const RtfPicture& picture) {
  TRgbaImage image;
  std::string error;
  int skipped = 0;
  if (!DecodeRtfPicture(picture, image, error, skipped)) return {};
  return ToQImage(image);
}

}  // namespace qv
