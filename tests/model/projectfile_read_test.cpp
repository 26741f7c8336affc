// Reading project files: settings, records, contents, merging, and what a
// malformed file does.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "model/helptopic.h"
#include "model/jumplist.h"
#include "model/messages.h"
#include "platform/files.h"
#include "projectfile_fixture.h"

namespace qv {
namespace {

using testing::Fixture;
using testing::ReadBytes;
using testing::TpcProject;

const std::string kHead = "%FILE_VERSION%\n3\n%RICH_TEXT%\n";

TSection* Rec(TTreeNode* n) { return n != nullptr ? n->RecordAs<TSection>() : nullptr; }

TEST(ProjectFileRead, HeaderSettings) {
  TpcProject p;
  p.settings.WinFilesCreated = {1, 1, 1, 1};
  EXPECT_EQ(
      p.LoadText(kHead + "%TITLE%\nFirst\n\n"  // the empty line wins
                         "%WINDOWSIZES%\na\n\nb\n"
                         "%FOOTER%\nline 1\n\nline 3\n"
                         "%WIN_HELP_FILE_TYPE%\n0,1,0\n"
                         "%HTML_HELP_FILE_TYPE%\n2,5,0,7\n"
                         "%VCL_VERSION_MASK%\n2\n%VCL_VERSIONS%\n3,5,7\nx,9a\n"
                         "%HELP_LANG%\nbritish\n%CHARSET%\n238\n%IG_NON_SPACE%\n%DONT_COMPRESS%\n"
                         "%HELP_FILE_TYPE%\n2 (combined)\n"
                         "%IMPORTED_FILES%\nsrc\\A.pas\n\n..\\B.pas\n"),
      0);
  const TProjectSettings& s = p.settings;
  EXPECT_EQ(s.HelpTitle, "");
  EXPECT_EQ(s.WindowSizes, "a\nb\n");
  EXPECT_EQ(s.Footer, "line 1\r\n\r\nline 3");
  EXPECT_EQ(s.WinFilesCreated,
            (TFilesCreated{2, 1, 1, 1}));  // three numbers: unchanged; then the old record's kind
  EXPECT_EQ(s.HtmlHlpFilesCreated, (TFilesCreated{2, 1, 0, 1}));
  EXPECT_EQ(s.VclVersionMask, 2 | 1 << 3 | 1 << 5 | 1 << 7 | 1 << 9);
  EXPECT_EQ(s.HelpLanguage, 2057);
  EXPECT_EQ(s.Charset, 238);
  EXPECT_TRUE(s.IgnoreNonSpacing);
  EXPECT_TRUE(s.DontCompress);
  EXPECT_FALSE(s.IgnoreSymbols);
  ASSERT_EQ(p.imported.Count(), 2);
  EXPECT_EQ(p.imported[0], "/proj/src/A.pas");
  EXPECT_EQ(p.imported[1], "/B.pas");
}

TEST(ProjectFileRead, TopicRecords) {
  TpcProject p;
  EXPECT_EQ(
      p.LoadText(kHead + "%COMPONENT%\nTFoo\n%TOPICID%\n12\n%UNIT%\nGraphics\\par\n%DELEGATE%\n"
                         "%PROPERTY%%READONLY%\nColor\n%TOPICID%\n40\n%PUBLISHED%\n%INHERITED%\n"
                         "%SEE_ALSO%\nTFoo::Paint\n%KEYWORDS%\ncolour\nColour\n"
                         "%DELPHI_SYNTAX%\nproperty Color : TColor ;\nread FColor ;\n"
                         "%DESCRIPTION%\nline 1\nline 2\n%TABLE%\nrow\n"
                         "%COMPONENT%\nTBar\n%TOPICID%\n7\n"),
      0);
  EXPECT_EQ(p.maxTopicId, 40);
  TTreeNode* foo = FindTopicByPath(p.topics, "TFoo");
  TTreeNode* color = FindTopicByPath(p.topics, "TFoo.Properties.Color");
  ASSERT_NE(color, nullptr);
  EXPECT_EQ(Rec(foo)->UnitName, "Graphics");
  EXPECT_TRUE(Rec(foo)->Delegate);
  const TSection& c = *Rec(color);
  EXPECT_FALSE(c.ReadOnly);  // the rest of a token line is ignored
  EXPECT_TRUE(c.Published);
  EXPECT_TRUE(c.Inherited);
  EXPECT_EQ(c.SeeAlso->Text(), "TFoo.Paint\r\n");
  EXPECT_EQ(c.Keywords->Count(), 2);
  EXPECT_EQ(p.keywords.Count(), 1);  // the keyword list holds each keyword once
  EXPECT_EQ(c.DelphiSyntax.Text, "\\f0 property Color: TColor;\r\n\\f0 read FColor;");
  EXPECT_EQ(c.Description.Text, "line 1\nline 2\nrow");
  EXPECT_EQ(Rec(color)->HierarchyNode->Parent()->Parent(), Rec(foo)->HierarchyNode);
  EXPECT_EQ(c.HierarchyNode->StateIndex(), 3);
  // Every topic name went to the see-also list with its node.
  EXPECT_EQ(p.seeAlso.IndexOf("Graphics.TFoo.Color"), 1);
  EXPECT_EQ(p.seeAlso.Objects(1), color);
}

TEST(ProjectFileRead, ContentsLines) {
  TpcProject p;
  p.LoadText(kHead +
             "%COMPONENT%\nTFoo\n%PROPERTY%\nColor\n"
             "%CONTENTS%\n"
             "0,A,B\r\n"    // the text is A,B
             "1,Intro\r\n"  // an entry without topic
             "2,Colour\tTFoo.Properties.Color\r\n"
             "0,Top\r\n"
             "2,Deep\tTFoo\r\n"  // a level jump goes below the last node
             "no comma\r\n"
             "x,Odd\r\n"    // no level: top level
             "0,Top\r\n");  // the same text and topic: the node is reused
  // The childless top-level entry went ahead of those with children.
  ASSERT_EQ(p.contents.Items.TopLevelCount(), 3);
  EXPECT_EQ(p.contents.Items.TopLevelItem(0)->Text(), "Odd");
  const TTreeNode* first = p.contents.Items.TopLevelItem(1);
  EXPECT_EQ(first->Text(), "A,B");
  ASSERT_EQ(first->Count(), 1);
  EXPECT_EQ(first->Item(0)->Text(), "Intro");
  EXPECT_EQ(first->Item(0)->Twin(), nullptr);
  const TTreeNode* colour = first->Item(0)->Item(0);
  EXPECT_EQ(colour->Twin(), FindTopicByPath(p.topics, "TFoo.Properties.Color"));
  EXPECT_EQ(Rec(colour->Twin())->ContentsNode, colour);
  const TTreeNode* top = p.contents.Items.TopLevelItem(2);
  EXPECT_EQ(top->Text(), "Top");
  ASSERT_EQ(top->Count(), 1);
  EXPECT_EQ(top->Item(0)->Text(), "Deep");
}

TEST(ProjectFileRead, DeepContentsTreeLoadsAndIsPutInOrder) {
  // A book per level with a leaf after it at every level: each level must be
  // put right (leaves first), however deep the tree goes.
  constexpr int kDepth = 200000;
  std::string text = kHead + "%CONTENTS%\n";
  text.reserve(text.size() + 24 * static_cast<std::size_t>(kDepth));
  for (int i = 0; i <= kDepth; ++i) text += std::to_string(i) + ",B\r\n";
  for (int i = kDepth - 1; i >= 0; --i) text += std::to_string(i) + ",L\r\n";
  {
    TpcProject p;
    p.LoadText(text);
    EXPECT_TRUE(p.Logged(kMsgContentsCorrected));
    int depth = 0;
    bool ordered = true;
    TTreeNode* first = p.contents.Items.GetFirstNode();
    for (; first != nullptr && first->getNextSibling() != nullptr; ++depth) {
      TTreeNode* book = first->getNextSibling();
      ordered = ordered && first->Text() == "L" && book->Text() == "B";
      first = book->getFirstChild();
    }
    EXPECT_EQ(depth, kDepth);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Text(), "B");
    EXPECT_TRUE(ordered);
  }  // and the trees are freed
}

TEST(ProjectFileRead, FileRewrittenWhileItIsReadNeverKillsTheLoad) {
  // Another program (a sync client, an editor) shortens the file and writes
  // it again in place, over and over, while it is loaded.  Each load either
  // reads one whole state of the file or refuses with a clear reason.
  std::string text = kHead;
  for (int i = 0; text.size() < (2u << 20); ++i)
    text += "%COMPONENT%\nTClass" + std::to_string(i) + "\n%PROPERTY%\nColor\n";
  testing::TempFolder tmp;
  const std::string path = tmp.Write("p.tpc", text);
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    for (int i = 0; fd >= 0 && !stop && i < 200000; ++i) {
      if (::ftruncate(fd, 4096) != 0) break;
      if (::pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) break;
    }
    if (fd >= 0) ::close(fd);
  });
  int loaded = 0, refused = 0;
  for (int i = 0; i < 8; ++i) {
    TpcProject p;
    THelpTopicFile f;
    p.Attach(f);
    if (!f.LoadSourceFromFile(path)) {
      ++refused;
      EXPECT_TRUE(LastFileError().ends_with(kFileChangedWhileRead)) << LastFileError();
      continue;
    }
    f.LoadTopics(&p.progress, &p.maxTopicId, true);
    ++loaded;
  }
  stop = true;
  writer.join();
  EXPECT_EQ(loaded + refused, 8);
}

// A big file gives its pages back while it is read: every record, the first
// and the last included, still comes out whole.
TEST(ProjectFileRead, BigFileReadsWholeWhileItsPagesGoBack) {
  std::string text = kHead;
  const std::string line(1000, 'x');
  int classes = 0;
  while (text.size() < (20u << 20)) {
    text += "%COMPONENT%\nTClass" + std::to_string(classes++) + "\n%DESCRIPTION%\n";
    for (int i = 0; i < 200; ++i) text.append(line).append("\n");
  }
  testing::TempFolder tmp;
  TpcProject p;
  EXPECT_EQ(p.LoadFile(tmp.Write("big.tpc", text)), 0);
  ASSERT_EQ(p.topics.Items.TopLevelCount(), classes);
  for (int i : {0, classes / 2, classes - 1}) {
    const TSection* r = Rec(p.topics.Items.TopLevelItem(i));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Description.Text.size(), 200 * line.size() + 199) << i;
    EXPECT_EQ(r->Description.Text.str().find_first_not_of("x\n"), std::string::npos) << i;
  }
}

TEST(ProjectFileRead, FileWithoutContentsGetsOne) {
  TpcProject p;
  p.LoadText(kHead + "%COMPONENT%\nTFoo\n%METHOD%\nPaint\n%COMPONENT%\nTColor\n");
  ASSERT_EQ(p.contents.Items.TopLevelCount(), 2);
  EXPECT_EQ(p.contents.Items.TopLevelItem(0)->Text(), "TFoo");
  EXPECT_EQ(p.contents.Items.TopLevelItem(1)->Text(), "Types");
  EXPECT_EQ(p.contents.Items.TopLevelItem(1)->Item(0)->Text(), "TColor");
}

TEST(ProjectFileRead, FileWithoutVersionIsTheOldestFormat) {
  TpcProject p;
  p.LoadText(
      "%RICH_TEXT%\n%COMPONENT%\nTFoo\n%UNIT%\nGraphics\n%OVERVIEW%\nSee %REF%Bar%REF%.\\par\n"
      "%JUMP_LINKS%\nBar\tTFoo.Bar\n"
      "%PROPERTY%\nBar\n");
  EXPECT_EQ(p.fileVersion, 0);
  const TSection* foo = Rec(FindTopicByPath(p.topics, "TFoo"));
  EXPECT_EQ(foo->Namespace, "Graphics");  // the unit is the namespace
  EXPECT_EQ(foo->JumpList, nullptr);      // the links went into the text
  EXPECT_EQ(foo->Overview.Text,
            "See \\cf11\\ul\\protect Bar\\cf0\\ulnone\\protect0\\v Graphics.TFoo.Bar\\v0  .\\par");
}

TEST(ProjectFileRead, ParseErrorsAreCountedWithTheirLines) {
  TpcProject p;
  EXPECT_EQ(p.LoadText(kHead + "%COMPONENT%\nTFoo\n%PROTECTED%\n"           // line 6
                               "%PROPERTY%\nColor\n%DERIVED_FROM%\nTBar\n"  // line 9
                               "%OVERVIEW%\n%UNKNOWN%\n"                    // line 12
                               "%SEE_ALSO%\nTFoo\tColor\n"                  // line 14
                               "%JUMP_LINKS%\nno tab\n\ttarget\n"           // lines 16, 17
                               "%EXAMPLE%\nignored\n"),                     // line 18
            7);
  for (const char* line :
       {"ERROR: Can't use %PROTECTED% in %COMPONENT% section on line: 6",
        "ERROR: Can only use %DERIVED_FROM% in %COMPONENT% section on line: 9",
        "ERROR: Illegal token: %UNKNOWN% on line: 12",
        "ERROR: Can't have tabs in see-also topic. (One topic per line) on line: 14",
        "ERROR: Jump topic corrupt: (text <tab> link) on line: 16",
        "ERROR: Jump topic corrupt: No link (text <tab> link) on line: 17",
        "ERROR: Can't have %EXAMPLE% token in topic file on line: 18", "7 Errors"})
    EXPECT_TRUE(p.Logged(line)) << line << "\n" << p.LogText();
  const TSection* color = Rec(FindTopicByPath(p.topics, "TFoo.Color"));
  EXPECT_EQ(color->DerivedFrom, "TBar");         // stored all the same
  EXPECT_EQ(color->Overview.Text, "%UNKNOWN%");  // taken as text
}

TEST(ProjectFileRead, MalformedFilesStopCleanly) {
  struct Case {
    std::string text;
    const char* logged;  // the line that tells where reading stopped
  } cases[] = {
      {"%OVERVIEW%\nText\n%COMPONENT%\nTFoo\n", "ERROR: No component name specified at line: 2"},
      {"%TEMPUNIT%\nComps\n%PROPERTY%\nColor\n", "INTERNAL Error on line: 4: "},
      {kHead + "%TEMPUNIT%\nComps\n%COMPONENT%\n\n%KEYWORDS%\nk\n%PROPERTY%\nX\n",
       "INTERNAL Error on line: 11: "},
      {"%DESCRIPTION%\nx\n%TEMPUNIT%\nA\n", "ERROR: No component name specified at line: 2"},
      {kHead + "%TEMPUNIT%\nA\n%UNIT%\nx\n%TEMPUNIT%\nB\n%TOPICID%\n3\n%NO_HELP%\n", ""},
      {"%COMPONENT%\n\n%DELEGATE%\n", "INTERNAL Error on line: 3: "},
      {"\\disabled%COMPONENT\\disabled0%\nTFoo\n", ""},
      {std::string("%COMPONENT%\nT\0x\n%CONTENTS%\n-3,Neg\r\n99,Deep\tT\r\n,\r\n", 45), ""},
  };
  for (const Case& c : cases) {
    TpcProject p;
    p.LoadText(c.text);
    // The line that tells where reading stopped (an internal error goes on
    // with the exception's own text).
    if (*c.logged != '\0') {
      const TStringList& lines = p.log.Items();
      const bool found = std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
        return l == c.logged || (l.starts_with(c.logged) && l.size() > std::strlen(c.logged) &&
                                 std::string_view(c.logged).ends_with(": "));
      });
      EXPECT_TRUE(found) << c.text << "\n" << p.LogText();
    }
    if (std::string(c.logged).starts_with("ERROR: No component")) {
      EXPECT_EQ(p.LogText().find(" Errors"), std::string::npos)
          << p.LogText();  // a stop is no counted error
    }
    EXPECT_TRUE(p.Logged("Creating class hierarchy...")) << c.text;  // the load completed
  }
}

// Whether a file was cut short is told by its structure, not by its last
// byte: a record that stops before its required name line, or a file that
// stops before the "%CONTENTS%" record the writer always puts last.
TEST(ProjectFileRead, CutShortIsToldByStructure) {
  const std::string whole = ReadBytes(Fixture("minimal_v3.tpc"));
  const size_t contents = whole.find("%CONTENTS%");
  ASSERT_NE(contents, std::string::npos);
  const size_t overview = whole.find("%OVERVIEW%");
  ASSERT_NE(overview, std::string::npos);
  std::string noLastEnd = whole;
  while (!noLastEnd.empty() && (noLastEnd.back() == '\n' || noLastEnd.back() == '\r'))
    noLastEnd.pop_back();
  struct Case {
    const char* name;
    std::string text;
    bool cut;
  } cases[] = {
      {"whole", whole, false},
      {"no final line end", noLastEnd, false},
      {"inside a record", whole.substr(0, overview + 14), true},
      {"at a record boundary", whole.substr(0, contents), true},
      {"without %CONTENTS%", whole.substr(0, contents) + "%DELETED%\nOld\n", true},
      {"right after a name token", whole + "%COMPONENT%\r\n", true},
      {"right after a name token, no line end", whole + "%COMPONENT%", true},
      {"right after a value token", whole.substr(0, contents) + "%CONTENTS%", false},
  };
  for (const Case& c : cases) {
    TpcProject p;
    p.LoadText(c.text);
    const bool warned =
        p.LogText().find("WARNING: The project file ends in the middle of a record (cut short?)") !=
        std::string::npos;
    EXPECT_EQ(warned, c.cut) << c.name << "\n" << p.LogText();
  }
}

// Files older than version 3 had no "%CONTENTS%" record: without one they are
// whole, and their contents are built from the topics.  Version 3 always
// ends with it.
TEST(ProjectFileRead, OnlyVersionThreeNeedsItsContentsRecord) {
  const struct {
    const char* version;
    bool cut;
  } cases[] = {{"0", false}, {"1", false}, {"2", false}, {"3", true}};
  for (const auto& c : cases) {
    TpcProject p;
    p.LoadText(std::string("%FILE_VERSION%\n") + c.version +
               "\n%RICH_TEXT%\n%COMPONENT%\nTFoo\n%OVERVIEW%\nText\\par\n");
    const bool warned =
        p.LogText().find("WARNING: The project file ends in the middle of a record (cut short?)") !=
        std::string::npos;
    EXPECT_EQ(warned, c.cut) << c.version << "\n" << p.LogText();
    EXPECT_EQ(p.fileVersion, c.version[0] - '0');
    bool listed = false;  // the contents are built from the topics
    for (TTreeNode* n = p.contents.Items.GetFirstNode(); n != nullptr; n = n->GetNext())
      listed = listed || n->Text() == "TFoo";
    EXPECT_TRUE(listed) << c.version;
  }
}

// The disabling words go wherever they stand, in a file of any length (a
// long one is searched for them in one pass before its lines are read).
TEST(ProjectFileRead, DisablingWordsGoInFilesOfAnyLength) {
  for (const size_t fill : {size_t{0}, size_t{100}, size_t{5000}}) {
    TpcProject p;
    p.LoadText(kHead + "%COMPONENT%\nTFoo\n%OVERVIEW%\n" + std::string(fill, 'x') +
               "\\disabled0 y\\disabled z\n%DESCRIPTION%\nd\\disabled\n");
    const TSection* rec = p.Rec(p.topics.Items.GetFirstNode());
    ASSERT_NE(rec, nullptr) << fill;
    EXPECT_EQ(rec->Overview.Text, std::string(fill, 'x') + " y z") << fill;
    EXPECT_EQ(rec->Description.Text, "d") << fill;
  }
}

TEST(ProjectFileRead, UnitRecordsAndDuplicates) {
  TpcProject p;
  p.LoadText(kHead +
             "%TEMPUNIT%\nComps\n%OVERVIEW%\nfirst\n%TEMPUNIT%\ncomps\n%OVERVIEW%\nsecond\n");
  ASSERT_EQ(p.units.Count(), 1);
  EXPECT_EQ(p.units.GetUnit(0)->Overview.Text, "first");  // the duplicate's record was freed
}

TEST(ProjectFileRead, MergeSkipsDuplicateClassesAndReusesGlobals) {
  TpcProject p;
  p.LoadText(
      kHead +
      "%COMPONENT%\nTFoo\n%COMPONENT%\nGlobals\n%METHOD%\nOld\n%CONTENTS%\n0,TFoo\tTFoo\r\n");
  p.settings.HelpTitle = "Kept";
  p.LoadText(kHead +
                 "%COMPONENT%\nTFoo\n%PROPERTY%\nWidth\n%TOPICID%\n99\n%PROTECTED%\n"
                 "%COMPONENT%\nGlobals\n%METHOD%\nNew\n"
                 "%DELETED%\nTGone\n%CONTENTS%\n0,TFoo\tTFoo\r\n0,More\r\n",
             /*clear=*/false);
  EXPECT_EQ(p.log.Items().IndexOf("Duplicate Component/Class/Topic: TFoo - ignored"), 1)
      << p.LogText();
  EXPECT_EQ(p.topics.Items.TopLevelCount(), 2);
  EXPECT_EQ(FindTopicByPath(p.topics, "TFoo.Width"), nullptr);
  EXPECT_EQ(p.maxTopicId, 0);
  EXPECT_NE(FindTopicByPath(p.topics, "Globals.Methods.New"), nullptr);
  EXPECT_NE(FindTopicByPath(p.topics, "Globals.Methods.Old"), nullptr);
  // The records after the skipped class are the merged file's own again.
  EXPECT_EQ(p.deleted.IndexOf("TGone"), 0);
  EXPECT_EQ(p.contents.Items.TopLevelCount(), 2);
  EXPECT_EQ(p.settings.HelpTitle, "Kept");
}

TEST(ProjectFileRead, MergedFontsKeepTheirFaces) {
  TpcProject p;
  p.LoadText(
      kHead +
      "%FONTS%\nArial\r\nSymbol\r\nHelv\r\nCourier\r\nCourier New\r\nTahoma\r\n%COMPONENT%\nA\n");
  p.LoadText(kHead +
                 "%FONTS%\nWingdings\r\nTahoma\r\nArial\r\n%COMPONENT%\nB\n%OVERVIEW%\n\\f0 x\\f1 "
                 "y\\f2 z\\fs20\n",
             false);
  EXPECT_EQ(Rec(FindTopicByPath(p.topics, "B"))->Overview.Text, "\\f6 x\\f5 y\\f0 z\\fs20");
  EXPECT_EQ(FontTable.Names.size(), 7u);
}

TEST(ProjectFileRead, TopicGroupsOfOlderFilesAreQualifiedAndPruned) {
  TpcProject p;
  p.LoadText(
      "%FILE_VERSION%\n2\n%RICH_TEXT%\n%TOPIC_GROUP_LIST%\nG=TFoo;TFoo.Bar;Gone;\n"
      "%COMPONENT%\nTFoo\n%UNIT%\nGraphics\n%NAMESPACE%\nGraphics\n%PROPERTY%\nBar\n");
  ASSERT_EQ(p.groups.size(), 1u);
  EXPECT_EQ(JoinGroupNames(p.groups.front().Members), "Graphics.TFoo;Graphics.TFoo.Bar;");
}

TEST(ProjectFileRead, LoadingNeverChangesTheCurrentFolder) {
  const std::string before = GetCurrentDir();
  TpcProject p;
  p.LoadText(kHead + "%IMPORTED_FILES%\n..\\missing\\folder\\A.pas\n", true, "/nowhere/at/all/");
  EXPECT_EQ(GetCurrentDir(), before);
  EXPECT_EQ(p.imported[0], "/nowhere/at/missing/folder/A.pas");
}

// The records after an empty unit name belong to a unit of that name, never
// to the unit before it, and a save writes that unit back.
TEST(ProjectFileRead, EmptyUnitNameOpensItsOwnUnit) {
  testing::TempFolder tmp;
  TpcProject p;
  EXPECT_EQ(p.LoadText(kHead + "%TEMPUNIT%\nu1\n%OVERVIEW%\nu1 text\n%TEMPUNIT%\n\n%OVERVIEW%\n"
                               "next text\n%CONTENTS%\n"),
            0);
  ASSERT_EQ(p.units.Count(), 2);
  EXPECT_EQ(p.units.FindUnit("u1")->Overview.Text, "u1 text");
  ASSERT_NE(p.units.FindUnit(""), nullptr);
  EXPECT_EQ(p.units.FindUnit("")->Overview.Text, "next text");
  const std::string saved = p.SaveText(tmp);
  EXPECT_NE(saved.find("%TEMPUNIT%\n\n%OVERVIEW%\nnext text\\par\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("%TEMPUNIT%\nu1\n%OVERVIEW%\nu1 text\\par\r\n"), std::string::npos) << saved;
}

// An empty "%FONTS%" line still takes its font number: the font after it
// keeps the number the sections use, across a save and a reload.
TEST(ProjectFileRead, EmptyFontLineKeepsItsPlace) {
  testing::TempFolder tmp;
  const std::string fonts =
      "%FONTS%\nArial\r\nSymbol\r\nHelv\r\nCourier\r\nCourier New\r\n\r\n"
      "Tahoma\r\n";
  TpcProject p;
  p.LoadText(kHead + fonts + "%COMPONENT%\nA\n%OVERVIEW%\n\\f6 Tahoma text\n");
  const TSection* a = Rec(FindTopicByPath(p.topics, "A"));
  ASSERT_EQ(a->Overview.Text.substr(0, 4), "\\f6 ");
  EXPECT_EQ(FontTable.Names.at(6), "Tahoma");
  const std::string saved = p.SaveText(tmp);
  EXPECT_NE(saved.find(fonts), std::string::npos) << saved;

  TpcProject back;
  back.LoadFile(tmp / "out.tpc");
  EXPECT_EQ(Rec(FindTopicByPath(back.topics, "A"))->Overview.Text.substr(0, 4), "\\f6 ");
  EXPECT_EQ(FontTable.Names.at(6), "Tahoma");
  EXPECT_EQ(back.SaveText(tmp, "again.tpc"), saved);
}

// A glyph file is held absolute once read, so a save into another folder
// still names the same file.
TEST(ProjectFileRead, GlyphFileFollowsASaveIntoAnotherFolder) {
  testing::TempFolder tmp;
  const std::string in =
      tmp.Write("a/Lib.tpc", kHead + "%COMPONENT%\nTFoo\n%GLYPH%\nres\\foo.bmp\n");
  TpcProject p;
  p.LoadFile(in);
  EXPECT_EQ(Rec(FindTopicByPath(p.topics, "TFoo"))->GlyphFile, tmp / "a/res/foo.bmp");
  ASSERT_TRUE(ForceDirectories(tmp / "b"));
  const std::string saved = p.SaveText(tmp, "b/Lib.tpc");
  EXPECT_NE(saved.find("%GLYPH%\n..\\a\\res\\foo.bmp\n"), std::string::npos) << saved;
}

// A project read through a relative name resolves its files against the
// folder it lies in, also when it is saved elsewhere afterwards.
TEST(ProjectFileRead, RelativeProjectNameResolvesAgainstItsFolder) {
  testing::TempFolder tmp;
  tmp.Write("a/in.tpc", kHead + "%IMPORTED_FILES%\nsrc\\x.h\n%COMPONENT%\nTFoo\n");
  const std::string before = GetCurrentDir();
  ASSERT_TRUE(SetCurrentDir(tmp.Path()));
  TpcProject p;
  p.LoadFile("a/in.tpc");
  ASSERT_TRUE(SetCurrentDir(before));
  ASSERT_EQ(p.imported.Count(), 1);
  EXPECT_EQ(p.imported[0], tmp / "a/src/x.h");
  ASSERT_TRUE(ForceDirectories(tmp / "out"));
  const std::string saved = p.SaveText(tmp, "out/out.tpc");
  EXPECT_NE(saved.find("%IMPORTED_FILES%\n..\\a\\src\\x.h\n"), std::string::npos) << saved;
}

}  // namespace
}  // namespace qv
