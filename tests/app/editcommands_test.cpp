// The editing commands on real section editors (offscreen): indents, links,
// colours, fonts, bullets, colouring, the undo rule, the clipboard, the
// ruler with its guide line, the user-bullet dialog and the window's tool bar.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontComboBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

#include <string>

#include "../platform/tempfolder.h"
#include "app/bulletform.h"
#include "app/editactions.h"
#include "app/enhruler.h"
#include "app/mainwindow.h"
#include "app/richedit/sectioneditor.h"
#include "desk/bullets.h"
#include "desk/colourcommands.h"
#include "desk/editcommands.h"
#include "desk/mainform.h"
#include "desk/topicpanel.h"
#include "model/rtfprops.h"
#include "platform/thread.h"
#include "services/globals.h"

namespace qv {
namespace {

using testing::ScopedEnv;
using testing::TempFolder;

// Runs the editing commands against real rich-text editors and checks the RTF that would be
// stored. A typical test loads a short section, enters the editor so that the commands act on it,
// runs a command and compares the stored text; the expected strings therefore also show how the
// editor normalises RTF, for instance by dropping a leading \pard. The current editor, the bullets
// and the font table are shared state, which the fixture resets for its tests, while the window
// test does its own setup. Where a test reads the enabled actions after selecting text in code, it
// reports the selection through SelectionChange first.
std::string Store(SectionEditor& e) {
  TRtfProps props;
  e.StoreSection(props);
  return props.Text;
}

// Wraps a bare RTF body in section properties and loads it. The loaded text is the state that undo
// goes back to, so a test can load again between cases and start afresh.
void Load(SectionEditor& e, const std::string& stored) {
  TRtfProps props;
  props.Text = stored;
  e.LoadSection(props);
}

// A new fixture object is built for each test, but the state behind the accessor functions
// outlives it, so SetUp assigns fresh values instead of relying on construction.
class EditCommandsApp : public ::testing::Test {
 protected:
  void SetUp() override {
    MainThreadQueue::Instance().SetMainThread();
    // The test that adds Verdana expects it at index 5, which holds only if no earlier test has
    // left a font in the table.
    FontTable.ResetFontTable();
    ConstructMainForm();
    EditCommands() = TEditCommands{};
    Bullets() = TBullets{};
    TopicPanel().Editors.fill(nullptr);
    TopicPanel().Editors[kOverviewEditor] = &overview_;
    TopicPanel().Editors[kDescriptionEditor] = &description_;
    // The undo test expects the project to count as unmodified once its edits are undone, so the
    // topic must start as loaded into an unmodified project.
    TopicPanel().ModifiedAtLoad = false;
  }
  // Runs before the fixture's members are destroyed, so the shared panel lets go of both editors
  // while they still exist.
  void TearDown() override {
    TopicPanel().Editors.fill(nullptr);
    TopicPanel().CurrentEditor = nullptr;
    EditCommands() = TEditCommands{};
    SetEditClipboard(nullptr);
  }
  // Focuses an editor the way the window does.
  void Enter(SectionEditor& e) { OnRtfEnterEvent({&e, nullptr}); }

  TempFolder tmp_;
  // Members are built in declaration order: the folder exists before its path is used here, and
  // the variable is set before the globals are constructed below.
  ScopedEnv config_{"XDG_CONFIG_HOME", tmp_.Path() + "/config"};
  GlobalsScope globals_;
  SectionEditor overview_, description_;
};

// One step is 200 twips, or 10 points. Indenting 290 gives 490, so odd values are not rounded to a
// multiple of the step; outdenting 600 gives 400, but 300 drops straight to 0. A first-line indent
// of -200 stays as it is while the left indent moves from 400 to 200.
TEST_F(EditCommandsApp, IndentAndOutdentKeepExactTwips) {
  struct Case {
    const char* stored;
    void (*command)();
    const char* expected;
  } cases[] = {
      {"\\pard\\sa80 x\\par", IndentButtonClick, "\\li200\\sa80 x\\par"},
      {"\\pard\\li300\\sa80 x\\par", DeIndentButtonClick, "\\sa80 x\\par"},  // 15 pt: 0
      {"\\pard\\li600\\sa80 x\\par", DeIndentButtonClick, "\\li400\\sa80 x\\par"},
      {"\\pard\\fi-200\\li400\\sa80 x\\par", DeIndentButtonClick, "\\fi-200\\li200\\sa80 x\\par"},
      {"\\pard\\li290\\sa80 x\\par", IndentButtonClick, "\\li490\\sa80 x\\par"},
      {"\\pard\\sa80 x\\par", AlignCentreActionExecute, "\\qc\\sa80 x\\par"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Load(overview_, c.stored);
    Enter(overview_);
    c.command();
    EXPECT_EQ(Store(overview_), c.expected);
    EXPECT_TRUE(QuorvelForm->Actions.Enabled(kUndoAction));
  }
}

TEST_F(EditCommandsApp, ClickIntoALinkSelectsItsTextOnce) {
  Load(overview_,
       "\\pard\\sa80 See \\cf13\\ul\\protect TFoo\\cf0\\ulnone\\protect0\\v Unit.TFoo\\v0  "
       "now.\\par");
  int refreshes = 0;
  EditCommands().OnRefresh.Subscribe([&] { ++refreshes; });
  Enter(overview_);
  EXPECT_EQ(EditCommands().States.StatusText, "1: 1");
  // The visible text is "See TFoo now.", so offset 6 lies two characters into the link, which
  // spans 4 to 8.
  overview_.SetSelection(6, 0);
  // Entering the editor has already caused refreshes; counting restarts here so that only the
  // click is measured. Widening the selection to the link must not set off a second refresh.
  refreshes = 0;
  SelectionChange({&overview_, nullptr});
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(overview_.SelectedText(), "TFoo");
  EXPECT_FALSE(QuorvelForm->Actions.Checked(kUnderlineAction));
  EXPECT_TRUE(QuorvelForm->Actions.Enabled(kCutMenu));
  // The link's look is kept: selecting it is no edit.
  EXPECT_FALSE(overview_.document()->isUndoAvailable());
}

TEST_F(EditCommandsApp, ColoursFontsAndBulletsAreStored) {
  Load(overview_, "\\pard\\sa80 word\\par");
  Enter(overview_);
  for (int i = 0; i < kPaletteSize; ++i) {
    overview_.SetSelection(0, 4);
    ColorPickerButtonClick(i);
    // Colour 0 is the default and is stored as no \cf at all. The section is not reloaded between
    // picks, so each pass also shows that a new colour replaces the previous one.
    const std::string colour = i == 0 ? "" : "\\cf" + std::to_string(i);
    EXPECT_EQ(Store(overview_), "\\sa80" + colour + " word\\par") << i;
  }
  // A new font joins the shared table.
  Load(overview_, "\\pard\\sa80 word\\par");
  overview_.SetSelection(0, 4);
  FontSelectChange("Verdana");
  EXPECT_EQ(Store(overview_), "\\sa80\\f5 word\\par");
  EXPECT_EQ(FontTable.Names[5], "Verdana");

  // The diamond: the Symbol font, its byte and a tab.
  Load(overview_, "\\pard\\sa80 x\\par");
  RestoreBulletMenu();
  overview_.SetSelection(0, 0);
  QuorvelForm->Actions.Execute("BulletItem1");
  EXPECT_EQ(Store(overview_), "\\sa80\\f1 \xa8\\f0\\tab x\\par");
  // A user bullet in a text font keeps its Windows-1252 byte.
  ASSERT_TRUE(AddUserBullet("Dash", "Arial", "\x96"));
  Load(overview_, "\\pard\\sa80 x\\par");
  BulletClick(3);
  // No \f switch appears because Arial is already the section's font; only the byte and the tab
  // are added.
  EXPECT_EQ(Store(overview_), "\\sa80 \x96\\tab x\\par");
  // A Wingdings star shows as the star and keeps its byte.
  ASSERT_TRUE(AddUserBullet("Star", "Wingdings", "\xAB"));
  Load(overview_, "\\pard\\sa80 x\\par");
  BulletClick(4);
  // The editor holds a Unicode star for display, while the stored form must go back to byte AB in
  // the Wingdings font.
  EXPECT_EQ(overview_.toPlainText().left(2), QString::fromUtf8("\u2605\t"));
  EXPECT_NE(Store(overview_).find(" \xab\\f0\\tab x"), std::string::npos) << Store(overview_);
}

TEST_F(EditCommandsApp, ColouringReplacesTheSelection) {
  struct Case {
    const char* stored;
    void (*command)();
    std::vector<std::string> expected;
  } cases[] = {
      {"\\pard\\sa80 begin\\par\r\nx := 1;\\par",
       PascalSyntaxActionExecute,
       {"\\b begin\\b0", "\\line", "x := 1;"}},
      {"\\pard\\sa80 #include <a.h>\\par", CppSyntaxActionExecute, {"\\cf11", "#include <a.h>"}},
      {"\\pard\\sa80 public class \\'e9t\\'e9\\par",
       CsSyntaxActionExecute,
       {"\\b public\\b0", "\\b class\\b0", "\xe9t\xe9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Load(overview_, c.stored);
    Enter(overview_);
    overview_.selectAll();
    // The colouring actions need a selection, and this call brings their enabled state up to date
    // after selectAll.
    SelectionChange();
    ASSERT_TRUE(QuorvelForm->Actions.Enabled(kCppSyntaxAction));
    c.command();
    const std::string stored = Store(overview_);
    // Only fragments are searched for, so the rest of the generated formatting may vary. Between
    // them they show keywords in bold, a paragraph break turned into \line, and an accented
    // identifier kept whole as Windows-1252 bytes.
    for (const std::string& part : c.expected)
      EXPECT_NE(stored.find(part), std::string::npos) << part << " in " << stored;
  }
}

TEST_F(EditCommandsApp, UndoWithEditsInTwoEditors) {
  Load(overview_, "\\pard\\sa80 a\\par");
  Load(description_, "\\pard\\sa80 b\\par");
  QuorvelForm->ProjectModified = false;
  UpdateSaveActions();
  // The description is entered last and is therefore the current editor when the first undo runs.
  for (SectionEditor* e : {&overview_, &description_}) {
    Enter(*e);
    e->SetSelection(0, 0);
    e->insertPlainText("new ");
    MarkProjectModifiedByEditor();  // what the editors' change event does
  }
  UndoMenuClick();  // the description is back, the overview is not
  // The overview still differs from its loaded text, so undoing one editor must not clear the
  // modified flag. It clears only when both are back.
  EXPECT_TRUE(QuorvelForm->ProjectModified);
  Enter(overview_);
  UndoMenuClick();
  EXPECT_EQ(Store(overview_), "\\sa80 a\\par");
  EXPECT_FALSE(QuorvelForm->ProjectModified);
}

TEST_F(EditCommandsApp, PasteTakesRtfThenPicturesThenText) {
  Load(overview_, "\\pard\\sa80 x\\par");
  SetEditClipboard(&SystemEditClipboard());
  Enter(overview_);
  auto paste = [&](QMimeData* m) {
    // The clipboard takes ownership of the data, so every paste needs a newly allocated object.
    QApplication::clipboard()->setMimeData(m);
    overview_.SetSelection(0, 0);
    SelectionChange();
    EXPECT_TRUE(QuorvelForm->Actions.Enabled(kPasteMenu));
    PasteButtonClick();
  };
  auto* both = new QMimeData;
  both->setData("text/rtf", "{\\rtf1 {\\b bold}}");
  both->setText("plain");
  both->setHtml("<i>html</i>");
  paste(both);
  // All three formats were offered and the bold run proves that RTF won over the plain text and
  // the HTML.
  EXPECT_EQ(Store(overview_), "\\sa80\\b bold\\b0 x\\par");
  auto* html = new QMimeData;
  html->setHtml("<i>html</i>");
  Load(overview_, "\\pard\\sa80 x\\par");
  paste(html);
  // HTML alone is pasted as its text, without the italics.
  EXPECT_EQ(Store(overview_), "\\sa80 htmlx\\par");
  auto* picture = new QMimeData;
  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(Qt::red);
  picture->setImageData(image);
  Load(overview_, "\\pard\\sa80 x\\par");
  paste(picture);
  EXPECT_NE(Store(overview_).find("{\\pict"), std::string::npos);

  // Copy offers RTF and plain text; a plain-text editor takes text only.
  overview_.selectAll();
  CopyButtonClick();
  const QMimeData* copied = QApplication::clipboard()->mimeData();
  EXPECT_TRUE(copied->hasFormat("text/rtf"));
  EXPECT_TRUE(copied->hasText());
  SectionEditor plain;
  plain.SetPlainTextMode(true);
  plain.SetTemplateEditor(true);
  Load(plain, "");
  Enter(plain);
  // The earlier picture object belongs to the clipboard and may be gone, so the variable is given
  // a new one before the image is set.
  QApplication::clipboard()->setMimeData(picture = new QMimeData);
  picture->setImageData(image);
  SelectionChange();
  EXPECT_FALSE(QuorvelForm->Actions.Enabled(kPasteMenu));
  EXPECT_FALSE(QuorvelForm->Actions.Enabled(kBoldAction));
}

TEST_F(EditCommandsApp, RulerWritesDroppedMarkersAndShowsTheGuide) {
  QWidget page;
  auto* layout = new QVBoxLayout(&page);
  auto* ruler = new TEnhRuler;
  auto* editor = new SectionEditor;
  layout->addWidget(ruler);
  layout->addWidget(editor);
  page.resize(500, 300);
  // The guide check compares positions across widgets, so the page has to be shown and laid out
  // first.
  page.show();
  ConfigureMainRuler(*ruler);
  Load(*editor, "\\pard\\sa80 x\\par");
  ruler->SetRichEdit(editor);
  TRulerCore& c = ruler->core();
  c.SetOptions(c.Options() | ShowIndents | ShowTabStops);
  ruler->UpdateRulerFromEditor();

  // Drag the hanging marker to 133 pixels: a hanging indent of 100 points.
  c.RulerTab = 1;
  c.MarkerMouseDown(kHangingIndent, 4, true);
  c.MarkerMouseMove(kHangingIndent, 4 + 127);
  const int x = ruler->marker(kHangingIndent)->x() + 4;
  // Ruler and viewport have different origins, so the marker's position goes through global
  // coordinates to become a viewport position.
  const QPoint mapped = editor->viewport()->mapFromGlobal(ruler->mapToGlobal(QPoint(x, 0)));
  EXPECT_EQ(ruler->guideViewportX(), mapped.x());
  c.MarkerMouseUp(kHangingIndent, true);
  // -1 means that no guide is shown; releasing the marker removes it.
  EXPECT_EQ(ruler->guideViewportX(), -1);
  // A tab click at 14 pixels sets a stop at 10 pixels: 150 twips.
  c.MouseDown(c.BorderLeft() + 14, c.Height - 2, true);
  // At 96 dots per inch 133 pixels are about 100 points, or 2000 twips, and 10 pixels are 7.5
  // points, or 150 twips. The hanging indent is a left indent of 2000 with a first line of -2000.
  EXPECT_EQ(Store(*editor), "\\fi-2000\\li2000\\sa80\\tx150 x\\par");
  EXPECT_EQ(c.IndentLeft(), 133);
  // Pressing and releasing the first-line marker writes the indents again.
  editor->SetRulerFirstLeft(0, 0);
  // There is no move between press and release, so the indents written back come from the ruler,
  // replacing the zeros just set in the editor.
  c.MarkerMouseDown(kFirstIndent, 4, true);
  c.MarkerMouseUp(kFirstIndent, true);
  EXPECT_EQ(Store(*editor), "\\fi-2000\\li2000\\sa80\\tx150 x\\par");
}

TEST_F(EditCommandsApp, UserBulletDialogRefusesATilde) {
  TBulletForm form;
  form.FontComboBox->setCurrentFont(QFont("Arial"));
  form.BulletChar->setText("*");
  form.BulletMenuCaption->setText("Sta~r");
  EXPECT_FALSE(form.OkButton->isEnabled());
  form.BulletMenuCaption->setText("Star");
  EXPECT_TRUE(form.OkButton->isEnabled());
  ASSERT_TRUE(form.Apply());
  // An entry is caption, font and character joined by tildes, so a tilde in the caption would
  // shift the fields. The font is read back from the form because the combo box may settle on
  // another family.
  EXPECT_EQ(Bullets().Lines.back(), "Star~" + form.FontName() + "~*");
  EXPECT_EQ(QuorvelForm->Actions["BulletItem2"].Tag, 3);
  // The map shows all 256 characters.
  EXPECT_EQ(form.CharMap->count(), 256);
}

TEST(EditActionsWindow, ToolBarMenusAndFocus) {
  TempFolder tmp;
  ScopedEnv config{"XDG_CONFIG_HOME", tmp.Path() + "/config"};
  MainThreadQueue::Instance().SetMainThread();
  GlobalsScope globals;
  Bullets() = TBullets{};
  MainWindow window(*QuorvelForm);
  auto* actions = window.findChild<EditActions*>();
  ASSERT_NE(actions, nullptr);
  EXPECT_EQ(actions->colourPicker()->menu() != nullptr, true);
  int swatches = 0;
  for (int i = 0; i < kPaletteSize; ++i) swatches += actions->colourPicker()->swatch(i) != nullptr;
  EXPECT_EQ(swatches, 40);
  EXPECT_EQ(actions->bulletPopup()->actions().size(),
            4);  // two bullets, a separator, "User defined..."
  EXPECT_FALSE(actions->fontSelect()->isEnabled());
  EXPECT_FALSE(actions->ruler()->isEnabled());

  SectionEditor* overview = window.sectionEditor("OverviewSectionRtf");
  // The panel is filled by hand here, as no topic is opened that would do it.
  TopicPanel().Editors[kOverviewEditor] = overview;
  overview->setEnabled(true);
  Load(*overview, "\\pard\\sa80 text\\par");
  OnRtfEnterEvent({overview, nullptr});
  EXPECT_TRUE(actions->fontSelect()->isEnabled());
  EXPECT_TRUE(actions->ruler()->isEnabled());
  EXPECT_EQ(actions->ruler()->richEdit(), overview);
  EXPECT_TRUE(window.actionFor(kBoldAction)->isEnabled());
  // Picking a colour in the grid colours the selection.
  overview->SetSelection(0, 4);
  actions->colourPicker()->swatch(16)->click();
  EXPECT_EQ(Store(*overview), "\\sa80\\cf16 text\\par");
  // Ctrl+Z in the editor runs the undo command: back at the loaded state.
  MarkProjectModifiedByEditor();
  QTest::keyClick(overview, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Store(*overview), "\\sa80 text\\par");
  EXPECT_FALSE(QuorvelForm->ProjectModified);
  // A user bullet goes before the separator.
  AddUserBullet("Star", "Wingdings", "\xAB");
  const QList<QAction*> items = actions->bulletPopup()->actions();
  ASSERT_EQ(items.size(), 5);
  EXPECT_EQ(items[2]->text(), "Star");
  EXPECT_TRUE(items[3]->isSeparator());
  // The window owns this editor, so the shared panel must drop its pointer before the window is
  // destroyed at the end of the test.
  TopicPanel().Editors.fill(nullptr);
}

}  // namespace
}  // namespace qv
