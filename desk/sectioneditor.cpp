#include "desk/sectioneditor.h"

namespace qv {

TRichEditState TSectionEditor::RichState() const {
  TRichEditState state;
  state.Enabled = SectionEnabled();
  return state;
}

void THeadlessSectionEditor::LoadSection(TRtfProps& props) {
  props.LoadEditorRtf();  // strips a leading "\f0" from the stored text, as every load does
  Text = props.Text;
  TopLine = props.TopLine;
  SelStart = props.SelStart;
  SelLength = props.SelLength;
}

void THeadlessSectionEditor::StoreSection(TRtfProps& props) {
  props.Text = Text;
  props.TopLine = TopLine;
  props.SelStart = SelStart;
  props.SelLength = SelLength;
}

void THeadlessSectionEditor::ClearSection() {
  Text.clear();
  TopLine = SelStart = SelLength = 0;
}

}  // namespace qv
