// A section editor as the commands see it: something that shows one stored
// section and gives it back.  The program's editors are rich-text widgets
// (app/); scripts and tests run without widgets and use the headless editor,
// which holds the stored text as it is, so a topic commits the same way with
// or without a display.
#pragma once

#include <cstdint>
#include <string>

#include "model/rtfprops.h"

namespace qv {

class TSectionEditor {
 public:
  virtual ~TSectionEditor() = default;
  // Shows the section's stored text (LoadEditorRtf) and restores the view
  // state saved with it.  Loading is not an edit: the undo history is empty.
  virtual void LoadSection(TRtfProps& props) = 0;
  // Gives the shown text back to the section (StoreEditorRtf), with the view state.
  virtual void StoreSection(TRtfProps& props) = 0;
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
