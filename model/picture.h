// The one picture decoder of the program: pictures stored in sections (the
// "\pict" groups) and picture files named by bitmap references become a plain
// RGBA image.  The section editors draw that image, the HTML export encodes it,
// so a picture looks the same in both.
//
// Every decoder takes untrusted bytes (project files travel between authors,
// pictures come from the clipboard): each read is bounds-checked, each image is
// at most kMaxPictureSide pixels on a side, and a failure returns false with a
// short reason in `error` instead of throwing or ending the process.
//
// Bitmaps (DIBs, icons, metafiles) are opaque, as the system draws them; only
// PNG pictures and the transparent pixels of icons carry alpha.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/rtfpicture.h"

namespace qv {

// The largest width or height a decoded picture may have.  The fuzz build
// lowers it so that each input runs in milliseconds; the code paths are the
// same.
#ifndef QV_MAX_PICTURE_SIDE
#define QV_MAX_PICTURE_SIDE 8000
#endif
inline constexpr int kMaxPictureSide = QV_MAX_PICTURE_SIDE;

// 8-bit RGBA, rows top to bottom, four bytes a pixel (red, green, blue,
// alpha; alpha not premultiplied), no padding.
struct TRgbaImage {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Pixels;

  // Sizes the image and fills it with the opaque colour `fill` (0xRRGGBB);
  // false with a reason when a side is not in 1..kMaxPictureSide or the
  // memory is not there.
  bool Allocate(int width, int height, std::string& error, std::uint32_t fill = 0xFFFFFF);
  void SetPixel(int x, int y, std::uint32_t rgb, std::uint8_t alpha = 255) {
    std::uint8_t* p = &Pixels[(static_cast<std::size_t>(y) * Width + x) * 4];
    p[0] = static_cast<std::uint8_t>(rgb >> 16);
    p[1] = static_cast<std::uint8_t>(rgb >> 8);
    p[2] = static_cast<std::uint8_t>(rgb);
    p[3] = alpha;
  }
  // The colour as 0xRRGGBB, alpha left out.
  std::uint32_t Pixel(int x, int y) const {
    const std::uint8_t* p = &Pixels[(static_cast<std::size_t>(y) * Width + x) * 4];
    return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
  }
  std::uint8_t Alpha(int x, int y) const {
    return Pixels[(static_cast<std::size_t>(y) * Width + x) * 4 + 3];
  }
};

// A packed DIB: BITMAPINFOHEADER (or a larger info header, or the older
// BITMAPCOREHEADER), colour table or bit-field masks, then the bits.  1, 4, 8,
// 16, 24 and 32 bits a pixel, RLE4 and RLE8, bottom-up and top-down.
// `bitsOffset`, when not 0, is where the bits start counted from the start of
// `dib` (a file header's offset); otherwise they follow the colour table.
bool DecodeDib(std::string_view dib, TRgbaImage& image, std::string& error,
               std::size_t bitsOffset = 0);

// A ".bmp"/".dib" file: the 14-byte "BM" file header and a packed DIB.
bool DecodeBmpFile(std::string_view file, TRgbaImage& image, std::string& error);

// An ".ico" file: the largest of its images (DIB images only; the AND mask
// makes pixels transparent).
bool DecodeIconFile(std::string_view file, TRgbaImage& image, std::string& error);

// The 22-byte placeable metafile header for a picture of width x height
// twips (1440 units an inch) with its XOR checksum.
std::string PlaceableMetafileHeader(int width, int height);

// A placeable Windows metafile (".wmf"): an image of the header's box at 96
// pixels an inch, on white, with the DIB records (STRETCHDIB, DIBSTRETCHBLT,
// DIBBITBLT, SETDIBTODEV) drawn scaled into their destinations through the
// window origin and extent.  `skipped` counts the other records.  Fails when
// no DIB record draws.  A box larger than kMaxPictureSide pixels is drawn
// scaled down to fit.
bool PlayMetafile(std::string_view file, TRgbaImage& image, std::string& error, int& skipped);

// A metafile as a "\pict\wmetafile" group stores it: no placeable header
// (one in front is honoured), the box given as width x height twips.  Without
// a box (a side not above 0) the metafile's own window extent gives it in
// pixels, or else the first DIB record's destination.
bool PlayEmbeddedMetafile(std::string_view metafile, long widthTwips, long heightTwips,
                          TRgbaImage& image, std::string& error, int& skipped);

// An enhanced metafile: the bitmap of its first STRETCHDIBITS record, at the
// bitmap's own size (other records are not drawn).
bool DecodeEnhancedMetafile(std::string_view file, TRgbaImage& image, std::string& error);

// A PNG file (any colour type and depth) with its alpha.
bool DecodePng(std::string_view file, TRgbaImage& image, std::string& error);

// A JPEG file (baseline or progressive; grey, colour or CMYK).
bool DecodeJpeg(std::string_view file, TRgbaImage& image, std::string& error);

// The picture of a "\pict" group, by its kind: a DIB, a metafile (its box
// from the goal size, else the picture size, both read as twips), an
// enhanced metafile, PNG or JPEG.  Device-dependent bitmaps and other kinds
// fail.  `skipped` counts the metafile records that were not drawn.
bool DecodeRtfPicture(const RtfPicture& picture, TRgbaImage& image, std::string& error,
                      int& skipped);

}  // namespace qv
