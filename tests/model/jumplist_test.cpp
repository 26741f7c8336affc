/*
 * Checks the strings that stand for jumps and the sorted list that pairs each link text with its
 * jump. The first two tests cover the plain functions that build, classify and take apart a jump
 * string. The others cover TJumpList, which stores such strings, and its two outputs: a text
 * record and a binary block that can be decoded again. The tests share no state.
 */
#include "model/jumplist.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

TEST(JumpStrings, MakeAndClassify) {
  // Each row builds a jump from kind and target, then classifies the result. The kind does not
  // always come back: an unknown kind such as 99 leaves the target as it is, and the dot in "a.b"
  // then makes it a topic path.
  struct Case {
    int kind;
    const char* target;
    const char* jump;
    int kindOfJump;
  } cases[] = {
      {jkObjectALink, "TFoo", "TFoo", jkTopic},  // kind 0 is not built, only recognised
      {jkFile, "http://x.org/a.b", "!ExecFile(\"http://x.org/a.b\")", jkFile},
      {jkEmail, "me@x.org", "!ExecFile(\"mailto:me@x.org\")", jkEmail},
      {jkTopic, "TFoo", "TFoo", jkTopic},
      {jkTopicPath, "Unit.TFoo.Bar", "Unit.TFoo.Bar", jkTopicPath},
      {jkALink, "TFoo", "!Alink(TFoo,1)", jkALink},
      {jkPopup, "Unit.TFoo", "__POPUP__Unit.TFoo", jkPopup},
      {99, "a.b", "a.b", jkTopicPath},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MakeJumpTarget(c.kind, c.target), c.jump) << "kind " << c.kind;
    EXPECT_EQ(GetJumpKind(c.jump), c.kindOfJump) << c.jump;
  }
  // An object link must end exactly in ".object,1)", so one character less or more makes it a
  // plain link. The popup mark wins over what follows it but counts only at the start, and a text
  // without mark or dot, even an empty one, is a topic.
  struct Kind {
    const char* jump;
    int kind;
  } kinds[] = {
      {"!Alink(TFoo.object,1)", jkObjectALink},
      {"!Alink(TFoo.object,1", jkALink},
      {"!Alink(TFoo.object,1))", jkALink},
      {"__POPUP__!ExecFile(\"a.b\")", jkPopup},
      {"x__POPUP__y", jkTopic},
      {"", jkTopic},
  };
  for (const auto& k : kinds) EXPECT_EQ(GetJumpKind(k.jump), k.kind) << k.jump;
}

TEST(JumpStrings, Decode) {
  // Knows a single path and leaves the outputs alone for others, so the decoder has to supply the
  // target itself when the look-up fails.
  TTopicNamesLookup lookup = [](const std::string& path, std::string& unit, std::string& cls,
                                std::string& member) {
    if (path != "Unit1.TFoo.Bar") return false;
    unit = "Unit1";
    cls = "TFoo";
    member = "Bar";
    return true;
  };
  // Unit and member start as "u" and "m" to show that they are written only after a successful
  // look-up. The popup mark is dropped first, so "__POPUP__Unit1.TFoo.Bar" is looked up as
  // "Unit1.TFoo.Bar". A file jump that breaks off after its opening quote gives an empty target.
  struct Case {
    const char* jump;
    const char* unit;
    const char* target;
    const char* member;
  } cases[] = {
      {"!Alink(Other,1)", "u", "Other,1)", "m"},
      {"!ExecFile(\"mailto:me@x.org\")", "u", "me@x.org", "m"},
      {"!ExecFile(\"http://x.org\")", "u", "http://x.org", "m"},
      {"__POPUP__!ExecFile(\"a.htm\")", "u", "a.htm", "m"},
      {"Unit1.TFoo.Bar", "Unit1", "TFoo", "Bar"},
      {"__POPUP__Unit1.TFoo.Bar", "Unit1", "TFoo", "Bar"},
      {"Nowhere.Bar", "u", "Nowhere.Bar", "m"},
      {"!ExecFile(\"", "u", "", "m"},
  };
  for (const auto& c : cases) {
    std::string unit = "u", target, member = "m";
    DecodeJump(c.jump, lookup, unit, target, member);
    EXPECT_EQ(unit, c.unit) << c.jump;
    EXPECT_EQ(target, c.target) << c.jump;
    EXPECT_EQ(member, c.member) << c.jump;
  }
}

TEST(JumpList, SortedCaseInsensitiveAndOwning) {
  TJumpList list;
  EXPECT_TRUE(list.Sorted());
  list.AddJump("beta", "TBeta");
  list.AddJump("Alpha", "TAlpha");
  EXPECT_EQ(list.AddJump("ALPHA", "TOther"), 0);  // same text: the jump is replaced
  ASSERT_EQ(list.Count(), 2);
  // The spelling added first stays; only the jump behind it changes.
  EXPECT_EQ(list[0], "Alpha");
  EXPECT_EQ(list.GetTarget(0), "TOther");

  EXPECT_EQ(list.Add("  beta \t"), 1);  // trimmed, and its jump becomes empty
  EXPECT_EQ(list.GetTarget(1), "");
  list.SetTarget("__POPUP__X", 1);
  EXPECT_EQ(list.GetJumpKind(1), jkPopup);

  TJumpList copy;
  copy.AddJumps(list);
  copy.Add("gamma");
  // The order is Alpha, beta, gamma, so Alpha goes and beta moves to index 0 together with its
  // jump.
  copy.Delete(0);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy[0], "beta");
  EXPECT_EQ(copy.GetTarget(0), "__POPUP__X");
  copy.SetText("one\r\ntwo\r\n");  // base operations go through the owning Clear and Add
  EXPECT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.GetTarget(1), "");
  // A bad index throws, because an empty result would look like an entry without a jump.
  EXPECT_THROW(copy.GetTarget(5), EStringListError);
}

TEST(JumpList, WritesItsRecord) {
  TJumpList list;
  // The text already there shows that an empty list writes nothing, not even the heading.
  std::string out = "x";
  list.WriteJumpLinks(out);
  EXPECT_EQ(out, "x");
  list.AddJump("See Bar", "Unit1.TFoo.Bar");
  list.AddJump("Home", "!ExecFile(\"http://x.org\")");
  out.clear();
  list.WriteJumpLinks(out);
  // One line per entry, text and jump parted by a tab, in sorted order: Home comes first although
  // it was added second.
  EXPECT_EQ(out, "%JUMP_LINKS%\nHome\t!ExecFile(\"http://x.org\")\nSee Bar\tUnit1.TFoo.Bar\n");
}

TEST(JumpList, ClipboardBlockRoundTripsAndNeverReadsPastItsEnd) {
  TJumpList list;
  list.AddJump("b", "TB");
  list.AddJump("", "TEmpty");
  std::string block = list.CopyJumpLinks();
  // A four-byte count, low byte first, then a length and its bytes for each text and each jump.
  // That is 4 for the count, 4+0+4+6 for the empty text and 4+1+4+2 for "b", together 29. The
  // length is given because the literal contains zero bytes, which would otherwise end the string.
  EXPECT_EQ(block, std::string("\x02\0\0\0\0\0\0\0\x06\0\0\0TEmpty\x01\0\0\0b\x02\0\0\0TB", 29));

  TJumpList pasted;
  EXPECT_EQ(pasted.PasteJumpLinks(block), 2);
  ASSERT_EQ(pasted.Count(), 2);
  EXPECT_EQ(pasted[0], "");
  EXPECT_EQ(pasted.GetTarget(0), "TEmpty");
  EXPECT_EQ(pasted[1], "b");
  EXPECT_EQ(pasted.GetTarget(1), "TB");

  // Decoding keeps the complete links before the first bad spot. Without its last byte the block
  // has one byte left for the two of "TB", so one link remains. Neither count nor length may be
  // believed: reading stops where the data ends, and a length is held against the bytes still
  // left.
  struct Case {
    std::string block;
    size_t links;
  } cases[] = {
      {"", 0},
      {std::string("\x02\0\0", 3), 0},
      {block.substr(0, block.size() - 1), 1},  // the last record runs past the end
      {block.substr(0, 4 + 4 + 0 + 4 + 6), 1},
      {std::string("\xff\xff\xff\xff", 4) + block.substr(4), 2},  // a count beyond the data
      {std::string("\x01\0\0\0\xff\xff\xff\x7f", 8) + "abc", 0},  // a length beyond the data
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeJumpLinksBlock(c.block).size(), c.links);
}

}  // namespace
}  // namespace qv
