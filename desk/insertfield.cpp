/*
 * Turns a picked template token into tag text and inserts that tag into the current editor. Two
 * constant tables drive it: one describes the parameters by bit number, the other gives each token
 * a mask of those bits. Showing the form fills the token list, a click on a token builds its grid
 * rows from the mask, and a grid change rebuilds the tag from the rows. The menu command runs
 * these steps on a form of its own, passes it to the installed dialog hook and inserts the tag
 * when the hook returns true.
 */
#include "desk/insertfield.h"

#include <exception>

#include "desk/topicpanel.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/inifile.h"
#include "services/globals.h"

namespace qv {

namespace {

using S = TFieldEditStyle;

// Must stay above kParams: both are built at run time in order of definition, and kParams copies
// this list.
const std::vector<std::string_view> kTrueFalse = {"true", "false"};

// The position of a row is its bit number in the token masks, so a row moved or put in the middle
// changes what every later bit offers.
const TFieldParam kParams[kFieldParamCount] = {
    {"Title", S::Button, "", {}},
    {"After", S::Button, "", {}},
    {"Link", S::List, "", {"#next", "#prev", "#nexttoc", "#prevtoc", "#namespace#class#pme"}},
    {"Suffix", S::Button, "", {}},
    {"Name", S::Plain, "", {}},
    {"AutoIndent", S::List, "false", kTrueFalse},
    {"CreateIf", S::List, "", {}},
    {"Template", S::Plain, "", {}},
    {"Win", S::Plain, "", {}},
    {"NewFile", S::List, "false", kTrueFalse},
    {"Expand", S::List, "false", kTrueFalse},
    {"Value", S::Plain, "", {}},
    {"Ext", S::Plain, "", {}},
    {"NoDots", S::List, "false", kTrueFalse},
    {"Scope", S::List, "", {"Public", "Protected", "Private"}},
    {"Gap", S::Plain, "", {}},
    {"Indent", S::Plain, "", {}},
};

// Mask example: 0xB has bits 0, 1 and 3 set, so "class" offers Title, After and Suffix. A mask of
// 0, as for "endhead", gives an empty grid.
constexpr TFieldToken kTokens[kFieldTokenCount] = {
    {"bitmap", 0x3},
    {"class", 0xB},
    {"classlist", 0x2DB},
    {"copy", 0x10},
    {"copyright", 0x3},
    {"cpp", 0x10003},
    {"cppexample", 0x10003},
    {"csharp", 0x10003},
    {"csharpexample", 0x10003},
    {"date", 0x3},
    {"default", 0xB},
    {"debug", 0x800},
    {"delete", 0x10},
    {"delphi", 0x10003},
    {"delphiexample", 0x10003},
    {"description", 0x10003},
    {"endhead", 0x0},
    {"events", 0x401B},
    {"example", 0x10003},
    {"expand", 0x0},
    {"file", 0x30DB},
    {"filesuffix", 0x803},
    {"footer", 0x3},
    {"helpversion", 0x800},
    {"hierarchy", 0x200A3},
    {"htmldir", 0x3},
    {"keywords", 0x3},
    {"link", 0x17},
    {"linkdef", 0x6810},
    {"listpme", 0x4C93},
    {"methods", 0x409B},
    {"msg", 0x800},
    {"namespace", 0x2003},
    {"overview", 0x10803},
    {"page", 0x0},
    {"predelete", 0x10},
    {"projname", 0xB},
    {"projtitle", 0x3},
    {"properties", 0x401B},
    {"seealso", 0x8007},
    {"setvar", 0x810},
    {"syntax", 0x3},
    {"templatedir", 0xB},
    {"text", 0x43},
    {"time", 0x3},
    {"tocclasslist", 0x2DB},
    {"toclevel", 0x803},
    {"type", 0xB},
    {"types", 0xB},
    {"unitclasses", 0x3},
    {"unitglobs", 0x3},
    {"unitname", 0x2003},
    {"units", 0x21B},
    {"var", 0x853},
};

}  // namespace

// Neither accessor checks its argument: it must be at least 0 and below the matching count
// constant.
const TFieldParam& FieldParam(int bit) { return kParams[bit]; }
const TFieldToken& FieldToken(int index) { return kTokens[index]; }

const TFieldToken* FindFieldToken(std::string_view name) {
  for (const TFieldToken& token : kTokens)
    if (token.Name == name) return &token;
  return nullptr;
}

std::vector<TFieldRow> FieldRows(const TFieldToken& token) {
  std::vector<TFieldRow> rows;
  for (int bit = 0; bit < kFieldParamCount; ++bit) {
    // The loop ends at kFieldParamCount, so a higher bit is never looked at: "hierarchy" (0x200A3)
    // gets Title, After, AutoIndent and Template, and its bit 17 adds no row.
    if ((token.Mask & (1u << bit)) == 0) continue;
    const TFieldParam& p = kParams[bit];
    TFieldRow row;
    row.Name = p.Name;
    row.Value = p.Initial;
    row.Style = p.Style;
    row.PickList.assign(p.PickList.begin(), p.PickList.end());
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string BuildFieldTag(std::string_view token, const std::vector<TFieldRow>& rows) {
  std::string tag = "<#";
  tag += token;
  for (const TFieldRow& row : rows) {
    // The true/false parameters start as "false", so an untouched grid adds nothing to the tag. A
    // Value of "true" is written out like any other text.
    if (row.Name.empty() || row.Value.empty() || row.Value == "false") continue;
    tag += ' ' + row.Name + "=\"" + row.Value + '"';
  }
  tag += ">\r\n";
  return tag;
}

// ---------------------------------------------------------------------------

TInsertFieldFrm::TInsertFieldFrm() { FieldList.Items.SetSorted(true); }

void TInsertFieldFrm::FormShow() {
  FieldList.Items.Clear();
  for (const TFieldToken& token : kTokens) FieldList.Items.Add(std::string(token.Name));
  // Selects a row and fills the usage text, grid and tag, so the form is complete before it is
  // shown.
  FieldListClick();
}

void TInsertFieldFrm::FieldListClick() {
  // While this is set FieldChange returns at once, so a change reported during the refill can't
  // build a tag from the new token and the old rows. It must be cleared before the call at the
  // end, or OutputText would keep the previous tag.
  updatingFields_ = true;
  // An index outside the list falls back to the first row, or to -1 when the list is empty.
  if (FieldList.ItemIndex < 0 || FieldList.ItemIndex >= FieldList.Items.Count())
    FieldList.ItemIndex = FieldList.Items.Count() > 0 ? 0 : -1;
  const std::string name =
      FieldList.ItemIndex >= 0 ? FieldList.Items.Strings(FieldList.ItemIndex) : std::string();
  const TIniFile ini(FieldsIni.empty() ? DataFolder() + "Fields.ini" : FieldsIni);
  UsageLabel = ini.ValueExists(name, "Text") ? ini.ReadString(name, "Text", "") : std::string();
  const TFieldToken* token = FindFieldToken(name);
  // The rows are built afresh, so values typed for the token shown before are gone.
  ValueListEditor = token != nullptr ? FieldRows(*token) : std::vector<TFieldRow>{};
  OkButtonEnabled = true;
  updatingFields_ = false;
  FieldChange();
}

void TInsertFieldFrm::FieldChange() {
  if (updatingFields_) return;
  if (FieldList.ItemIndex < 0 && FieldList.Items.Count() > 0) FieldList.ItemIndex = 0;
  if (FieldList.ItemIndex < 0) return;
  OutputText = BuildFieldTag(FieldList.Items.Strings(FieldList.ItemIndex), ValueListEditor);
}

// ---------------------------------------------------------------------------

TInsertFieldHooks& InsertFieldHooks() {
  static TInsertFieldHooks hooks;
  return hooks;
}

void InsertFieldClick() {
  TSectionEditor* editor = TopicPanel().CurrentEditor;
  // Without a hook there is nobody to show the form, so the command stops before building one.
  if (editor == nullptr || !InsertFieldHooks().ExecuteInsertFieldDialog) return;
  TInsertFieldFrm form;
  form.FormShow();
  if (!InsertFieldHooks().ExecuteInsertFieldDialog(form)) return;
  // Takes OutputText as the dialog left it, edits by the user included, rather than building the
  // tag again from the grid.
  editor->InsertTemplateTag(form.OutputText);
}

void AddInsertFieldActions() {
  if (QuorvelForm == nullptr) return;
  QuorvelForm->Actions.Add(ActionRow(kInsertFieldAction, _("&Insert Field..."), "Insert",
                                     InsertFieldClick, _("Insert Template field")));
}

}  // namespace qv
