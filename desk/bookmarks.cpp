/*
 * Ties bookmark slots to tree nodes and keeps the glyphs in step with them. Menu clicks and
 * loading both fill a slot through ToggleBookmark, which also moves the glyph. Going to a bookmark
 * works through the tree selections. Saving and loading turn slots into path texts and back, so a
 * bookmark outlives the node objects.
 */
#include "desk/bookmarks.h"

#include "desk/topicpanel.h"
#include "model/helptopic.h"
#include "platform/inifile.h"
#include "platform/scopes.h"
#include "services/globals.h"

namespace qv {

namespace {

constexpr char kSection[] = "BookMarks";

std::string Key(int index) { return "BookMark" + std::to_string(index); }

bool ValidIndex(int index) { return index >= 0 && index < kBookmarkCount; }

// The glyph on the node and its twins; the state images stay.
void ShowGlyph(TTreeNode* node, int image) { SetNodeImages(node, image, image, -1); }

}  // namespace

TTreeNode* GetBookmark(int index) {
  if (QuorvelForm == nullptr || !ValidIndex(index)) return nullptr;
  return QuorvelForm->Bookmarks[static_cast<std::size_t>(index)].get();
}

void ToggleBookmark(TTreeNode* node, int index) {
  if (QuorvelForm == nullptr || node == nullptr || !ValidIndex(index)) return;
  auto& slots = QuorvelForm->Bookmarks;
  TNodeRef& slot = slots[static_cast<std::size_t>(index)];
  if (slot.get() == node) {
    slot.reset();
    ShowGlyph(node, -1);
    return;
  }
  // The old holder loses its glyph while the slot still names it. Other slots holding the node are
  // emptied without clearing a glyph, since the new one overwrites it: a node moved from slot 2 to
  // slot 5 goes from glyph 3 to glyph 6.
  if (TTreeNode* old = slot.get(); old != nullptr) ShowGlyph(old, -1);
  for (TNodeRef& other : slots)
    if (other.get() == node) other.reset();
  slot = node;
  ShowGlyph(node, index + 1);
}

void RemoveBookmarkNode(TTreeNode* node) {
  if (QuorvelForm == nullptr || node == nullptr) return;
  for (TNodeRef& slot : QuorvelForm->Bookmarks)
    if (slot.get() == node) slot.reset();
}

void BookmarkClick(int tag) {
  if (QuorvelForm == nullptr) return;
  TTreeNode* topic = QuorvelForm->TopicsTreeView.Selected();
  if (topic == nullptr) return;
  ToggleBookmark(topic, tag);
}

void GotoBookmarkClick(int tag) {
  TTreeNode* node = GetBookmark(tag);
  if (node == nullptr) return;
  TQuorvelForm& w = *QuorvelForm;
  if (w.TopicsTreeView.Selected() == node) {
    // Selecting the node already selected would be no change, so the selection is dropped first;
    // the scope keeps that step from altering the modified flag.
    TRestoreScope keep(w.ProjectModified, w.ProjectModified);
    w.TopicsTreeView.SetSelected(nullptr);
  }
  w.ContentsTree.SetSelected(nullptr);
  w.TopicsTreeView.SetSelected(node);
}

void SaveBookmarks(TIniFile& ini, const TNodePathFn& nodePath) {
  for (int i = 0; i < kBookmarkCount; ++i) {
    TTreeNode* node = GetBookmark(i);
    if (node != nullptr && nodePath)
      ini.WriteString(kSection, Key(i), nodePath(node));
    else
      ini.DeleteKey(kSection, Key(i));
  }
}

void LoadBookmarks(const TIniFile& ini, TTreeView& topics) {
  if (QuorvelForm == nullptr) return;
  for (int i = 0; i < kBookmarkCount; ++i) {
    const std::string path = ini.ReadString(kSection, Key(i), "");
    if (path.empty()) continue;  // no key: the slot keeps what it holds
    TNodeRef& slot = QuorvelForm->Bookmarks[static_cast<std::size_t>(i)];
    TTreeNode* node = FindTopicByPath(topics, path);
    if (node == nullptr) {
      // A topic renamed or gone since: the bookmark is empty.
      if (TTreeNode* old = slot.get(); old != nullptr) ShowGlyph(old, -1);
      slot.reset();
    } else if (slot.get() != node) {
      // Toggling a node already in this slot would switch it off, hence the test above. If two
      // keys hold one path, the later slot takes the node.
      ToggleBookmark(node, i);
    }
  }
}

}  // namespace qv
