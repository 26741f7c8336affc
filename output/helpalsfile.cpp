/*
 * Collects lower-case keywords from a topic tree into a sorted list and saves it. FillAlsFile
 * walks the top-level topics and hands each one to AddAlsMembers, which goes down to the members.
 * The constructor's sorting and duplicate rule must be in place before anything is added, as they
 * merge a member name shared by several classes into one line.
 */
#include "output/helpalsfile.h"

#include "model/section.h"
#include "output/helpsourceerror.h"
#include "platform/collation.h"
#include "platform/files.h"
#include "platform/treeview.h"

namespace qv {

THelpAlsFile::THelpAlsFile() {
  SetSorted(true);
  SetDuplicates(TDuplicates::dupIgnore);
}

int THelpAlsFile::AddObject(const std::string& s, void* object) {
  return TStringList::AddObject(AnsiLowerCase(s), object);
}

void THelpAlsFile::FillAlsFile(const TTreeView* topicsTree) {
  if (topicsTree == nullptr) return;
  BeginUpdate();
  for (const TTreeNode* n = topicsTree->Items.GetFirstNode(); n != nullptr;
       n = n->getNextSibling()) {
    const TSection* r = n->RecordAs<TSection>();
    if (n->HasChildren() ||
        (r != nullptr && (!r->DelphiSyntax.Text.empty() || !r->CppSyntax.Text.empty()))) {
      Add(n->Text());
      Add(n->Text() + "_object");
    }
    AddAlsMembers(n);
  }
  EndUpdate();
}

void THelpAlsFile::AddAlsMembers(const TTreeNode* node) {
  if (node == nullptr) return;
  for (const TTreeNode* c = node->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
    // A level 1 node is a group and gives no keyword itself; Left below TBox gives left and
    // tbox_left.
    if (c->Level() == 1) {
      AddAlsMembers(c);
    } else if (const TTreeNode* cls = c->Parent()->Parent(); cls != nullptr) {
      Add(c->Text());
      Add(cls->Text() + "_" + c->Text());
    }
  }
}

void THelpAlsFile::SaveKeywordFile(const std::string& fileName) const {
  if (!SaveToFile(fileName)) throw EHelpSourceError(fileName, LastFileError());
}

}  // namespace qv
