#include "desk/sectioneditorcore.h"

#include "model/rtfvisibletext.h"

namespace qv {

TRichEditState TSectionEditor::RichState() const {
  TRichEditState state;
  state.Enabled = SectionEnabled();
  return state;
}

void THeadlessSectionEditor::LoadSection(TRtfProps& props) {
  props.LoadEditorRtf();  // strips a leading "\f0" from the stored text, as every load does
  Text = props.Text;
  TopLine = props.TopLine();
  SelStart = props.SelStart();
  SelLength = props.SelLength();
}

void THeadlessSectionEditor::StoreSection(TRtfProps& props) {
  props.Text = Text;
  props.SetView(TopLine, SelStart, SelLength);
}

void THeadlessSectionEditor::ClearSection() {
  Text.clear();
  TopLine = SelStart = SelLength = 0;
}

void THeadlessSectionEditor::SelectVisibleText(int start, int length) {
  SelStart = start;
  SelLength = length;
}

void THeadlessSectionEditor::VisibleSelection(int& start, int& length) const {
  start = SelStart;
  length = SelLength;
}

std::string THeadlessSectionEditor::SelectedVisibleText() const {
  const std::string visible = SectionVisibleText(Text);
  if (SelStart < 0 || SelLength <= 0 || static_cast<size_t>(SelStart) >= visible.size()) return {};
  return visible.substr(static_cast<size_t>(SelStart), static_cast<size_t>(SelLength));
}

}  // namespace qv
