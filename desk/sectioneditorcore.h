// A section editor as the commands see it: something that shows one stored
// section and gives it back.  The program's editors are rich-text widgets
// (app/); scripts and tests run without widgets and use the headless editor,
// which holds the stored text as it is, so a topic commits the same way with
// or without a display.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/rtfprops.h"

namespace qv {

enum class TFontStyle { Bold, Italic, Underline };

// What a rich editor tells the command bar about its selection.  Attributes
// are those of the whole selection (of the caret for an empty one).
struct TRichEditState {
  bool Enabled = false;
  bool Plain = false;         // plain-text mode (template editors)
  bool HasSelection = false;  // selected text is not empty
  bool Bold = false, Italic = false, Underline = false;
  bool Protected = false;           // inside link text
  std::optional<std::string> Font;  // Windows-1252; none when mixed
  int Alignment = 0;                // 0 left, 1 centre, 2 right, 3 justify
  bool Bullet = false;              // the caret's paragraph has bullet numbering
  bool CanUndo = false, CanRedo = false;
  int Line = 1, Column = 1;  // of the caret, from 1
};

class TSectionEditor {
 public:
  virtual ~TSectionEditor() = default;
  // Shows the section's stored text (LoadEditorRtf) and restores the view
  // state saved with it.  Loading is not an edit: the undo history is empty.
  virtual void LoadSection(TRtfProps& props) = 0;
  // Gives the shown text back to the section (StoreEditorRtf), with the view state.
  virtual void StoreSection(TRtfProps& props) = 0;
  // Whether the shown text may differ from what LoadSection was given.  The
  // topic panel stores only such a section: streaming a text out of a rich
  // editor and converting it back is not the identity on stored text (the
  // editor writes its own paragraph words, orders formatting its way), so an
  // untouched section would change a little on every save.
  virtual bool SectionChanged() const { return true; }
  // Gives back the view state alone (scroll position and selection).
  virtual void StoreSectionView(TRtfProps& /*props*/) {}
  // Empties the editor.
  virtual void ClearSection() = 0;
  virtual bool SectionEnabled() const = 0;
  virtual void SetSectionEnabled(bool enabled) = 0;

  // Topic panel: the editor's background (window when it takes a record,
  // inactive caption text when it shows none) and emptying its undo history.
  enum class Colour { Window, InactiveCaptionText };
  virtual void SetSectionColour(Colour /*colour*/) {}
  virtual void ClearSectionUndo() {}
  // Find and insert field: offsets here count the characters of the section's
  // visible text (model/rtfvisibletext.h), which skips hidden text and pictures.
  virtual void SelectVisibleText(int start, int length) = 0;
  virtual void VisibleSelection(int& start, int& length) const = 0;
  virtual std::string SelectedVisibleText() const = 0;  // Windows-1252
  // False while the editor's language is switched off in the View menu.
  virtual bool SectionShown() const { return true; }
  virtual void FocusSection() {}
  // The editor's own search from its selection; a match is selected.
  virtual bool FindEditorText(const std::string& /*text*/, bool /*wholeWord*/, bool /*matchCase*/,
                              bool /*backwards*/) {
    return false;
  }
  // Replaces the selection by a template tag: plain text in the default
  // format in a rich editor (never part of a link, line ends dropped), the
  // text as it stands (CR LF) in a plain-text editor.
  virtual void InsertTemplateTag(const std::string& /*tag*/) {}
  // Editing and formatting commands (desk/editcommands.h), the paragraph
  // ruler (desk/rulercore.h) and syntax colouring.  A headless editor has no
  // selection or formatting: the defaults report nothing and change nothing.
  virtual TRichEditState RichState() const;
  virtual bool IsTemplateEditor() const { return false; }
  virtual void SetSelStyle(TFontStyle /*style*/, bool /*on*/) {}
  virtual void SetSelFontName(const std::string& /*name1252*/) {}
  virtual void SetSelPaletteColour(int /*index*/) {}
  virtual void IndentParagraphs() {}
  virtual void OutdentParagraphs() {}
  virtual void SetParagraphAlignment(int /*align: 0 left, 1 centre, 2 right*/) {}
  // Gives the selected paragraphs bullet numbering, or takes it away.
  virtual void SetParagraphBullets(bool /*on*/) {}
  virtual void CutSelection() {}
  virtual void CopySelection() {}
  // In plain-text mode only text is taken from the clipboard.
  virtual void PasteClipboard() {}
  virtual void UndoEdit() {}
  virtual void RedoEdit() {}
  virtual bool CanUndoEdit() const { return false; }
  virtual void SelectAllText() {}
  virtual void SetHideSelection(bool /*hide*/) {}
  // Extends a selection inside link text over the whole link, without
  // raising selection or change notifications.
  virtual void SelectWholeLink() {}
  // Replaces the selection by the bytes (in that font) and a tab, and leaves
  // the caret in front of them.
  virtual void InsertBulletText(const std::string& /*font1252*/, const std::string& /*bytes*/) {}
  // The selected text in Windows-1252 ("?" for what it lacks), hidden text
  // left out, paragraph and line breaks as CR.
  virtual std::string SelectedPlainText() const { return {}; }
  virtual void ReplaceSelectionWithRtf(const std::string& /*rtf*/) {}
  // The caret paragraph's indents in whole points (first line absolute, left
  // relative to the first line) and its tab stops in twips.
  virtual void RulerIndents(int& first, int& left, int& right) const { first = left = right = 0; }
  virtual std::vector<int> RulerTabStops() const { return {}; }
  virtual void SetRulerFirstLeft(int /*firstPt*/, int /*leftPt*/) {}
  virtual void SetRulerRight(int /*rightPt*/) {}
  virtual void SetRulerTabStops(const std::vector<int>& /*twips*/) {}

  // Links (desk/links.h).  A headless editor holds no links.
  // The link under the caret, selected whole with its text and target
  // (Windows-1252); else false, the selected text and an empty target.
  virtual bool LinkAtCaret(std::string& text, std::string& target) {
    text = SelectedPlainText();
    target.clear();
    return false;
  }
  // The selection is link text (protected).
  virtual bool SelectionIsLink() const { return false; }
  // Shortens the selection while its last character is a blank.
  virtual void DropTrailingSelectionBlanks() {}
  virtual int CaretPosition() const { return 0; }
  virtual void SetCaretPosition(int /*position*/) {}
  // Selects the run around the caret between white space and returns it.
  virtual std::string SelectWordAtCaret() { return {}; }
  // Replaces the selection by a link (an empty target: plain text).
  virtual void InsertLink(const std::string& /*text*/, const std::string& /*target*/) {}
  // Puts the caret behind the selected link, its target and the blank after
  // it, so that typing goes on after the link instead of over it.
  virtual void CaretBehindSelectedLink() {}
  // Inserts a bitmap file at the caret; false when it cannot be read.
  virtual bool InsertBitmapFile(const std::string& /*path*/) { return false; }
};

// The editor of runs without widgets: it keeps the stored text it was given
// and gives it back unchanged (apart from what loading itself does to it).
class THeadlessSectionEditor : public TSectionEditor {
 public:
  void LoadSection(TRtfProps& props) override;
  void StoreSection(TRtfProps& props) override;
  void ClearSection() override;
  bool SectionEnabled() const override { return Enabled; }
  void SetSectionEnabled(bool enabled) override { Enabled = enabled; }
  void SetSectionColour(Colour colour) override { Shade = colour; }
  // Find: the selection counts visible characters of Text.
  void SelectVisibleText(int start, int length) override;
  void VisibleSelection(int& start, int& length) const override;
  std::string SelectedVisibleText() const override;
  bool SectionShown() const override { return Shown; }
  void FocusSection() override { ++FocusCount; }

  std::string Text;  // the stored section text shown
  std::int32_t TopLine = 0;
  std::int32_t SelStart = 0;
  std::int32_t SelLength = 0;
  bool Enabled = false;
  Colour Shade = Colour::InactiveCaptionText;
  bool Shown = true;
  int FocusCount = 0;  // how often the editor was given the focus
};

}  // namespace qv
