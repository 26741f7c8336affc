// An import while the main window is up: the import worker changes the three
// trees on its own thread while the window repaints behind the progress
// dialog.  The views must not read a tree the worker owns (a paint would read
// nodes being changed or already freed) and must show the trees again, with
// their expanded rows, once the run is over.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QTreeView>

#include <memory>
#include <string>
#include <vector>

#include "../platform/watchdog.h"
#include "app/busydialog.h"
#include "app/handoff.h"
#include "app/mainwindow.h"
#include "app/treemodel.h"
#include "desk/projectfile.h"
#include "import/importthread.h"
#include "platform/dialogs.h"
#include "platform/stringlist.h"
#include "platform/thread.h"
#include "services/globals.h"

namespace qv {
namespace {

// An importer that changes the trees as a real one does, on the worker, and
// in the middle of that lets the GUI thread look at the window.
class TreeChangingImport : public TImport {
 public:
  TreeChangingImport(TImportThread& thread, std::function<void()> look)
      : TImport(&thread), look_(std::move(look)) {}
  void ProcessToken() override {}
  void ProcessCommentLine() override {}
  int LanguageCode() const override { return 6; }
  void AppendCommentToTopic(TSection&) override {}
  bool ImportFile(const std::string&) override {
    TTreeNodes& topics = TopicsTreeView->Items;
    // The node the views showed before the run goes; new ones come.
    for (TTreeNode* n = topics.GetFirstNode(); n != nullptr; n = n->getNextSibling()) {
      if (n->Text() == "TOld") {
        n->Delete();
        break;
      }
    }
    for (int i = 0; i < 2000; ++i) {
      TTreeNode* added = topics.AddChild(nullptr, "TNew" + std::to_string(i));
      topics.AddChild(added, "Create");
      HierarchyTree->Items.AddChild(nullptr, "TNew" + std::to_string(i));
      if (i == 1000) MainThreadQueue::Instance().Post(look_);
    }
    return false;
  }

 private:
  std::function<void()> look_;
};

TEST(ImportWhileRepainting, ViewsLetGoOfTheTreesWhileTheWorkerChangesThem) {
  test::Watchdog watchdog("import while repainting", std::chrono::seconds(120));
  GlobalsScope globals;
  TOpenProject lists;
  InstallQtHandOff();
  UseHeadlessDialogs();
  {
    MainWindow window(*QuorvelForm);
    BusyDialog busy(*BusyForm, &window);
    window.resize(800, 600);
    window.show();

    TTreeNodes& topics = QuorvelForm->TopicsTreeView.Items;
    TTreeNode* kept = topics.AddChild(nullptr, "TKept");
    topics.AddChild(kept, "Create");
    TTreeNode* old = topics.AddChild(nullptr, "TOld");
    topics.AddChild(old, "Destroy");
    QuorvelForm->HierarchyTree.Items.AddChild(nullptr, "TKept");
    QuorvelForm->ContentsTree.Items.AddChild(nullptr, "Classes");
    QTreeView* views[] = {window.topicsView(), window.hierarchyView(), window.contentsView()};
    window.topicsView()->expand(window.topicsModel()->indexOf(kept));
    window.topicsView()->expand(window.topicsModel()->indexOf(old));
    QApplication::processEvents();
    ASSERT_TRUE(kept->Expanded());

    // While the worker runs, the window repaints as often as it can.
    int repaints = 0;
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, [&] {
      for (QTreeView* view : views) view->viewport()->repaint();
      ++repaints;
    });
    repaint.start(0);

    // What the views hold halfway through the run, painted right then.
    std::vector<int> rowsMidway;
    auto look = [&] {
      for (QTreeView* view : views) {
        view->viewport()->repaint();
        rowsMidway.push_back(view->model()->rowCount());
      }
    };
    TStringList files;
    files.Add(std::string(QV_FIXTURES_DIR) + "/import/unit.pas");
    {
      TImportThread thread;
      SetupImportThread(thread, files, false);
      thread.ImporterFactory = [&look](TImporterKind kind,
                                       TImportThread& t) -> std::unique_ptr<TImport> {
        if (kind != TImporterKind::Pascal) return nullptr;
        return std::make_unique<TreeChangingImport>(t, look);
      };
      EXPECT_EQ(RunImport(thread), mrOk);
    }
    repaint.stop();
    EXPECT_EQ(rowsMidway, (std::vector<int>{0, 0, 0}))
        << "no view shows rows of the worker's trees";

    // Afterwards the views follow the trees again, expanded rows included.
    QApplication::processEvents();
    for (QTreeView* view : views) {
      auto* model = static_cast<TreeModel*>(view->model());
      EXPECT_EQ(model->rowCount(), model->tree()->Items.TopLevelCount()) << model->tree()->Name;
    }
    EXPECT_EQ(window.topicsModel()->rowCount(), 2001);
    const QModelIndex keptRow = window.topicsModel()->indexOf(kept);
    EXPECT_EQ(keptRow.data().toString(), "TKept");
    EXPECT_TRUE(window.topicsView()->isExpanded(keptRow)) << "the expanded mark shows again";
  }
  RemoveQtHandOff();
}

}  // namespace
}  // namespace qv
