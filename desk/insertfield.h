// The "Insert Template Field" dialog: the user picks a token of the template
// language, reads its usage text (from "Fields.ini" beside the program),
// fills in the token's parameters and sees the finished tag, which OK
// inserts at the caret of the editor that last had the focus.
//
// Token and parameter names are template-language keywords: they never pass
// through the translation call (a translated "Title" would make a tag the
// engine ignores).
//
// TInsertFieldFrm is the dialog's logic, headless; app/ shows it.  GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "services/controls.h"

namespace qv {

// How a parameter is edited: free text, free text with an ellipsis button
// (which does nothing), or a pick list.
enum class TFieldEditStyle { Plain, Button, List };

struct TFieldParam {
  std::string_view Name;
  TFieldEditStyle Style;
  std::string_view Initial;
  std::vector<std::string_view> PickList;
};
// The 17 tag parameters, by bit number.
inline constexpr int kFieldParamCount = 17;
const TFieldParam& FieldParam(int bit);

struct TFieldToken {
  std::string_view Name;
  std::uint32_t Mask;  // bit n: parameter n is offered; bits 17 and up offer nothing
};
// The 54 tokens, in the order the dialog table gives them.
inline constexpr int kFieldTokenCount = 54;
const TFieldToken& FieldToken(int index);
// The row of a token name (exact), or null.
const TFieldToken* FindFieldToken(std::string_view name);

// One row of the parameter grid.
struct TFieldRow {
  std::string Name;
  std::string Value;
  TFieldEditStyle Style = TFieldEditStyle::Plain;
  std::vector<std::string> PickList;
};

// The parameter rows a token offers, in bit order, with their initial values.
std::vector<TFieldRow> FieldRows(const TFieldToken& token);
// "<#" token, then ` name="value"` for every row whose name and value are not
// empty and whose value is not exactly "false", then ">" CR LF.
std::string BuildFieldTag(std::string_view token, const std::vector<TFieldRow>& rows);

class TInsertFieldFrm {
 public:
  TInsertFieldFrm();

  TListBox FieldList;  // sorted token names
  std::string UsageLabel;
  std::vector<TFieldRow> ValueListEditor;
  std::string OutputText;  // the tag; the user may edit it
  bool OkButtonEnabled = false;
  // "Fields.ini" in the data folder unless set.
  std::string FieldsIni;

  void FormShow();
  void FieldListClick();
  // The grid changed: rebuilds OutputText (replacing what the user typed there).
  void FieldChange();

 private:
  bool updatingFields_ = false;
};

// What app/ provides: shows the dialog (FormShow already run) modally; true on OK.
struct TInsertFieldHooks {
  std::function<bool(TInsertFieldFrm&)> ExecuteInsertFieldDialog;
};
TInsertFieldHooks& InsertFieldHooks();

// Inserts the dialog's tag into the editor that last had the focus
// (TopicPanel().CurrentEditor); nothing without one or on Close.
void InsertFieldClick();

inline constexpr char kInsertFieldAction[] = "InsertFieldAction";
void AddInsertFieldActions();

}  // namespace qv
