// The version resource of Windows programs built here byte by byte: both
// image formats, files without one, and every way a file can be cut short.
#include "platform/peversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tempfolder.h"

namespace qv {
namespace {

struct ImageLayout {
  bool Plus = false;  // PE32+
  std::uint32_t VersionMS = 0x00040003;
  std::uint32_t VersionLS = 0x00000001;
  bool Resources = true;
  std::uint32_t Signature = 0xFEEF04BD;
};

void Put16(std::string& b, std::size_t at, std::uint32_t v) {
  if (b.size() < at + 2) b.resize(at + 2, '\0');
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

// A one-section image whose ".rsrc" section (RVA 0x1000, file offset 0x200)
// holds type 16 / id 1 / language 0x409 and a VS_VERSIONINFO.
std::string BuildImage(const ImageLayout& layout) {
  std::string b(0x200, '\0');
  Put16(b, 0, 0x5A4D);
  Put32(b, 0x3C, 0x40);
  Put32(b, 0x40, 0x00004550);
  const std::size_t coff = 0x44;
  const std::uint32_t optSize = layout.Plus ? 240 : 224;
  Put16(b, coff, layout.Plus ? 0x8664 : 0x14C);
  Put16(b, coff + 2, 1);
  Put16(b, coff + 16, optSize);
  const std::size_t opt = coff + 20;
  Put16(b, opt, layout.Plus ? 0x20B : 0x10B);
  Put32(b, opt + (layout.Plus ? 108 : 92), 16);
  const std::size_t dirs = opt + (layout.Plus ? 112 : 96);
  if (layout.Resources) {
    Put32(b, dirs + 16, 0x1000);
    Put32(b, dirs + 20, 0x100);
  }
  const std::size_t sec = opt + optSize;
  b.replace(sec, 5, ".rsrc");
  Put32(b, sec + 8, 0x100);
  Put32(b, sec + 12, 0x1000);
  Put32(b, sec + 16, 0x100);
  Put32(b, sec + 20, 0x200);

  const std::size_t r = 0x200;
  Put16(b, r + 14, 1);
  Put32(b, r + 16, 16);
  Put32(b, r + 20, 0x80000018);
  Put16(b, r + 0x18 + 14, 1);
  Put32(b, r + 0x18 + 16, 1);
  Put32(b, r + 0x18 + 20, 0x80000030);
  Put16(b, r + 0x30 + 14, 1);
  Put32(b, r + 0x30 + 16, 0x409);
  Put32(b, r + 0x30 + 20, 0x48);
  Put32(b, r + 0x48, 0x1058);
  Put32(b, r + 0x48 + 4, 92);
  const std::size_t v = r + 0x58;
  Put16(b, v, 92);
  Put16(b, v + 2, 52);
  const std::string key = "VS_VERSION_INFO";
  for (std::size_t i = 0; i < key.size(); ++i) Put16(b, v + 6 + 2 * i, key[i]);
  Put16(b, v + 6 + 2 * key.size(), 0);
  Put32(b, v + 40, layout.Signature);
  Put32(b, v + 40 + 8, layout.VersionMS);
  Put32(b, v + 40 + 12, layout.VersionLS);
  b.resize(0x300, '\0');
  return b;
}

TEST(PeVersion, ReadsTheFixedFileVersionOfBothImageFormats) {
  struct Case {
    const char* name;
    ImageLayout layout;
    const char* want;
  } cases[] = {
      {"PE32 4.3.0.1", {}, "4.3.0.1"},
      {"PE32+", {.Plus = true, .VersionMS = 0xFFFF0002, .VersionLS = 0x00070008}, "65535.2.7.8"},
      {"no resource table", {.Resources = false}, ""},
      {"wrong signature", {.Signature = 0xFEEF04BC}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FileVersionOfImage(BuildImage(c.layout)), c.want) << c.name;
}

TEST(PeVersion, DamagedFilesGiveNoVersionAndNoReadOutsideThem) {
  const std::string image = BuildImage({});
  // Every cut: the version lies at the end, so each shorter file has none.
  for (std::size_t n = 0; n < 0x200 + 0x58 + 40 + 16; ++n)
    EXPECT_EQ(FileVersionOfImage(std::string_view(image).substr(0, n)), "") << n;
  EXPECT_EQ(FileVersionOfImage(std::string(4096, '\xFF')), "");
  EXPECT_EQ(FileVersionOfImage("MZ"), "");

  // Offsets that point far outside the file.
  std::string bad = image;
  Put32(bad, 0x3C, 0xFFFFFFF0);
  EXPECT_EQ(FileVersionOfImage(bad), "");
  bad = image;
  Put32(bad, 0x200 + 20, 0xFFFFFFFF);  // subdirectory beyond the section
  EXPECT_EQ(FileVersionOfImage(bad), "");
  bad = image;
  Put32(bad, 0x200 + 0x48 + 4, 0xFFFFFFF0);  // data size beyond the section
  EXPECT_EQ(FileVersionOfImage(bad), "");
  bad = image;
  Put16(bad, 0x44 + 2, 0xFFFF);  // more section headers than the file holds
  EXPECT_EQ(FileVersionOfImage(bad), "");
}

TEST(PeVersion, ReadsAFileAndGivesNothingForAMissingOne) {
  testing::TempFolder tmp;
  EXPECT_EQ(GetFileVersionText(tmp.Write("hcrtf.exe", BuildImage({}))), "4.3.0.1");
  EXPECT_EQ(GetFileVersionText(tmp / "missing.exe"), "");
  EXPECT_EQ(GetFileVersionText(tmp.Write("empty.exe", "")), "");
}

}  // namespace
}  // namespace qv
