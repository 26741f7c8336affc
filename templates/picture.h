// Pictures for exported pages: a small RGB image, the decoders for the picture
// kinds stored in topics and bitmap references, and the one JPEG encoder.
//
// Every decoder takes untrusted bytes (project files travel between authors,
// pictures come from the clipboard): each read is bounds-checked, each image is
// at most kMaxPictureSide pixels on a side, and a failure returns false with a
// short reason in `error` instead of throwing or ending the process.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The largest width or height a decoded picture may have.
inline constexpr int kMaxPictureSide = 8000;

// 8-bit RGB, rows top to bottom, three bytes a pixel, no padding.
struct TRgbImage {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Pixels;

  // Sizes the image and fills it with `fill` (0xRRGGBB); false with a reason
  // when a side is not in 1..kMaxPictureSide or the memory is not there.
  bool Allocate(int width, int height, std::string& error, std::uint32_t fill = 0xFFFFFF);
  void SetPixel(int x, int y, std::uint32_t rgb) {
    std::uint8_t* p = &Pixels[(static_cast<std::size_t>(y) * Width + x) * 3];
    p[0] = static_cast<std::uint8_t>(rgb >> 16);
    p[1] = static_cast<std::uint8_t>(rgb >> 8);
    p[2] = static_cast<std::uint8_t>(rgb);
  }
  std::uint32_t Pixel(int x, int y) const {
    const std::uint8_t* p = &Pixels[(static_cast<std::size_t>(y) * Width + x) * 3];
    return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
  }
};

// A packed DIB: BITMAPINFOHEADER (or the older BITMAPCOREHEADER), colour
// table or bit-field masks, then the bits.  1, 4, 8, 16, 24 and 32 bits a
// pixel, RLE4 and RLE8, bottom-up and top-down.  `bitsOffset`, when not 0, is
// where the bits start counted from the start of `dib` (a file header's
// offset); otherwise they follow the colour table.
bool DecodeDib(std::string_view dib, TRgbImage& image, std::string& error,
               std::size_t bitsOffset = 0);

// A ".bmp"/".dib" file: the 14-byte "BM" file header and a packed DIB.
bool DecodeBmpFile(std::string_view file, TRgbImage& image, std::string& error);

// An ".ico" file: the largest of its images (DIB images only; the AND mask
// paints transparent pixels white).
bool DecodeIconFile(std::string_view file, TRgbImage& image, std::string& error);

// The 22-byte placeable metafile header for a picture of width x height
// twips (1440 units an inch) with its XOR checksum.
std::string PlaceableMetafileHeader(int width, int height);

// A placeable Windows metafile (".wmf", or an embedded one behind the header
// above): an image of the header's box at 96 pixels an inch, on white, with
// the DIB records drawn scaled into their destinations through the window
// origin and extent.  `skipped` counts the other records.  Fails when no DIB
// record draws.
bool PlayMetafile(std::string_view file, TRgbImage& image, std::string& error, int& skipped);

// A PNG file (any colour type and depth) composited on white.
bool DecodePng(std::string_view file, TRgbImage& image, std::string& error);

// Baseline JPEG at quality 75 into `out`.
bool EncodeJpeg(const TRgbImage& image, std::string& out, std::string& error);

}  // namespace qv
