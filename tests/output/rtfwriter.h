// Shared set-up of the topic file writer suites: a writer whose output goes
// to memory, the project's trees, a message log and a clean reference
// hierarchy (restored afterwards).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "model/vclhierarchy.h"
#include "model/topicsearch.h"
#include "output/helprtffile.h"
#include "platform/thread.h"
#include "services/quorvelform.h"
#include "tests/output/outputtrees.h"
#include "tests/platform/tempfolder.h"

namespace qv::testing {

// "{\cf11{\b0\ul0\uldb text}{\v target\v0}}": a jump as the writer forms it.
inline std::string Jump(const std::string& text, const std::string& target) {
  return "{\\cf11{\\b0\\ul0\\uldb " + text + "}{\\v " + target + "\\v0}}";
}
inline std::string ALink(const std::string& text, const std::string& keywords) {
  return "{\\b0\\ul0\\uldb\\cf11 " + text + "}{\\v\\fs20\\cf11  !ALink(" + keywords +
         ",1,,Main) \\v0}";
}

class RtfWriterTest : public ::testing::Test {
 protected:
  RtfWriterTest() : prefix_("WINEPREFIX", home_ / "wine") {
    MainThreadQueue::Instance().SetMainThread();
    savedTree_ = ClassHierarchy.Tree;
    ClassHierarchy.ClearHierarchy();
    ClassHierarchy.Tree = &reference_;
    rtf_ = std::make_unique<THelpRtfFile>(nullptr);
    rtf_->Log = &log_;
    rtf_->TopicsTree = &trees_.topics;
    rtf_->VclVersion = 7;
    rtf_->ScopeSeparator.assign(1, '.');
    auto sink = std::make_unique<TRtfStringSink>();
    sink_ = sink.get();
    rtf_->RtfStream = std::move(sink);
  }
  ~RtfWriterTest() override {
    rtf_.reset();
    ClassHierarchy.ClearHierarchy();
    ClassHierarchy.Tree = savedTree_;
  }

  // What the writer has written so far; the next call sees only later bytes.
  std::string Take() { return std::exchange(sink_->Text, std::string()); }

  // Loads a reference hierarchy of "level,flags,name" lines.
  void LoadReference(const std::string& lines) {
    const std::string path = home_.Write("ref.trv", lines);
    ASSERT_FALSE(ClassHierarchy.LoadHierarchy(path));
  }

  // Indexes the topic tree as GenerateRtf does at its start.
  void IndexTopics() {
    rtf_->TopicIndex = std::make_unique<TTopicSearchList>(&trees_.topics);
    rtf_->TopLevelTopics.SetSorted(true);
    for (TTreeNode* n = trees_.topics.Items.GetFirstNode(); n != nullptr; n = n->getNextSibling())
      rtf_->TopLevelTopics.AddObject(n->Text(), n);
  }

  std::vector<std::string> LogLines() const {
    std::vector<std::string> out;
    for (int i = 0; i < log_.Count(); ++i) out.push_back(log_.Line(i));
    return out;
  }
  bool Logged(const std::string& line) const {
    const auto lines = LogLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  TempFolder home_;
  ScopedEnv prefix_;
  TTreeView reference_{"TreeView1"};
  TTreeView* savedTree_ = nullptr;
  OutputTrees trees_;
  TMessageLog log_;
  std::unique_ptr<THelpRtfFile> rtf_;
  TRtfStringSink* sink_ = nullptr;
};

}  // namespace qv::testing
