// Links written into a section editor, checked in the stored section text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/richedit/sectioneditor.h"
#include "model/rtfprops.h"

namespace qv {
namespace {

std::string Store(SectionEditor& e) {
  TRtfProps props;
  e.StoreSection(props);
  return props.Text;
}

void Load(SectionEditor& e, const std::string& stored) {
  FontTable.ResetFontTable();
  TRtfProps props;
  props.Text = stored;
  e.LoadSection(props);
}

TEST(InsertLink, StoredShapeAroundTheLink) {
  struct Case {
    const char* name;
    const char* stored;
    int start, length;
    const char* text;
    const char* target;
    std::string expected;
  };
  const std::string link =
      "\\sa80 See \\cf13\\ul\\protect Bar\\cf0\\ulnone\\protect0\\v TFoo.Bar\\v0 ";
  const char* kLinked =
      "\\pard\\sa80 See \\cf13\\ul\\protect TFoo\\cf0\\ulnone\\protect0\\v Unit.TFoo\\v0  "
      "now.\\par";
  const std::vector<Case> cases = {
      {"end of the section", "\\pard\\sa80 See Bar\\par", 4, 3, "Bar", "TFoo.Bar", link + " \\par"},
      {"before a comma", "\\pard\\sa80 See Bar, now\\par", 4, 3, "Bar", "TFoo.Bar",
       link + ", now\\par"},
      {"before a word", "\\pard\\sa80 See now\\par", 4, 0, "Bar", "TFoo.Bar", link + " now\\par"},
      {"before an accented letter", "\\pard\\sa80 See \\'e9t\\'e9\\par", 4, 0, "Bar", "TFoo.Bar",
       link + " \xE9t\xE9\\par"},
      {"paragraph end", "\\pard\\sa80 See Bar\\par\r\n\\pard\\sa80 Next\\par", 4, 3, "Bar",
       "TFoo.Bar", link + " \\par\r\nNext\\par"},
      {"relinking a link", kLinked, 4, 4, "TFoo", "Other.TFoo",
       "\\sa80 See \\cf13\\ul\\protect TFoo\\cf0\\ulnone\\protect0\\v Other.TFoo\\v0  now.\\par"},
      {"an empty target unlinks", kLinked, 4, 4, "TFoo", "", "\\sa80 See TFoo now.\\par"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SectionEditor e;
    Load(e, c.stored);
    e.SetSelection(c.start, c.length);
    e.InsertLink(c.text, c.target);
    EXPECT_EQ(e.SelStart(), c.start);
    EXPECT_EQ(e.SelLength(), static_cast<int>(std::string(c.text).size()));
    EXPECT_EQ(Store(e), c.expected);
  }
}

TEST(InsertLink, TargetsWithRtfCharactersSurviveStoreAndLoad) {
  for (const std::string target :
       {"!ExecFile(\"C:\\docs\\{a}.pdf\")", "C:\\cf2x", "C:\\fsx", "x\\\\y}"}) {
    SCOPED_TRACE(target);
    SectionEditor e;
    Load(e, "\\pard\\sa80 See it\\par");
    e.SetSelection(4, 2);
    e.InsertLink("it", target);
    const std::string stored = Store(e);
    SectionEditor back;
    Load(back, stored);
    EXPECT_EQ(back.HiddenTextAt(6).toStdString(), target) << stored;
    EXPECT_TRUE(back.IsProtectedAt(4));
  }
}

}  // namespace
}  // namespace qv
