// The DIB and icon decoders and the JPEG encoder on small hand-built pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <png.h>

#include "templates/picture.h"
#include "tests/templates/dibbuilder.h"

namespace qv::testing_templates {
namespace {

std::string Palette(std::initializer_list<std::uint32_t> colours) {
  std::string s;
  for (std::uint32_t c : colours) Put32(s, c);  // 0x00RRGGBB stored as B, G, R, 0
  return s;
}

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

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
    SCOPED_TRACE(c.Name);
    TRgbImage image;
    std::string error;
    ASSERT_TRUE(DecodeDib(c.Dib, image, error)) << error;
    ASSERT_EQ(image.Width, 2);
    ASSERT_EQ(image.Height, 2);
    EXPECT_EQ(image.Pixel(0, 0), c.Expect[0]);
    EXPECT_EQ(image.Pixel(1, 0), c.Expect[1]);
    EXPECT_EQ(image.Pixel(0, 1), c.Expect[2]);
    EXPECT_EQ(image.Pixel(1, 1), c.Expect[3]);
  }
}

TEST(DibDecoder, BadInputFailsWithAReason) {
  const std::string pal = Palette({kBlack, kWhite});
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
    TRgbImage image;
    std::string error;
    EXPECT_FALSE(DecodeDib(dib, image, error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(DibDecoder, RleRunningPastThePictureStaysInside) {
  // Runs wider than the picture, deltas past the bottom, a cut-off stream.
  const std::string dib = MakeDib(2, 2, 8, 1, Palette({kBlack, kRed}),
                                  Bytes({255, 1, 0, 2, 200, 200, 9, 1, 0, 5, 1}), 2);
  TRgbImage image;
  std::string error;
  ASSERT_TRUE(DecodeDib(dib, image, error)) << error;
  EXPECT_EQ(image.Pixel(0, 1), kRed);
  EXPECT_EQ(image.Pixel(1, 1), kRed);
  EXPECT_EQ(image.Pixel(0, 0), kBlack);
}

TEST(DibDecoder, BmpFileUsesItsBitsOffset) {
  const std::string dib = MakeDib(1, 1, 24, 0, "", Bytes({0, 0, 255, 0}));
  std::string file = "BM";
  Put32(file, static_cast<std::uint32_t>(14 + dib.size() + 2));
  Put32(file, 0);
  Put32(file, 14 + 40 + 2);  // two bytes of padding before the bits
  file += dib.substr(0, 40) + "xx" + dib.substr(40);
  TRgbImage image;
  std::string error;
  ASSERT_TRUE(DecodeBmpFile(file, image, error)) << error;
  EXPECT_EQ(image.Pixel(0, 0), kRed);
  EXPECT_FALSE(DecodeBmpFile("BX" + file.substr(2), image, error));
}

TEST(IconDecoder, TakesTheLargestImageAndMasksItWhite) {
  // A 1 x 1 image and a 2 x 2 one; the larger is second in the directory.
  const std::string small = MakeDib(1, 2, 24, 0, "", Bytes({0, 255, 0, 0, 0, 0, 0, 0}));
  // 2 x 2 at 24 bits, bottom-up rows: blue blue / red red; AND mask sets
  // the bottom-left pixel transparent.
  const std::string large =
      MakeDib(2, 4, 24, 0, "",
              Bytes({255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0}) +
                  Bytes({0x80, 0, 0, 0, 0, 0, 0, 0}));
  std::string file;
  Put16(file, 0);
  Put16(file, 1);
  Put16(file, 2);
  const std::uint32_t first = 6 + 32;
  for (const auto& [side, body, at] :
       {std::tuple{1, &small, first}, std::tuple{2, &large, first + std::uint32_t(small.size())}}) {
    file += static_cast<char>(side);
    file += static_cast<char>(side);
    file += std::string(2, '\0');
    Put16(file, 1);
    Put16(file, 24);
    Put32(file, static_cast<std::uint32_t>(body->size()));
    Put32(file, at);
  }
  file += small + large;
  TRgbImage image;
  std::string error;
  ASSERT_TRUE(DecodeIconFile(file, image, error)) << error;
  ASSERT_EQ(image.Width, 2);
  ASSERT_EQ(image.Height, 2);
  EXPECT_EQ(image.Pixel(0, 0), kRed);
  EXPECT_EQ(image.Pixel(1, 0), kRed);
  EXPECT_EQ(image.Pixel(0, 1), kWhite);
  EXPECT_EQ(image.Pixel(1, 1), kBlue);
  EXPECT_FALSE(DecodeIconFile(file.substr(0, 30), image, error));
}

TEST(Metafile, PlaceableHeaderAndChecksum) {
  std::string hex;
  for (unsigned char c : PlaceableMetafileHeader(1200, 720)) {
    static const char digits[] = "0123456789abcdef";
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  EXPECT_EQ(hex, "d7cdc69a000000000000b004d002a00500000000d154");
}

// A 2 x 2 one-bit DIB: the top row blue, the bottom row red.
std::string TwoColourDib() {
  return MakeDib(2, 2, 1, 0, Palette({kRed, kBlue}), Bytes({0x00, 0, 0, 0, 0xC0, 0, 0, 0}));
}

TEST(Metafile, DibRecordsAreDrawnThroughTheWindow) {
  // STRETCHDIB over the whole window of a 1200 x 720 twip box: 80 x 48 pixels.
  const std::string stretch =
      PlaceableMetafileHeader(1200, 720) +
      Metafile(MetaRecord(0x020B, {0, 0}) + MetaRecord(0x020C, {100, 100}) +
               MetaRecord(0x0201, {0, 0}) +  // a vector record: skipped
               MetaRecord(0x0F43, {0, 2, 2, 0, 0, 100, 100, 0, 0}, TwoColourDib(), 0xCC0020));
  TRgbImage image;
  std::string error;
  int skipped = 0;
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
  EXPECT_EQ(image.Pixel(20, 24), kWhite);
  EXPECT_EQ(image.Pixel(60, 5), kBlue);
  EXPECT_EQ(image.Pixel(60, 40), kRed);

  const std::string vectorsOnly =
      PlaceableMetafileHeader(1200, 720) + Metafile(MetaRecord(0x0201, {0, 0}));
  EXPECT_FALSE(PlayMetafile(vectorsOnly, image, error, skipped));
  EXPECT_FALSE(PlayMetafile(stretch.substr(0, 30), image, error, skipped));
  EXPECT_FALSE(
      PlayMetafile(PlaceableMetafileHeader(1440 * 200, 10) + Metafile(""), image, error, skipped));
}

TEST(PngDecoder, AlphaBecomesWhiteAndBadBytesFail) {
  // 2 x 1 RGBA: opaque red, transparent green, written by libpng itself.
  const std::uint8_t rgba[] = {255, 0, 0, 255, 0, 255, 0, 0};
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = 2;
  png.height = 1;
  png.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  ASSERT_TRUE(png_image_write_get_memory_size(png, size, 0, rgba, 0, nullptr));
  std::string file(size, '\0');
  ASSERT_TRUE(png_image_write_to_memory(&png, file.data(), &size, 0, rgba, 0, nullptr));
  file.resize(size);
  TRgbImage image;
  std::string error;
  ASSERT_TRUE(DecodePng(file, image, error)) << error;
  ASSERT_EQ(image.Width, 2);
  ASSERT_EQ(image.Height, 1);
  EXPECT_EQ(image.Pixel(0, 0), kRed);
  EXPECT_EQ(image.Pixel(1, 0), kWhite);
  EXPECT_FALSE(DecodePng(file.substr(0, file.size() / 2), image, error));
  EXPECT_FALSE(DecodePng("not a png", image, error));
  EXPECT_FALSE(error.empty());
}

// Decodes JPEG bytes back to RGB with libjpeg.
struct TJpegTestError {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
};

bool DecodeJpeg(const std::string& bytes, TRgbImage& image) {
  jpeg_decompress_struct info{};
  TJpegTestError err{};
  info.err = jpeg_std_error(&err.Manager);
  err.Manager.error_exit = [](j_common_ptr c) {
    std::longjmp(reinterpret_cast<TJpegTestError*>(c->err)->Jump, 1);
  };
  if (setjmp(err.Jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  image.Width = static_cast<int>(info.output_width);
  image.Height = static_cast<int>(info.output_height);
  image.Pixels.resize(static_cast<std::size_t>(image.Width) * image.Height * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = image.Pixels.data() + std::size_t{info.output_scanline} * image.Width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

int ChannelDistance(std::uint32_t a, std::uint32_t b) {
  int worst = 0;
  for (int shift = 0; shift <= 16; shift += 8)
    worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                     static_cast<int>((b >> shift) & 0xFF)));
  return worst;
}

TEST(JpegEncoder, RoundTripsSizeAndColours) {
  TRgbImage image;
  std::string error;
  ASSERT_TRUE(image.Allocate(80, 48, error));
  for (int y = 0; y < 48; ++y)
    for (int x = 40; x < 80; ++x) image.SetPixel(x, y, kBlue);
  std::string jpeg;
  ASSERT_TRUE(EncodeJpeg(image, jpeg, error)) << error;
  ASSERT_TRUE(jpeg.starts_with("\xFF\xD8"));
  TRgbImage back;
  ASSERT_TRUE(DecodeJpeg(jpeg, back));
  EXPECT_EQ(back.Width, 80);
  EXPECT_EQ(back.Height, 48);
  EXPECT_LE(ChannelDistance(back.Pixel(10, 20), kWhite), 12);
  EXPECT_LE(ChannelDistance(back.Pixel(70, 20), kBlue), 12);
}

TEST(JpegEncoder, RefusesAnEmptyPicture) {
  std::string jpeg, error;
  EXPECT_FALSE(EncodeJpeg(TRgbImage{}, jpeg, error));
  EXPECT_FALSE(error.empty());
  TRgbImage big;
  EXPECT_FALSE(big.Allocate(kMaxPictureSide + 1, 1, error));
}

}  // namespace
}  // namespace qv::testing_templates
