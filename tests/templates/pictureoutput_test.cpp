// Embedded pictures of stored sections written as JPEG files beside the pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <png.h>

#include "flavourproject.h"
#include "model/picture.h"
#include "model/topicsearch.h"
#include "recording.h"
#include "templates/htmltemplate.h"
#include "tests/model/dibbuilder.h"

namespace qv::testing_templates {
namespace {

using namespace qv::testing_pictures;

// Two lowercase digits per byte, high half first. The loop variable is unsigned so that a byte
// such as 0xFF gives "ff" and not a negative index into the digits.
std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// A 2 x 1 24-bit DIB as RTF hex, broken over lines as the editor stores it.
std::string DibHex() {
  // A row is padded to a multiple of four bytes: two pixels take 6, so 2 zero bytes follow. The
  // explicit length 8 is needed because the literal starts with a zero byte.
  const std::string dib =
      MakeDib(2, 1, 24, 0, "", std::string("\x00\x00\xff\xff\x00\x00\x00\x00", 8));
  const std::string hex = Hex(dib);
  // The break comes after 40 digits, between two whole bytes, so the reader has to skip CR LF
  // inside the hex data.
  return hex.substr(0, 40) + "\r\n" + hex.substr(40);
}

class PictureOutputTest : public ::testing::Test {
 protected:
  // Sets by hand what ConvertRtf needs here, since these tests convert single sections and never
  // call Generate. Numbered pictures take their name from ProjectFileName: "Lib.tpc" gives
  // Lib1.jpg, Lib2.jpg and so on.
  PictureOutputTest() {
    engine.LogList = &log;
    engine.TopicsTree = &p.topics;
    engine.HierarchyTree = &p.hierarchy;
    engine.ContentsTree = &p.contents;
    engine.TemplateName = "Main";
    engine.TopicIndex = std::make_unique<TTopicSearchList>(&p.topics);
    engine.ExportFolder = tmp.Path() + "/";
    engine.PageFolder = tmp.Path() + "/";
    engine.BaseFolder = tmp.Path();
    engine.ProjectFileName = "Lib.tpc";
  }
  // Each call uses the same engine, so the picture number runs on from one call to the next within
  // a test.
  std::string Convert(const std::string& rtf, const sPageOptions& options = {}) {
    TRtfProps section;
    section.Text = rtf;
    return engine.ConvertRtf(section, options);
  }
  std::vector<std::string> LogLines() const {
    std::vector<std::string> out;
    for (int i = 0; i < log.Count(); ++i) out.push_back(log.Line(i));
    return out;
  }

  // The engine is declared last and so destroyed first: it holds plain pointers to the log and the
  // project's trees.
  TempFolder tmp;
  FlavourProject p;
  TMessageLog log;
  THelpHtmlTemplate engine{nullptr};
};

TEST_F(PictureOutputTest, NamesRunAcrossPagesAndControlWordsStayOutOfTheHex) {
  // The nested group and the control words carry digits of their own (1, 100, 53, 26); one of them
  // taken for picture data would shift the hex and spoil the bitmap.
  const std::string pict =
      "{\\pict{\\*\\picprop{\\sp{\\sn x}{\\sv 1}}}\\picscalex100\\picw53\\pich26"
      "\\picwgoal30\\pichgoal15\\dibitmap0 " +
      DibHex() + "}";
  EXPECT_EQ(Convert("a" + pict + "b" + pict + "c\\par"),
            "<div>a<img src=\"Lib1.jpg\"> b<img src=\"Lib2.jpg\"> c</div>");
  sPageOptions xml;
  xml.Xml = "p";
  // The XML option closes the tag with "/>", and the third picture gets number 3 although it
  // belongs to another conversion.
  EXPECT_NE(Convert(pict, xml).find("<img src=\"Lib3.jpg\"/> "), std::string::npos);
  EXPECT_EQ(FilesBelow(tmp.Path()), (std::vector<std::string>{"Lib1.jpg", "Lib2.jpg", "Lib3.jpg"}));
  EXPECT_TRUE(ReadText(tmp / "Lib1.jpg").starts_with("\xFF\xD8\xFF"));
  EXPECT_EQ(LogLines(), std::vector<std::string>{});
}

TEST_F(PictureOutputTest, EditorMetafileBecomesAJpeg) {
  std::string dib = MakeDib(1, 1, 24, 0, "", std::string("\x00\x00\xff\x00", 4));
  const std::string wmf =
      Metafile(MetaRecord(0x020C, {10, 10}) +
               MetaRecord(0x0F43, {0, 1, 1, 0, 0, 10, 10, 0, 0}, dib, 0xCC0020));
  EXPECT_EQ(
      Convert("{\\pict\\wmetafile8\\picw26\\pich26\\picwgoal1200\\pichgoal720 " + Hex(wmf) + "}"),
      "<img src=\"Lib1.jpg\">  ");
  EXPECT_TRUE(ReadText(tmp / "Lib1.jpg").starts_with("\xFF\xD8\xFF"));
  EXPECT_EQ(LogLines(), std::vector<std::string>{});
}

TEST_F(PictureOutputTest, JpegBlipIsWrittenAsItStands) {
  // These bytes are no decodable picture, so they can only arrive unchanged if the blip is copied
  // without decoding it.
  const std::string jpeg("\xFF\xD8\xFF\xE0 not re-encoded {}\\", 22);
  Convert("{\\pict\\jpegblip " + Hex(jpeg) + "}");
  EXPECT_EQ(ReadText(tmp / "Lib1.jpg"), jpeg);
  // The same data in binary form: the count after \bin says how many raw bytes follow the single
  // space, and the braces among them are not RTF.
  Convert("{\\pict\\jpegblip\\bin" + std::to_string(jpeg.size()) + " " + jpeg + "}");
  EXPECT_EQ(ReadText(tmp / "Lib2.jpg"), jpeg);
}

TEST_F(PictureOutputTest, AFailedPictureIsLoggedAndTheNextKeepsItsNumber) {
  // The first two pictures are too short to decode. Each still uses up its number but leaves no
  // tag in the text, so the good one becomes Lib3.jpg.
  EXPECT_EQ(Convert("a{\\pict\\dibitmap0 0102}b{\\pict\\emfblip 00}c{\\pict\\dibitmap0 " +
                    DibHex() + "}"),
            "abc<img src=\"Lib3.jpg\">  ");
  const auto lines = LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("ERROR: Picture not written: Lib1.jpg: ")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("ERROR: Picture not written: Lib2.jpg: ")) << lines[1];
  EXPECT_EQ(engine.ErrorCount, 2);  // the export's result says so
  EXPECT_EQ(FilesBelow(tmp.Path()), (std::vector<std::string>{"Lib3.jpg"}));
}

TEST_F(PictureOutputTest, ObjectAndShapePictureGiveOneFileEach) {
  // Only the picture in the result group stands for the object; the class name and the object data
  // must not show up in the text.
  const std::string object =
      "{\\object\\objemb{\\*\\objclass Paint}{\\*\\objdata 0102}"
      "{\\result{\\pict\\dibitmap0 " +
      DibHex() + "}}}";
  // A shape stores its picture twice, once for readers that know \shppict and once for those that
  // don't. Writing both would give a third file.
  const std::string shape = "{\\*\\shppict{\\pict\\dibitmap0 " + DibHex() +
                            "}}{\\nonshppict{\\pict\\dibitmap0 " + DibHex() + "}}";
  EXPECT_EQ(Convert("a" + object + "b" + shape + "c"),
            "a<img src=\"Lib1.jpg\"> b<img src=\"Lib2.jpg\"> c ");
  EXPECT_EQ(FilesBelow(tmp.Path()), (std::vector<std::string>{"Lib1.jpg", "Lib2.jpg"}));
  EXPECT_EQ(LogLines(), std::vector<std::string>{});
}

// Binary data is data: a brace in it closes no group, of the picture or of
// the object around it.
TEST_F(PictureOutputTest, BracesInBinaryDataCloseNoGroup) {
  // The three bytes after "\bin3 " are "}}{", and only the brace after them closes the group.
  const std::string pict = "{\\pict{\\*\\blipuid\\bin3 }}{}\\dibitmap0 " + DibHex() + "}";
  // Here the four bytes are "}}{" and a backslash. Read as RTF, that backslash would escape the
  // brace that really closes the data group.
  const std::string object =
      "{\\object\\objemb{\\*\\objdata\\bin4 }}{\\}{\\result{\\pict\\dibitmap0 " + DibHex() + "}}}";
  EXPECT_EQ(Convert("a" + pict + "b" + object + "c"),
            "a<img src=\"Lib1.jpg\"> b<img src=\"Lib2.jpg\"> c ");
  EXPECT_EQ(FilesBelow(tmp.Path()), (std::vector<std::string>{"Lib1.jpg", "Lib2.jpg"}));
  EXPECT_EQ(LogLines(), std::vector<std::string>{});
}

// A width x height PNG of one colour with the given alpha, written by libpng.
std::string SolidPng(int width, int height, std::uint32_t rgb, std::uint8_t alpha) {
  std::vector<std::uint8_t> rgba;
  for (int i = 0; i < width * height; ++i)
    rgba.insert(rgba.end(),
                {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                 static_cast<std::uint8_t>(rgb), alpha});
  png_image png{};
  // The simplified libpng interface wants the version set and the rest of the structure zeroed
  // before the first call.
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(width);
  png.height = static_cast<png_uint_32>(height);
  png.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // The first pass only measures the file, the second writes it into the buffer and updates the
  // size to what was used. Row stride 0 means rows packed without gaps.
  png_image_write_get_memory_size(png, size, 0, rgba.data(), 0, nullptr);
  std::string file(size, '\0');
  png_image_write_to_memory(&png, file.data(), &size, 0, rgba.data(), 0, nullptr);
  file.resize(size);
  return file;
}

// Pictures the section editor has always shown are written too, the way the
// editor shows them (it draws what the same decoder returns).
TEST_F(PictureOutputTest, PicturesTheEditorShowsAreWrittenAsItShowsThem) {
  const std::uint32_t red = 0xFF0000;
  const std::string window = MetaRecord(0x020C, {8, 8});
  const std::string stretch =
      MetaRecord(0x0F43, {0, 8, 8, 0, 0, 8, 8, 0, 0}, SolidDib(8, 8, red), 0xCC0020);
  std::string longer = stretch;  // claims a word more than there is
  longer[0] = static_cast<char>(longer[0] + 1);
  // Six bytes are cut from the end of this one in its case below, so that the data stop where the
  // lengthened record still claims more.
  const std::string cut = Metafile(window + longer);
  struct Case {
    const char* Name;
    std::string Rtf;
    int Width, Height;
    std::uint32_t Colour;  // of the middle pixel
  };
  // Goal sizes are in twips, 15 to a pixel: 120 gives 8 pixels and 45000 gives 3000, a goal too
  // large for a signed 16-bit number. With a placeable header the goal of 900, which would be 60
  // pixels, doesn't count and the result stays 8 x 8.
  const std::vector<Case> cases = {
      {"enhanced metafile",
       "{\\pict\\emfblip\\picw100\\pich100 " + Hex(EnhancedMetafile(SolidDib(8, 8, red), 40)) + "}",
       8, 8, red},
      {"metafile without a size", "{\\pict\\wmetafile8 " + Hex(Metafile(window + stretch)) + "}", 8,
       8, red},
      {"metafile with its placeable header",
       "{\\pict\\wmetafile8\\picwgoal900\\pichgoal900 " +
           Hex(PlaceableMetafileHeader(120, 120) + Metafile(window + stretch)) + "}",
       8, 8, red},
      {"metafile wider than 16 bits of twips",
       "{\\pict\\wmetafile8\\picwgoal45000\\pichgoal150 " + Hex(Metafile(window + stretch)) + "}",
       3000, 10, red},
      {"metafile whose last record claims too much",
       "{\\pict\\wmetafile8\\picwgoal120\\pichgoal120 " + Hex(cut.substr(0, cut.size() - 6)) + "}",
       8, 8, red},
      // Blended in the stored values, as the editor draws it on its page.
      {"half-transparent PNG", "{\\pict\\pngblip " + Hex(SolidPng(8, 8, red, 128)) + "}", 8, 8,
       0xFF8080},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case writes exactly one picture, so this counter keeps step with the engine's own
    // numbering.
    const std::string name = "Lib" + std::to_string(++number) + ".jpg";
    EXPECT_EQ(Convert(c.Rtf), "<img src=\"" + name + "\">  ");
    TRgbaImage image;
    std::string error;
    ASSERT_TRUE(DecodeJpeg(ReadText(tmp / name), image, error)) << error;
    EXPECT_EQ(image.Width, c.Width);
    EXPECT_EQ(image.Height, c.Height);
    // The middle is away from the borders, (4, 4) in an 8 x 8 picture and (1500, 5) in the wide
    // one; the tolerance allows for JPEG loss.
    EXPECT_LE(ChannelDistance(image.Pixel(image.Width / 2, image.Height / 2), c.Colour), 8);
  }
  EXPECT_EQ(LogLines(), std::vector<std::string>{});
}

// A 1 x 1 red BMP file.
std::string BmpFile() {
  const std::string dib = MakeDib(1, 1, 24, 0, "", std::string("\x00\x00\xff\x00", 4));
  std::string file = "BM";
  Put32(file, static_cast<std::uint32_t>(14 + dib.size()));
  Put32(file, 0);
  // Offset of the pixels: 14 bytes of file header and 40 of bitmap header, 54 in all. That holds
  // because a 24-bit bitmap needs no colour table here.
  Put32(file, 14 + 40);
  return file + dib;
}

TEST_F(PictureOutputTest, BitmapReferences) {
  // The base folder is one level down, so that "..\x.bmp" leads out of it to a file that exists.
  engine.BaseFolder = tmp / "base";
  engine.ExportFolder = engine.PageFolder = tmp / "out/";
  std::filesystem::create_directories(tmp / "out");
  WriteFile(tmp / "base/Pics/A.bmp", BmpFile());
  WriteFile(tmp / "x.bmp", BmpFile());
  sPageOptions xml;
  xml.Xml = "p";
  struct Case {
    std::string Rtf;
    sPageOptions Options;
    std::string Html;
  };
  // The spellings differ in letter case, slashes, doubled backslashes and stray blanks, yet all
  // find their file. The page's name follows the reference, not the disk: "a.bmp" gives a.jpg
  // though the file is A.bmp. The letter after "bm" picks the alignment, in either case, and c
  // adds none.
  const std::vector<Case> cases = {
      {"\\{bml pics\\\\a.bmp\\}", {}, "<img src=\"a.jpg\" align=left> "},
      {"\\{bmR Pics\\A.bmp\\}", {}, "<img src=\"A.jpg\" align=right> "},
      {"\\{bmc  pics/a.bmp \\}", xml, "<img src=\"a.jpg\"/> "},
      {"\\{bmc ..\\\\x.bmp\\}", {}, "<img src=\"x.jpg\"> "},
      {"\\{bmc ../x.bmp\\}", {}, "<img src=\"x.jpg\"> "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Rtf);
    // Only the start is compared, which leaves open what the conversion puts after the tag.
    EXPECT_EQ(Convert(c.Rtf, c.Options).substr(0, c.Html.size()), c.Html);
  }
  // "A.jpg" is written over "a.jpg": names in the export folder match ignoring case.
  EXPECT_EQ(FilesBelow(tmp / "out"), (std::vector<std::string>{"a.jpg", "x.jpg"}));
  EXPECT_TRUE(ReadText(tmp / "out/x.jpg").starts_with("\xFF\xD8\xFF"));
  EXPECT_EQ(LogLines(), std::vector<std::string>{});
  EXPECT_EQ(engine.ErrorCount, 0);

  // A missing bitmap leaves no tag behind, and it counts as an error although its message has no
  // "ERROR" prefix.
  EXPECT_EQ(Convert("a\\{bml missing.bmp\\}b"), "ab ");
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"Can't find bitmap file:missing.bmp"}));
  EXPECT_EQ(engine.ErrorCount, 1);
}

TEST_F(PictureOutputTest, AJpegReferenceIsCopiedAndNeverRewrittenInPlace) {
  engine.BaseFolder = tmp / "base";
  engine.ExportFolder = engine.PageFolder = tmp / "out/";
  const std::string jpeg("\xFF\xD8\xFF\xE0 as it stands", 17);
  WriteFile(tmp / "base/p.jpg", jpeg);
  WriteFile(tmp / "out/q.jpg", jpeg);
  // The second reference leads from the base folder to out/q.jpg, which is also where its copy
  // would go. Opening that target for writing before reading the source would empty the file.
  Convert("\\{bmc p.jpg\\}\\{bmc ..\\\\out\\\\q.jpg\\}");
  EXPECT_EQ(ReadText(tmp / "out/p.jpg"), jpeg);
  EXPECT_EQ(ReadText(tmp / "out/q.jpg"), jpeg);
  EXPECT_EQ(LogLines(), std::vector<std::string>{});
}

}  // namespace
}  // namespace qv::testing_templates
