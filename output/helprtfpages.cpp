// The topic pages, member list pages and unit pages of THelpRtfFile.
//
// These writers are not built yet: each writes nothing, so a topic file
// holds the header, the legend and hierarchy pop-ups and the closing brace.
#include "output/helprtffile.h"

namespace qv {

void THelpRtfFile::WriteTopicPage(TTreeNode*) {}

void THelpRtfFile::WriteMemberPages(TTreeNode*) {}

void THelpRtfFile::WritePmeLists(TTreeNode*) {
  // The lists of one class never carry over to the next.
  ClearPmeLists(Properties);
  ClearPmeLists(Methods);
  ClearPmeLists(Events);
}

bool THelpRtfFile::WritePmeListPages(TPmeStringLists&, TTreeNode*, const std::string&) {
  return false;
}

void THelpRtfFile::WritePmeListHeading(const std::string&, bool) {}

bool THelpRtfFile::AppendMemberLink(const std::string&, TSection*, std::string&) { return false; }

bool THelpRtfFile::OutputInhPMEs(TTreeNode*, const std::string&) { return false; }

void THelpRtfFile::ClearPmeLists(TPmeStringLists& lists) {
  lists.Own.Clear();
  lists.Redeclared.Clear();
}

void THelpRtfFile::AddToUnitLists(TSection*, bool) {}

void THelpRtfFile::CollectGlobalSections(const std::string&) {}

void THelpRtfFile::WriteUnitPages() {}

void THelpRtfFile::WriteALinkLine(const std::string&, const std::string&) {}

}  // namespace qv
