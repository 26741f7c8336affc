// The picture decoders (see picture.h for the contracts).
#include "model/picture.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <new>

#include <jpeglib.h>
#include <png.h>

#include "model/jpegerror.h"

namespace qv {

namespace {

// Little-endian reads that fail instead of reading past the end.
class TReader {
 public:
  explicit TReader(std::string_view bytes) : bytes_(bytes) {}
  // Written without adding `pos` and `count`, whose sum could wrap for offsets read from a file.
  // The first test keeps the subtraction from going below zero. With 10 bytes, position 8 and
  // count 3, the second test compares 3 with 2 and fails.
  bool Has(std::size_t pos, std::size_t count) const {
    return pos <= bytes_.size() && count <= bytes_.size() - pos;
  }
  // The read methods do no range check of their own, so the caller asks Has for the span first.
  // The cast stops a byte of 0x80 or more from being sign-extended where char is signed.
  std::uint8_t U8(std::size_t pos) const { return static_cast<std::uint8_t>(bytes_[pos]); }
  std::uint16_t U16(std::size_t pos) const {
    return static_cast<std::uint16_t>(U8(pos) | (U8(pos + 1) << 8));
  }
  std::uint32_t U32(std::size_t pos) const {
    // Both halves are widened to 32 bits before the shift, which keeps a high half of 0x8000 or
    // more out of the sign bit of an int.
    return std::uint32_t{U16(pos)} | (std::uint32_t{U16(pos + 2)} << 16);
  }
  std::int32_t I32(std::size_t pos) const { return static_cast<std::int32_t>(U32(pos)); }
  std::size_t Size() const { return bytes_.size(); }

 private:
  std::string_view bytes_;
};

// One channel of a bit-field pixel, scaled to 0..255.
struct TChannel {
  std::uint32_t Mask = 0;
  int Shift = 0;
  std::uint32_t Max = 0;

  // Splits the mask into the place of its lowest set bit and the largest value the field can hold.
  // 0x7C00 gives Shift 10 and Max 31. A zero mask leaves Max at 0, which makes Value answer 0
  // instead of dividing by it.
  explicit TChannel(std::uint32_t mask) : Mask(mask) {
    if (mask == 0) return;
    Shift = std::countr_zero(mask);
    Max = mask >> Shift;  // may have holes; the scale uses the whole span
  }
  std::uint32_t Value(std::uint32_t pixel) const {
    if (Max == 0) return 0;
    // Scales with rounding to the nearest step: a five-bit field of 16 gives (16 * 255 + 15) / 31
    // = 132, and 31 gives exactly 255. The 64-bit product is needed because a wide mask times 255
    // does not fit in 32 bits.
    return static_cast<std::uint32_t>((std::uint64_t{(pixel & Mask) >> Shift} * 255 + Max / 2) /
                                      Max);
  }
};

// What the pixel decoders need to know of a DIB. ReadDibLayout fills and checks it first, so they
// rely on the size, bit count and compression being a supported combination and test only the
// pixel data.
struct TDibLayout {
  int Width = 0;
  int Height = 0;  // rows of the image (an icon's height is already halved)
  bool TopDown = false;
  int BitCount = 0;
  std::uint32_t Compression = 0;
  std::vector<std::uint32_t> Palette;  // 0xRRGGBB
  // Red, green and blue in that order; they matter only for 16 and 32 bits and stay zero for the
  // other depths.
  std::uint32_t Masks[3] = {0, 0, 0};
  // Counted from the first byte of the DIB header, not from the start of a surrounding file.
  std::size_t BitsOffset = 0;
};

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitFields = 3;
constexpr std::uint32_t kBiAlphaBitFields = 6;  // as 3, with an alpha mask (not used)

// Walks the header, the optional masks and the colour table in the order they are stored, moving
// `pos` past each, so that the end of the table is where the bits begin unless the caller knows
// better. `bitsOffset` 0 means that it does not. On false, `error` is set and `dib` may be half
// filled.
bool ReadDibLayout(const TReader& in, std::size_t bitsOffset, bool isIcon, TDibLayout& dib,
                   std::string& error) {
  // The comma form used throughout sets the message and then returns the false after it.
  if (!in.Has(0, 4)) return error = "truncated DIB header", false;
  const std::uint32_t headerSize = in.U32(0);
  std::size_t tableEntry = 4;
  std::uint32_t colorsUsed = 0;
  // 64 bits wide so that negating the lowest 32-bit height below cannot overflow.
  std::int64_t height = 0;
  if (headerSize == 12) {
    if (!in.Has(0, 12)) return error = "truncated DIB header", false;
    dib.Width = in.U16(4);
    height = static_cast<std::int16_t>(in.U16(6));
    dib.BitCount = in.U16(10);
    // The 12-byte header is followed by three-byte colours, the larger ones by four-byte entries
    // whose last byte is ignored. Only the step between entries differs, so one loop reads both.
    tableEntry = 3;
  } else if (headerSize >= 40) {
    // Requiring the whole stated header covers the fixed fields up to offset 36 and makes
    // `headerSize` a valid start for what follows.
    if (!in.Has(0, headerSize)) return error = "truncated DIB header", false;
    const std::int32_t width = in.I32(4);
    // Tested while still signed and before it is stored, so a negative width is refused here. The
    // short header has an unsigned 16-bit width, which the common test further down covers.
    if (width <= 0 || width > kMaxPictureSide) return error = "picture width out of range", false;
    dib.Width = width;
    height = in.I32(8);
    dib.BitCount = in.U16(14);
    dib.Compression = in.U32(16);
    colorsUsed = in.U32(32);
  } else {
    return error = "unknown DIB header", false;
  }
  // Halving comes before the sign is taken and the range is tested: a stored height of 64 is an
  // icon of 32 rows, and it is the 32 that must fit the limit.
  if (isIcon) height /= 2;  // colour rows, then as many mask rows
  // A negative height marks rows stored from the top down. The sign is kept in TopDown, since the
  // height itself becomes positive on the next line.
  dib.TopDown = height < 0;
  if (height < 0) height = -height;
  if (height == 0 || height > kMaxPictureSide || dib.Width == 0 || dib.Width > kMaxPictureSide)
    return error = "picture size out of range", false;
  dib.Height = static_cast<int>(height);

  switch (dib.BitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      return error = "unsupported DIB bit count " + std::to_string(dib.BitCount), false;
  }
  // Each run-length form goes with one bit count only. DecodeRle tells the two apart by the
  // compression alone, so a mismatch has to be refused here.
  const bool rleOk = (dib.Compression == kBiRle8 && dib.BitCount == 8) ||
                     (dib.Compression == kBiRle4 && dib.BitCount == 4);
  const bool fields = dib.Compression == kBiBitFields || dib.Compression == kBiAlphaBitFields;
  const bool fieldsOk = fields && (dib.BitCount == 16 || dib.BitCount == 32);
  if (dib.Compression != kBiRgb && !rleOk && !fieldsOk)
    return error = "unsupported DIB compression " + std::to_string(dib.Compression), false;

  std::size_t pos = headerSize;
  if (dib.BitCount == 16) {
    // The layouts used when the file gives no masks: five bits a channel for 16-bit pixels and
    // eight bits a channel for 32-bit ones. Masks from the file overwrite them below.
    dib.Masks[0] = 0x7C00, dib.Masks[1] = 0x03E0, dib.Masks[2] = 0x001F;
  } else if (dib.BitCount == 32) {
    dib.Masks[0] = 0xFF0000, dib.Masks[1] = 0xFF00, dib.Masks[2] = 0xFF;
  }
  if (fields) {
    // The masks follow a plain info header; larger headers hold them inside.
    const std::size_t at = 40;
    if (!in.Has(at, 12)) return error = "truncated bit-field masks", false;
    for (int i = 0; i < 3; ++i) dib.Masks[i] = in.U32(at + 4 * i);
    // Only a 40-byte header has its masks behind it, three of them or four with alpha, so only
    // then does the colour table start 12 or 16 bytes later. With a larger header `pos` is already
    // past them.
    if (headerSize == 40) pos += dib.Compression == kBiBitFields ? 12 : 16;
  }

  std::size_t entries = 0;
  if (dib.BitCount <= 8) {
    const std::size_t full = std::size_t{1} << dib.BitCount;
    // A count of 0 stands for the full table, and a count above it is cut down: with 8 bits both 0
    // and 300 give 256 entries. A smaller count is taken as it is, and PaletteColour deals with
    // indices beyond it.
    entries = (colorsUsed == 0 || colorsUsed > full) ? full : colorsUsed;
  } else if (colorsUsed <= 256) {
    entries = colorsUsed;  // an optional table for palette devices: skipped
  }
  if (!in.Has(pos, entries * tableEntry)) return error = "truncated colour table", false;
  if (dib.BitCount <= 8) {
    dib.Palette.reserve(entries);
    for (std::size_t i = 0; i < entries; ++i) {
      const std::size_t e = pos + i * tableEntry;
      // Entries are stored blue, green, red and are turned round into 0xRRGGBB.
      dib.Palette.push_back((std::uint32_t{in.U8(e + 2)} << 16) |
                            (std::uint32_t{in.U8(e + 1)} << 8) | in.U8(e));
    }
  }
  pos += entries * tableEntry;
  dib.BitsOffset = bitsOffset != 0 ? bitsOffset : pos;
  // An offset equal to the size passes, as it reads nothing by itself; the decoders check the bits
  // they go on to read.
  if (dib.BitsOffset > in.Size()) return error = "bits offset past the end", false;
  return true;
}

std::uint32_t PaletteColour(const TDibLayout& dib, std::uint32_t index) {
  // A table may be shorter than the pixels' range, so an index past its end gives black instead of
  // reading outside the vector.
  return index < dib.Palette.size() ? dib.Palette[index] : 0;
}

std::size_t RowStride(int width, int bitCount) {
  // Rows are padded to a multiple of four bytes. Five pixels of 24 bits are 120 bits, which round
  // up to 128, or 16 bytes. Width is widened first so that the product is not computed as int.
  return ((static_cast<std::size_t>(width) * bitCount + 31) / 32) * 4;
}

int ImageRow(const TDibLayout& dib, int storedRow) {
  // Turns the position of a row in the data into a row counted from the top. Bottom-up images
  // store the last row first: with 10 rows, stored row 0 is image row 9.
  return dib.TopDown ? storedRow : dib.Height - 1 - storedRow;
}

bool DecodePlain(const TReader& in, const TDibLayout& dib, TRgbaImage& image, std::string& error) {
  const std::size_t stride = RowStride(dib.Width, dib.BitCount);
  // One test covers all rows, padding included, so the reads in the loops below need no checks of
  // their own.
  if (!in.Has(dib.BitsOffset, stride * dib.Height)) return error = "truncated bits", false;
  const TChannel red(dib.Masks[0]), green(dib.Masks[1]), blue(dib.Masks[2]);
  for (int row = 0; row < dib.Height; ++row) {
    const std::size_t base = dib.BitsOffset + stride * row;
    const int y = ImageRow(dib, row);
    for (int x = 0; x < dib.Width; ++x) {
      std::uint32_t rgb = 0;
      switch (dib.BitCount) {
        case 1:
          // The highest bit of a byte is its leftmost pixel: pixel 10 is in byte 1, shifted down
          // by 5.
          rgb = PaletteColour(dib, (in.U8(base + x / 8) >> (7 - x % 8)) & 1);
          break;
        case 4:
          // The high half of the byte is the left pixel of the pair, so even columns shift by 4.
          rgb = PaletteColour(dib, (in.U8(base + x / 2) >> (x % 2 ? 0 : 4)) & 0xF);
          break;
        case 8:
          rgb = PaletteColour(dib, in.U8(base + x));
          break;
        case 24: {
          const std::size_t p = base + std::size_t{3} * x;
          rgb = (std::uint32_t{in.U8(p + 2)} << 16) | (std::uint32_t{in.U8(p + 1)} << 8) | in.U8(p);
          break;
        }
        // Only 16 and 32 bits arrive here, as ReadDibLayout lets no other count through. Both take
        // their colours from the masks.
        default: {
          const std::uint32_t px = dib.BitCount == 16 ? in.U16(base + std::size_t{2} * x)
                                                      : in.U32(base + std::size_t{4} * x);
          rgb = (red.Value(px) << 16) | (green.Value(px) << 8) | blue.Value(px);
          break;
        }
      }
      image.SetPixel(x, y, rgb);
    }
  }
  return true;
}

// RLE8 and RLE4: runs and escapes; pixels the stream never reaches keep
// colour 0.  A stream that runs out simply ends the picture.
void DecodeRle(const TReader& in, const TDibLayout& dib, TRgbaImage& image) {
  // The stream is first unpacked into palette indices in stored row order and coloured afterwards.
  // Escapes can then jump over pixels freely, and those left out keep index 0.
  std::vector<std::uint8_t> indices(static_cast<std::size_t>(dib.Width) * dib.Height, 0);
  const bool four = dib.Compression == kBiRle4;
  std::size_t pos = dib.BitsOffset;
  long x = 0, row = 0;
  // A pixel outside the picture is dropped but still moves `x` on. A run that is too long is
  // therefore cut at the right edge and does not spill into the next row.
  auto put = [&](std::uint32_t index) {
    if (x < dib.Width && row < dib.Height)
      indices[static_cast<std::size_t>(row) * dib.Width + x] = static_cast<std::uint8_t>(index);
    ++x;
  };
  while (in.Has(pos, 2) && row < dib.Height) {
    const std::uint8_t count = in.U8(pos), value = in.U8(pos + 1);
    pos += 2;
    if (count > 0) {
      // A run repeats one byte. For RLE4 that byte holds two colours used in turn: count 3 with
      // 0x5A gives 5, 10, 5.
      for (int i = 0; i < count; ++i) put(four ? (i % 2 ? value & 0xF : value >> 4) : value);
    } else if (value == 0) {
      x = 0, ++row;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      if (!in.Has(pos, 2)) break;
      // The jump is relative to the current place, right and then onward in stored rows. It may
      // leave the picture: `put` ignores columns past the edge, and the loop ends once the row is
      // past the last.
      x += in.U8(pos), row += in.U8(pos + 1);
      pos += 2;
    } else {
      // Here `value` is 3 or more and counts pixels, not bytes. Five RLE4 pixels take 3 bytes, and
      // the step at the end of the branch rounds that to 4, so the next pair is read from the
      // right place.
      const std::size_t bytes = four ? (value + 1) / 2 : value;
      if (!in.Has(pos, bytes)) break;
      for (int i = 0; i < value; ++i) {
        const std::uint8_t b = in.U8(pos + (four ? i / 2 : i));
        put(four ? (i % 2 ? b & 0xF : b >> 4) : b);
      }
      pos += (bytes + 1) & ~std::size_t{1};  // absolute runs end on a word boundary
    }
  }
  for (int r = 0; r < dib.Height; ++r) {
    const int y = ImageRow(dib, r);
    for (int c = 0; c < dib.Width; ++c)
      image.SetPixel(c, y,
                     PaletteColour(dib, indices[static_cast<std::size_t>(r) * dib.Width + c]));
  }
}

// The common path of all DIB sources: layout, then allocation, then pixels. The image is sized
// before the bits are checked, so a false result can leave it allocated but without its picture.
bool DecodeDibImpl(std::string_view bytes, std::size_t bitsOffset, bool isIcon, TRgbaImage& image,
                   std::string& error) {
  const TReader in(bytes);
  TDibLayout dib;
  if (!ReadDibLayout(in, bitsOffset, isIcon, dib, error)) return false;
  if (!image.Allocate(dib.Width, dib.Height, error)) return false;
  if (dib.Compression == kBiRle8 || dib.Compression == kBiRle4) {
    DecodeRle(in, dib, image);
    return true;
  }
  if (!DecodePlain(in, dib, image, error)) return false;
  if (isIcon) {
    // The AND mask follows the colour rows, stored the same way up; a set bit
    // is a transparent pixel (white, for a reader that drops the alpha).
    const std::size_t stride = RowStride(dib.Width, 1);
    // The mask has its own one-bit stride and starts right after the padded colour rows.
    // Run-length data has returned above, so the size of those rows is known here.
    const std::size_t mask = dib.BitsOffset + RowStride(dib.Width, dib.BitCount) * dib.Height;
    if (!in.Has(mask, stride * dib.Height)) return true;  // no mask: all opaque
    for (int row = 0; row < dib.Height; ++row) {
      const int y = ImageRow(dib, row);
      for (int x = 0; x < dib.Width; ++x)
        if ((in.U8(mask + stride * row + x / 8) >> (7 - x % 8)) & 1)
          image.SetPixel(x, y, 0xFFFFFF, 0);
    }
  }
  return true;
}

}  // namespace

// Sizes the buffer to four bytes a pixel and paints it with `fill` (0xRRGGBB), fully opaque. The
// side limits are tested before the multiplication, and Width and Height change only once the
// memory is there, so they never promise pixels that could not be allocated.
bool TRgbaImage::Allocate(int width, int height, std::string& error, std::uint32_t fill) {
  if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide) {
    error = "picture size out of range";
    return false;
  }
  try {
    Pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
  } catch (const std::bad_alloc&) {
    error = "out of memory for the picture";
    return false;
  }
  Width = width;
  Height = height;
  for (std::size_t i = 0; i < Pixels.size(); i += 4) {
    Pixels[i] = static_cast<std::uint8_t>(fill >> 16);
    Pixels[i + 1] = static_cast<std::uint8_t>(fill >> 8);
    Pixels[i + 2] = static_cast<std::uint8_t>(fill);
    Pixels[i + 3] = 255;
  }
  return true;
}

bool DecodeDib(std::string_view dib, TRgbaImage& image, std::string& error,
               std::size_t bitsOffset) {
  return DecodeDibImpl(dib, bitsOffset, false, image, error);
}

// Strips the 14-byte file header and passes on the rest. The offset in the file counts from the
// file's start, so it is reduced by the same 14: a stored 54 becomes 40. A stored 14 becomes 0,
// which makes ReadDibLayout work out the place itself.
bool DecodeBmpFile(std::string_view file, TRgbaImage& image, std::string& error) {
  const TReader in(file);
  if (!in.Has(0, 14) || file[0] != 'B' || file[1] != 'M') return error = "not a BMP file", false;
  const std::uint32_t offset = in.U32(10);
  if (offset < 14 || offset > file.size()) return error = "bits offset past the end", false;
  return DecodeDibImpl(file.substr(14), offset - 14, false, image, error);
}

// Picks one image of the directory, the largest by area and, among equal areas, the one with the
// higher bit count; a full tie keeps the earlier entry. Only that image is decoded, and if it
// fails no other is tried.
bool DecodeIconFile(std::string_view file, TRgbaImage& image, std::string& error) {
  const TReader in(file);
  if (!in.Has(0, 6) || in.U16(0) != 0 || (in.U16(2) != 1 && in.U16(2) != 2))
    return error = "not an icon file", false;
  const int count = in.U16(4);
  int best = -1;
  long bestArea = -1;
  int bestBits = -1;
  for (int i = 0; i < count; ++i) {
    const std::size_t e = 6 + std::size_t{16} * i;
    if (!in.Has(e, 16)) return error = "truncated icon directory", false;
    // A side is one byte in the directory, and 0 stands for 256. Without this the largest images
    // would count as the smallest.
    const long w = in.U8(e) ? in.U8(e) : 256, h = in.U8(e + 1) ? in.U8(e + 1) : 256;
    const int bits = in.U16(e + 6);
    if (w * h > bestArea || (w * h == bestArea && bits > bestBits)) {
      best = i, bestArea = w * h, bestBits = bits;
    }
  }
  if (best < 0) return error = "icon without images", false;
  const std::size_t e = 6 + std::size_t{16} * best;
  const std::uint32_t size = in.U32(e + 8), offset = in.U32(e + 12);
  // Size and offset come from the file, so the span is checked before `substr`, which throws when
  // the offset is past the end.
  if (!in.Has(offset, size)) return error = "icon image past the end", false;
  const std::string_view body = file.substr(offset, size);
  if (body.starts_with("\x89PNG")) return error = "PNG icon images are not supported", false;
  return DecodeDibImpl(body, 0, true, image, error);
}

// Builds the 22 bytes that PlayMetafile expects ahead of the standard header. The box starts at 0,
// 0 and the scale is 1440 units an inch, so both sizes are in twips. They must fit a signed 16-bit
// word: a larger one reads back negative and the box is refused as empty.
std::string PlaceableMetafileHeader(int width, int height) {
  const std::uint16_t words[10] = {0xCDD7,
                                   0x9AC6,
                                   0,
                                   0,
                                   0,
                                   static_cast<std::uint16_t>(width),
                                   static_cast<std::uint16_t>(height),
                                   1440,
                                   0,
                                   0};
  std::string out;
  std::uint16_t sum = 0;
  for (std::uint16_t w : words) {
    // The checksum is the XOR of the ten words before it, so it can only be written after the
    // loop.
    sum ^= w;
    out += static_cast<char>(w & 0xFF);
    out += static_cast<char>(w >> 8);
  }
  out += static_cast<char>(sum & 0xFF);
  out += static_cast<char>(sum >> 8);
  return out;
}

namespace {

// Draws `src` (the part srcX, srcY, srcW, srcH of it, rows from the top)
// scaled into the pixel rectangle x0, y0 - x1, y1 of `image`, clipped.
void DrawScaled(TRgbaImage& image, const TRgbaImage& src, long srcX, long srcY, long srcW,
                long srcH, double x0, double y0, double x1, double y1) {
  // An empty source part, or one that starts outside the picture, is replaced by the whole
  // picture, so the record still draws something.
  if (srcW <= 0 || srcH <= 0 || srcX < 0 || srcY < 0 || srcX >= src.Width || srcY >= src.Height)
    srcX = 0, srcY = 0, srcW = src.Width, srcH = src.Height;
  srcW = std::min(srcW, src.Width - srcX);
  srcH = std::min(srcH, src.Height - srcY);
  // A negative extent, in the record or in the window, gives the corners in reverse. They are put
  // in order because the loops run upward; the source is not mirrored for it.
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  // Guards the divisions by the width and height of the rectangle below.
  if (x1 - x0 < 1e-9 || y1 - y0 < 1e-9) return;
  const long left = std::max(0L, static_cast<long>(x0 + 0.5));
  const long right = std::min(static_cast<long>(image.Width), static_cast<long>(x1 + 0.5));
  const long top = std::max(0L, static_cast<long>(y0 + 0.5));
  const long bottom = std::min(static_cast<long>(image.Height), static_cast<long>(y1 + 0.5));
  for (long y = top; y < bottom; ++y) {
    const long sy = srcY + static_cast<long>((y + 0.5 - y0) * srcH / (y1 - y0));
    if (sy < 0 || sy >= src.Height) continue;
    for (long x = left; x < right; ++x) {
      // Takes the source pixel under the centre of each target pixel. For 2 source columns spread
      // over 4, the centres fall at 0.25, 0.75, 1.25 and 1.75, giving columns 0, 0, 1, 1. Sampling
      // at the left edges instead would shift the picture.
      const long sx = srcX + static_cast<long>((x + 0.5 - x0) * srcW / (x1 - x0));
      if (sx < 0 || sx >= src.Width) continue;
      image.SetPixel(static_cast<int>(x), static_cast<int>(y),
                     src.Pixel(static_cast<int>(sx), static_cast<int>(sy)));
    }
  }
}

// The records of a metafile from its standard header on, drawn into `image`
// (already sized and white) whose pixels span the logical window that starts
// as orgX, orgY, extX, extY.
bool PlayRecords(std::string_view file, std::size_t start, TRgbaImage& image, double orgX,
                 double orgY, double extX, double extY, std::string& error, int& skipped) {
  skipped = 0;
  const TReader in(file);
  const double width = image.Width, height = image.Height;
  // Both lambdas hold the window by reference, so a window record changes the mapping of the
  // records after it and not of those already drawn.
  auto px = [&](long x) { return (x - orgX) * width / extX; };
  auto py = [&](long y) { return (y - orgY) * height / extY; };
  if (!in.Has(start, 18)) return error = "truncated metafile header", false;
  // The header states its own length in 16-bit words, as the records do, hence the doubling: 9
  // words put the first record 18 bytes on.
  std::size_t pos = start + std::size_t{in.U16(start + 2)} * 2;
  bool drawn = false;
  while (in.Has(pos, 6)) {
    const std::size_t size = std::size_t{in.U32(pos)} * 2;
    const std::uint16_t function = in.U16(pos + 4);
    // Function 0 ends the metafile. A size below the six bytes of a record head would stall or
    // misplace the walk, so it ends it too.
    if (function == 0 || size < 6) break;
    // A last record cut short still draws what it holds.
    const std::string_view record = file.substr(pos, size);
    const TReader r(record);
    // Parameters begin at offset 6, after size and function. One that a short record lacks reads
    // as 0.
    auto p16 = [&](std::size_t at) {
      return r.Has(at, 2) ? static_cast<long>(static_cast<std::int16_t>(r.U16(at))) : 0L;
    };
    TRgbaImage src;
    std::string dibError;
    switch (function) {
      case 0x020B:  // SETWINDOWORG: y, x
        orgY = p16(6), orgX = p16(8);
        break;
      case 0x020C:  // SETWINDOWEXT: y, x
        // Both extents are divisors in the mapping, so a pair with a zero is ignored and the
        // earlier window stays.
        if (p16(6) != 0 && p16(8) != 0) extY = p16(6), extX = p16(8);
        break;
      case 0x0F43:  // STRETCHDIB
        // Parameters are stored last to first: source height, width, y, x from offset 12, then the
        // same four for the destination, then the DIB. A DIB that cannot be decoded is passed over
        // without ending the walk, and its message is dropped.
        if (r.Has(28, 1) && DecodeDib(record.substr(28), src, dibError)) {
          DrawScaled(image, src, p16(18), p16(16), p16(14), p16(12), px(p16(26)), py(p16(24)),
                     px(p16(26) + p16(22)), py(p16(24) + p16(20)));
          drawn = true;
        }
        break;
      case 0x0B41:  // DIBSTRETCHBLT
        // The same order as above, but without the two-byte colour-usage word, so each offset is 2
        // lower.
        if (r.Has(26, 1) && DecodeDib(record.substr(26), src, dibError)) {
          DrawScaled(image, src, p16(16), p16(14), p16(12), p16(10), px(p16(24)), py(p16(22)),
                     px(p16(24) + p16(20)), py(p16(22) + p16(18)));
          drawn = true;
        }
        break;
      case 0x0940:  // DIBBITBLT
        if (r.Has(22, 1) && DecodeDib(record.substr(22), src, dibError)) {
          // This record has a single size, at 14 and 16, which serves both as the source part in
          // pixels and as the destination in logical units.
          DrawScaled(image, src, p16(12), p16(10), p16(16), p16(14), px(p16(20)), py(p16(18)),
                     px(p16(20) + p16(16)), py(p16(18) + p16(14)));
          drawn = true;
        }
        break;
      case 0x0D33:  // SETDIBTODEV
        if (r.Has(24, 1) && DecodeDib(record.substr(24), src, dibError)) {
          DrawScaled(image, src, p16(14), p16(12), p16(18), p16(16), px(p16(22)), py(p16(20)),
                     px(p16(22) + p16(18)), py(p16(20) + p16(16)));
          drawn = true;
        }
        break;
      default:
        // Counts the records whose function is not handled, so the caller can tell that the
        // picture may be incomplete. Bitmaps that failed to decode are not counted.
        ++skipped;
        break;
    }
    // Comes after the drawing on purpose, so that a cut-off last record is used before the walk
    // stops.
    if (!in.Has(pos, size)) break;
    pos += size;
  }
  if (!drawn) return error = "metafile without a picture record is not supported", false;
  return true;
}

// Sizes `image` for a box of width x height pixels, scaled down to fit
// kMaxPictureSide when larger.
bool AllocateBox(double width, double height, TRgbaImage& image, std::string& error) {
  // One factor for both sides keeps the proportions. The lower bound of 1 below matters for thin
  // boxes: at four times the limit by 1 pixel the height would round to 0.
  const double fit = std::min({1.0, kMaxPictureSide / width, kMaxPictureSide / height});
  const long w = fit < 1.0 ? std::max(1L, std::lround(width * fit)) : std::lround(width);
  const long h = fit < 1.0 ? std::max(1L, std::lround(height * fit)) : std::lround(height);
  if (w < 1 || h < 1) return error = "picture size out of range", false;
  return image.Allocate(static_cast<int>(w), static_cast<int>(h), error);
}

// As bytes this equals the first two words that PlaceableMetafileHeader writes, 0xCDD7 and then
// 0x9AC6, low word first.
constexpr std::uint32_t kPlaceableMagic = 0x9AC6CDD7;

}  // namespace

bool PlayMetafile(std::string_view file, TRgbaImage& image, std::string& error, int& skipped) {
  skipped = 0;
  const TReader in(file);
  if (!in.Has(0, 22 + 18) || in.U32(0) != kPlaceableMagic)
    return error = "not a placeable metafile", false;
  auto s16 = [&](std::size_t pos) {
    return static_cast<long>(static_cast<std::int16_t>(in.U16(pos)));
  };
  const long left = s16(6), top = s16(8), right = s16(10), bottom = s16(12);
  const long inch = in.U16(14);
  if (inch == 0 || right <= left || bottom <= top) return error = "empty metafile box", false;
  // Converts the box to pixels at 96 an inch, rounded to nearest: 100 units at 1440 an inch give
  // (9600 + 720) / 1440 = 7. A box that rounds to nothing is refused on the lines below.
  const long width = ((right - left) * 96 + inch / 2) / inch;
  const long height = ((bottom - top) * 96 + inch / 2) / inch;
  if (width < 1 || height < 1) return error = "picture size out of range", false;
  if (!AllocateBox(static_cast<double>(width), static_cast<double>(height), image, error))
    return false;
  // The window starts as the box itself, so the box fills the image exactly until a record sets
  // another window.
  return PlayRecords(file, 22, image, left, top, right - left, bottom - top, error, skipped);
}

// Finds the size from the first source that has one: the metafile's own placeable header, which
// overrides the given twips, then the twips if both are positive, then the records. The last two
// cases start PlayRecords at offset 0, as no placeable header precedes the standard one.
bool PlayEmbeddedMetafile(std::string_view metafile, long widthTwips, long heightTwips,
                          TRgbaImage& image, std::string& error, int& skipped) {
  skipped = 0;
  const TReader in(metafile);
  if (in.Has(0, 4) && in.U32(0) == kPlaceableMagic)
    return PlayMetafile(metafile, image, error, skipped);
  if (widthTwips > 0 && heightTwips > 0) {
    const long width = (widthTwips * 96 + 720) / 1440;
    const long height = (heightTwips * 96 + 720) / 1440;
    if (width < 1 || height < 1) return error = "picture size out of range", false;
    if (!AllocateBox(static_cast<double>(width), static_cast<double>(height), image, error))
      return false;
    return PlayRecords(metafile, 0, image, 0, 0, static_cast<double>(widthTwips),
                       static_cast<double>(heightTwips), error, skipped);
  }
  // No box: logical units are pixels (the default mapping); the window the
  // metafile sets before its first picture, else that picture's destination.
  if (!in.Has(0, 18)) return error = "truncated metafile header", false;
  long orgX = 0, orgY = 0, extX = 0, extY = 0;
  std::size_t pos = std::size_t{in.U16(2)} * 2;
  // A first pass that only looks for a size; PlayRecords then goes through the same records from
  // the start. It stops at the first usable window extent, and a nonzero `extX` is the sign of
  // that, so `extX` is cleared whenever `extY` is 0.
  while (in.Has(pos, 6) && extX == 0) {
    const std::size_t size = std::size_t{in.U32(pos)} * 2;
    const std::uint16_t function = in.U16(pos + 4);
    if (function == 0 || size < 6) break;
    auto p16 = [&](std::size_t at) {
      return at + 2 <= size && in.Has(pos + at, 2)
                 ? static_cast<long>(static_cast<std::int16_t>(in.U16(pos + at)))
                 : 0L;
    };
    if (function == 0x020B) {
      orgY = p16(6), orgX = p16(8);
    } else if (function == 0x020C) {
      extY = p16(6), extX = p16(8);
      if (extY == 0) extX = 0;
    } else if (function == 0x0F43 || function == 0x0B41 || function == 0x0940 ||
               function == 0x0D33) {
      // The destination rectangle: height, width, y, x from this offset on.
      const std::size_t at = function == 0x0F43   ? 20
                             : function == 0x0B41 ? 18
                             : function == 0x0940 ? 14
                                                  : 16;
      orgX = p16(at + 6), orgY = p16(at + 4), extX = p16(at + 2), extY = p16(at);
      if (extY == 0) extX = 0;
      break;
    }
    pos += size;
  }
  if (extX == 0 || extY == 0) return error = "metafile without a size", false;
  // The image needs positive sides, but PlayRecords gets the signed extents. With origin 100 and
  // extent -100, coordinate 100 maps to 0 and coordinate 0 to the far edge.
  if (!AllocateBox(std::abs(static_cast<double>(extX)), std::abs(static_cast<double>(extY)), image,
                   error))
    return false;
  return PlayRecords(metafile, 0, image, orgX, orgY, extX, extY, error, skipped);
}

// Looks for the first bitmap record that decodes and returns that bitmap at its own size; the
// record's target rectangle and the other drawing records play no part.
bool DecodeEnhancedMetafile(std::string_view file, TRgbaImage& image, std::string& error) {
  const TReader in(file);
  std::size_t at = 0;
  while (in.Has(at, 8)) {
    const std::uint32_t type = in.U32(at), size = in.U32(at + 4);
    // A size under the 8 bytes of a record head would keep the walk from moving forward properly,
    // so it ends there.
    if (size < 8 || type == 14 /* EOF */) break;
    if (type == 81 /* STRETCHDIBITS */ && in.Has(at, 80) && in.Has(at, size)) {
      const std::uint32_t offBmi = in.U32(at + 48), cbBmi = in.U32(at + 52);
      const std::uint32_t offBits = in.U32(at + 56), cbBits = in.U32(at + 60);
      // The offsets count from the start of the record. Widening to size_t keeps the sums of two
      // 32-bit values from wrapping past the test where size_t has 64 bits.
      if (std::size_t{offBmi} + cbBmi <= size && std::size_t{offBits} + cbBits <= size) {
        std::string dib(file.substr(at + offBmi, cbBmi));
        // Header and bits may lie apart in the record. Joined, they form the packed DIB that
        // DecodeDib takes with no offset, the bits following the colour table.
        dib.append(file.substr(at + offBits, cbBits));
        std::string dibError;
        if (DecodeDib(dib, image, dibError)) return true;
      }
    }
    if (!in.Has(at, size)) break;
    at += size;
  }
  return error = "enhanced metafile without a bitmap record is not supported", false;
}

bool DecodePng(std::string_view file, TRgbaImage& image, std::string& error) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, file.data(), file.size())) {
    error = std::string("PNG: ") + png.message;
    return false;
  }
  // The unsigned sides are tested before they are cast to int for Allocate. From here on each
  // early return has to free what the read has opened.
  if (png.width > static_cast<png_uint_32>(kMaxPictureSide) ||
      png.height > static_cast<png_uint_32>(kMaxPictureSide)) {
    png_image_free(&png);
    error = "picture size out of range";
    return false;
  }
  if (!image.Allocate(static_cast<int>(png.width), static_cast<int>(png.height), error)) {
    png_image_free(&png);
    return false;
  }
  // Eight-bit output is sRGB with straight (not premultiplied) alpha.
  png.format = PNG_FORMAT_RGBA;
  // A row stride of 0 means tightly packed rows, which matches the four bytes a pixel that
  // Allocate laid out. No background is needed because the alpha channel is kept.
  if (!png_image_finish_read(&png, nullptr, image.Pixels.data(), 0, nullptr)) {
    error = std::string("PNG: ") + png.message;
    png_image_free(&png);
    return false;
  }
  return true;
}

namespace {

struct TJpegSource {
  jpeg_decompress_struct Info{};
  TJpegError Error{};
  // Safe on a structure that was never created (its memory manager is null).
  ~TJpegSource() { jpeg_destroy_decompress(&Info); }
};

// Reads the header and the rows into `image`; false on a failure the error
// handler jumped out of.  Nothing with a destructor lives between setjmp and
// the calls that may jump back to it.
bool ReadJpeg(TJpegSource& src, std::string_view file, TRgbaImage& image, std::string& error,
              std::vector<std::uint8_t>& row) {
  jpeg_decompress_struct& info = src.Info;
  // Has to come before the first library call, since an error in any of them returns here a second
  // time with the message filled in. The decoder is released by TJpegSource in the caller, on this
  // path as on the others.
  if (setjmp(src.Error.Jump)) {
    error = std::string("JPEG: ") + src.Error.Message;
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(file.data()),
               static_cast<unsigned long>(file.size()));
  jpeg_read_header(&info, TRUE);
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  // The library turns YCCK into CMYK but not CMYK into RGB, so four-channel pictures are requested
  // as CMYK and converted in the loop below.
  info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  if (info.image_width > static_cast<JDIMENSION>(kMaxPictureSide) ||
      info.image_height > static_cast<JDIMENSION>(kMaxPictureSide)) {
    error = "picture size out of range";
    return false;
  }
  if (!image.Allocate(static_cast<int>(info.image_width), static_cast<int>(info.image_height),
                      error))
    return false;
  jpeg_start_decompress(&info);
  const int channels = info.output_components;
  if (info.output_width != info.image_width || info.output_height != info.image_height ||
      (channels != 3 && channels != 4)) {
    error = "JPEG: unexpected output";
    return false;
  }
  // The buffer belongs to DecodeJpeg, outside the reach of the jump, so it is freed normally even
  // when a later call fails.
  row.resize(static_cast<std::size_t>(info.output_width) * channels);
  // Adobe writes CMYK inverted: the stored value is 255 minus the ink.
  const bool inverted = cmyk && info.saw_Adobe_marker;
  while (info.output_scanline < info.output_height) {
    const int y = static_cast<int>(info.output_scanline);
    JSAMPROW rows[1] = {row.data()};
    if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
    for (int x = 0; x < image.Width; ++x) {
      const std::uint8_t* p = row.data() + static_cast<std::size_t>(x) * channels;
      if (channels == 3) {
        image.SetPixel(x, y, (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2]);
      } else {
        std::uint32_t c = p[0], m = p[1], yl = p[2], k = p[3];
        // Brings both conventions to one. Ink values 0, 255, 255, 0 turn into 255, 0, 0, 255, and
        // the products below give pure red; full black ink turns `k` into 0 and with it every
        // channel.
        if (!inverted) c = 255 - c, m = 255 - m, yl = 255 - yl, k = 255 - k;
        // Now 255 means no ink: the colour is the product of what is left.
        const std::uint32_t r = (c * k + 127) / 255, g = (m * k + 127) / 255,
                            b = (yl * k + 127) / 255;
        image.SetPixel(x, y, (r << 16) | (g << 8) | b);
      }
    }
  }
  jpeg_finish_decompress(&info);
  return true;
}

}  // namespace

bool DecodeJpeg(std::string_view file, TRgbaImage& image, std::string& error) {
  TJpegSource src;
  // The error handlers have to be in place before ReadJpeg creates the decoder, because creating
  // it can already report an error.
  src.Info.err = jpeg_std_error(&src.Error.Manager);
  src.Error.Manager.error_exit = JpegErrorExit;
  src.Error.Manager.emit_message = JpegSilent;
  std::vector<std::uint8_t> row;
  return ReadJpeg(src, file, image, error, row);
}

bool DecodeRtfPicture(const RtfPicture& picture, TRgbaImage& image, std::string& error,
                      int& skipped) {
  // Only the metafile branch counts skipped records; for the other kinds the caller must still
  // find a defined 0.
  skipped = 0;
  switch (picture.format) {
    case RtfPictureFormat::Dib:
      return DecodeDib(picture.data, image, error);
    case RtfPictureFormat::Wmf:
      // The goal size is preferred, and each side falls back to the other size by itself. When a
      // side is still not positive, PlayEmbeddedMetafile looks for the size in the records.
      return PlayEmbeddedMetafile(picture.data, picture.goalw > 0 ? picture.goalw : picture.picw,
                                  picture.goalh > 0 ? picture.goalh : picture.pich, image, error,
                                  skipped);
    case RtfPictureFormat::Emf:
      return DecodeEnhancedMetafile(picture.data, image, error);
    case RtfPictureFormat::Png:
      return DecodePng(picture.data, image, error);
    case RtfPictureFormat::Jpeg:
      return DecodeJpeg(picture.data, image, error);
    case RtfPictureFormat::Ddb:
      return error = "device-dependent bitmaps are not supported", false;
    case RtfPictureFormat::None:
      return error = "no picture data", false;
    default:
      return error = "unsupported picture kind", false;
  }
}

}  // namespace qv
