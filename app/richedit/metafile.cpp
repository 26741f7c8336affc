#include "app/richedit/metafile.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>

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
std::uint32_t Get16(const std::string& s, size_t at) {
  if (at + 2 > s.size()) return 0;
  return static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8);
}
std::uint32_t Get32(const std::string& s, size_t at) {
  return Get16(s, at) | (Get16(s, at + 2) << 16);
}

constexpr unsigned kStretchDib = 0x0F43;
constexpr unsigned kDibStretchBlt = 0x0B41;
constexpr unsigned kDibBitBlt = 0x0940;

}  // namespace

std::string EncodeWmf(const QImage& source) {
  QImage img = source.convertToFormat(QImage::Format_RGB888);
  if (img.isNull()) {
    img = QImage(1, 1, QImage::Format_RGB888);
    img.fill(Qt::white);
  }
  if (img.width() > 32767 || img.height() > 32767)
    img = img.scaled(32767, 32767, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  const unsigned w = static_cast<unsigned>(img.width()), h = static_cast<unsigned>(img.height());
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
  for (int y = static_cast<int>(h) - 1; y >= 0; --y) {
    const uchar* line = img.constScanLine(y);
    for (unsigned x = 0; x < w; ++x) {
      dib += static_cast<char>(line[x * 3 + 2]);  // blue, green, red
      dib += static_cast<char>(line[x * 3 + 1]);
      dib += static_cast<char>(line[x * 3]);
    }
    for (unsigned pad = w * 3; pad < row; ++pad) dib += '\0';
  }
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

QImage DecodeDib(const std::string& dib) {
  if (dib.size() < 12) return {};
  const std::uint32_t headerSize = Get32(dib, 0);
  if (headerSize < 12 || headerSize > dib.size()) return {};
  std::uint32_t colours = 0, entry = 4, bitCount = 0, compression = 0;
  if (headerSize == 12) {
    bitCount = Get16(dib, 10);
    entry = 3;
  } else {
    if (dib.size() < 40) return {};
    bitCount = Get16(dib, 14);
    compression = Get32(dib, 16);
    colours = Get32(dib, 32);
  }
  if (colours == 0 && bitCount <= 8) colours = 1u << bitCount;
  colours = std::min<std::uint32_t>(colours, 256);
  std::uint32_t offset = 14 + headerSize + colours * entry;
  if (headerSize == 40 && (compression == 3 || compression == 6))
    offset += compression == 3 ? 12 : 16;
  std::string file = "BM";
  Put32(file, static_cast<std::uint32_t>(14 + dib.size()));
  Put32(file, 0);
  Put32(file, offset);
  file += dib;
  QImage img;
  img.loadFromData(reinterpret_cast<const uchar*>(file.data()), static_cast<int>(file.size()),
                   "BMP");
  return img;
}

QImage DecodePicture(const RtfPicture& p) {
  const std::string& d = p.data;
  switch (p.format) {
    case RtfPictureFormat::Png:
    case RtfPictureFormat::Jpeg: {
      QImage img;
      img.loadFromData(reinterpret_cast<const uchar*>(d.data()), static_cast<int>(d.size()));
      return img;
    }
    case RtfPictureFormat::Dib:
      return DecodeDib(d);
    case RtfPictureFormat::Wmf: {
      size_t at = 0;
      if (Get32(d, 0) == 0x9AC6CDD7u) at = 22;  // placeable header
      at += Get16(d, at + 2) * 2;               // METAHEADER
      while (at + 6 <= d.size()) {
        const size_t size = static_cast<size_t>(Get32(d, at)) * 2;
        const unsigned func = Get16(d, at + 4);
        if (size < 6 || func == 0) break;
        const size_t end = std::min(d.size(), at + size);
        size_t dibAt = 0;
        if (func == kStretchDib)
          dibAt = at + 28;
        else if (func == kDibStretchBlt)
          dibAt = at + 26;
        else if (func == kDibBitBlt)
          dibAt = at + 22;
        if (dibAt && dibAt < end) {
          QImage img = DecodeDib(d.substr(dibAt, end - dibAt));
          if (!img.isNull()) return img;
        }
        at += size;
      }
      return {};
    }
    case RtfPictureFormat::Emf: {
      size_t at = 0;
      while (at + 8 <= d.size()) {
        const std::uint32_t type = Get32(d, at), size = Get32(d, at + 4);
        if (size < 8 || type == 14 /* EOF */) break;
        if (type == 81 /* STRETCHDIBITS */ && at + 80 <= d.size()) {
          const std::uint32_t offBmi = Get32(d, at + 48), cbBmi = Get32(d, at + 52);
          const std::uint32_t offBits = Get32(d, at + 56), cbBits = Get32(d, at + 60);
          if (static_cast<size_t>(offBmi) + cbBmi <= size &&
              static_cast<size_t>(offBits) + cbBits <= size && at + size <= d.size()) {
            QImage img = DecodeDib(d.substr(at + offBmi, cbBmi) + d.substr(at + offBits, cbBits));
            if (!img.isNull()) return img;
          }
        }
        at += size;
      }
      return {};
    }
    default:
      return {};
  }
}

}  // namespace qv
