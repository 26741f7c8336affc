#include "desk/topicpanel.h"

#include "model/section.h"
#include "services/globals.h"
#include "services/quorvelform.h"

namespace qv {

TTopicPanel& TopicPanel() {
  static TTopicPanel panel;
  return panel;
}

TSection* NodeSection(TTreeNode* node) {
  return node == nullptr ? nullptr : node->RecordAs<TSection>();
}

TRtfProps* SlotSection(TSection& record, int slot) {
  switch (slot) {
    case kOverviewEditor:
      return &record.Overview;
    case kDescriptionEditor:
      return &record.Description;
    case kDelphiSyntaxEditor:
      return &record.DelphiSyntax;
    case kBcbSyntaxEditor:
      return &record.CppSyntax;
    case kCsSyntaxEditor:
      return &record.CsSyntax;
    case kDelphiExampleEditor:
      return &record.DelphiExample;
    case kBcbExampleEditor:
      return &record.CppExample;
    case kCsExampleEditor:
      return &record.CsExample;
    default:
      return nullptr;
  }
}

void CommitCurrentTopic() {
  if (QuorvelForm == nullptr) return;
  TSection* record = NodeSection(QuorvelForm->TopicsTreeView.Selected());
  if (record == nullptr) return;
  TTopicPanel& panel = TopicPanel();
  for (int slot = 0; slot < kSectionEditorCount; ++slot) {
    TSectionEditor* editor = panel.Editors[slot];
    TRtfProps* props = SlotSection(*record, slot);
    if (editor != nullptr && props != nullptr) editor->StoreSection(*props);
  }
}

void TopicsTreeViewChange(TTreeNode* node) {
  TTopicPanel& panel = TopicPanel();
  TSection* record = NodeSection(node);
  if (record == nullptr) {
    ClearSectionEditors();
    return;
  }
  panel.LoadingTopic = true;
  panel.PreviousNode = panel.CurrentNode;
  panel.CurrentNode = node;
  panel.ModifiedAtLoad = QuorvelForm != nullptr && QuorvelForm->ProjectModified;
  for (int slot = 0; slot < kSectionEditorCount; ++slot) {
    TSectionEditor* editor = panel.Editors[slot];
    TRtfProps* props = SlotSection(*record, slot);
    if (editor == nullptr || props == nullptr) continue;
    editor->SetSectionEnabled(true);
    editor->LoadSection(*props);
  }
  panel.LoadingTopic = false;
}

void ClearSectionEditors() {
  TTopicPanel& panel = TopicPanel();
  panel.CurrentNode = nullptr;
  for (TSectionEditor* editor : panel.Editors) {
    if (editor == nullptr) continue;
    editor->ClearSection();
    editor->SetSectionEnabled(false);
  }
}

}  // namespace qv
