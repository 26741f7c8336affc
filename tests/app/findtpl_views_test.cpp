// The rich editor's side of find and insert field, and the Templates page
// view over the desk state (offscreen).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <cstdlib>

#include "../platform/tempfolder.h"
#include "app/finddlg.h"
#include "app/insertfieldfrm.h"
#include "app/richedit/sectioneditor.h"
#include "app/templatespageview.h"
#include "desk/findtopics.h"
#include "desk/insertfield.h"
#include "desk/templatestab.h"
#include "model/rtfprops.h"
#include "model/rtfvisibletext.h"
#include "platform/files.h"
#include "platform/thread.h"
#include "services/globals.h"

namespace qv {
namespace {

// "See " + link "TFoo" + hidden target + " caf\xE9 " + a bold word.
const char* kSection =
    "See \\cf13\\ul\\protect TFoo\\cf0\\ulnone\\protect0\\v Unit.TFoo\\v0  caf\\'e9 {\\b noir}, "
    "end.\\par";

void Load(SectionEditor& e, const std::string& stored) {
  FontTable.ResetFontTable();
  TRtfProps props;
  props.Text = stored;
  e.LoadSection(props);
}

// Offsets of the searchable text select the same characters in the editor.
TEST(FindInEditor, VisibleOffsetsSelectTheMatchedCharacters) {
  SectionEditor e;
  Load(e, kSection);
  const std::string visible = SectionVisibleText(kSection);
  for (const char* word : {"TFoo", "caf\xE9 noir", "See", "end."}) {
    const int at = static_cast<int>(visible.find(word));
    e.SelectVisibleText(at, static_cast<int>(std::string(word).size()));
    EXPECT_EQ(e.SelectedVisibleText(), word);
    int start = 0, length = 0;
    e.VisibleSelection(start, length);
    EXPECT_EQ(start, at) << word;
    EXPECT_EQ(length, static_cast<int>(std::string(word).size())) << word;
  }
}

// A tag typed after a link goes behind the link's target, as plain text.
TEST(InsertFieldInEditor, ATagAfterALinkStaysOutsideIt) {
  SectionEditor e;
  Load(e, kSection);
  e.SelectVisibleText(static_cast<int>(SectionVisibleText(kSection).find("TFoo")) + 4, 0);
  e.InsertTemplateTag("<#date Value=\"{\\d}\">\r\n");
  TRtfProps props;
  e.StoreSection(props);
  EXPECT_NE(props.Text.find("\\v Unit.TFoo\\v0"), std::string::npos) << props.Text;
  EXPECT_EQ(SectionVisibleText(props.Text).substr(0, 28), "See TFoo<#date Value=\"{\\d}\">");
  EXPECT_NE(props.Text.find("\\{\\\\d\\}"), std::string::npos) << props.Text;

  SectionEditor plain;
  plain.SetPlainTextMode(true);
  plain.InsertTemplateTag("<#page>\r\n");
  EXPECT_EQ(plain.toPlainText(), "<#page>\n");
}

// The page view follows the desk state; an edit marks the page.
TEST(TemplatesPageView, ShowsAndEditsThePages) {
  MainThreadQueue::Instance().SetMainThread();
  GlobalsScope globals;
  testing::TempFolder tmp;
  setenv("QUORVELTEMPLATES", tmp.Path().c_str(), 1);
  tmp.Write("Web/main.htm", "<html>\r\n</html>");
  tmp.Write("Web/index.htm", "x");
  TemplatesPageView view;
  TTemplatesTab& tab = TemplatesTab();
  tab.SelOutputTemplate.ItemIndex = kHtmlExportKind;
  tab.SelTemplate.Text = "Web";
  tab.SelOutputTemplateChange();
  ASSERT_EQ(view.templatePage()->count(), 2);
  EXPECT_EQ(view.templatePage()->tabText(1), "Main");
  EXPECT_EQ(view.editor(1)->toPlainText(), "<html>\n</html>");
  EXPECT_EQ(view.editor(1)->document()->defaultFont().family(), "Courier New");
  view.editor(0)->setPlainText("y\nz");
  EXPECT_EQ(view.templatePage()->tabText(0), "*Index");
  EXPECT_TRUE(tab.SaveTemplateButtonClick());
  std::string bytes;
  ReadFileBytes(tmp / "Web/index.htm", bytes);
  EXPECT_EQ(bytes, "y\r\nz");
  EXPECT_EQ(view.templatePage()->tabText(0), "Index");

  // A new set is named in the combo and made with Enter.
  tab.NewTemplateClick();
  ASSERT_NE(view.selTemplate()->lineEdit(), nullptr);
  view.selTemplate()->lineEdit()->clear();
  QTest::keyClicks(view.selTemplate()->lineEdit(), "Fresh");
  QTest::keyClick(view.selTemplate()->lineEdit(), Qt::Key_Return);
  EXPECT_FALSE(tab.SelTemplateEditable);
  EXPECT_TRUE(FileExists(tmp / "Fresh/Main.htm"));
  EXPECT_EQ(view.selTemplate()->currentText(), "Fresh");
  tab.Pages.clear();
  tab.LoadedMainFile.clear();
  unsetenv("QUORVELTEMPLATES");
}

// OK takes the dialog's values and puts the text first in the history.
TEST(FindDialog, OkTakesTheValues) {
  FindDlgState() = TFindDlgState{};
  TFindDlg dialog;
  dialog.findTextCombo()->setEditText("");
  EXPECT_FALSE(dialog.okButton()->isEnabled());
  dialog.findTextCombo()->setEditText(QString::fromUtf8("caf\xC3\xA9"));
  EXPECT_TRUE(dialog.okButton()->isEnabled());
  dialog.findChild<QWidget*>("FindScope")->findChildren<QRadioButton*>()[2]->setChecked(true);
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(FindDlgState().FindText, "caf\xE9");
  EXPECT_EQ(FindDlgState().FindScope, 2);
  EXPECT_EQ(FindDlgState().History, std::vector<std::string>{"caf\xE9"});
  FindDlgState() = TFindDlgState{};
}

// The grid's values build the output text.
TEST(InsertFieldDialog, TheGridBuildsTheTag) {
  TInsertFieldFrm form;
  form.FieldsIni = "/nonexistent/Fields.ini";
  form.FormShow();
  TInsertFieldDialog dialog(form);
  const QList<QListWidgetItem*> link = dialog.fieldList()->findItems("link", Qt::MatchExactly);
  ASSERT_EQ(link.size(), 1);
  dialog.fieldList()->setCurrentItem(link[0]);
  ASSERT_EQ(dialog.valueListEditor()->rowCount(), 4);
  dialog.SetValue(0, "Next");
  dialog.SetValue(2, "#next");
  EXPECT_EQ(dialog.outputText()->toPlainText(), "<#link Title=\"Next\" Link=\"#next\">\n");
  EXPECT_EQ(form.OutputText, "<#link Title=\"Next\" Link=\"#next\">\r\n");
}

}  // namespace
}  // namespace qv
