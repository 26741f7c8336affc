/*
 * Checks a string type for record fields that holds no storage while empty and shares one block
 * between equal texts. The tests assign, copy, move and clear such strings, then ask HoldsStorage
 * and SharesWith what happened to the storage, next to plain comparisons of the text. Sharing must
 * stay invisible to users: changing one string leaves the others as they were, also across threads
 * and inside copied TSection records.
 */
#include "model/recordstring.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "model/section.h"

namespace qv {
namespace {

TEST(RecordString, ReadsLikeAStringAndHoldsNothingWhileEmpty) {
  TRecordString s;
  EXPECT_TRUE(s.empty());
  EXPECT_FALSE(s.HoldsStorage());
  EXPECT_EQ(s, "");
  EXPECT_EQ(s.str(), std::string());
  // A single character, a common name, a text too long for the small buffer of many std::string
  // implementations, and bytes outside ASCII.
  for (std::string text : {"X", "SysUtils", "a name longer than fifteen bytes", "\xE9t\xE9"}) {
    s = text;
    EXPECT_TRUE(s.HoldsStorage());
    EXPECT_EQ(s, text);
    EXPECT_EQ(text, s);
    EXPECT_EQ(s.size(), text.size());
    EXPECT_EQ(std::string(s.c_str()), text);
    EXPECT_EQ(s + "." + std::string("T"), text + ".T");
    EXPECT_EQ("<" + s, "<" + text);
    const std::string& ref = s;
    EXPECT_EQ(ref, text);
    std::string_view view = s;
    EXPECT_EQ(view, text);
    std::map<std::string, int> byName{{text, 1}};
    EXPECT_EQ(byName.count(s), 1u);
  }
  // The source points into the block being replaced, so the old text has to live until the new one
  // has been made: "\xE9t\xE9" without its first byte leaves "t\xE9".
  s = std::string_view(s).substr(1);  // a part of its own text
  EXPECT_EQ(s, "t\xE9");
  s = "";
  EXPECT_FALSE(s.HoldsStorage());
  s = "x";
  s.clear();
  EXPECT_TRUE(s.empty());
}

TEST(RecordString, RepeatedTextsShareAndChangesStayApart) {
  const std::string unit = "Classes";
  std::vector<TRecordString> names(4);
  for (TRecordString& n : names) n = unit;
  for (const TRecordString& n : names) EXPECT_TRUE(n.SharesWith(names[0]));
  TRecordString copy = names[1];
  EXPECT_TRUE(copy.SharesWith(names[1]));
  names[1] = "Other";  // the others keep their text
  EXPECT_EQ(names[0], unit);
  EXPECT_EQ(copy, unit);
  EXPECT_EQ(names[1], "Other");
  TRecordString moved = std::move(names[2]);
  EXPECT_EQ(moved, unit);
  EXPECT_FALSE(names[2].HoldsStorage());
  // Made on one thread, shared and freed on another.
  std::thread worker([&] {
    // This includes names[2], which was moved from above and must still accept a new text.
    for (TRecordString& n : names) n = "Worker";
  });
  worker.join();
  for (const TRecordString& n : names) EXPECT_EQ(n, "Worker");
  names.clear();
  EXPECT_EQ(copy, unit);
}

// A unit name stored again after one other text still shares its block: the
// recent texts take turns in their slots.
TEST(RecordString, ATextStoredAgainAfterAnotherStillShares) {
  const struct {
    std::vector<std::string> texts;
    std::size_t shares;  // the last stores share with texts[shares]
  } cases[] = {
      {{"UnitA", "UnitB", "UnitA"}, 0},
      {{"UnitC", "UnitD", "UnitD", "UnitC"}, 0},
      {{"UnitE", "UnitF", "UnitE", "UnitF"}, 1},
  };
  for (const auto& c : cases) {
    // Keeps every earlier string alive, so the block of the first store still exists when its text
    // comes again. In the last case the fourth store is compared with the second, both "UnitF".
    std::vector<TRecordString> stored(c.texts.size());
    for (std::size_t i = 0; i < c.texts.size(); ++i) stored[i] = c.texts[i];
    EXPECT_TRUE(stored.back().SharesWith(stored[c.shares])) << c.texts.back();
    EXPECT_EQ(stored.back(), c.texts.back());
  }
}

TEST(RecordString, RecordsKeepTheirFieldsThroughACopy) {
  TSection a(KindClass);
  a.UnitName = "Forms";
  a.Namespace = a.UnitName;
  a.DerivedFrom = std::string("TCustomForm");
  TSection b(a);
  EXPECT_EQ(b.UnitName, "Forms");
  EXPECT_EQ(b.Namespace, "Forms");
  EXPECT_EQ(b.DerivedFrom, "TCustomForm");
  EXPECT_TRUE(b.LinkTo.empty());
  a.UnitName = "Controls";
  EXPECT_EQ(b.UnitName, "Forms");
}

}  // namespace
}  // namespace qv
