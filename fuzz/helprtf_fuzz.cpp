// libFuzzer target: arbitrary bytes through the topic file writer's two
// readers of author text, the footer expansion (tags, parameters,
// #-variables) and the copy of a stored section (links, bullet words,
// pictures).  Output goes to memory.  Looks for crashes, sanitizer reports
// and loops that never end.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "model/section.h"
#include "output/helprtffile.h"
#include "platform/treeview.h"

namespace {

qv::TTreeNode* AddTopic(qv::TTreeView& tree, qv::TTreeNode* parent, const char* text,
                        std::uint8_t kind) {
  qv::TTreeNode* node = tree.Items.AddChild(parent, text);
  auto record = std::make_unique<qv::TSection>(kind);
  record->UnitName = "Vcl.Forms";
  node->SetRecord(std::move(record));
  return node;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the topic the footer is expanded for.
  const std::uint8_t pick = data[0];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  // One tree and one writer for the whole run: building a writer resolves
  // its picture paths on disk.
  static qv::TTreeView topics;
  static const qv::TTreeNode* nodes[3] = {};
  static qv::THelpRtfFile rtf(nullptr);
  if (nodes[1] == nullptr) {
    qv::TTreeNode* cls = AddTopic(topics, nullptr, "TFoo", qv::KindClass);
    qv::TTreeNode* group = AddTopic(topics, cls, "Methods", qv::KindMethod);
    nodes[1] = cls;
    nodes[2] = AddTopic(topics, group, "Open", qv::KindMethod);
    rtf.TopicsTree = &topics;
    rtf.RtfFileName = "/out/Comps.rtf";
    rtf.ClassName = "TFoo";
  }
  rtf.RtfStream = std::make_unique<qv::TRtfStringSink>();
  rtf.Footer = text;
  try {
    rtf.ExpandFooter(nodes[pick % 3]);
    rtf.WriteSectionRtf(text);
  } catch (const qv::ERtfWriteError&) {
    // Not reached with a memory sink.
  }
  return 0;
}
