// The project footer of the topic pages.
#include "tests/output/rtfwriter.h"

namespace qv::testing {
namespace {

// The target is a help macro, not a topic context: the leading "!" makes WinHelp run ExecFile on
// the quoted text. The cases expect this form whatever the Link value holds.
std::string ExecJump(const std::string& title, const std::string& target) {
  return Jump(title, "!ExecFile(\"" + target + "\")");
}

class FooterTest : public RtfWriterTest {
 protected:
  // Open lies two levels below the top of the contents (Book, Chapter, Open), so #toclevel gives 2
  // and #toclevel+1 gives 3. CurrentSection stays on Open even when a case passes another node;
  // the Color case thus shows that #type follows the node argument.
  FooterTest() {
    foo_ = trees_.AddClass("TFoo", "Vcl.Forms");
    trees_.Rec(foo_)->Namespace = "Vcl.Ns";
    open_ = trees_.AddMember(foo_, KindMethod, "Open");
    color_ = trees_.AddMember(foo_, KindProperty, "Color");
    TTreeNode* book = trees_.AddEntry(nullptr, "Book");
    TTreeNode* chapter = trees_.AddEntry(book, "Chapter");
    trees_.AddEntry(chapter, open_);
    rtf_->CurrentSection = trees_.Rec(open_);
    rtf_->ClassName = "TFoo";
    rtf_->RtfFileName = "/out/Compsd7.rtf";
    rtf_->Title = "Comps Help";
  }
  // Footer has to be set before ExpandFooter reads it. Take must hand back just the text of this
  // call, since the cases share one writer and compare whole texts.
  std::string Expand(const std::string& footer, const TTreeNode* node) {
    rtf_->Footer = footer;
    rtf_->ExpandFooter(node);
    return Take();
  }
  // The frame around an expanded footer: font 0 at 10 points, as \fs counts half points. The line
  // break before the closing \par belongs to it. A tag without its > is expected to lose that
  // break, so that case spells out its text.
  static std::string Written(const std::string& body) {
    return "\\par\\f0\\fs20 " + body + "\r\n\\par";
  }

  TTreeNode* foo_ = nullptr;
  TTreeNode* open_ = nullptr;
  TTreeNode* color_ = nullptr;
};

TEST_F(FooterTest, Expansion) {
  struct Case {
    const char* name;
    std::string footer;
    const TTreeNode* node;
    std::string expected;
  };
  const Case cases[] = {
      {"no tags", "Plain \\b text\\b0", open_, Written("Plain \\b text\\b0")},
      {"mail link", "<#link Title=Mail Link=mailto:docs?subject=#class.#pme>", open_,
       Written(ExecJump("Mail", "mailto:docs?subject=TFoo.Open"))},
      {"names in any case", "<#LINK title=M link=#CLASS>", open_, Written(ExecJump("M", "TFoo"))},
      {"no dots", "<#link Title=U Link=#unitname/#namespace NoDots=true>", open_,
       Written(ExecJump("U", "VclForms/VclNs"))},
      {"dots kept", "<#link Title=U Link=#unitname>", open_, Written(ExecJump("U", "Vcl.Forms"))},
      {"toclevel plus", "<#link Title=L Link=x#toclevel+1>", open_, Written(ExecJump("L", "x3"))},
      {"adjacent variables", "<#link Title=L Link=#toclevel#class>", open_,
       Written(ExecJump("L", "2TFoo"))},
      {"types and type", "<#link Title=T Link=#types/#type>", color_,
       Written(ExecJump("T", "Properties/Property"))},
      {"types on a class page", "<#link Title=T Link=#types/#type>", foo_,
       Written(ExecJump("T", "/"))},
      {"project names", "<#link Title=P Link=#projname:#projtitle>", open_,
       Written(ExecJump("P", "Compsd7:Comps Help"))},
      {"other word after #", "<#link Title=O Link=##x#other>", open_,
       Written(ExecJump("O", "#xother"))},
      {"title and URL tags dropped", "A<#title>B<#URL Link=\"x>y\">C", open_, Written("ABC")},
      {"link without Link", "A<#link Title=X>B", open_, Written("AB")},
      {"empty tag", "A<#>B", open_, Written("AB")},
      {"missing >", "A<#link Title=X Link=y", open_,
       "\\par\\f0\\fs20 A" + ExecJump("X", "y") + "\\par"},
      {"bold word after <", "<\\b #link Title=B Link=l>", open_, Written(ExecJump("B", "l"))},
      {"bold word glued to the name", "<#\\b link Title=B Link=l>", open_,
       Written(ExecJump("B", "l"))},
      {"bold word with no blank", "x<\\b1#link Title=B Link=l>", open_,
       Written(std::string(1, 'x').append(ExecJump("B", "l")))},
      {"<\\ at the very end", "x<\\b", open_, Written("x<")},
  };
  for (const Case& c : cases) EXPECT_EQ(Expand(c.footer, c.node), c.expected) << c.name;
  // Malformed tags, dropped tags and unknown words after # are expected to pass silently.
  EXPECT_EQ(log_.Count(), 0);
}

// Without a node #class still expands, as it comes from ClassName, while #pme and #type become
// empty, leaving TFoo as the target. The footer is written in spite of the logged error.
TEST_F(FooterTest, NoTopicNode) {
  EXPECT_EQ(Expand("<#link Title=C Link=#class#pme#type>", nullptr),
            Written(ExecJump("C", "TFoo")));
  EXPECT_TRUE(Logged("Internal ERROR in Footer code"));
}

TEST_F(FooterTest, Parameters) {
  struct Case {
    const char* name;
    std::string params;
    std::string expected;  // entries joined by "|"
  };
  const Case cases[] = {
      {"plain", "Title=A Link=b", "Title=A|Link=b"},
      {"quoted blank", "Title=\"Mail me\" Link=x", "Title=Mail me|Link=x"},
      {"doubled quote", "Title=\"a\"\"b\"", "Title=a\"b"},
      {"trailing blank kept", "Title=\"Mail \" Link=x", "Title=Mail |Link=x"},
      {"trailing blank at the end", "Title=\"Mail \"", "Title=Mail "},
      {"extra blanks", "A=1    B=2", "A=1|B=2"},
      {"word before =", "\\b Title=X", "Title=X"},
      {"word after =", "Title=\\b X\\b0 Link=y", "Title=\\b X\\b0 Link=y"},
      {"= inside a word", "\\x=1 B=2", "B=2"},
  };
  for (const Case& c : cases) {
    TStringList list;
    THelpRtfFile::ParseFooterParams(c.params, list);
    std::string joined;
    // The bar goes before each entry but the first, which makes blanks at the end of a value
    // visible: "Title=Mail |Link=x".
    for (int i = 0; i < list.Count(); ++i) joined += (i ? "|" : "") + list[i];
    EXPECT_EQ(joined, c.expected) << c.name;
  }
}

}  // namespace
}  // namespace qv::testing
