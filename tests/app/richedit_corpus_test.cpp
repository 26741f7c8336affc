// The section editor's reader and writer over the corpus in tests/fixtures/rtf:
//   NAME.stored.rtf  a stored section text, loaded as the section store loads it;
//   NAME.doc.rtf     a whole RTF document put into an editor as it stands;
//   NAME.dump        the document the editor holds after reading it (golden);
//   NAME.fixed.rtf   the stored text after one load and store (golden).
// Set QV_REGENERATE=1 to rewrite the golden files (then read their diff).
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextFragment>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/richedit/rtfdocument.h"
#include "app/richedit/sectioneditor.h"
#include "model/rtfprops.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const fs::path& p, const std::string& data) {
  std::ofstream out(p, std::ios::binary);
  out << data;
}

std::string Quote(const QString& s) {
  std::string out = "\"";
  for (char32_t c : s.toUcs4()) {
    if (c == 0xFFFC)
      out += "<obj>";
    else if (c == '\t')
      out += "\\t";
    else if (c == 0x2028)
      out += "\\n";
    else if (c >= 0x20 && c < 0x7F)
      out += static_cast<char>(c);
    else {
      char buf[16];
      snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
      out += buf;
    }
  }
  return out + "\"";
}

// One line per paragraph and per run: what the writer must keep.
std::string Dump(const QTextDocument& doc) {
  std::string out;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    rich::ParagraphTwips p = rich::ParagraphOf(b.blockFormat());
    out += "P align=" + std::to_string(p.align) + " li=" + std::to_string(p.left) +
           " fi=" + std::to_string(p.first) + " ri=" + std::to_string(p.right) +
           " sb=" + std::to_string(p.before) + " sa=" + std::to_string(p.after) +
           " s=" + std::to_string(p.style) + " tabs=";
    for (int t : p.tabs) out += std::to_string(t) + ",";
    if (b.blockFormat().hasProperty(rich::BulletTextGroup))
      out +=
          " pntext=" + b.blockFormat().property(rich::BulletTextGroup).toByteArray().toStdString();
    if (b.blockFormat().hasProperty(rich::BulletGroup))
      out += " pn=" + b.blockFormat().property(rich::BulletGroup).toByteArray().toStdString();
    out += "\n";
    for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment fr = it.fragment();
      const QTextCharFormat f = fr.charFormat();
      if (rich::IsHiddenText(f)) {
        out += "  hidden " + Quote(f.property(rich::HiddenText).toString()) + "\n";
        continue;
      }
      if (rich::IsPicture(f)) {
        QByteArray g = f.property(rich::PictureGroup).toByteArray();
        QImage img = f.property(rich::PictureImage).value<QImage>();
        out += "  picture group=" + std::to_string(g.size()) +
               "b shown=" + std::to_string(img.width()) + "x" + std::to_string(img.height()) +
               " size=" + std::to_string(f.intProperty(rich::PictureWidth)) + "x" +
               std::to_string(f.intProperty(rich::PictureHeight)) + "\n";
        continue;
      }
      const QString font = rich::FontName(f);  // the font the RTF names
      out += "  " + Quote(fr.text()) +
             " font=" + (font.isEmpty() ? std::string("-") : font.toStdString());
      if (f.hasProperty(QTextFormat::FontPointSize))
        out += " pt=" + std::to_string(f.fontPointSize());
      if (f.hasProperty(QTextFormat::ForegroundBrush))
        out += " fg=" + f.foreground().color().name().toStdString();
      if (f.hasProperty(QTextFormat::BackgroundBrush))
        out += " bg=" + f.background().color().name().toStdString();
      if (f.fontWeight() >= QFont::DemiBold) out += " b";
      if (f.fontItalic()) out += " i";
      if (f.fontUnderline()) out += f.boolProperty(rich::DoubleUnderline) ? " uldb" : " ul";
      if (rich::IsProtected(f)) out += " protect";
      out += "\n";
    }
  }
  return out;
}

// Load a stored text into an editor as the section store does, store it back.
std::string LoadStore(const std::string& stored, std::string* dump = nullptr) {
  TRtfProps props;
  props.Text = stored;
  SectionEditor editor;
  editor.LoadSection(props);
  if (dump) *dump = Dump(*editor.document());
  editor.StoreSection(props);
  return props.Text;
}

void CheckGolden(const fs::path& path, const std::string& actual) {
  if (std::getenv("QV_REGENERATE")) WriteAll(path, actual);
  EXPECT_EQ(ReadAll(path), actual) << "golden file " << path;
}

std::vector<fs::path> Corpus(const std::string& suffix) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(fs::path(QV_FIXTURES_DIR) / "rtf")) {
    std::string name = e.path().filename().string();
    if (name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

fs::path Sibling(const fs::path& p, const std::string& suffix, const std::string& ext) {
  std::string name = p.filename().string();
  return p.parent_path() / (name.substr(0, name.size() - suffix.size()) + ext);
}

TEST(RtfCorpus, StoredSectionsReachAFixedPointAndKeepTheirContent) {
  auto files = Corpus(".stored.rtf");
  ASSERT_GE(files.size(), 10u);
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    FontTable.ResetFontTable();
    std::string x = ReadAll(file), dumpX, dumpY;
    std::string y = LoadStore(x, &dumpX);
    CheckGolden(Sibling(file, ".stored.rtf", ".dump"), dumpX);
    CheckGolden(Sibling(file, ".stored.rtf", ".fixed.rtf"), y);
    // Our own output comes back byte for byte ...
    EXPECT_EQ(LoadStore(y, &dumpY), y);
    // ... and the one pass kept text, runs, links and paragraphs.
    EXPECT_EQ(dumpY, dumpX);
  }
}

TEST(RtfCorpus, WholeDocumentsReachAFixedPoint) {
  auto files = Corpus(".doc.rtf");
  ASSERT_GE(files.size(), 2u);
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    FontTable.ResetFontTable();
    SectionEditor editor;
    editor.LoadRtf(ReadAll(file));
    CheckGolden(Sibling(file, ".doc.rtf", ".dump"), Dump(*editor.document()));
    TRtfProps props;
    editor.StoreSection(props);
    CheckGolden(Sibling(file, ".doc.rtf", ".fixed.rtf"), props.Text);
    EXPECT_EQ(LoadStore(props.Text), props.Text);
  }
}

}  // namespace
}  // namespace qv
