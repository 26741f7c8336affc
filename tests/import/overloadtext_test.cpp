// TOverloadText: the held text of a global name's overloads gives the same
// text and the same plain-text search results as one string built by
// putting each piece in front.
#include "import/overloadtext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/import.h"

namespace qv {
namespace {

// What the importer searched before: StripRtf of the whole text.
std::string PlainOf(const std::string& text) {
  std::string plain;
  TImport::AppendPlainRtf(text, plain);
  plain.resize(TImport::TrimmedPlainLength(plain));
  return plain;
}

std::string Declaration(int n) {
  return "\\f4\\s2 \\b int\\b0  f(\\b int\\b0  a" + std::to_string(n) + "); \\f0\\s0 \\par\\f0 ";
}

// Builds both forms piece by piece and compares them after every `every`th
// piece and the last, with and without the index.
void ExpectSameAsOneString(const std::string& tail, const std::vector<std::string>& pieces,
                           const std::vector<std::string>& needles, std::size_t every = 1) {
  for (std::size_t indexFrom : {std::size_t{0}, TOverloadText::kIndexFrom}) {
    TOverloadText held(tail, indexFrom);
    std::string text = tail;
    for (std::size_t i = 0; i <= pieces.size(); ++i) {
      if (i > 0) {
        held.Prepend(pieces[i - 1]);
        text.insert(0, pieces[i - 1]);
      }
      if (i % every != 0 && i != pieces.size()) continue;
      ASSERT_EQ(held.Text(), text) << "piece " << i;
      ASSERT_EQ(held.Size(), text.size());
      const std::string plain = PlainOf(text);
      for (const std::string& needle : needles)
        ASSERT_EQ(held.PlainContains(needle),
                  needle.empty() || plain.find(needle) != std::string::npos)
            << "piece " << i << " needle \"" << needle << "\" index from " << indexFrom;
      for (std::size_t n : {std::size_t{0}, std::size_t{1}, text.size() / 2, text.size()})
        ASSERT_TRUE(held.StartsWith(std::string_view(text).substr(0, n)));
      ASSERT_FALSE(held.StartsWith(text + "x"));
      if (!text.empty()) {
        ASSERT_FALSE(held.StartsWith(std::string(1, static_cast<char>(text[0] + 1))));
      }
    }
  }
}

TEST(OverloadText, SameTextAndSearchResultsAsOneString) {
  const struct {
    const char* what;
    std::string tail;
    std::vector<std::string> pieces;
    std::vector<std::string> needles;
  } cases[] = {
      {"declarations",
       Declaration(1) + "\r",
       {Declaration(2), Declaration(3), Declaration(22)},
       {"int f(int a1);", "int f(int a2);", "int f(int a4);", "a2); int f(int a1",
        "a1); int f(int a2", "int f(int a22);", "int f(int a2", "); ", "a", "", "int f(int a1); \r",
        "f(int"}},
      {"trailing blanks are trimmed",
       "int x \r\n",
       {"int y ", "\\b ", " "},
       {"x", "x ", "y int x", "  int", " "}},
      {"a text of blanks keeps one byte", " \r", {" ", "\t"}, {" ", "  ", "\t", "\r", "\t "}},
      {"a text with no plain text", "\\par ", {"\\par\\f0 ", "z"}, {"z", "\\", "par"}},
      {"a piece ending inside a control word",
       "\\b0 x",
       {"\\b", "y\\par", "\\{w"},
       {"x", "{w", "yx", "b0", "wy"}},
      {"an escaped brace and a lone backslash",
       "a\\{b\\",
       {"c\\\\d "},
       {"{b", "c\\d a{b", "d a", "\\"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectSameAsOneString(c.tail, c.pieces, c.needles);
  }
}

TEST(OverloadText, ManyOverloadsPastTheIndexSize) {
  std::vector<std::string> pieces;
  for (int i = 1; i < 1200; ++i) pieces.push_back(Declaration(i));
  std::vector<std::string> needles;
  for (int i : {0, 1, 9, 10, 99, 100, 101, 399, 400, 4000})
    needles.push_back("int f(int a" + std::to_string(i) + ");");
  // Across two declarations, in the text's order and against it.
  needles.push_back("a100); int f(int a99");
  needles.push_back("a99); int f(int a100");
  needles.push_back("int f(int a1");
  ExpectSameAsOneString(Declaration(0) + "\r", pieces, needles, 97);
}

}  // namespace
}  // namespace qv
