// libFuzzer target: arbitrary template text through the template scanner and
// the tag language, with the recording flavour of the tests.  Every tag runs
// (the scanner hands each one to ExecuteToken), so the parameter splitter,
// the #-variables and the single-value tokens see the fuzzer's bytes too.
// Looks for crashes, sanitizer reports and loops that never end.
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/section.h"
#include "platform/stringlist.h"
#include "platform/treeview.h"
#include "services/quorvelform.h"
#include "templates/helptemplate.h"
#include "tests/templates/recordingflavour.h"

namespace {

using qv::testing_templates::TRecordingTemplate;

qv::TTreeNode* AddTopic(qv::TTreeView& tree, qv::TTreeNode* parent, const char* text,
                        std::uint8_t kind, const char* unit) {
  qv::TTreeNode* node = tree.Items.AddChild(parent, text);
  auto record = std::make_unique<qv::TSection>(kind);
  record->UnitName = unit;
  node->SetRecord(std::move(record));
  return node;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the node the template is expanded for.
  const std::uint8_t pick = data[0];
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  qv::TTreeView topics;
  qv::TTreeNode* cls = AddTopic(topics, nullptr, "TList<T>", qv::KindClass, "Gen.Lists");
  qv::TTreeNode* group = AddTopic(topics, cls, "Methods", qv::KindMethod, "");
  qv::TTreeNode* member = AddTopic(topics, group, "Add", qv::KindMethod, "");
  qv::TTreeNode* globals = AddTopic(topics, nullptr, "Globals", qv::KindClass, "");
  qv::TTreeNode* gm = AddTopic(topics, globals, "Methods", qv::KindMethod, "");
  qv::TTreeNode* routine = AddTopic(topics, gm, "DoIt", qv::KindMethod, "Util");
  qv::TTreeView reference;
  qv::TTreeNode* flagged = reference.Items.AddChild(nullptr, "TObject");
  flagged->SetFlags(pick);
  qv::TTreeNode* const nodes[] = {nullptr, cls, member, routine, group, flagged};

  qv::TMessageLog log;
  TRecordingTemplate engine;
  engine.LogList = &log;
  engine.TopicsTree = &topics;
  engine.TemplateName = "Main";
  engine.MemberSeparator = ".";
  engine.CurrentClass = (pick & 0x40) != 0 ? cls : nullptr;
  engine.CurrentMember = (pick & 0x80) != 0 ? member : nullptr;
  engine.TemplateVarsText = "Color=red";
  engine.TemplateVars->SetText(engine.TemplateVarsText);

  qv::TStringList lines;
  lines.SetText(text);
  engine.ScanTemplateLines(lines, nodes[pick % std::size(nodes)]);
  return 0;
}
