// The editing commands without a display: the refresh rule as a table, the
// indent arithmetic, the commands by control kind, the undo rule, bullets and
// the colouring commands against editors and controls that record what they
// were asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../platform/tempfolder.h"
#include "desk/bullets.h"
#include "desk/colourcommands.h"
#include "desk/editcommands.h"
#include "desk/mainform.h"
#include "desk/topicpanel.h"
#include "platform/registry.h"
#include "platform/thread.h"
#include "services/globals.h"

namespace qv {
namespace {

using testing::ScopedEnv;
using testing::TempFolder;

// A rich editor that reports a set state and records the commands.
struct FakeEditor : THeadlessSectionEditor {
  // Set by the test and returned as it is. The recorded commands do not change it: SetSelStyle
  // logs "bold+" but leaves state.Bold alone.
  TRichEditState state;
  std::vector<std::string> calls;
  std::string selected;
  bool canUndo = false;
  bool templateEditor = false;

  FakeEditor() {
    // The flag exists twice, in the reported state and in the editor itself. A test that disables
    // an editor has to set both, or the two disagree.
    state.Enabled = true;
    Enabled = true;
  }
  TRichEditState RichState() const override { return state; }
  bool IsTemplateEditor() const override { return templateEditor; }
  void SetSelStyle(TFontStyle style, bool on) override {
    // Only bold is told apart from the other styles. The sign gives the direction, so switching
    // bold on logs "bold+".
    calls.push_back(std::string(style == TFontStyle::Bold ? "bold" : "other") + (on ? "+" : "-"));
  }
  void UndoEdit() override {
    calls.push_back("undo");
    // The one undo step is used up, so CanUndoEdit answers false afterwards and this editor no
    // longer counts as holding edits.
    canUndo = false;
  }
  bool CanUndoEdit() const override { return canUndo; }
  void SelectWholeLink() override { calls.push_back("select link"); }
  void InsertBulletText(const std::string& font, const std::string& bytes) override {
    calls.push_back("bullet " + font + " " + bytes);
  }
  std::string SelectedPlainText() const override { return selected; }
  // Logged without a prefix, so that a test can search the RTF itself.
  void ReplaceSelectionWithRtf(const std::string& rtf) override { calls.push_back(rtf); }
  void IndentParagraphs() override { calls.push_back("indent"); }
};

// Stands for a control that is not a rich editor, of a kind the test chooses. Cut and Undo only
// log and leave the selected text alone. A command that moves the text itself goes through
// SetSelectedText and logs nothing, so a test can tell the two routes apart.
struct FakeControl : TEditControl {
  TControlKind kind;
  std::string selected;
  std::vector<std::string> calls;
  explicit FakeControl(TControlKind k) : kind(k) {}
  TControlKind Kind() const override { return kind; }
  std::string SelectedText() const override { return selected; }
  void SetSelectedText(const std::string& t) override { selected = t; }
  void Cut() override { calls.push_back("cut"); }
  void Undo() override { calls.push_back("undo"); }
};

class EditCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainThreadQueue::Instance().SetMainThread();
    ConstructMainForm();
    EditCommands() = TEditCommands{};
    // The panel is global and outlives a test. All slots are emptied first, because only three of
    // them get a fake below.
    TopicPanel().Editors.fill(nullptr);
    TopicPanel().ModifiedAtLoad = false;
    TopicPanel().LoadingTopic = false;
    for (int i = 0; i < 3; ++i) TopicPanel().Editors[static_cast<size_t>(i)] = &editors_[i];
  }
  // The globals hold pointers to editors_. TearDown runs before the members are destroyed, so the
  // pointers are dropped while the fakes still exist.
  void TearDown() override {
    TopicPanel().Editors.fill(nullptr);
    TopicPanel().CurrentEditor = nullptr;
    EditCommands() = TEditCommands{};
    SetEditClipboard(nullptr);
  }

  // The order of these members matters. config_ needs the folder's path, and the variable must be
  // set before globals_ is constructed. Destruction runs the other way, so the folder goes last.
  TempFolder tmp_;
  ScopedEnv config_{"XDG_CONFIG_HOME", tmp_.Path() + "/config"};
  GlobalsScope globals_;
  FakeEditor editors_[3];  // overview, description, Delphi syntax
};

// Clipboard, search text and topic selection keep their defaults, so a test adds just what its
// case needs.
TSelectionInput Editor(TRichEditState s, bool syntax = false) {
  TSelectionInput in;
  in.Kind = TControlKind::SectionEditor;
  in.SyntaxEditor = syntax;
  in.Editor = s;
  return in;
}

TEST(EditStates, FollowTheControlKind) {
  // Each state is copied from an earlier one and adds to it, so link and plain keep the selection,
  // the font and the position 3: 7. disabled stays as constructed.
  TRichEditState atStart;
  atStart.Enabled = true;
  TRichEditState selected = atStart;
  selected.HasSelection = true;
  selected.Bold = true;
  selected.Font = "Arial";
  selected.Alignment = 1;
  selected.CanUndo = true;
  selected.Line = 3;
  selected.Column = 7;
  TRichEditState link = selected;
  // Underlined and protected text together mark a link. The underline then belongs to the link, so
  // its row expects the Underline button unchecked.
  link.Underline = true;
  link.Protected = true;
  TRichEditState plain = selected;
  plain.Plain = true;
  TRichEditState disabled;

  struct Case {
    const char* name;
    TSelectionInput in;
    std::string status;
    // Some columns stand for several commands: format for seven of them, cut also for Copy, link
    // for both link commands, and colour for the Pascal and C# ones.
    bool format, bold, underline, cut, undo, paste, selectAll, find, link, colour, ruler, font;
  };
  TSelectionInput clip = Editor(atStart);
  clip.Clipboard.Rtf = true;
  TSelectionInput tree, combo, edit, list;
  tree.Kind = TControlKind::Tree;
  combo.Kind = TControlKind::ComboEdit;
  edit.Kind = TControlKind::PlainEdit;
  list.Kind = TControlKind::List;
  // All four have text on the clipboard, yet only the tree and the combo rows enable Paste, so
  // text alone is not enough.
  for (TSelectionInput* in : {&tree, &combo, &edit, &list}) in->Clipboard.Text = true;
  // Compare rows to see the rules. A syntax editor differs from a plain selection only in the link
  // commands, and colouring needs a selection. A plain template keeps cut and undo but loses all
  // formatting. The combo offers Cut without Undo and is the one row with Find off.
  const Case cases[] = {
      // name            input                 status   fmt   bold   ul    cut    undo  paste  all
      // find  link   colour ruler  font
      {"editor start", Editor(atStart), "1: 1", true, false, false, false, false, false, true, true,
       true, false, true, true},
      {"rtf on clipboard", clip, "1: 1", true, false, false, false, false, true, true, true, true,
       false, true, true},
      {"selection", Editor(selected), "3: 7", true, true, false, true, true, false, true, true,
       true, true, true, true},
      {"link", Editor(link), "3: 7", true, true, false, true, true, false, true, true, true, true,
       true, true},
      {"syntax editor", Editor(selected, true), "3: 7", true, true, false, true, true, false, true,
       true, false, true, true, true},
      {"plain template", Editor(plain), "3: 7", false, false, false, true, true, false, true, true,
       false, false, false, false},
      {"disabled editor", Editor(disabled), "", false, false, false, false, false, false, false,
       true, false, false, false, false},
      {"tree", tree, "", false, false, false, true, true, true, true, true, false, false, false,
       false},
      {"combo", combo, "", false, false, false, true, false, true, true, false, false, false, false,
       false},
      {"plain edit", edit, "", false, false, false, false, false, false, false, true, false, false,
       false, false},
      {"list", list, "", false, false, false, false, false, false, false, true, false, false, false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TEditStates s = ComputeEditStates(c.in);
    EXPECT_EQ(s.StatusText, c.status);
    for (const TCommandState* f : {&s.Bold, &s.Italics, &s.Indent, &s.AlignLeft, &s.BulletButton,
                                   &s.ColourPicker, &s.BulletPara})
      EXPECT_EQ(f->Enabled, c.format);
    EXPECT_EQ(s.Bold.Checked, c.bold);
    EXPECT_EQ(s.Underline.Checked, c.underline);
    EXPECT_EQ(s.Cut.Enabled, c.cut);
    EXPECT_EQ(s.Copy.Enabled, c.cut);
    EXPECT_EQ(s.Undo.Enabled, c.undo);
    EXPECT_EQ(s.Paste.Enabled, c.paste);
    EXPECT_EQ(s.SelectAll.Enabled, c.selectAll);
    EXPECT_EQ(s.Find.Enabled, c.find);
    // No row sets SearchText, so this holds for the whole table. The case with a search text
    // follows the loop.
    EXPECT_FALSE(s.FindNext.Enabled);
    EXPECT_EQ(s.LinkJump.Enabled, c.link);
    EXPECT_EQ(s.QuickLink.Enabled, c.link);
    EXPECT_EQ(s.PascalSyntax.Enabled, c.colour);
    EXPECT_EQ(s.CsSyntax.Enabled, c.colour);
    EXPECT_EQ(s.RulerEnabled, c.ruler);
    EXPECT_EQ(s.FontSelectEnabled, c.font);
  }
  // The font list shows one font, or nothing for a mixed selection; the
  // alignment is checked; Find Next follows the search text.
  TSelectionInput mixed = Editor(selected);
  EXPECT_EQ(ComputeEditStates(mixed).FontName, "Arial");
  // Alignment was set to 1 in the selected state, which stands for centred.
  EXPECT_TRUE(ComputeEditStates(mixed).AlignCentre.Checked);
  EXPECT_FALSE(ComputeEditStates(mixed).AlignLeft.Checked);
  mixed.Editor.Font.reset();
  mixed.SearchText = true;
  EXPECT_EQ(ComputeEditStates(mixed).FontName, "");
  EXPECT_TRUE(ComputeEditStates(mixed).FindNext.Enabled);
  // Insert Bitmap wants a selected topic.
  mixed.TopicSelected = true;
  EXPECT_TRUE(ComputeEditStates(mixed).InsertBitmap.Enabled);
}

TEST(EditCommands, IndentArithmeticInTwips) {
  struct Case {
    // Left indent and first line offset in twips, 20 to a point. A negative fi makes the first
    // line hang to the left of the rest.
    int li, fi, indented, outdented;
  } cases[] = {
      {0, 0, 200, 0},         // Indent from 0 gives 10 points
      {300, 0, 500, 0},       // a first line of 15 points goes to 0
      {600, 0, 800, 400},     // 30 points go to 20
      {400, -200, 600, 200},  // the first line is 10 points: to 0, \fi stays
      {290, 0, 490, 0},       // imported twips are kept exactly
      {1000, -300, 1200, 800},
  };
  // Indenting adds 200 to the left indent whatever fi is. Outdenting is bounded by where the first
  // line stands: with 400 and -200 it is at 200, so 200 comes off and the left indent stays at
  // 200. From 300 a plain step would leave 100, but the result is 0.
  for (const Case& c : cases) {
    EXPECT_EQ(IndentedLeft(c.li, c.fi), c.indented) << c.li << "," << c.fi;
    EXPECT_EQ(OutdentedLeft(c.li, c.fi), c.outdented) << c.li << "," << c.fi;
  }
}

TEST_F(EditCommandsTest, RefreshAppliesRowsAndSelectsAClickedLinkOnce) {
  int refreshes = 0;
  EditCommands().OnRefresh.Subscribe([&] { ++refreshes; });
  FakeEditor& e = editors_[0];
  e.state.Protected = true;
  e.state.Underline = true;
  e.state.HasSelection = true;
  OnRtfEnterEvent({&e, nullptr});
  EXPECT_EQ(TopicPanel().CurrentEditor, &e);
  // One entry here and a count of 1 below: widening the selection to the whole link must not set
  // off a second round.
  EXPECT_EQ(e.calls, std::vector<std::string>{"select link"});
  EXPECT_EQ(refreshes, 1);
  TActionList& a = QuorvelForm->Actions;
  EXPECT_TRUE(a.Enabled(kBoldAction));
  EXPECT_FALSE(a.Checked(kUnderlineAction));
  EXPECT_TRUE(a.Enabled(kCutMenu));
  EXPECT_TRUE(EditCommands().RulerIndents);
  EXPECT_EQ(EditCommands().States.RulerEditor, &e);

  // Nothing while a topic loads; a tree empties the status and the ruler.
  TopicPanel().LoadingTopic = true;
  SelectionChange();
  EXPECT_EQ(refreshes, 1);
  TopicPanel().LoadingTopic = false;
  FakeControl tree(TControlKind::Tree);
  // The event carries either an editor or a control, with the other null. Entering a control also
  // clears CurrentEditor, so the editor just left is no longer a target.
  OnRtfEnterEvent({nullptr, &tree});
  EXPECT_EQ(TopicPanel().CurrentEditor, nullptr);
  EXPECT_EQ(EditCommands().States.StatusText, "");
  EXPECT_EQ(EditCommands().States.RulerEditor, nullptr);
  EXPECT_FALSE(EditCommands().RulerIndents);
  EXPECT_FALSE(a.Enabled(kBoldAction));
  // Style commands need a rich editor.
  BoldButtonClick();
  OnRtfEnterEvent({&e, nullptr});
  // The state of e still describes a link, so entering it may log a call. Clearing the list makes
  // the bold command the first entry.
  e.calls.clear();
  BoldButtonClick();
  EXPECT_EQ(e.calls.front(), "bold+");
  // A disabled editor holds a read-only section: nothing changes it.
  e.calls.clear();
  // No new enter event follows, so e is still the current target and the buttons were last
  // refreshed while it was enabled. Each command therefore has to check the editor itself when it
  // runs.
  e.Enabled = e.state.Enabled = false;
  BoldButtonClick();
  IndentButtonClick();
  BulletClick(1);
  EXPECT_TRUE(e.calls.empty());
  // An editor that goes away is no longer the target.
  ForgetEditTarget(&e);
  // Both places hold the pointer. If one kept it, a later command could call an editor that no
  // longer exists.
  EXPECT_EQ(EditCommands().Current.Editor, nullptr);
  EXPECT_EQ(TopicPanel().CurrentEditor, nullptr);
}

TEST_F(EditCommandsTest, CutInADropDownEditMovesPlainTextAndUndoDoesNothing) {
  FakeControl seeAlso(TControlKind::ComboEdit);
  seeAlso.selected = "TFoo.Bar";
  OnRtfEnterEvent({nullptr, &seeAlso});
  // For a combo edit the command does the work: it puts the selected text on the clipboard and
  // then replaces the selection with nothing.
  CutButtonClick();
  EXPECT_EQ(EditClipboard().Text(), "TFoo.Bar");
  EXPECT_EQ(seeAlso.selected, "");
  UndoMenuClick();
  // Shows two things at once: Undo was not passed on, and the cut above did not use the control's
  // own Cut.
  EXPECT_TRUE(seeAlso.calls.empty());
  PasteButtonClick();
  EXPECT_EQ(seeAlso.selected, "TFoo.Bar");

  // A plain edit runs its own cut and undo.
  FakeControl unit(TControlKind::PlainEdit);
  OnRtfEnterEvent({nullptr, &unit});
  CutButtonClick();
  UndoMenuClick();
  EXPECT_EQ(unit.calls, (std::vector<std::string>{"cut", "undo"}));

  // A tree reaches the class/topic tree's label editor only while it edits.
  FakeControl tree(TControlKind::Tree), label(TControlKind::PlainEdit);
  OnRtfEnterEvent({nullptr, &tree});
  CutButtonClick();
  EXPECT_TRUE(label.calls.empty());
  // The command asks this function each time it runs, so the label editor is found only while one
  // exists.
  EditCommands().LabelEditor = [&] { return &label; };
  CutButtonClick();
  EXPECT_EQ(label.calls, std::vector<std::string>{"cut"});
}

TEST_F(EditCommandsTest, UndoClearsTheMarkOnlyWhenNothingIsLost) {
  struct Case {
    const char* name;
    bool modifiedAtLoad;
    bool otherEditorCanUndo;
    bool otherChange;  // a list, flag or field marked the project
    bool templateEditor;
    bool cleared;
  } cases[] = {
      {"back at the loaded state", false, false, false, false, true},
      {"modified before the load", true, false, false, false, false},
      {"another editor holds edits", false, true, false, false, false},
      {"a list was changed", false, false, true, false, false},
      {"template editor", false, false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share the form and the editors, so each starts from an unmodified project, with
    // the Save action brought into line.
    QuorvelForm->ProjectModified = false;
    UpdateSaveActions();
    TopicPanel().ModifiedAtLoad = c.modifiedAtLoad;
    FakeEditor& e = editors_[0];
    e.templateEditor = c.templateEditor;
    e.canUndo = true;
    editors_[1].canUndo = c.otherEditorCanUndo;
    // Editor edits are marked separately, because undo can take them back. The change marked on
    // the next line cannot be undone by an editor, so it has to keep the project modified.
    MarkProjectModifiedByEditor();  // the editors' own edits
    if (c.otherChange) MarkProjectModified();
    OnRtfEnterEvent({&e, nullptr});
    // This uses up the undo step of e. If editors_[1] can still undo, its edit is still in the
    // project and the mark must stay.
    UndoMenuClick();
    EXPECT_EQ(QuorvelForm->ProjectModified, !c.cleared);
    EXPECT_EQ(QuorvelForm->Actions.Enabled(kFileSaveAction), !c.cleared);
  }
}

TEST(Bullets, LinesSplitAtTheFirstTwoTildes) {
  struct Case {
    std::string line, caption, font, chars;
  } cases[] = {
      {"Round~Symbol~\xB7", "Round", "Symbol", "\xB7"},
      {"Diamond~Symbol~\xA8", "Diamond", "Symbol", "\xA8"},
      {"Arrow~Wingdings~\xD8~x", "Arrow", "Wingdings", "\xD8~x"},
      {"NoTilde", "NoTilde", "", ""},
      {"Half~Arial", "Half", "Arial", ""},
      {"Long~Arial~" + std::string(1200, '*'), "Long", "Arial", std::string(999, '*')},
  };
  // Only the first two tildes split the line, so "\xD8~x" stays whole as the characters. Missing
  // parts come out empty, and the characters are cut at 999, as the 1200 stars show.
  for (const Case& c : cases) {
    const TBulletLine b = ParseBulletLine(c.line);
    EXPECT_EQ(b.Caption, c.caption);
    EXPECT_EQ(b.Font, c.font);
    EXPECT_EQ(b.Chars, c.chars);
  }
}

TEST_F(EditCommandsTest, BulletsInsertPersistAndRefuseATilde) {
  // Emptied so that the menu is built from the settings store alone. The test's own folder holds
  // none yet, so the list starts with two bullets.
  Bullets() = TBullets{};
  RestoreBulletMenu();
  TActionList& a = QuorvelForm->Actions;
  ASSERT_NE(a.Find("BulletItem1"), nullptr);
  EXPECT_EQ(a["BulletItem1"].Caption, "Diamond");
  // Tags count from 1, while item names and Selected count from 0, so BulletItem1 has tag 2. That
  // leaves 0 free for a button with no bullet chosen.
  EXPECT_EQ(a["BulletItem1"].Tag, 2);
  EXPECT_TRUE(a.Checked("BulletItem0"));
  EXPECT_EQ(Bullets().ButtonTag, 1);

  FakeEditor& e = editors_[0];
  OnRtfEnterEvent({&e, nullptr});
  EXPECT_TRUE(QuorvelForm->Actions.Execute("BulletItem1"));  // the diamond
  EXPECT_EQ(e.calls.back(), "bullet Symbol \xA8");
  EXPECT_TRUE(a.Checked("BulletItem1"));
  EXPECT_FALSE(a.Checked("BulletItem0"));
  EXPECT_EQ(a[kBulletButton].Hint, "Diamond");
  QuorvelForm->Actions.Execute(kBulletButton);  // the button inserts the same bullet
  EXPECT_EQ(e.calls.back(), "bullet Symbol \xA8");

  // A tilde in the caption would shift the split when the line is read back: "Sta~r~Wingdings"
  // would give the caption "Sta" and the font "r". So the bullet is refused and the list stays at
  // two.
  EXPECT_FALSE(AddUserBullet("Sta~r", "Wingdings", "\xAB"));
  EXPECT_EQ(Bullets().Lines.size(), 2u);
  EXPECT_TRUE(AddUserBullet("Star", "Wingdings", "\xAB"));
  EXPECT_EQ(a["BulletItem2"].Tag, 3);
  EXPECT_EQ(a["BulletItem2"].Caption, "Star");
  EXPECT_EQ(Bullets().ButtonTag, 2);  // the new bullet is not selected

  // Stored in the settings store's layout of a string list.
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Kestrane\\QuorvelPro\\BulletList_Items"));
    // The stored items are numbered from 0, so a count of 3 goes with Item2 as the last one.
    EXPECT_EQ(reg.ReadInteger("Count"), 3);
    EXPECT_EQ(reg.ReadString("Item2"), "Star~Wingdings~\xAB");
  }
  // A restart reads the lines and the selection back.
  Bullets() = TBullets{};
  RestoreBulletMenu();
  EXPECT_EQ(Bullets().Lines.back(), "Star~Wingdings~\xAB");
  // Zero-based, so this is the diamond chosen before the restart, whose tag is 2.
  EXPECT_EQ(Bullets().Selected, 1);
  EXPECT_EQ(a["BulletItem2"].Tag, 3);
  QuorvelForm->Actions.Execute("BulletItem2");
  EXPECT_EQ(e.calls.back(), "bullet Wingdings \xAB");

  // No bullet chosen yet, or no rich editor: nothing is inserted.
  e.calls.clear();
  Bullets().ButtonTag = 0;
  BulletButtonClick();
  FakeControl list(TControlKind::List);
  // The list replaces e as the target. Tag 1 is a valid bullet, so only the missing rich editor
  // can stop the insertion.
  OnRtfEnterEvent({nullptr, &list});
  BulletClick(1);
  EXPECT_TRUE(e.calls.empty());
}

TEST_F(EditCommandsTest, ColouringReplacesTheSelectionOfARichEditorOnly) {
  FakeEditor& e = editors_[2];
  e.state.HasSelection = true;
  e.selected = "begin\rx;";
  FakeControl tree(TControlKind::Tree);
  OnRtfEnterEvent({nullptr, &tree});
  EXPECT_FALSE(QuorvelForm->Actions.Enabled(kPascalSyntaxAction));
  // Called directly and not through the disabled action, so the command's own check is tested. e
  // has a selection but is not the current target, and must stay untouched.
  PascalSyntaxActionExecute();
  EXPECT_TRUE(e.calls.empty());

  OnRtfEnterEvent({&e, nullptr});
  EXPECT_TRUE(QuorvelForm->Actions.Enabled(kPascalSyntaxAction));
  e.calls.clear();
  QuorvelForm->Actions.Execute(kPascalSyntaxAction);
  // Stops the test here if it fails, because the next line reads calls[0].
  ASSERT_EQ(e.calls.size(), 1u);
  // The keyword turns bold, and the carriage return after it becomes a line break in the RTF.
  EXPECT_NE(e.calls[0].find("\\b begin\\b0 \\line"), std::string::npos) << e.calls[0];
  e.selected = "public class";
  QuorvelForm->Actions.Execute(kCsSyntaxAction);
  // Two spaces follow the first b0: one ends the control word and is not shown, the other is the
  // space between the words.
  EXPECT_NE(e.calls.back().find("\\b public\\b0  \\b class\\b0"), std::string::npos);
  // No selection, or plain-text mode: nothing.
  e.calls.clear();
  // The selection is still there at this point, and Plain is taken back before the selection goes,
  // so each condition has to stop the command alone.
  e.state.Plain = true;
  CppSyntaxActionExecute();
  e.state.Plain = false;
  e.state.HasSelection = false;
  CppSyntaxActionExecute();
  EXPECT_TRUE(e.calls.empty());
}

}  // namespace
}  // namespace qv
