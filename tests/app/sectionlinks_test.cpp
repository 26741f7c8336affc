// Links written into a section editor, checked in the stored section text.
#include <gtest/gtest.h>

#include <QImage>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include "app/linkdialog.h"
#include "app/richedit/sectioneditor.h"
#include "desk/links.h"
#include "desk/topicpanel.h"
#include "desk/treeedit.h"
#include "model/helptopic.h"
#include "model/rtfprops.h"
#include "model/section.h"
#include "platform/dialogs.h"
#include "platform/thread.h"
#include "services/globals.h"
#include "services/quorvelform.h"

namespace qv {
namespace {

// Returns the section as the editor would save it. The text need not equal what was loaded: an
// opening \pard\sa80 comes back as \sa80, so expected strings start without \pard.
std::string Store(SectionEditor& e) {
  TRtfProps props;
  e.StoreSection(props);
  return props.Text;
}

void Load(SectionEditor& e, const std::string& stored) {
  // The font table is shared by all editors and font numbers in stored text refer to it, so it is
  // reset first to keep fonts added by an earlier case out of this one.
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
  // The blank at the end only closes the \v0 word and is not text. A second blank after it, as in
  // link + " now", is a real character of the section.
  const std::string link =
      "\\sa80 See \\cf13\\ul\\protect Bar\\cf0\\ulnone\\protect0\\v TFoo.Bar\\v0 ";
  // Positions once loaded: "See " is 0..3, "TFoo" 4..7, the hidden target one character at 8, and
  // " now." starts at 9.
  const char* kLinked =
      "\\pard\\sa80 See \\cf13\\ul\\protect TFoo\\cf0\\ulnone\\protect0\\v Unit.TFoo\\v0  "
      "now.\\par";
  // InsertLink adds a blank when the link would end the paragraph or run into a letter, accented
  // ones included, but not before a comma or an existing blank. In the two cases on kLinked the
  // selection 4..7 leaves out the old target at 8, yet that target is replaced or removed with the
  // link.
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
    // The new link text ends up selected, whatever was selected before: in "before a word" the
    // selection goes from length 0 to 3. The hidden target is not part of it.
    EXPECT_EQ(e.SelStart(), c.start);
    EXPECT_EQ(e.SelLength(), static_cast<int>(std::string(c.text).size()));
    EXPECT_EQ(Store(e), c.expected);
  }
}

TEST(InsertLink, TargetsWithRtfCharactersSurviveStoreAndLoad) {
  // Written unescaped, \cf2 and \fs would be read back as formatting words, and a lone } would
  // close a group, so the target would come back changed or cut short.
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
    // "See " takes 0..3 and "it" 4..5, so the hidden target sits at 6. Position 4 is the first
    // letter of the link text and must carry the protection again after loading.
    EXPECT_EQ(back.HiddenTextAt(6).toStdString(), target) << stored;
    EXPECT_TRUE(back.IsProtectedAt(4));
  }
}

// A link's target goes with its text: deleting or typing over the whole link
// leaves no hidden run behind, and one undo brings both back.  A part of the
// link text can still be edited; the link stays.
TEST(LinkEditing, TheTargetGoesWithTheWholeLinkText) {
  const std::string stored =
      "\\pard\\sa80 See \\cf13\\ul\\protect Bar\\cf0\\ulnone\\protect0\\v TFoo.Bar\\v0  "
      "now.\\par";
  struct Case {
    const char* name;
    int start, length;  // "See " 0..3, "Bar" 4..6, its target 7
    std::function<void(SectionEditor&)> edit;
    const char* shown;
    bool linkStays;
  };
  // Builds an edit that presses one key. The key is captured by value because the returned
  // function runs long after this call has ended.
  auto key = [](Qt::Key k) { return [k](SectionEditor& e) { QTest::keyClick(&e, k); }; };
  // None of these selections includes the target at 7, so its removal is the editor's own work. In
  // "with the text before it", 2..6 covers "e Bar" and leaves "Se now."; in "Delete" the blanks on
  // both sides of the link stay, hence two in a row.
  const std::vector<Case> cases = {
      {"Delete", 4, 3, key(Qt::Key_Delete), "See  now.", false},
      {"Backspace", 4, 3, key(Qt::Key_Backspace), "See  now.", false},
      {"typed over", 4, 3, [](SectionEditor& e) { QTest::keyClicks(&e, "X"); }, "See X now.",
       false},
      {"cut", 4, 3, [](SectionEditor& e) { e.CutSelection(); }, "See  now.", false},
      {"with the text before it", 2, 5, key(Qt::Key_Delete), "Se now.", false},
      {"a part deleted", 5, 1, key(Qt::Key_Delete), "See Br now.", true},
      {"a part typed over", 5, 1, [](SectionEditor& e) { QTest::keyClicks(&e, "o"); },
       "See Bor now.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SectionEditor e;
    e.show();
    Load(e, stored);
    // The state to return to is taken from the editor, not from the loaded string, because storing
    // drops the leading \pard and the two would differ even without an edit.
    const std::string before = Store(e);
    e.SetSelection(c.start, c.length);
    c.edit(e);
    const std::string after = Store(e);
    // The hidden target shows up in the plain text as an object replacement character, which is
    // removed to compare only what the user sees.
    EXPECT_EQ(e.toPlainText().remove(QChar::ObjectReplacementCharacter), c.shown);
    EXPECT_EQ(after.find("\\v") != std::string::npos, c.linkStays) << after;
    // The blank in the search string matters: it matches the word that opens a link but not
    // \protect0, which closes one.
    EXPECT_EQ(after.find("\\protect ") != std::string::npos, c.linkStays) << after;
    // A single undo has to restore text and target together; if they were removed in two steps,
    // the stored text would still lack one of them here.
    e.UndoEdit();
    EXPECT_EQ(Store(e), before);
  }
}

// Each user action is one undo step: typed text, an inserted link, a format.
TEST(SectionEditorUndo, OneStepPerAction) {
  SectionEditor e;
  e.show();
  Load(e, "");
  QTest::keyClicks(&e, "See ");
  e.InsertLink("Bar", "TFoo.Bar");
  // InsertLink leaves the link text selected, so typing straight away would replace it. The caret
  // goes behind the blank that InsertLink added at the end of the section, which is why "now"
  // needs no blank of its own.
  e.SetCaretPosition(e.TextLength());
  QTest::keyClicks(&e, "now");
  e.SetSelection(0, 3);
  e.SetSelBold(true);
  const QString full = e.toPlainText().remove(QChar::ObjectReplacementCharacter);
  ASSERT_EQ(full, "See Bar now");
  e.SetSelection(0, 1);
  EXPECT_TRUE(e.RichState().Bold);
  // Undone one by one: the bold, the typed "now", the link, the typed "See ".
  for (const QString shown : {"See Bar now", "See Bar ", "See ", ""}) {
    e.UndoEdit();
    EXPECT_EQ(e.toPlainText().remove(QChar::ObjectReplacementCharacter), shown);
    // Undoing the bold leaves the text as it was, so the first round can only be told apart by the
    // format of the first character.
    if (shown == full) {
      e.SetSelection(0, 1);
      EXPECT_FALSE(e.RichState().Bold);
    }
  }
  // Four redos match the four undone actions; the last one brings back the bold.
  for (int i = 0; i < 4; ++i) e.RedoEdit();
  EXPECT_EQ(e.toPlainText().remove(QChar::ObjectReplacementCharacter), full);
  e.SetSelection(0, 1);
  EXPECT_TRUE(e.RichState().Bold);
}

// The link commands on a real editor in the description slot, over a tree with
// TFoo (unit Ctrls) and its method Bar.
class LinkCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // Makes the test's thread the main thread of the queue, so that work posted by the commands
    // waits there until a test calls Drain.
    MainThreadQueue::Instance().SetMainThread();
    dialogs_ = &UseHeadlessDialogs();
    TTreeView& topics = QuorvelForm->TopicsTreeView;
    foo_ = topics.Items.AddChild(nullptr, "TFoo");
    foo_->SetRecord(std::make_unique<TSection>(KindClass));
    foo_->RecordAs<TSection>()->UnitName = "Ctrls";
    // Members hang below a group node, not directly below their class, so Bar's parent is the
    // group and TFoo is one level further up.
    bar_ = topics.Items.AddChild(AddPmeGroupNode(foo_, KindMethod, true), "Bar");
    bar_->SetRecord(std::make_unique<TSection>(KindMethod));
    topics.SetSelected(foo_);
    // The link commands take no editor argument and find it through the topic panel, so both the
    // slot and the current editor must point to the fixture's editor.
    TopicPanel().Editors[kDescriptionEditor] = &editor_;
    TopicPanel().CurrentEditor = &editor_;
    ClearHistory();
  }
  // The panel holds plain pointers to editor_, which is destroyed after this method, so they are
  // cleared here. The final Drain leaves no posted work behind for the next test.
  void TearDown() override {
    TopicPanel().Editors.fill(nullptr);
    TopicPanel().CurrentEditor = nullptr;
    ClearHistory();
    MainThreadQueue::Instance().Drain();
  }

  // Declared first, so it is constructed before the editor and destroyed after it; the editor can
  // rely on the globals for its whole life.
  GlobalsScope globals_;
  HeadlessDialogs* dialogs_ = nullptr;
  SectionEditor editor_;
  TTreeNode* foo_ = nullptr;
  TTreeNode* bar_ = nullptr;
};

TEST_F(LinkCommands, QuickLinkResolvesTheRunAroundTheCaret) {
  Load(editor_, "\\pard\\sa80 Call TFoo.Bar now and Nothing.\\par");
  editor_.SetCaretPosition(9);  // inside "TFoo.Bar"
  QuickLinkActionClick();
  // "TFoo.Bar" covers 5..12, so the dot belongs to the run that is looked up. The text keeps its
  // short form while the target gains the unit name: Ctrls.TFoo.Bar.
  EXPECT_EQ(Store(editor_),
            "\\sa80 Call \\cf13\\ul\\protect TFoo.Bar\\cf0\\ulnone\\protect0\\v "
            "Ctrls.TFoo.Bar\\v0  now and Nothing.\\par");
  // An unknown word: text unchanged, the caret back where it was.
  const std::string before = Store(editor_);
  // The new target takes position 13 and moves the rest by one, so "Nothing" is now 23..29 and the
  // caret stands before its last letter.
  editor_.SetCaretPosition(29);
  QuickLinkActionClick();
  EXPECT_EQ(Store(editor_), before);
  EXPECT_EQ(editor_.CaretPosition(), 29);
  EXPECT_EQ(editor_.SelLength(), 0);
}

TEST_F(LinkCommands, FollowLinkSelectsAfterTheEventAndRecordsBack) {
  Load(editor_,
       "\\pard\\sa80 \\cf13\\ul\\protect Bar\\cf0\\ulnone\\protect0\\v "
       "TFoo.Bar\\v0  and \\cf13\\ul\\protect site\\cf0\\ulnone\\protect0\\v "
       "!ExecFile(\"http://x.org\")\\v0 .\\par");
  editor_.SetCaretPosition(1);
  // "Bar" is 0..2 with its target at 3, and "site" is 9..12, so the carets 1 and 10 used in this
  // test lie inside the two links.
  FollowLink(editor_);
  EXPECT_EQ(QuorvelForm->TopicsTreeView.Selected(), foo_);  // not yet
  // The new selection is only posted by FollowLink and takes effect when the queue is drained.
  MainThreadQueue::Instance().Drain();
  EXPECT_EQ(QuorvelForm->TopicsTreeView.Selected(), bar_);
  ASSERT_EQ(BackPopUp().Items.size(), 1u);
  EXPECT_EQ(BackPopUp().Items[0].Caption, "TFoo");
  // A web link does not move, but the topic shown still goes to Back.
  editor_.SetCaretPosition(10);
  FollowLink(editor_);
  MainThreadQueue::Instance().Drain();
  EXPECT_EQ(QuorvelForm->TopicsTreeView.Selected(), bar_);
  ASSERT_EQ(BackPopUp().Items.size(), 2u);
  // The newest entry comes first, and a member is listed with its class name in front.
  EXPECT_EQ(BackPopUp().Items[0].Caption, "TFoo.Bar");
}

TEST_F(LinkCommands, LinkDialogWritesTheLinkOnOk) {
  struct Answer : TLinkDialogView {
    // Plays the user: notes what the dialog was filled with, then presses OK. The selected word
    // "Bar" has already been resolved to class TFoo and member Bar by then.
    bool Execute(TLinkDialogModel& d) override {
      seen = d.LinkData + "|" + d.LinkDataPME;
      d.OkButtonClick();
      return true;
    }
    std::string seen;
  } answer;
  SetLinkDialogView(&answer);
  Load(editor_, "\\pard\\sa80 See Bar \\par");
  editor_.SetSelection(4, 4);  // "Bar " (the blank is dropped)
  LinkButtonClick();
  // The registered view is a local object, so it is taken out again before the test ends.
  SetLinkDialogView(nullptr);
  EXPECT_EQ(answer.seen, "TFoo|Bar");
  EXPECT_EQ(Store(editor_),
            "\\sa80 See \\cf13\\ul\\protect Bar\\cf0\\ulnone\\protect0\\v "
            "Ctrls.TFoo.Bar\\v0  \\par");
}

// Ctrl+K with nothing selected: the typed text survives choosing a target,
// an empty text is refused with a message, and typing goes on in the editor.
TEST_F(LinkCommands, QtDialogInsertsTheTypedTextAndGivesTheFocusBack) {
  TLinkDialog dialog;
  SetLinkDialogView(&dialog);
  editor_.show();
  editor_.activateWindow();
  Load(editor_, "\\pard\\sa80 See \\par");
  editor_.SetCaretPosition(4);
  dialogs_->ClearAsked();
  // Queued before the dialog opens, because LinkButtonClick returns only once it is closed; the
  // steps run inside the dialog's own event loop.
  QTimer::singleShot(0, &dialog, [&] {
    dialog.OkButton()->click();  // no text yet
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(dialogs_->Asked().size(), 1u);
    EXPECT_EQ(dialogs_->Asked()[0].Kind, DialogKind::ShowMessage);
    QTest::keyClicks(dialog.LinkText(), "the method");
    // Choosing a target must not overwrite a text the user has already typed.
    dialog.LinkData()->setCurrentIndex(dialog.LinkData()->findText("TFoo"));
    EXPECT_EQ(dialog.LinkText()->text(), "the method");
    dialog.LinkDataPME()->setEditText("Bar");
    dialog.OkButton()->click();
  });
  LinkButtonClick();
  SetLinkDialogView(nullptr);
  EXPECT_EQ(Store(editor_),
            "\\sa80 See \\cf13\\ul\\protect the method\\cf0\\ulnone\\protect0\\v "
            "Ctrls.TFoo.Bar\\v0  \\par");
  EXPECT_EQ(editor_.window()->focusWidget(), &editor_);
  // Typing goes on after the link.
  QTest::keyClicks(&editor_, "here.");
  // After the dialog the caret stands behind the link and its added blank, not on a selected link
  // text, so the typing extends the sentence instead of replacing the link.
  EXPECT_EQ(editor_.toPlainText().remove(QChar::ObjectReplacementCharacter),
            "See the method here.");
}

TEST_F(LinkCommands, InsertBitmapResolvesAgainstTheProjectFolder) {
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("qv_insert_bitmap_" + std::to_string(::getpid()));
  const std::string folder = root.string();
  std::filesystem::create_directories(root / "pics");
  QImage image(4, 3, QImage::Format_RGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(QString::fromStdString(folder + "/pics/a.bmp"), "BMP"));
  ASSERT_TRUE(image.save(QString::fromStdString(folder + "/pics/a.png"), "PNG"));
  // Relative choices are resolved against the folder of this file, so "pics/a.bmp" leads to the
  // same picture as the absolute path in the second case.
  QuorvelForm->ProjectFileName = folder + "/Lib.tpc";
  Load(editor_, "\\pard\\sa80 x\\par");

  struct Case {
    std::string chosen;
    bool inserted;
  };
  for (const Case& c : std::vector<Case>{{"pics/a.bmp", true},
                                         {folder + "/pics/a.bmp", true},
                                         {"pics/a.png", false},
                                         {"pics/missing.bmp", false}}) {
    SCOPED_TRACE(c.chosen);
    // Log and flag are cleared per case so that the checks below see only this insertion. The
    // section is not reloaded, so earlier pictures stay and the text is compared with its state
    // just before the command.
    QuorvelForm->ErrorLog.Clear();
    QuorvelForm->ProjectModified = false;
    dialogs_->PushFiles({c.chosen});
    editor_.SetCaretPosition(0);
    const std::string before = Store(editor_);
    InsertBitmapActionExecute();
    EXPECT_EQ(Store(editor_) != before, c.inserted);
    EXPECT_EQ(QuorvelForm->ErrorLog.Count(), c.inserted ? 0 : 1);
    // The project counts as modified even when the file is refused and the text stays the same.
    EXPECT_TRUE(QuorvelForm->ProjectModified);
  }
  std::filesystem::remove_all(root);
}

TEST_F(LinkCommands, DroppedTopicsBecomeLinks) {
  TTreeNode* ns = QuorvelForm->TopicsTreeView.Items.AddChild(nullptr, "TNs");
  ns->SetRecord(std::make_unique<TSection>(KindClass));
  ns->RecordAs<TSection>()->Namespace = "N";
  TTreeNode* run =
      QuorvelForm->TopicsTreeView.Items.AddChild(AddPmeGroupNode(ns, KindMethod, true), "Run");
  run->SetRecord(std::make_unique<TSection>(KindMethod));
  struct Case {
    TTreeNode* dragged;
    bool ours;
    std::string stored;
  };
  // Dropped links name the class, with its namespace if it has one, but not the unit: TFoo.Bar
  // here, where the quick link writes Ctrls.TFoo.Bar. An empty string marks a drag that must be
  // refused.
  const std::vector<Case> cases = {
      {bar_, true, "\\cf13\\ul\\protect Bar\\cf0\\ulnone\\protect0\\v TFoo.Bar\\v0 "},
      {run, true, "\\cf13\\ul\\protect Run\\cf0\\ulnone\\protect0\\v N.TNs.Run\\v0 "},
      {ns, true, "\\cf13\\ul\\protect TNs\\cf0\\ulnone\\protect0\\v N.TNs\\v0 "},
      {bar_->Parent(), true, ""},  // a group node is refused
      {bar_, false, ""},           // a drag from elsewhere is refused
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dragged->Text());
    Load(editor_, "\\pard\\sa80 x\\par");
    editor_.SetCaretPosition(0);
    TopicPanel().PreviousNode = foo_;
    QuorvelForm->TopicsTreeView.SetSelected(c.dragged);  // the tree selects what it drags
    // Cleared so that no topic from the previous case is left over; the drag has to find its topic
    // from the tree's selection, before that selection is put back to foo_.
    TreeEdit().DraggedTopic = nullptr;
    const bool accepted = RtfDragOver(&editor_, c.ours);
    EXPECT_EQ(accepted, !c.stored.empty());
    if (c.ours) {
      EXPECT_EQ(QuorvelForm->TopicsTreeView.Selected(), foo_);  // the shown topic is back
    }
    if (accepted) RtfDragDrop(editor_, c.ours);
    // A dropped link runs into the "x" after it: a blank separates them.
    EXPECT_EQ(Store(editor_), c.stored.empty() ? "\\sa80 x\\par" : "\\sa80" + c.stored + " x\\par");
  }
  TreeEdit().DraggedTopic = bar_;
  EXPECT_TRUE(LinkedToCompDragOver(true));
  EXPECT_FALSE(LinkedToCompDragOver(false));
  LinkedToCompDragDrop(TreeEdit().DraggedTopic.get());
  EXPECT_EQ(QuorvelForm->LinkedToComp.Text, "TFoo.Bar");
  EXPECT_FALSE(editor_.SectionEnabled());  // the description is the linked topic's now
  TreeEdit().DraggedTopic = nullptr;
}

TEST_F(LinkCommands, QtDialogShowsTheModelAndReturnsItsResult) {
  TLinkDialog dialog;
  for (const bool ok : {true, false}) {
    // The model is new in each round but the dialog is reused, so the second round also checks
    // that the web type and the hidden member field of the first do not carry over.
    TLinkDialogModel model;
    QuorvelForm->TopicsTreeView.SetSelected(bar_);
    model.Setup("Bar", "", "Bar", "TFoo");
    QTimer::singleShot(0, &dialog, [&] {
      EXPECT_EQ(dialog.LinkData()->currentText(), "TFoo");
      EXPECT_EQ(dialog.LinkDataPME()->currentText(), "Bar");
      EXPECT_TRUE(dialog.LinkTypeButton(ltInternal)->isChecked());
      dialog.LinkTypeButton(ltWebSite)->click();  // hides the member field
      EXPECT_FALSE(dialog.LinkDataPME()->isVisibleTo(&dialog));
      dialog.LinkData()->setEditText("www.x.org");
      if (ok) {
        dialog.OkButton()->click();
      } else {
        dialog.reject();
      }
    });
    EXPECT_EQ(dialog.Execute(model), ok);
    EXPECT_EQ(model.ResultTarget, ok ? "!ExecFile(\"http://www.x.org\")" : "");
  }
}

}  // namespace
}  // namespace qv
