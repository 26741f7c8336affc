// The JPEG encoder of the export on decoded pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "model/picture.h"
#include "templates/jpegencoder.h"
#include "tests/model/dibbuilder.h"

namespace qv::testing_templates {
namespace {

using qv::testing_pictures::ChannelDistance;

constexpr std::uint32_t kBlue = 0x0000FF, kWhite = 0xFFFFFF;

TEST(JpegEncoder, RoundTripsSizeAndColours) {
  TRgbaImage image;
  std::string error;
  ASSERT_TRUE(image.Allocate(80, 48, error));
  // Only the right half is painted; the left half stays as Allocate made it and has to come back
  // white.
  for (int y = 0; y < 48; ++y)
    for (int x = 40; x < 80; ++x) image.SetPixel(x, y, kBlue);
  std::string jpeg;
  ASSERT_TRUE(EncodeJpeg(image, jpeg, error)) << error;
  ASSERT_TRUE(jpeg.starts_with("\xFF\xD8"));
  TRgbaImage back;
  ASSERT_TRUE(DecodeJpeg(jpeg, back, error)) << error;
  EXPECT_EQ(back.Width, 80);
  EXPECT_EQ(back.Height, 48);
  // JPEG is lossy, so colours are compared with a tolerance, at points 30 pixels either side of
  // the colour edge at x = 40, clear of the blocks that touch it.
  EXPECT_LE(ChannelDistance(back.Pixel(10, 20), kWhite), 12);
  EXPECT_LE(ChannelDistance(back.Pixel(70, 20), kBlue), 12);
}

TEST(JpegEncoder, LaysTransparentPixelsOnWhiteAsThePageShowsThem) {
  // Half-transparent red over white blends to (255, 128, 128) in the stored
  // values, as the editor and a browser draw it.
  TRgbaImage image;
  std::string error;
  ASSERT_TRUE(image.Allocate(16, 16, error));
  // The right half is green with alpha 0: an encoder that merely dropped the alpha would write
  // green there instead of white.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) image.SetPixel(x, y, x < 8 ? 0xFF0000 : 0x00FF00, x < 8 ? 128 : 0);
  std::string jpeg;
  ASSERT_TRUE(EncodeJpeg(image, jpeg, error)) << error;
  TRgbaImage back;
  ASSERT_TRUE(DecodeJpeg(jpeg, back, error)) << error;
  EXPECT_LE(ChannelDistance(back.Pixel(2, 8), 0xFF8080), 6);
  EXPECT_LE(ChannelDistance(back.Pixel(13, 8), kWhite), 6);
}

TEST(JpegEncoder, RefusesAnEmptyPicture) {
  std::string jpeg, error;
  EXPECT_FALSE(EncodeJpeg(TRgbaImage{}, jpeg, error));
  EXPECT_FALSE(error.empty());
  TRgbaImage big;
  // One pixel over the limit on one side is enough for a refusal, however small the other side is.
  EXPECT_FALSE(big.Allocate(kMaxPictureSide + 1, 1, error));
}

}  // namespace
}  // namespace qv::testing_templates
