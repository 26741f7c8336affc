// The editing and formatting commands of the Help Topics page: the edit tool
// bar, the Edit and Format menus and the editors' context menu act on the
// control that last received the focus there.
//
// - The tracked control is a rich editor (a section editor or a template
//   editor: TSectionEditor) or another control (TEditControl: plain edits,
//   drop-down edits, lists, trees).  Entering one (OnRtfEnterEvent) makes it
//   the target of every command until another is entered; TopicPanel()'s
//   CurrentEditor follows it (null for a control that is not a rich editor).
// - SelectionChange gathers the target's state into a TSelectionInput,
//   computes every command's state with the pure ComputeEditStates and
//   applies the result: the action rows of QuorvelForm->Actions that exist,
//   and the rest (status panel 0, the font list, the ruler) through
//   OnRefresh, which app/ follows.
// - Undo in a section editor clears ProjectModified only when that loses
//   nothing: the project was unmodified when the topic was loaded, none of
//   the eight section editors can undo, and nothing but section editors has
//   marked the project since (MarkProjectModified notes such marks).
//
// GUI thread only.
#pragma once

#include <functional>
#include <string>

#include "desk/sectioneditorcore.h"
#include "services/controls.h"

namespace qv {

enum class TControlKind { None, SectionEditor, PlainEdit, ComboEdit, Tree, List };

// A control of the page that is not a rich editor.  Plain edits run their
// own clipboard and undo; drop-down edits hand their selected text over;
// trees and lists have no text commands.
class TEditControl {
 public:
  virtual ~TEditControl() = default;
  virtual TControlKind Kind() const = 0;
  // Windows-1252.
  virtual std::string SelectedText() const { return {}; }
  virtual void SetSelectedText(const std::string& /*text1252*/) {}
  virtual void Cut() {}
  virtual void Copy() {}
  virtual void Paste() {}
  virtual void Undo() {}
  virtual void SelectAll() {}
};

// The clipboard as the commands see it.  app/ installs the system clipboard;
// without one a clipboard of the run's own holds plain text.
struct TClipboardKinds {
  bool Text = false;
  bool Image = false;
  bool Rtf = false;
  bool JumpLinks = false;  // "Quorvel JumpLinks"
};
class TEditClipboard {
 public:
  virtual ~TEditClipboard() = default;
  virtual TClipboardKinds Kinds() const = 0;
  virtual std::string Text() const = 0;  // Windows-1252
  virtual void SetText(const std::string& text1252) = 0;
};
void SetEditClipboard(TEditClipboard* clipboard);  // not owned; null: the run's own
TEditClipboard& EditClipboard();

// The control a command acts on: a rich editor or another control (or none).
struct TEditTarget {
  TSectionEditor* Editor = nullptr;
  TEditControl* Control = nullptr;
};

// Everything the command states depend on.
struct TSelectionInput {
  TControlKind Kind = TControlKind::None;
  bool SyntaxEditor = false;  // DelphiSectionRtf, BcbSectionRtf or CsSectionRtf
  TRichEditState Editor;      // for a rich editor
  TClipboardKinds Clipboard;
  bool SearchText = false;     // Find Next has something to look for
  bool TopicSelected = false;  // the class/topic tree has a selected node
};

struct TCommandState {
  bool Enabled = false;
  bool Checked = false;
  bool operator==(const TCommandState&) const = default;
};

// The states SelectionChange applies.
struct TEditStates {
  std::string StatusText;  // status panel 0
  TCommandState Bold, Italics, Underline, Indent, Outdent, AlignLeft, AlignCentre, AlignRight,
      BulletPara, BulletButton, ColourPicker;
  TCommandState Cut, Copy, Paste, Undo, Redo, SelectAll, Find, FindNext;
  TCommandState LinkJump, QuickLink, InsertBitmap, AddAsKeyword;
  TCommandState PascalSyntax, CppSyntax, CsSyntax;
  bool FontSelectEnabled = false;
  std::string FontName;  // shown in the font list; empty when mixed or disabled
  bool RulerEnabled = false;
  // The ruler follows this editor (attached and updated from it); null: none.
  TSectionEditor* RulerEditor = nullptr;
};

// The pure rule of the refresh.
TEditStates ComputeEditStates(const TSelectionInput& input);

// Names of the action rows made here.
inline constexpr char kBoldAction[] = "BoldAction";
inline constexpr char kItalicsAction[] = "ItalicsAction";
inline constexpr char kUnderlineAction[] = "UnderlineAction";
inline constexpr char kIndentAction[] = "IndentAction";
inline constexpr char kOutdentAction[] = "OutdentAction";
inline constexpr char kAlignLeftAction[] = "AlignLeftAction";
inline constexpr char kAlignCentreAction[] = "AlignCentreAction";
inline constexpr char kAlignRightAction[] = "AlignRightAction";
inline constexpr char kBulletParaAction[] = "BulletParaAction";
inline constexpr char kBulletButton[] = "BulletButton";
inline constexpr char kUserdefinedBullet[] = "UserdefinedBullet";
inline constexpr char kColorPickerButton[] = "ColorPickerButton";
inline constexpr char kUndoAction[] = "UndoAction";
inline constexpr char kRedoAction[] = "RedoAction";
inline constexpr char kCutMenu[] = "CutMenu";
inline constexpr char kCopyMenu[] = "CopyMenu";
inline constexpr char kPasteMenu[] = "PasteMenu";
inline constexpr char kSelectAllMenu[] = "SelectAllMenu";
inline constexpr char kPascalSyntaxAction[] = "PascalSyntaxAction";
inline constexpr char kCppSyntaxAction[] = "CppSyntaxAction";
inline constexpr char kCsSyntaxAction[] = "CsSyntaxAction";
// Rows of other commands whose state the refresh sets when they exist (and
// the find commands' "FindAction" and "FindNextAction").
inline constexpr char kAddLinkAction[] = "AddLinkAction";
inline constexpr char kLinkButton[] = "LinkButton";
inline constexpr char kQuickLinkAction[] = "QuickLinkAction";
inline constexpr char kInsertBitmapAction[] = "InsertBitmapAction";
inline constexpr char kAddAsKeywordAction[] = "AddAsKeywordAction";
// Row groups: the Edit and Format menus' commands and the tool bar's.
inline constexpr char kEditCommandsGroup[] = "EditCommands";
inline constexpr char kStyleGroup[] = "Format.Style";
inline constexpr char kParagraphGroup[] = "Format.Paragraph";
inline constexpr char kSyntaxColourGroup[] = "SyntaxColour";
inline constexpr char kEditToolGroup[] = "EditTools";

struct TEditCommands {
  TEditTarget Current;  // the tracked control
  // The class/topic tree's label editor while a label is being edited.
  std::function<TEditControl*()> LabelEditor;
  // Find Next has something to look for (the find dialog's text).
  std::function<bool()> HasSearchText;
  // The last states applied.
  TEditStates States;
  // After every applied refresh; also when a command changed the ruler's
  // options on entering a control (RulerIndents: ShowIndents and ShowTabStops).
  TSignal<> OnRefresh;
  bool RulerIndents = false;
  // Something other than a section editor's own editing marked the project
  // since it was last unmodified.
  bool OtherChanges = false;
};
TEditCommands& EditCommands();

// Makes the action rows (all disabled).  ConstructMainForm calls it.
void RegisterEditCommands();

// Entering a tracked control.
void OnRtfEnterEvent(TEditTarget sender);
// Refresh for a control (its selection changed, or a command acted on it).
void SelectionChange(TEditTarget sender);
void SelectionChange();  // for the tracked control

// Commands on the tracked control.
void BoldButtonClick();
void ItalicsButtonClick();
void UnderlineButtonClick();
void FontSelectChange(const std::string& font1252);
void ColorPickerButtonClick(int paletteIndex);
void IndentButtonClick();
void DeIndentButtonClick();
void AlignLeftActionExecute();
// Bullets: switches bullet numbering of the selected paragraphs, on when the
// caret's paragraph has none, off when it has.
void BulletParaActionExecute();
void AlignCentreActionExecute();
void AlignRightActionExecute();
void CutButtonClick();
void CopyButtonClick();
void PasteButtonClick();
void UndoMenuClick();
void RedoMenuClick();
void SelectAllMenuClick();
// The ruler dropped a marker or changed a tab stop: Undo and Redo follow the
// tracked rich editor.
void EnhRuler1IndentChange();

// A tracked editor or control is being destroyed: nothing refers to it after.
void ForgetEditTarget(const void* gone);

// MarkProjectModified's note (see above); UpdateSaveActions forgets it once
// the project is unmodified.
void NoteProjectMarked();
void ForgetProjectMarks();

// Indents in twips (\li, \fi): the first line (\li + \fi) moves 200 right, or
// 200 left and to 0 when it is below 400; \fi never changes.
int IndentedLeft(int li, int fi);
int OutdentedLeft(int li, int fi);

}  // namespace qv
