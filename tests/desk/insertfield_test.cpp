// The insert-field dialog's logic: the token table, the tag builder, the
// usage texts and the command.
#include "desk/insertfield.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../platform/tempfolder.h"
#include "desk/topicpanel.h"

namespace qv {
namespace {

// Keeps the order of the rows, so a comparison against its result checks the order in which the
// fields are offered as well as their names.
std::vector<std::string> Names(const std::vector<TFieldRow>& rows) {
  std::vector<std::string> out;
  for (const TFieldRow& r : rows) out.push_back(r.Name);
  return out;
}

// The look-up result is dereferenced unchecked, so the token must be one the table holds.
std::vector<TFieldRow> RowsOf(const char* token) { return FieldRows(*FindFieldToken(token)); }

TEST(InsertField, BuildsTheTag) {
  std::vector<TFieldRow> link = RowsOf("link");
  ASSERT_EQ(Names(link), (std::vector<std::string>{"Title", "After", "Link", "Name"}));
  // Rows are addressed by position: 0 is Title and 2 is Link. The ASSERT on the names comes first
  // because these indices mean nothing if the order differs.
  link[0].Value = "Next";
  link[2].Value = "#next";
  std::vector<TFieldRow> listpme = RowsOf("listpme");
  // Changes go into copies, since the untouched rows are needed below for the default tag and the
  // default value of Expand.
  std::vector<TFieldRow> expanded = listpme;
  expanded[4].Value = "true";  // Expand
  std::vector<TFieldRow> capital = listpme;
  capital[4].Value = "False";  // only exactly "false" is left out
  struct Case {
    const char* token;
    // A reference is enough even for the RowsOf("page") temporary: bound in a braced aggregate
    // initialiser, it lives as long as the array.
    const std::vector<TFieldRow>& rows;
    const char* tag;
  } cases[] = {
      {"link", link, "<#link Title=\"Next\" Link=\"#next\">\r\n"},
      {"listpme", listpme, "<#listpme>\r\n"},
      {"listpme", expanded, "<#listpme Expand=\"true\">\r\n"},
      {"listpme", capital, "<#listpme Expand=\"False\">\r\n"},
      {"page", RowsOf("page"), "<#page>\r\n"},
  };
  // Rows with an empty value are skipped: link has four rows, but with only Title and Link filled
  // the tag carries just those two.
  for (const Case& c : cases) EXPECT_EQ(BuildFieldTag(c.token, c.rows), c.tag) << c.tag;
  EXPECT_EQ(Names(listpme), (std::vector<std::string>{"Title", "After", "Name", "Template",
                                                      "Expand", "Value", "Scope"}));
  // This default is why the unchanged rows give a bare <#listpme>, although Expand isn't empty.
  EXPECT_EQ(listpme[4].Value, "false");
  EXPECT_EQ(listpme[6].PickList, (std::vector<std::string>{"Public", "Protected", "Private"}));
}

TEST(InsertField, TheTokenTable) {
  int offered = 0;
  for (int i = 0; i < kFieldTokenCount; ++i) {
    const TFieldToken& t = FieldToken(i);
    EXPECT_EQ(t.Mask & (1u << 8), 0u) << t.Name;  // no token offers "Win"
    // The sum works as a checksum over the table: giving a token one field more or less moves it,
    // while swapping one field for another doesn't.
    offered += static_cast<int>(FieldRows(t).size());
  }
  EXPECT_EQ(offered, 162);  // the set bits 0..16 of the 54 masks
  // Bit 17 of "hierarchy" offers nothing.
  EXPECT_EQ(Names(RowsOf("hierarchy")),
            (std::vector<std::string>{"Title", "After", "AutoIndent", "Template"}));
  EXPECT_EQ(RowsOf("page").size(), 0u);
  EXPECT_EQ(FieldParam(2).PickList.back(), "#namespace#class#pme");
}

TEST(InsertField, UsageTextsFromFieldsIni) {
  testing::TempFolder tmp;
  TInsertFieldFrm form;
  form.FieldsIni = tmp / "Fields.ini";  // missing: no usage texts, the rest works
  form.FormShow();
  EXPECT_EQ(form.FieldList.Items.Count(), kFieldTokenCount);
  EXPECT_EQ(form.FieldList.ItemIndex, 0);
  EXPECT_EQ(form.UsageLabel, "");
  EXPECT_EQ(form.OutputText, "<#bitmap>\r\n");
  EXPECT_TRUE(form.OkButtonEnabled);

  // Written after FormShow, so the click must find the text without another show. The section
  // [LINK] serves the token "link", and [page] without a text key counts as no usage text.
  tmp.Write("Fields.ini", "[LINK]\r\ntext=A jump to Link.\r\n[page]\r\nOther=x\r\n");
  form.FieldList.ItemIndex = form.FieldList.Items.IndexOf("link");
  form.FieldListClick();
  EXPECT_EQ(form.UsageLabel, "A jump to Link.");
  form.ValueListEditor[0].Value = "Up";
  form.OutputText = "typed by the user";
  // Rebuilds the whole output from the rows, so text typed by hand is lost as soon as a field
  // changes.
  form.FieldChange();
  EXPECT_EQ(form.OutputText, "<#link Title=\"Up\">\r\n");
  form.FieldList.ItemIndex = form.FieldList.Items.IndexOf("page");
  form.FieldListClick();
  EXPECT_EQ(form.UsageLabel, "");
  EXPECT_TRUE(form.ValueListEditor.empty());
}

// The shipped file has a usage text for every token.
TEST(InsertField, TheShippedFieldsIniCoversEveryToken) {
  TInsertFieldFrm form;
  form.FieldsIni = std::string(QV_SOURCE_DIR) + "/data/Fields.ini";
  form.FormShow();
  for (int i = 0; i < kFieldTokenCount; ++i) {
    // Setting the index doesn't run the handler, so the click has to follow by hand.
    form.FieldList.ItemIndex = i;
    form.FieldListClick();
    EXPECT_FALSE(form.UsageLabel.empty()) << form.FieldList.Items.Strings(i);
  }
}

class TagEditor : public THeadlessSectionEditor {
 public:
  // Appends instead of assigning, so a second, unwanted insertion would show in the text.
  void InsertTemplateTag(const std::string& tag) override { inserted += tag; }
  std::string inserted;
};

// OK inserts the (possibly edited) output text into the focused editor; Close nothing.
TEST(InsertField, TheCommand) {
  TagEditor editor;
  TopicPanel().CurrentEditor = &editor;
  // The refused run comes first because the inserted text accumulates: after an OK run it could no
  // longer be compared with "".
  for (bool ok : {false, true}) {
    // Takes the place of the modal dialog: it changes the output as a user could, and its return
    // value stands for OK or Close.
    InsertFieldHooks().ExecuteInsertFieldDialog = [ok](TInsertFieldFrm& form) {
      form.OutputText = "<#date>\r\n";
      return ok;
    };
    InsertFieldClick();
    EXPECT_EQ(editor.inserted, ok ? "<#date>\r\n" : "");
  }
  // The panel keeps a plain pointer to a local object, so it must be cleared before the editor
  // goes out of scope.
  TopicPanel().CurrentEditor = nullptr;
  InsertFieldClick();  // no editor: nothing, no dialog
  EXPECT_EQ(editor.inserted, "<#date>\r\n");
  // The hooks outlive this test, so the lambda is removed lest a later one run it.
  InsertFieldHooks() = TInsertFieldHooks{};
}

}  // namespace
}  // namespace qv
