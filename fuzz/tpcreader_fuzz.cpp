// libFuzzer target: the project file reader (a load, then a merge of the same
// bytes into what was read) and the record writers over the result.
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/helptopicfile.h"
#include "model/project.h"
#include "model/rtfprops.h"
#include "model/section.h"
#include "platform/treeview.h"
#include "services/quorvelform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  qv::FontTable.ResetFontTable();
  qv::TProject p;
  int highest = 0;
  for (bool clear : {true, false}) {
    qv::THelpTopicFile f;
    qv::AttachProject(f, p);
    f.ProjectFolder = "/fuzz/project/";
    f.Settings = p.Settings;
    f.Source = bytes;
    f.LoadTopics(&p.ProgressBar, &highest, clear);
    p.Settings = f.Settings;
  }
  qv::THelpTopicFile out;
  qv::AttachProject(out, p);
  out.Settings = p.Settings;
  out.ProjectFolder = "/fuzz/project/";
  out.WriteHeader();
  for (int i = 0; i < p.Units.Count(); ++i)
    if (qv::TSection* rec = p.Units.GetUnit(i)) out.WriteUnitTopic(p.Units.Strings(i), *rec);
  for (qv::TTreeNode* n = p.TopicsTreeView.Items.GetFirstNode(); n != nullptr;
       n = n->getNextSibling()) {
    out.WriteTopic(n);
    out.WriteTopicChildren(n);
  }
  out.WriteContents(nullptr);
  return 0;
}
