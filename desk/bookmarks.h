// Ten numbered bookmarks on class/topic nodes, stored per project.
//
// The slots are QuorvelForm->Bookmarks (weak handles: a slot reads as empty
// once its node is gone).  A node is in at most one slot; a bookmarked node
// and its twins show the bookmark glyph slot + 1 as image and selected image,
// and no image once the bookmark goes.  The state image is never touched.
//
// GUI thread only.
#pragma once

#include <functional>
#include <string>

#include "platform/treeview.h"

namespace qv {

class TIniFile;

inline constexpr int kBookmarkCount = 10;

// The slot's node; null for an empty slot or an index outside 0..9.
TTreeNode* GetBookmark(int index);
// Toggles bookmark `index` on `node`: off when the slot holds it, else the
// slot takes it (leaving any other slot it held).  Nothing outside 0..9.
void ToggleBookmark(TTreeNode* node, int index);
// Empties every slot that holds the node (a node that is deleted).
void RemoveBookmarkNode(TTreeNode* node);

// Toggle bookmark `tag` on the selected topic; nothing without one.
void BookmarkClick(int tag);
// Selects the topic of bookmark `tag` (reloading it when it is the one shown).
void GotoBookmarkClick(int tag);

// A node's path as the per-project settings file stores it (the owner of that
// file supplies it: the texts of the node and its ancestors joined by ".").
using TNodePathFn = std::function<std::string(const TTreeNode*)>;
// Section "BookMarks", keys "BookMark0".."BookMark9": filled slots are written
// with their node's path, empty slots lose their key.
void SaveBookmarks(TIniFile& ini, const TNodePathFn& nodePath);
// Reads the keys back; a path that no longer resolves on the class/topic tree
// leaves its slot empty.  Slots are filled only from keys that are there.
void LoadBookmarks(const TIniFile& ini, TTreeView& topics);

}  // namespace qv
