/*
 * Keeps the edit commands' enabled and checked states in step with the focused editor or control,
 * and carries the commands out. OnRtfEnterEvent records the target in EditCommands().Current;
 * SelectionChange then gathers its state, lets ComputeEditStates decide, writes the result to the
 * action rows and raises OnRefresh. The handlers find their target from Current through RichTarget
 * or ChooseTarget, and those that change style, colour or paragraphs refresh again afterwards.
 * RegisterEditCommands has to add the rows first, because a state for a row that is not there is
 * dropped.
 */
#include "desk/editcommands.h"

#include <cstdio>

#include "desk/bullets.h"
#include "desk/colourcommands.h"
#include "desk/findtopics.h"
#include "desk/mainform.h"
#include "desk/topicpanel.h"
#include "platform/i18n.h"
#include "services/globals.h"
#include "services/quorvelform.h"

namespace qv {

namespace {

// The clipboard of a run without a display: plain text only.
class TRunClipboard : public TEditClipboard {
 public:
  TClipboardKinds Kinds() const override {
    TClipboardKinds k;
    k.Text = !text_.empty();
    return k;
  }
  std::string Text() const override { return text_; }
  void SetText(const std::string& text) override { text_ = text; }

 private:
  std::string text_;
};

TEditClipboard* installedClipboard = nullptr;

// The find commands' rows (named where those commands are made).
constexpr char kFindRow[] = "FindAction";
constexpr char kFindNextRow[] = "FindNextAction";

// Null while there is no main form; the callers then leave the rows alone.
TActionList* Actions() { return QuorvelForm == nullptr ? nullptr : &QuorvelForm->Actions; }

// The null test comes first because an entry of Editors can itself be null and would otherwise
// match a missing editor.
bool IsSyntaxEditor(const TSectionEditor* editor) {
  if (editor == nullptr) return false;
  const auto& editors = TopicPanel().Editors;
  return editor == editors[kDelphiSyntaxEditor] || editor == editors[kBcbSyntaxEditor] ||
         editor == editors[kCsSyntaxEditor];
}

// An editor wins over a control when a target holds both.
TControlKind KindOf(const TEditTarget& t) {
  if (t.Editor != nullptr) return TControlKind::SectionEditor;
  if (t.Control != nullptr) return t.Control->Kind();
  return TControlKind::None;
}

// The rich editor the commands act on, or null.  A disabled editor shows a
// read-only section (an inherited member's): no command changes it.
TSectionEditor* RichTarget() {
  TSectionEditor* e = EditCommands().Current.Editor;
  return e != nullptr && e->SectionEnabled() ? e : nullptr;
}

// Undo and Redo follow the editor after a command changed it.
void FollowUndo(const TSectionEditor& editor) {
  // Touches only the two action rows; EditCommands().States keeps its old values until the next
  // SelectionChange. Unlike SelectionChange, it also works while a topic is loading.
  TActionList* a = Actions();
  if (a == nullptr) return;
  const TRichEditState s = editor.RichState();
  if (a->Find(kUndoAction)) a->SetEnabled(kUndoAction, s.CanUndo);
  if (a->Find(kRedoAction)) a->SetEnabled(kRedoAction, s.CanRedo);
}

// A name without a row is skipped: RegisterEditCommands itself adds no find, link, bitmap or
// keyword rows. With `checkable` false the row's check mark is left as it was.
void Apply(const std::string& name, const TCommandState& state, bool checkable = false) {
  TActionList* a = Actions();
  if (a == nullptr || a->Find(name) == nullptr) return;
  a->SetEnabled(name, state.Enabled);
  if (checkable) a->SetChecked(name, state.Checked);
}

void ApplyStates(const TEditStates& s) {
  Apply(kBoldAction, s.Bold, true);
  Apply(kItalicsAction, s.Italics, true);
  Apply(kUnderlineAction, s.Underline, true);
  Apply(kIndentAction, s.Indent);
  Apply(kOutdentAction, s.Outdent);
  Apply(kAlignLeftAction, s.AlignLeft, true);
  Apply(kAlignCentreAction, s.AlignCentre, true);
  Apply(kAlignRightAction, s.AlignRight, true);
  Apply(kBulletParaAction, s.BulletPara, true);
  Apply(kBulletButton, s.BulletButton);
  Apply(kColorPickerButton, s.ColourPicker);
  Apply(kCutMenu, s.Cut);
  Apply(kCopyMenu, s.Copy);
  Apply(kPasteMenu, s.Paste);
  Apply(kUndoAction, s.Undo);
  Apply(kRedoAction, s.Redo);
  Apply(kSelectAllMenu, s.SelectAll);
  Apply(kFindRow, s.Find);
  Apply(kFindNextRow, s.FindNext);
  Apply(kAddLinkAction, s.LinkJump);
  Apply(kLinkButton, s.LinkJump);  // never shown pressed
  Apply(kQuickLinkAction, s.QuickLink);
  Apply(kInsertBitmapAction, s.InsertBitmap);
  Apply(kAddAsKeywordAction, s.AddAsKeyword);
  Apply(kPascalSyntaxAction, s.PascalSyntax);
  Apply(kCppSyntaxAction, s.CppSyntax);
  Apply(kCsSyntaxAction, s.CsSyntax);
}

// Collects everything ComputeEditStates needs, so that the decision itself reads no global state.
// For a sender without an editor, in.Editor keeps its default values. HasSearchText is a callback
// that may be unset, so it is tested before it is called.
TSelectionInput Gather(const TEditTarget& sender) {
  TEditCommands& ec = EditCommands();
  TSelectionInput in;
  in.Kind = KindOf(sender);
  in.SyntaxEditor = IsSyntaxEditor(sender.Editor);
  if (sender.Editor != nullptr) in.Editor = sender.Editor->RichState();
  in.Clipboard = EditClipboard().Kinds();
  in.SearchText = ec.HasSearchText && ec.HasSearchText();
  in.TopicSelected = QuorvelForm != nullptr && QuorvelForm->TopicsTreeView.Selected() != nullptr;
  return in;
}

struct TActionRow {
  const char* name;
  const char* caption;
  const char* group;
  const char* hint;
  const char* shortCut;
  bool checkable;
  void (*run)();  // null: the window's own (a dialog, the colour picker)
};

}  // namespace

void SetEditClipboard(TEditClipboard* clipboard) { installedClipboard = clipboard; }

// The fallback is created on first use and keeps its text while another clipboard is installed;
// SetEditClipboard(nullptr) brings it back.
TEditClipboard& EditClipboard() {
  static TRunClipboard own;
  return installedClipboard != nullptr ? *installedClipboard : own;
}

TEditCommands& EditCommands() {
  static TEditCommands commands;
  return commands;
}

int IndentedLeft(int li, int /*fi*/) { return li + 200; }

// Moves the paragraph so that its first line, at li + fi, goes 200 to the left but not below 0;
// subtracting fi turns that position back into a left indent. With li = 600 and fi = -200 the
// first line is at 400, so the result is 200 + 200 = 400 and the first line lands at 200. With li
// = 500 and fi = -300 it is at 200, which is under 400, so it lands at 0 and the result is 300.
int OutdentedLeft(int li, int fi) {
  const int first = li + fi;
  return (first < 400 ? 0 : first - 200) - fi;
}

// ---------------------------------------------------------------------------
// The refresh

TEditStates ComputeEditStates(const TSelectionInput& in) {
  // Depends on `in` alone. What no branch below sets keeps the defaults of TEditStates: a disabled
  // section editor, a plain edit or no target at all gets only Find and FindNext decided.
  TEditStates s;
  const TRichEditState& e = in.Editor;
  const bool richEditor = in.Kind == TControlKind::SectionEditor;
  const bool enabledEditor = richEditor && e.Enabled;
  s.Find.Enabled = true;
  s.FindNext.Enabled = in.SearchText;
  if (enabledEditor) {
    const bool rich = !e.Plain;  // what plain text cannot hold is off in plain-text mode
    // With a selection in plain-text mode, Cut, Copy and AddAsKeyword are on while the three
    // syntax commands stay off.
    s.PascalSyntax.Enabled = s.CppSyntax.Enabled = s.CsSyntax.Enabled = rich && e.HasSelection;
    s.RulerEnabled = rich;
    char status[32];
    // Two 32-bit numbers take at most 11 characters each, so with the separator and the terminator
    // the text needs no more than 25 of the 32 bytes.
    std::snprintf(status, sizeof status, "%d: %d", e.Line, e.Column);
    s.StatusText = status;
    s.AddAsKeyword.Enabled = e.HasSelection;
    s.LinkJump.Enabled = s.QuickLink.Enabled = rich && !in.SyntaxEditor;
    s.InsertBitmap.Enabled = rich && in.TopicSelected;
    for (TCommandState* c :
         {&s.Bold, &s.Italics, &s.Underline, &s.Indent, &s.Outdent, &s.AlignLeft, &s.AlignCentre,
          &s.AlignRight, &s.BulletPara, &s.BulletButton, &s.ColourPicker})
      c->Enabled = rich;
    // Check marks and the font name are filled in for rich text only; in plain-text mode they keep
    // their defaults.
    if (rich) {
      s.BulletPara.Checked = e.Bullet;
      s.AlignLeft.Checked = e.Alignment == 0;
      s.AlignCentre.Checked = e.Alignment == 1;
      s.AlignRight.Checked = e.Alignment == 2;
      s.Bold.Checked = e.Bold;
      s.Italics.Checked = e.Italic;
      // A link's underline is its look, not a style.
      s.Underline.Checked = e.Underline && !e.Protected;
      s.FontSelectEnabled = true;
      // A selection that reports no font gives an empty name, which FontSelectChange ignores if it
      // comes back.
      s.FontName = e.Font.value_or(std::string());
    }
    s.Cut.Enabled = s.Copy.Enabled = e.HasSelection;
    s.Undo.Enabled = e.CanUndo;
    s.Redo.Enabled = e.CanRedo;
    const TClipboardKinds& c = in.Clipboard;
    // Rich text accepts any of the four kinds, plain text only Text: an image alone on the
    // clipboard enables Paste in the first case and not in the second.
    s.Paste.Enabled = rich ? (c.Text || c.Image || c.Rtf || c.JumpLinks) : c.Text;
    s.SelectAll.Enabled = true;
  } else if (in.Kind == TControlKind::ComboEdit || in.Kind == TControlKind::Tree) {
    s.Cut.Enabled = s.Copy.Enabled = s.SelectAll.Enabled = true;
    s.Paste.Enabled = in.Clipboard.Text || in.Clipboard.Image;
    if (in.Kind == TControlKind::Tree) {
      s.Undo.Enabled = true;
    } else {
      // Undoes the Find and FindNext settings made at the top, for a drop-down edit only; a tree
      // keeps them.
      s.Find.Enabled = false;
      s.FindNext.Enabled = false;
    }
  }
  return s;
}

// The refresh: widens a link selection, computes the states, applies them and tells the listeners.
// While a topic loads it does nothing, so the rows and EditCommands().States stay as they were.
void SelectionChange(TEditTarget sender) {
  if (TopicPanel().LoadingTopic) return;
  TEditCommands& ec = EditCommands();
  if (sender.Editor != nullptr) {
    const TRichEditState state = sender.Editor->RichState();
    // A click into a link selects the whole link.
    if (state.Enabled && !state.Plain && state.Protected) sender.Editor->SelectWholeLink();
  }
  // Gathered only now, after SelectWholeLink, so that the states describe the widened selection.
  TEditStates states = ComputeEditStates(Gather(sender));
  // RulerEnabled is set only for an enabled rich editor, so sender.Editor is not null here.
  if (states.RulerEnabled) states.RulerEditor = sender.Editor;
  ApplyStates(states);
  // The states are moved away, so ApplyStates has to come before this line; OnRefresh comes after
  // it, so that listeners find the new states in EditCommands().
  ec.States = std::move(states);
  ec.OnRefresh();
}

void SelectionChange() { SelectionChange(EditCommands().Current); }

// Makes `sender` the target of the commands. Current is replaced even while a topic loads; only
// the refresh at the end is skipped then.
void OnRtfEnterEvent(TEditTarget sender) {
  TEditCommands& ec = EditCommands();
  // The old editor's selection is hidden before Current is overwritten. If the same editor is
  // entered again, the later call shows its selection, so the order of the two matters.
  if (ec.Current.Editor != nullptr) ec.Current.Editor->SetHideSelection(true);
  ec.Current = sender;
  TopicPanel().CurrentEditor = sender.Editor;
  if (sender.Editor != nullptr) sender.Editor->SetHideSelection(false);
  // Set before the refresh, so that an OnRefresh listener already sees the value for the new
  // target. A template editor gets no ruler indents.
  ec.RulerIndents = sender.Editor != nullptr && !sender.Editor->IsTemplateEditor();
  SelectionChange(sender);
}

// ---------------------------------------------------------------------------
// Style, font, colour, paragraph

namespace {

// Toggles one style: the state reported for the selection decides, and the opposite is set. When
// Bold is reported as on, the command takes it off for the selection.
void StyleCommand(TFontStyle style) {
  TSectionEditor* e = RichTarget();
  if (e == nullptr) return;
  const TRichEditState s = e->RichState();
  const bool has = style == TFontStyle::Bold     ? s.Bold
                   : style == TFontStyle::Italic ? s.Italic
                                                 : s.Underline;
  e->SetSelStyle(style, !has);
  SelectionChange();
}

// Shared frame of the paragraph commands: checks the target, runs `change`, then updates Undo and
// Redo and the other states. `change` is a plain function pointer, so a lambda passed here cannot
// capture anything.
void ParagraphCommand(void (*change)(TSectionEditor&)) {
  TSectionEditor* e = RichTarget();
  if (e == nullptr) return;
  change(*e);
  FollowUndo(*e);
  SelectionChange();
}

}  // namespace

void BoldButtonClick() { StyleCommand(TFontStyle::Bold); }
void ItalicsButtonClick() { StyleCommand(TFontStyle::Italic); }
void UnderlineButtonClick() { StyleCommand(TFontStyle::Underline); }

// An empty name or a missing or disabled editor changes nothing. The selection is made visible
// before the font is set on it.
void FontSelectChange(const std::string& font) {
  TSectionEditor* e = RichTarget();
  if (e == nullptr || font.empty()) return;
  e->SetHideSelection(false);
  e->SetSelFontName(font);
}

void ColorPickerButtonClick(int paletteIndex) {
  TSectionEditor* e = RichTarget();
  if (e == nullptr) return;
  e->SetSelPaletteColour(paletteIndex);
  FollowUndo(*e);
  SelectionChange();
}

void IndentButtonClick() {
  ParagraphCommand([](TSectionEditor& e) { e.IndentParagraphs(); });
}
void DeIndentButtonClick() {
  ParagraphCommand([](TSectionEditor& e) { e.OutdentParagraphs(); });
}
void AlignLeftActionExecute() {
  ParagraphCommand([](TSectionEditor& e) { e.SetParagraphAlignment(0); });
}
void AlignCentreActionExecute() {
  ParagraphCommand([](TSectionEditor& e) { e.SetParagraphAlignment(1); });
}
void AlignRightActionExecute() {
  ParagraphCommand([](TSectionEditor& e) { e.SetParagraphAlignment(2); });
}
void BulletParaActionExecute() {
  // The caret's paragraph decides: with bullets they go, without they come.
  ParagraphCommand([](TSectionEditor& e) { e.SetParagraphBullets(!e.RichState().Bullet); });
}

// ---------------------------------------------------------------------------
// Clipboard, undo, select all

namespace {

// What a clipboard, undo or select-all command acts on, chosen in this order:
// the rich editor (RichTarget), the tracked plain edit, the tracked drop-down
// edit, otherwise the class/topic tree's label editor while it edits (asked
// only when nothing before it was chosen and `withLabel`).  At most one
// member is set.
struct TChosenTarget {
  TSectionEditor* Rich = nullptr;
  TEditControl* Plain = nullptr;
  TEditControl* Combo = nullptr;
  TEditControl* Label = nullptr;
};

// A disabled section editor is not chosen by RichTarget, and its kind is neither PlainEdit nor
// ComboEdit, so the label editor is asked next, just as for a tree. LabelEditor may be unset or
// return null; then all four members stay null and the command does nothing.
TChosenTarget ChooseTarget(bool withLabel = true) {
  TChosenTarget t;
  const TEditCommands& ec = EditCommands();
  if ((t.Rich = RichTarget()) != nullptr) return t;
  const TControlKind kind = KindOf(ec.Current);
  if (kind == TControlKind::PlainEdit) {
    t.Plain = ec.Current.Control;
  } else if (kind == TControlKind::ComboEdit) {
    t.Combo = ec.Current.Control;
  } else if (withLabel && ec.LabelEditor) {
    t.Label = ec.LabelEditor();
  }
  return t;
}

}  // namespace

void CutButtonClick() {
  const TChosenTarget t = ChooseTarget();
  if (t.Rich != nullptr) {
    t.Rich->CutSelection();
  } else if (t.Plain != nullptr) {
    t.Plain->Cut();
  } else if (t.Combo != nullptr) {
    // The text goes to the clipboard before the selection is emptied; the other way round there
    // would be nothing left to copy.
    EditClipboard().SetText(t.Combo->SelectedText());
    t.Combo->SetSelectedText("");
  } else if (t.Label != nullptr) {
    t.Label->Cut();
  }
}

void CopyButtonClick() {
  const TChosenTarget t = ChooseTarget();
  if (t.Rich != nullptr) {
    t.Rich->CopySelection();
  } else if (t.Plain != nullptr) {
    t.Plain->Copy();
  } else if (t.Combo != nullptr) {
    EditClipboard().SetText(t.Combo->SelectedText());
  } else if (t.Label != nullptr) {
    t.Label->Copy();
  }
}

void PasteButtonClick() {
  const TChosenTarget t = ChooseTarget();
  if (t.Rich != nullptr) {
    t.Rich->PasteClipboard();
  } else if (t.Plain != nullptr) {
    t.Plain->Paste();
  } else if (t.Combo != nullptr) {
    // Replaces the selected text with the clipboard's text; the drop-down edit goes through
    // EditClipboard() here, as in Cut and Copy.
    t.Combo->SetSelectedText(EditClipboard().Text());
  } else if (t.Label != nullptr) {
    t.Label->Paste();
  }
}

// Undoes one step in the chosen target. For a topic's rich editor it can also clear the project's
// modified flag, when the checks below find no other unsaved change.
void UndoMenuClick() {
  const TChosenTarget t = ChooseTarget();
  if (TSectionEditor* e = t.Rich) {
    e->UndoEdit();
    FollowUndo(*e);
    // Undoing in a template editor says nothing about the topic's state, so the modified flag is
    // left alone.
    if (e->IsTemplateEditor() || QuorvelForm == nullptr) return;
    // Back at the loaded state loses nothing only when no other editor and
    // nothing else holds an unsaved change.
    const TTopicPanel& panel = TopicPanel();
    // ModifiedAtLoad covers changes older than the topic now shown, OtherChanges those recorded
    // through NoteProjectMarked; no undo in these editors takes either back.
    if (panel.ModifiedAtLoad || EditCommands().OtherChanges) return;
    // The editor just undone is checked too: if it had two steps and one is undone, CanUndoEdit is
    // still true and the project stays modified.
    for (const TSectionEditor* editor : panel.Editors)
      if (editor != nullptr && editor->CanUndoEdit()) return;
    QuorvelForm->ProjectModified = false;
    UpdateSaveActions();
  } else if (t.Plain != nullptr) {
    t.Plain->Undo();
  } else if (t.Label != nullptr) {
    t.Label->Undo();  // a drop-down edit has no undo
  }
}

// Changes no indent itself; it only brings Undo and Redo up to date with the rich editor.
void EnhRuler1IndentChange() {
  if (TSectionEditor* e = RichTarget()) FollowUndo(*e);
}

// Only the rich editor has a redo here; plain edits, drop-down edits and the label editor are not
// asked. The project's modified flag is not touched.
void RedoMenuClick() {
  if (TSectionEditor* e = RichTarget()) {
    e->RedoEdit();
    FollowUndo(*e);
  }
}

// Leaves the label editor out, so with a tree as the target nothing is selected.
void SelectAllMenuClick() {
  const TChosenTarget t = ChooseTarget(/*withLabel=*/false);
  if (t.Rich != nullptr) {
    t.Rich->SelectAllText();
  } else if (TEditControl* edit = t.Plain != nullptr ? t.Plain : t.Combo) {
    edit->SelectAll();
  }
}

// Drops every reference this module and the topic panel hold to a control that is going away. The
// pointers are compared and not followed, so it can be called during destruction. `gone` must be
// the address as it is held in the target, and not null: null would match an empty Editor and
// reset a Current that still has a Control.
void ForgetEditTarget(const void* gone) {
  TEditCommands& ec = EditCommands();
  if (ec.Current.Editor == gone || ec.Current.Control == gone) ec.Current = {};
  if (ec.States.RulerEditor == gone) ec.States.RulerEditor = nullptr;
  if (TopicPanel().CurrentEditor == gone) TopicPanel().CurrentEditor = nullptr;
}

// The mark stays until ForgetProjectMarks, and while it is set UndoMenuClick does not clear the
// project's modified flag.
void NoteProjectMarked() { EditCommands().OtherChanges = true; }
void ForgetProjectMarks() { EditCommands().OtherChanges = false; }

// ---------------------------------------------------------------------------
// Rows

void RegisterEditCommands() {
  // Without a main form nothing is registered, so the form has to exist before this is called.
  TActionList* a = Actions();
  if (a == nullptr) return;
  // The table holds the untranslated texts and is built once; captions and hints are translated in
  // the loop, at each registration.
  static const TActionRow rows[] = {
      {kBoldAction, "&Bold", kStyleGroup, "Bold", "Ctrl+B", true, BoldButtonClick},
      {kItalicsAction, "&Italics", kStyleGroup, "Italics", "Ctrl+I", true, ItalicsButtonClick},
      {kUnderlineAction, "&Underline", kStyleGroup, "Underline", "Ctrl+U", true,
       UnderlineButtonClick},
      {kIndentAction, "&Indent", kParagraphGroup, "Indent", "Shift+Ctrl+I", false,
       IndentButtonClick},
      {kOutdentAction, "&Outdent", kParagraphGroup, "Outdent", "Shift+Ctrl+U", false,
       DeIndentButtonClick},
      {kAlignLeftAction, "Align &Left", kParagraphGroup, "Align Left", "Shift+Ctrl+L", true,
       AlignLeftActionExecute},
      {kAlignCentreAction, "Align &Centre", kParagraphGroup, "Align Centre", "Shift+Ctrl+C", true,
       AlignCentreActionExecute},
      {kAlignRightAction, "Align &Right", kParagraphGroup, "Align Right", "Shift+Ctrl+R", true,
       AlignRightActionExecute},
      {kBulletParaAction, "Bullets", kEditToolGroup, "Paragraph Bullets", "", true,
       BulletParaActionExecute},
      {kBulletButton, "Insert Bullet", kEditToolGroup, "Insert Round Bullet", "", false,
       BulletButtonClick},
      {kUserdefinedBullet, "User defined...", kEditToolGroup, "", "", false, nullptr},
      {kColorPickerButton, "Colour", kEditToolGroup, "Change Colour", "", false, nullptr},
      {kUndoAction, "Undo", kEditCommandsGroup, "Undo", "Ctrl+Z", false, UndoMenuClick},
      {kRedoAction, "Redo", kEditCommandsGroup, "Redo", "Ctrl+Y", false, RedoMenuClick},
      {kCutMenu, "Cu&t", kEditCommandsGroup, "Cut", "Ctrl+X", false, CutButtonClick},
      {kCopyMenu, "&Copy", kEditCommandsGroup, "Copy", "Ctrl+C", false, CopyButtonClick},
      {kPasteMenu, "&Paste", kEditCommandsGroup, "Paste", "Ctrl+V", false, PasteButtonClick},
      {kSelectAllMenu, "Select &All", kEditCommandsGroup, "", "Ctrl+A", false, SelectAllMenuClick},
      {kPascalSyntaxAction, "Object Pascal", kSyntaxColourGroup,
       "Colour code Selected Object Pascal Text", "Ctrl+Alt+D", false, PascalSyntaxActionExecute},
      {kCppSyntaxAction, "C++", kSyntaxColourGroup, "Colour code Selected C++ Text", "Ctrl+Alt+C",
       false, CppSyntaxActionExecute},
      {kCsSyntaxAction, "C#", kSyntaxColourGroup, "Colour code Selected C# Text", "Ctrl+Alt+A",
       false, CsSyntaxActionExecute},
  };
  for (const TActionRow& r : rows) {
    // A row whose `run` is null is still added, so its state can be set although no handler here
    // carries it out. An empty hint bypasses the translation and stays empty.
    TAction action = ActionRow(r.name, _(r.caption), r.group, r.run,
                               r.hint[0] != '\0' ? _(r.hint) : std::string(), r.shortCut);
    action.Checkable = r.checkable;
    // Every command starts disabled; "User defined..." is always there.
    action.Enabled = std::string(r.name) == kUserdefinedBullet;
    a->Add(std::move(action));
  }
  // Runs after the loop, when the bullet rows are in the action list.
  RestoreBulletMenu();
}

}  // namespace qv
