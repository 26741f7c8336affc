// A Pascal generic hierarchy imported and built as the generators read it:
// every class hangs below the topic its parent names (a parent that names no
// topic is the generators' "Parent class not found").
#include <gtest/gtest.h>

#include <string>

#include "../model/projectfile_fixture.h"
#include "desk/projectfile.h"
#include "import/importthread.h"
#include "model/helptopic.h"
#include "model/helptopicfile.h"
#include "platform/dialogs.h"
#include "platform/thread.h"
#include "services/globals.h"

namespace qv {
namespace {

TEST(GenericHierarchy, EachClassHangsBelowTheTopicItsParentNames) {
  MainThreadQueue::Instance().SetMainThread();
  UseHeadlessDialogs();
  GlobalsScope globals;
  TOpenProject project;
  TStringList files;
  files.Add(std::string(QV_FIXTURES_DIR) + "/import/pascal/generics.pas");
  {
    TImportThread thread;
    SetupImportThread(thread, files, false);
    ASSERT_EQ(RunImport(thread), mrOk);
  }
  {
    THelpTopicFile h;
    AttachProject(h, project);
    h.BuildClassHierarchy();
  }
  int derived = 0;
  for (TTreeNode* n = QuorvelForm->TopicsTreeView.Items.GetFirstNode(); n != nullptr;
       n = n->getNextSibling()) {
    const TSection* rec = n->RecordAs<TSection>();
    if (rec == nullptr || rec->DerivedFrom.empty() || rec->DerivedFrom == "TObject") continue;
    ++derived;
    ASSERT_NE(rec->HierarchyNode, nullptr) << n->Text();
    const TTreeNode* parent = rec->HierarchyNode->Parent();
    ASSERT_NE(parent, nullptr) << n->Text() << " derives from " << rec->DerivedFrom;
    EXPECT_EQ(parent->Text(), rec->DerivedFrom) << n->Text();
    EXPECT_NE(FindTopicNode(rec->DerivedFrom, KindClass,
                            QuorvelForm->TopicsTreeView.Items.GetFirstNode()),
              nullptr)
        << n->Text();
  }
  EXPECT_EQ(derived, 3);  // TObjectList<T>, TNamedList<U>, TIntPair
}

}  // namespace
}  // namespace qv
