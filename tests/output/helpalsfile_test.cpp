// The keyword file: what the class/topic tree gives, its order and its bytes.
#include "output/helpalsfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "output/helpsourceerror.h"
#include "tests/output/outputtrees.h"

namespace qv {
namespace {

using testing::OutputTrees;
using testing::Slurp;
using testing::TempFolder;
using Strings = std::vector<std::string>;

// Copies the entries in iteration order, so a comparison with the result checks the order of the
// keywords as well as their text.
Strings Keywords(const THelpAlsFile& als) { return Strings(als.begin(), als.end()); }

// A class gives its name and the name with _object; a member gives its bare name and one prefixed
// by the class. TFoo with Caption and Create therefore makes 2 + 2 * 2 = 6 lines, in lower case,
// sorted, with CRLF after the last one too.
TEST(HelpAlsFile, ClassWithMembersByteForByte) {
  OutputTrees trees;
  TTreeNode* foo = trees.AddClass("TFoo");
  trees.AddMember(foo, KindProperty, "Caption");
  trees.AddMember(foo, KindMethod, "Create");
  THelpAlsFile als;
  als.FillAlsFile(&trees.topics);
  TempFolder tmp;
  als.SaveKeywordFile(tmp / "Compsd7.als");
  EXPECT_EQ(Slurp(tmp / "Compsd7.als"),
            "caption\r\ncreate\r\ntfoo\r\ntfoo_caption\r\ntfoo_create\r\ntfoo_object\r\n");
}

// Keywords are unique after lower-casing: Caption and CAPTION share the line "caption", while
// tfoo_caption and tbar_caption both stay because the class name tells them apart.
TEST(HelpAlsFile, WhatTheTreeGives) {
  OutputTrees trees;
  TTreeNode* foo = trees.AddClass("TFoo");
  trees.AddMember(foo, KindProperty, "Caption");
  TTreeNode* bar = trees.AddClass("TBar");
  trees.AddMember(bar, KindProperty, "CAPTION");  // the same keyword in other letters
  trees.AddMember(bar, KindEvent, "OnX");
  trees.AddTopic("TPlain");  // no children, no syntax: no line
  // Syntax text in either language is enough to give a childless topic its two lines.
  OutputTrees::Rec(trees.AddTopic("TDelphi"))->DelphiSyntax.Text = "type TDelphi = class";
  OutputTrees::Rec(trees.AddTopic("TCpp"))->CppSyntax.Text = "class TCpp;";
  THelpAlsFile als;
  als.FillAlsFile(&trees.topics);
  EXPECT_EQ(Keywords(als), (Strings{"caption", "onx", "tbar", "tbar_caption", "tbar_object",
                                    "tbar_onx", "tcpp", "tcpp_object", "tdelphi", "tdelphi_object",
                                    "tfoo", "tfoo_caption", "tfoo_object"}));
}

// The order is not that of the bytes: \xE4 sorts among the letters as an a and \x9A as an s, both
// before t, and the underscore comes before the digit 1.
TEST(HelpAlsFile, LowerCaseAndOrder) {
  THelpAlsFile als;
  als.Add("\xC4pfel");  // A umlaut
  // The literal is split because a hex escape takes in every hex digit that follows, and the A of
  // ALT is one.
  als.Add(
      "\x8A"
      "ALT");  // S caron
  als.Add(
      "\xD7"
      "X");  // the multiplication sign has no lower case
  als.Add("TFoo1");
  als.Add("TFoo_X");
  EXPECT_EQ(Keywords(als), (Strings{"\xD7x", "\xE4pfel",
                                    "\x9A"
                                    "alt",
                                    "tfoo_x", "tfoo1"}));
}

TEST(HelpAlsFile, EmptyTreeGivesAnEmptyFile) {
  OutputTrees trees;
  THelpAlsFile als;
  als.FillAlsFile(&trees.topics);
  // A null tree is accepted and adds nothing.
  als.FillAlsFile(nullptr);
  TempFolder tmp;
  als.SaveKeywordFile(tmp / "x.als");
  EXPECT_TRUE(std::filesystem::exists(tmp / "x.als"));
  EXPECT_EQ(std::filesystem::file_size(tmp / "x.als"), 0u);
}

TEST(HelpAlsFile, UnwritableFileThrows) {
  TempFolder tmp;
  // A folder under the file's name makes opening it for writing fail whatever rights the user has.
  std::filesystem::create_directory(tmp / "x.als");
  THelpAlsFile als;
  als.Add("a");
  EXPECT_THROW(als.SaveKeywordFile(tmp / "x.als"), EHelpSourceError);
}

}  // namespace
}  // namespace qv
