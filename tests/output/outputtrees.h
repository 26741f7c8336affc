// Topic trees for the writer tests: the project's three trees with classes,
// members and contents entries, and the helpers the writer suites share.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "model/helptopic.h"
#include "model/section.h"
#include "platform/treeview.h"
#include "tests/model/projecttrees.h"
#include "tests/platform/tempfolder.h"

namespace qv::testing {

struct OutputTrees : ProjectTrees {
  // A top-level topic of the class/topic tree without a hierarchy twin.
  TTreeNode* AddTopic(const std::string& name) { return AddClass(name, {}, {}, true); }

  // A contents entry below `parent` (null: top level) for `topic`, or a
  // heading when `topic` is null.
  TTreeNode* AddEntry(TTreeNode* parent, const std::string& text, TTreeNode* topic = nullptr) {
    TTreeNode* e = contents.Items.AddChild(parent, text);
    if (topic != nullptr) {
      e->SetTwin(topic);
      Rec(topic)->ContentsNode = e;
    }
    return e;
  }
  // A contents entry named after its topic.
  TTreeNode* AddEntry(TTreeNode* parent, TTreeNode* topic) {
    return AddEntry(parent, topic->Text(), topic);
  }
};

// Compares `got` with the golden file tests/fixtures/output/<name>; with
// QV_UPDATE_GOLDEN set it rewrites the golden file instead.
inline void ExpectGolden(const std::string& got, const std::string& name) {
  const std::string path = std::string(QV_FIXTURES_DIR) + "/output/" + name;
  if (std::getenv("QV_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(path, std::ios::binary) << got;
    return;
  }
  EXPECT_EQ(got, Slurp(path)) << "golden file " << name;
}

}  // namespace qv::testing
