// libFuzzer target: the project file reader (a load, then a merge of the same
// bytes into what was read) and the record writers over the result.
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/helptopicfile.h"
#include "model/rtfprops.h"
#include "model/section.h"
#include "platform/treeview.h"
#include "services/quorvelform.h"

namespace {

struct Project {
  qv::TTreeView topics, hierarchy, contents;
  qv::TMessageLog log;
  qv::TProgressBar progress;
  qv::TStringList seeAlso, keywords, deleted, helpFiles, imported, examples;
  qv::TTopicGroupList groups;
  qv::TUnitList units;

  void Attach(qv::THelpTopicFile& f) {
    f.TopicsTreeView = &topics;
    f.HierarchyTree = &hierarchy;
    f.ContentsTree = &contents;
    f.ErrorLog = &log;
    f.SeeAlsoNames = &seeAlso;
    f.KeywordNames = &keywords;
    f.DeletedTopics = &deleted;
    f.HelpFiles = &helpFiles;
    f.ImportedFiles = &imported;
    f.ImportedExampleFiles = &examples;
    f.TopicGroupList = &groups;
    f.Units = &units;
    f.ProjectFolder = "/fuzz/project/";
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  qv::FontTable.ResetFontTable();
  Project p;
  int highest = 0;
  for (bool clear : {true, false}) {
    qv::THelpTopicFile f;
    p.Attach(f);
    f.Source = bytes;
    f.LoadTopics(&p.progress, &highest, clear);
  }
  qv::THelpTopicFile out;
  p.Attach(out);
  out.WriteHeader();
  for (int i = 0; i < p.units.Count(); ++i)
    if (qv::TSection* rec = p.units.GetUnit(i)) out.WriteUnitTopic(p.units.Strings(i), *rec);
  for (qv::TTreeNode* n = p.topics.Items.GetFirstNode(); n != nullptr; n = n->getNextSibling()) {
    out.WriteTopic(n);
    out.WriteTopicChildren(n);
  }
  out.WriteContents(nullptr);
  return 0;
}
