// The picture decoders and the JPEG encoder on small hand-built pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <tuple>

#include <jpeglib.h>
#include <png.h>

#include "model/picture.h"
#include "tests/model/dibbuilder.h"

namespace qv::testing_pictures {
namespace {

// Feeds tiny pictures, built byte by byte in memory, to the DIB, BMP, icon, metafile, PNG, JPEG
// and RTF picture decoders and compares single pixels with values worked out by hand. Helpers such
// as Palette, Bytes, TwoColourDib and WriteJpeg produce the encoded strings; a decoder then fills
// a TRgbaImage and an error string. Success and size are checked with fatal assertions before
// pixels are read, so a failed decode ends the test instead of probing an empty image. Many tests
// go on to damaged or unsupported input, which must return false.
std::string Palette(std::initializer_list<std::uint32_t> colours) {
  std::string s;
  for (std::uint32_t c : colours) Put32(s, c);  // 0x00RRGGBB stored as B, G, R, 0
  return s;
}

// Takes ints so that values above 127 can stand in a braced list without a narrowing error.
// Appending one char at a time keeps zero bytes, which a C string literal would end at.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

// Written as 0xRRGGBB, the form in which Pixel() is compared. Alpha is not part of it and is
// checked separately through Alpha().
constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF,
                        kBlack = 0;

struct TDibCase {
  const char* Name;
  std::string Dib;
  // Expected pixels, rows top to bottom, of a 2 x 2 picture.
  std::uint32_t Expect[4];
};

TEST(DibDecoder, EveryDepthAndDirection) {
  const std::string pal = Palette({kBlack, kRed, kGreen, kBlue});
  // Stored rows are padded to 4 bytes. In "1 bit", 0x40 is binary 01 for the lower row (black,
  // white) and 0x80 is 10 for the upper one (white, black). In "4 bit", 0x23 gives indexes 2 and
  // 3, green and blue, at the bottom. In 5-5-5 the little-endian word 0x7C00 is full red, and its
  // 31 must widen to 255. The 5-6-5 case passes three channel masks where other cases pass a
  // palette. In RLE4, the run 2, 0x12 alternates the indexes 1 and 2.
  const std::vector<TDibCase> cases = {
      // Bottom-up: the first stored row is the lowest one.
      {"1 bit",
       MakeDib(2, 2, 1, 0, Palette({kBlack, kWhite}), Bytes({0x40, 0, 0, 0, 0x80, 0, 0, 0})),
       {kWhite, kBlack, kBlack, kWhite}},
      {"4 bit",
       MakeDib(2, 2, 4, 0, pal, Bytes({0x23, 0, 0, 0, 0x10, 0, 0, 0}), 4),
       {kRed, kBlack, kGreen, kBlue}},
      {"8 bit",
       MakeDib(2, 2, 8, 0, pal, Bytes({3, 2, 0, 0, 1, 0, 0, 0}), 4),
       {kRed, kBlack, kBlue, kGreen}},
      {"8 bit top-down",
       MakeDib(2, -2, 8, 0, pal, Bytes({3, 2, 0, 0, 1, 0, 0, 0}), 4),
       {kBlue, kGreen, kRed, kBlack}},
      {"16 bit 5-5-5",
       MakeDib(2, 2, 16, 0, "", Bytes({0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xFF, 0x7F})),
       {kBlue, kWhite, kRed, kGreen}},
      {"16 bit 5-6-5 fields",
       MakeDib(2, 2, 16, 3, Bytes({0, 0xF8, 0, 0, 0xE0, 7, 0, 0, 0x1F, 0, 0, 0}),
               Bytes({0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0, 0})),
       {kBlue, kBlack, kRed, kGreen}},
      {"24 bit",
       MakeDib(2, 2, 24, 0, "",
               Bytes({0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0})),
       {kBlue, kWhite, kRed, kGreen}},
      {"32 bit",
       MakeDib(2, 2, 32, 0, "", Bytes({255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0})),
       {kRed, kGreen, kBlue, kBlack}},
      // RLE8: a run of two index-1 pixels, end of line, then an absolute run
      // of three (padded; the third past the edge), end of picture.
      {"RLE8",
       MakeDib(2, 2, 8, 1, pal, Bytes({2, 1, 0, 0, 0, 3, 2, 3, 1, 0, 0, 1}), 4),
       {kGreen, kBlue, kRed, kRed}},
      {"RLE4",
       MakeDib(2, 2, 4, 2, pal, Bytes({2, 0x12, 0, 0, 2, 0x33, 0, 1}), 4),
       {kBlue, kBlue, kRed, kGreen}},
  };
  for (const TDibCase& c : cases) {
    // Adds the case name to a failure message, since the assertions below are shared by all cases.
    SCOPED_TRACE(c.Name);
    TRgbaImage image;
    std::string error;
    ASSERT_TRUE(DecodeDib(c.Dib, image, error)) << error;
    ASSERT_EQ(image.Width, 2);
    ASSERT_EQ(image.Height, 2);
    // Expect runs top-left, top-right, bottom-left, bottom-right, whatever direction the rows were
    // stored in.
    EXPECT_EQ(image.Pixel(0, 0), c.Expect[0]);
    EXPECT_EQ(image.Pixel(1, 0), c.Expect[1]);
    EXPECT_EQ(image.Pixel(0, 1), c.Expect[2]);
    EXPECT_EQ(image.Pixel(1, 1), c.Expect[3]);
  }
}

TEST(DibDecoder, BadInputFailsWithAReason) {
  const std::string pal = Palette({kBlack, kWhite});
  // Three groups: data that ends early, sides outside the permitted range, and depths or
  // compressions that cannot be read. The negative height shows that the limit applies to the size
  // of the number, not its sign. The last three cases carry the 4 bytes a 1 x 1 row needs, so they
  // fail for their format and not for missing data.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"short header", MakeDib(2, 2, 1, 0, pal, "").substr(0, 20)},
      {"truncated bits", MakeDib(2, 2, 24, 0, "", Bytes({1, 2, 3}))},
      {"too wide", MakeDib(kMaxPictureSide + 1, 1, 24, 0, "", std::string(24004, '\0'))},
      {"too tall", MakeDib(1, -(kMaxPictureSide + 1), 24, 0, "", "")},
      {"zero height", MakeDib(1, 0, 24, 0, "", "")},
      {"bit count 7", MakeDib(1, 1, 7, 0, "", std::string(4, '\0'))},
      {"JPEG compression", MakeDib(1, 1, 24, 4, "", std::string(4, '\0'))},
      {"RLE8 on 24 bits", MakeDib(1, 1, 24, 1, "", std::string(4, '\0'))},
  };
  for (const auto& [name, dib] : cases) {
    SCOPED_TRACE(name);
    TRgbaImage image;
    std::string error;
    EXPECT_FALSE(DecodeDib(dib, image, error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(DibDecoder, RleRunningPastThePictureStaysInside) {
  // Runs wider than the picture, deltas past the bottom, a cut-off stream.
  const std::string dib = MakeDib(2, 2, 8, 1, Palette({kBlack, kRed}),
                                  Bytes({255, 1, 0, 2, 200, 200, 9, 1, 0, 5, 1}), 2);
  // Traced: 255, 1 is a red run of 255 pixels on the bottom row, of which two fit. 0, 2, 200, 200
  // moves far outside, so the run 9, 1 draws nothing. 0, 5 announces five literal pixels but one
  // byte is left. The decode still counts as a success.
  TRgbaImage image;
  std::string error;
  ASSERT_TRUE(DecodeDib(dib, image, error)) << error;
  EXPECT_EQ(image.Pixel(0, 1), kRed);
  EXPECT_EQ(image.Pixel(1, 1), kRed);
  // The surplus of the long run must be dropped, not wrapped onto the next row.
  EXPECT_EQ(image.Pixel(0, 0), kBlack);
}

TEST(DibDecoder, BmpFileUsesItsBitsOffset) {
  const std::string dib = MakeDib(1, 1, 24, 0, "", Bytes({0, 0, 255, 0}));
  std::string file = "BM";
  // The file header takes 14 bytes: the two letters, the file size, a reserved field and the
  // offset of the bits. Here the DIB is 44 bytes, so the size is 60 and the bits start at 56.
  Put32(file, static_cast<std::uint32_t>(14 + dib.size() + 2));
  Put32(file, 0);
  Put32(file, 14 + 40 + 2);  // two bytes of padding before the bits
  // A decoder that took the bits straight after the 40-byte header would read the "xx" as blue and
  // green and miss the red pixel.
  file += dib.substr(0, 40) + "xx" + dib.substr(40);
  TRgbaImage image;
  std::string error;
  ASSERT_TRUE(DecodeBmpFile(file, image, error)) << error;
  EXPECT_EQ(image.Pixel(0, 0), kRed);
  // Only the signature differs from the file that was just accepted.
  EXPECT_FALSE(DecodeBmpFile("BX" + file.substr(2), image, error));
}

// An icon's DIB header states twice the real height, because the colour rows are followed by the
// rows of the one-bit AND mask: 2 for the 1 x 1 image, 4 for the 2 x 2 one. The small image is
// green, a colour the larger lacks, so picking the wrong one would show.
TEST(IconDecoder, TakesTheLargestImageAndMasksItTransparent) {
  // A 1 x 1 image and a 2 x 2 one; the larger is second in the directory.
  const std::string small = MakeDib(1, 2, 24, 0, "", Bytes({0, 255, 0, 0, 0, 0, 0, 0}));
  // 2 x 2 at 24 bits, bottom-up rows: blue blue / red red; AND mask sets
  // the bottom-left pixel transparent.
  const std::string large =
      MakeDib(2, 4, 24, 0, "",
              Bytes({255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0}) +
                  Bytes({0x80, 0, 0, 0, 0, 0, 0, 0}));
  std::string file;
  // The directory header is three words: reserved 0, type 1 for an icon, and the number of images.
  Put16(file, 0);
  Put16(file, 1);
  Put16(file, 2);
  // Image data starts after the 6-byte header and two 16-byte entries, at 38. The small image is
  // 40 + 4 + 4 = 48 bytes, so the large one starts at 86.
  const std::uint32_t first = 6 + 32;
  for (const auto& [side, body, at] :
       {std::tuple{1, &small, first}, std::tuple{2, &large, first + std::uint32_t(small.size())}}) {
    // Entries give the visible side, not the doubled height of the DIB header.
    file += static_cast<char>(side);
    file += static_cast<char>(side);
    file += std::string(2, '\0');
    Put16(file, 1);
    Put16(file, 24);
    Put32(file, static_cast<std::uint32_t>(body->size()));
    Put32(file, at);
  }
  file += small + large;
  TRgbaImage image;
  std::string error;
  ASSERT_TRUE(DecodeIconFile(file, image, error)) << error;
  ASSERT_EQ(image.Width, 2);
  ASSERT_EQ(image.Height, 2);
  EXPECT_EQ(image.Pixel(0, 0), kRed);
  EXPECT_EQ(image.Pixel(1, 0), kRed);
  // The stored colour here is blue, but a masked pixel comes out white with alpha 0.
  EXPECT_EQ(image.Pixel(0, 1), kWhite);
  EXPECT_EQ(image.Alpha(0, 1), 0);
  EXPECT_EQ(image.Pixel(1, 1), kBlue);
  EXPECT_EQ(image.Alpha(1, 1), 255);
  // 30 bytes end inside the second directory entry, which spans 22 to 38.
  EXPECT_FALSE(DecodeIconFile(file.substr(0, 30), image, error));
}

TEST(Metafile, PlaceableHeaderAndChecksum) {
  std::string hex;
  // The unsigned type matters: with a signed char, bytes from 0x80 up would give negative indexes
  // into digits.
  for (unsigned char c : PlaceableMetafileHeader(1200, 720)) {
    static const char digits[] = "0123456789abcdef";
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  // Words are little-endian: b004 is 1200, d002 is 720 and a005 is 1440 units per inch. The last
  // word is the XOR of the ten before it: 0xCDD7 ^ 0x9AC6 ^ 0x04B0 ^ 0x02D0 ^ 0x05A0 = 0x54D1,
  // stored as d154.
  EXPECT_EQ(hex, "d7cdc69a000000000000b004d002a00500000000d154");
}

// A 2 x 2 one-bit DIB: the top row blue, the bottom row red.
std::string TwoColourDib() {
  // The first stored row is the bottom one: 0x00 selects entry 0, red, twice. The top two bits of
  // 0xC0 select entry 1, blue, twice.
  return MakeDib(2, 2, 1, 0, Palette({kRed, kBlue}), Bytes({0x00, 0, 0, 0, 0xC0, 0, 0, 0}));
}

TEST(Metafile, DibRecordsAreDrawnThroughTheWindow) {
  // STRETCHDIB over the whole window of a 1200 x 720 twip box: 80 x 48 pixels.
  const std::string stretch =
      PlaceableMetafileHeader(1200, 720) +
      Metafile(MetaRecord(0x020B, {0, 0}) + MetaRecord(0x020C, {100, 100}) +
               MetaRecord(0x0201, {0, 0}) +  // a vector record: skipped
               MetaRecord(0x0F43, {0, 2, 2, 0, 0, 100, 100, 0, 0}, TwoColourDib(), 0xCC0020));
  TRgbaImage image;
  std::string error;
  int skipped = 0;
  // At 1440 twips and 96 pixels to the inch a pixel is 15 twips, hence 80 x 48. Record parameters
  // are stored last argument first, so the words 100, 100, 0, 0 are height, width, y and x of the
  // destination.
  ASSERT_TRUE(PlayMetafile(stretch, image, error, skipped)) << error;
  EXPECT_EQ(skipped, 1);
  ASSERT_EQ(image.Width, 80);
  ASSERT_EQ(image.Height, 48);
  EXPECT_EQ(image.Pixel(5, 5), kBlue);
  EXPECT_EQ(image.Pixel(75, 40), kRed);

  // DIBBITBLT at (100, 50) under a window origin of (50, 50): the right half.
  const std::string blt =
      PlaceableMetafileHeader(1200, 720) +
      Metafile(MetaRecord(0x020B, {50, 50}) + MetaRecord(0x020C, {100, 100}) +
               MetaRecord(0x0940, {0, 0, 100, 50, 50, 100}, TwoColourDib(), 0xCC0020));
  ASSERT_TRUE(PlayMetafile(blt, image, error, skipped)) << error;
  // Window x 100 less the origin 50 is half of the extent 100, so drawing starts at pixel 40. What
  // lies left of it keeps the white background.
  EXPECT_EQ(image.Pixel(20, 24), kWhite);
  EXPECT_EQ(image.Pixel(60, 5), kBlue);
  EXPECT_EQ(image.Pixel(60, 40), kRed);

  const std::string vectorsOnly =
      PlaceableMetafileHeader(1200, 720) + Metafile(MetaRecord(0x0201, {0, 0}));
  // A metafile that yields no bitmap is a failure, although skipping a vector record beside a
  // bitmap is not.
  EXPECT_FALSE(PlayMetafile(vectorsOnly, image, error, skipped));
  // Cuts inside the metafile's own header: 22 bytes are the placeable one, and 8 of the next 18
  // remain.
  EXPECT_FALSE(PlayMetafile(stretch.substr(0, 30), image, error, skipped));
  EXPECT_FALSE(
      PlayMetafile(PlaceableMetafileHeader(1440 * 200, 10) + Metafile(""), image, error, skipped));
}

TEST(PngDecoder, AlphaIsKeptAndBadBytesFail) {
  // 2 x 1 RGBA: opaque red, transparent green, written by libpng itself.
  const std::uint8_t rgba[] = {255, 0, 0, 255, 0, 255, 0, 0};
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = 2;
  png.height = 1;
  png.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // The first call only measures, so that the string can be allocated before the real write.
  ASSERT_TRUE(png_image_write_get_memory_size(png, size, 0, rgba, 0, nullptr));
  std::string file(size, '\0');
  ASSERT_TRUE(png_image_write_to_memory(&png, file.data(), &size, 0, rgba, 0, nullptr));
  // The write sets size to the bytes it produced; trimming keeps unused bytes out of the file.
  file.resize(size);
  TRgbaImage image;
  std::string error;
  ASSERT_TRUE(DecodePng(file, image, error)) << error;
  ASSERT_EQ(image.Width, 2);
  ASSERT_EQ(image.Height, 1);
  EXPECT_EQ(image.Pixel(0, 0), kRed);
  EXPECT_EQ(image.Alpha(0, 0), 255);
  EXPECT_EQ(image.Alpha(1, 0), 0);
  EXPECT_FALSE(DecodePng(file.substr(0, file.size() / 2), image, error));
  EXPECT_FALSE(DecodePng("not a png", image, error));
  EXPECT_FALSE(error.empty());
}

// A JPEG written by libjpeg from `pixels` (rows of `components` bytes).
std::string WriteJpeg(int width, int height, int components, J_COLOR_SPACE space,
                      const std::vector<std::uint8_t>& pixels) {
  jpeg_compress_struct info{};
  jpeg_error_mgr err{};
  // The error handler must be in place before jpeg_create_compress, which may already report
  // through it. The standard handler exits the process on a fatal error, so there is no failure to
  // return here.
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  // A null buffer makes jpeg_mem_dest allocate one, which the caller then owns.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = components;
  info.in_color_space = space;
  // The defaults depend on in_color_space, so that field is set first. Quality comes after, or the
  // defaults would replace it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // libjpeg's row type is not const, though compression only reads the row. jpeg_write_scanlines
    // advances next_scanline, which moves the loop on.
    JSAMPROW row =
        const_cast<JSAMPROW>(pixels.data() + std::size_t{info.next_scanline} * width * components);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // buffer and size are final only after jpeg_finish_compress. Destroying the compressor does not
  // release the buffer, so it is copied and then freed by hand.
  std::string out(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return out;
}

TEST(JpegDecoder, ColourGreyAndAdobeCmyk) {
  struct Case {
    const char* Name;
    int Components;
    J_COLOR_SPACE Space;
    std::vector<std::uint8_t> Pixel;
    std::uint32_t Expect;
  };
  const std::vector<Case> cases = {
      {"colour", 3, JCS_RGB, {200, 40, 90}, 0xC8285A},
      {"grey", 1, JCS_GRAYSCALE, {120}, 0x787878},
      // Stored inverted (255 = no ink): cyan ink only.
      {"cmyk", 4, JCS_CMYK, {0, 255, 255, 255}, 0x00FFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::uint8_t> pixels;
    // A flat colour leaves no edges for the lossy coding to blur, so one probe stands for the
    // whole picture.
    for (int i = 0; i < 16 * 8; ++i) pixels.insert(pixels.end(), c.Pixel.begin(), c.Pixel.end());
    const std::string jpeg = WriteJpeg(16, 8, c.Components, c.Space, pixels);
    TRgbaImage image;
    std::string error;
    ASSERT_TRUE(DecodeJpeg(jpeg, image, error)) << error;
    ASSERT_EQ(image.Width, 16);
    ASSERT_EQ(image.Height, 8);
    // JPEG does not return exact values, even at quality 95, so a small distance is allowed.
    EXPECT_LE(ChannelDistance(image.Pixel(5, 5), c.Expect), 4);
    EXPECT_EQ(image.Alpha(5, 5), 255);
    // 40 bytes end among the header tables, before any image data.
    EXPECT_FALSE(DecodeJpeg(jpeg.substr(0, 40), image, error));
    EXPECT_FALSE(error.empty());
  }
  TRgbaImage image;
  std::string error;
  EXPECT_FALSE(DecodeJpeg("not a jpeg", image, error));
}

// Records of a metafile as a "\pict\wmetafile8" group stores it (no
// placeable header), the box in twips.
struct TEmbeddedCase {
  const char* Name;
  std::string Metafile;
  long Width, Height;  // twips; 0 for none
  int ExpectWidth, ExpectHeight;
  // Probes: x, y, colour.
  std::vector<std::tuple<int, int, std::uint32_t>> Probes;
};

TEST(Metafile, EmbeddedBoxesAndRecords) {
  const std::string stretch =
      MetaRecord(0x0F43, {0, 2, 2, 0, 0, 100, 100, 0, 0}, TwoColourDib(), 0xCC0020);
  const std::string full = Metafile(MetaRecord(0x020C, {100, 100}) + stretch);
  // The last record claims a word more than there is (and no end record).
  std::string longer = stretch;
  // The first byte is the low byte of the record's length, counted in 16-bit words. The string
  // itself keeps its length, so full.size() below still fits.
  longer[0] = static_cast<char>(longer[0] + 1);
  // The 6 bytes removed are the end record: a length of 3 words and function 0.
  const std::string cut =
      Metafile(MetaRecord(0x020C, {100, 100}) + longer).substr(0, full.size() - 6);
  // The size comes from a placeable header if there is one, then from the goal size, the window
  // extent and at last the destination. 45000 x 1500 twips over 15 give 3000 x 100 pixels. 288000
  // x 1440 would be 19200 x 96; a height of 40 shows both sides shrinking by one factor. In
  // SETDIBTODEV the extent is 4 wide and 2 high, one unit per pixel, and the DIB starts at x = 2,
  // leaving the left half white.
  const std::vector<TEmbeddedCase> cases = {
      {"goal size", full, 1200, 720, 80, 48, {{5, 5, kBlue}, {75, 40, kRed}}},
      {"no size: the window extent in pixels",
       full,
       0,
       0,
       100,
       100,
       {{5, 5, kBlue}, {95, 95, kRed}}},
      {"no size and no window: the destination",
       Metafile(MetaRecord(0x0F43, {0, 2, 2, 0, 0, 4, 6, 0, 0}, TwoColourDib(), 0xCC0020)),
       0,
       0,
       6,
       4,
       {{0, 0, kBlue}, {5, 3, kRed}}},
      {"a placeable header in front wins",
       PlaceableMetafileHeader(300, 150) + full,
       1200,
       720,
       20,
       10,
       {{1, 1, kBlue}, {19, 9, kRed}}},
      // 45000 twips do not fit the placeable header's 16 bits.
      {"wider than 16 bits of twips", full, 45000, 1500, 3000, 100, {{2999, 99, kRed}}},
      {"scaled down to the largest side", full, 1440 * 200, 1440, kMaxPictureSide, 40, {}},
      {"a last record cut short", cut, 1200, 720, 80, 48, {{5, 5, kBlue}, {75, 40, kRed}}},
      {"SETDIBTODEV",
       Metafile(MetaRecord(0x020C, {2, 4}) +
                MetaRecord(0x0D33, {0, 2, 0, 0, 0, 2, 2, 0, 2}, TwoColourDib())),
       60,
       30,
       4,
       2,
       {{0, 0, kWhite}, {2, 0, kBlue}, {3, 1, kRed}}},
  };
  for (const TEmbeddedCase& c : cases) {
    SCOPED_TRACE(c.Name);
    RtfPicture picture;
    picture.format = RtfPictureFormat::Wmf;
    picture.goalw = static_cast<int>(c.Width);
    picture.goalh = static_cast<int>(c.Height);
    picture.data = c.Metafile;
    TRgbaImage image;
    std::string error;
    // Starts at -1 so that the 0 expected below proves the decoder set it.
    int skipped = -1;
    ASSERT_TRUE(DecodeRtfPicture(picture, image, error, skipped)) << error;
    EXPECT_EQ(skipped, 0);
    ASSERT_EQ(image.Width, c.ExpectWidth);
    ASSERT_EQ(image.Height, c.ExpectHeight);
    for (const auto& [x, y, colour] : c.Probes)
      EXPECT_EQ(image.Pixel(x, y), colour) << x << "," << y;
  }
  RtfPicture vectors;
  vectors.format = RtfPictureFormat::Wmf;
  vectors.data = Metafile(MetaRecord(0x0201, {0, 0}));
  TRgbaImage image;
  std::string error;
  int skipped = 0;
  EXPECT_FALSE(DecodeRtfPicture(vectors, image, error, skipped));
  EXPECT_FALSE(error.empty());
}

TEST(PictureKinds, EachKindOfAPictGroup) {
  const std::string dib = TwoColourDib();
  RtfPicture picture;
  TRgbaImage image;
  std::string error;
  int skipped = 0;
  picture.format = RtfPictureFormat::Emf;
  // 40 + 8 is where the bits begin in the DIB: after its header and two 4-byte palette entries.
  picture.data = EnhancedMetafile(dib, 40 + 8);
  ASSERT_TRUE(DecodeRtfPicture(picture, image, error, skipped)) << error;
  EXPECT_EQ(image.Width, 2);
  EXPECT_EQ(image.Pixel(0, 0), kBlue);
  EXPECT_EQ(image.Pixel(1, 1), kRed);
  // 60 bytes do not even hold the header record of an enhanced metafile, which takes at least 88.
  picture.data = EnhancedMetafile(dib, 40 + 8).substr(0, 60);
  EXPECT_FALSE(DecodeRtfPicture(picture, image, error, skipped));

  picture.format = RtfPictureFormat::Dib;
  picture.data = dib;
  ASSERT_TRUE(DecodeRtfPicture(picture, image, error, skipped)) << error;
  EXPECT_EQ(image.Pixel(0, 1), kRed);
  // Bit fields with an alpha mask: the colour is read, the alpha (as the
  // system draws a DIB) is not.
  picture.data =
      MakeDib(1, 1, 32, 6, Bytes({0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF}),
              Bytes({0x10, 0x20, 0x30, 0}));
  ASSERT_TRUE(DecodeRtfPicture(picture, image, error, skipped)) << error;
  // The bytes 0x10, 0x20, 0x30 are blue, green and red under the masks. The fourth is 0, yet the
  // pixel must come out opaque.
  EXPECT_EQ(image.Pixel(0, 0), 0x302010u);
  EXPECT_EQ(image.Alpha(0, 0), 255);

  for (RtfPictureFormat refused :
       {RtfPictureFormat::Ddb, RtfPictureFormat::Other, RtfPictureFormat::None}) {
    picture.format = refused;
    // These are bytes that decode under the Dib format, so the format alone causes the refusal.
    picture.data = dib;
    EXPECT_FALSE(DecodeRtfPicture(picture, image, error, skipped));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace qv::testing_pictures
