#include "app/mainwindow.h"

#include <QAbstractListModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QSplitter>
#include <QTabBar>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTimer>
#include <QToolTip>
#include <QIcon>
#include <QToolButton>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

#include "app/editactions.h"
#include "app/handoff.h"
#include "app/linkviews.h"
#include "app/richedit/sectioneditor.h"
#include "desk/optionscommands.h"
#include "desk/commandscript.h"
#include "desk/projectlists.h"
#include "app/recentmenus.h"
#include "app/topicidsdialog.h"
#include "app/topicpanelview.h"
#include "desk/projectcommands.h"
#include "desk/topicpanel.h"
#include "desk/treeedit.h"
#include "app/templatespageview.h"
#include "desk/findtopics.h"
#include "desk/templatestab.h"
#include "app/treeediting.h"
#include "desk/generatecommands.h"
#include "desk/editcommands.h"
#include "platform/codepage.h"
#include "desk/importcommands.h"
#include "platform/files.h"
#include "desk/links.h"
#include "desk/helpmenu.h"
#include "services/quorvelform.h"

namespace qv {

namespace {
QString FromAnsi(const std::string& s) { return QString::fromStdString(Win1252ToUtf8(s)); }
std::string ToAnsi(const QString& s) { return Utf8ToWin1252(s.toStdString()); }

// Rows whose key the window's key handling runs rather than a shortcut.
bool WindowHandlesKey(const std::string& name) {
  return name == kDeleteComponent || name == kRenameComponent;
}

// Icons of the commands: a name of the desktop's icon theme, and our own
// picture in "icons/" beside the program for when the theme has none (or
// for a command no standard name covers).
struct CommandIcon {
  const char* row;
  const char* theme;  // null: our own only
  const char* own;    // null: the theme's only
};
constexpr CommandIcon kCommandIcons[] = {
    {"FileNewAction", "document-new", nullptr},
    {"FileOpenAction", "document-open", nullptr},
    {"FileImportAction", nullptr, "import"},
    {"FileSaveAction", "document-save", nullptr},
    {"SaveAllAction", nullptr, "save-all"},
    {"SaveAs", "document-save-as", nullptr},
    {"GenWinHelpAction", nullptr, "generate"},
    {"FileExportHtmlAction", nullptr, "export-html"},
    {"FileOptionsAction", "preferences-system", "options"},
    {"DeleteComponent", "edit-delete", nullptr},
    {"AddComponent", nullptr, "add-class"},
    {"LinkButton", "insert-link", "link"},
    {"AddLinkAction", "insert-link", "link"},
    {"FindAction", "edit-find", nullptr},
    {"FindNextAction", "go-down", nullptr},
    {"ViewHtmlAction", "text-html", nullptr},
    {"Report", nullptr, "report"},
    {"HelpButton", nullptr, "view-help"},
    {"TopicIDMap", nullptr, "topic-id-map"},
    {"Contents", "help-browser", nullptr},
    {"UndoAction", "edit-undo", nullptr},
    {"RedoAction", "edit-redo", nullptr},
    {"CutMenu", "edit-cut", nullptr},
    {"CopyMenu", "edit-copy", nullptr},
    {"PasteMenu", "edit-paste", nullptr},
    {"SelectAllMenu", "edit-select-all", nullptr},
    {"BoldAction", "format-text-bold", nullptr},
    {"ItalicsAction", "format-text-italic", nullptr},
    {"UnderlineAction", "format-text-underline", nullptr},
    {"AlignLeftAction", "format-justify-left", nullptr},
    {"AlignCentreAction", "format-justify-center", nullptr},
    {"AlignRightAction", "format-justify-right", nullptr},
    {"IndentAction", "format-indent-more", nullptr},
    {"OutdentAction", "format-indent-less", nullptr},
    {"BackButton", "go-previous", nullptr},
    {"FwdButton", "go-next", nullptr},
};

// Outside a desktop that names a theme with these icons, the Tango theme
// (installed with the program's packages) supplies them.  Set before the
// first look-up: the icon loader keeps what it found.
void SetUpIconTheme() {
  const QString fallback = QIcon::fallbackThemeName();
  if (fallback.isEmpty() || fallback == QLatin1String("hicolor"))
    QIcon::setFallbackThemeName(QStringLiteral("Tango"));
}

QIcon ThemeOrOwnIcon(const char* theme, const char* own) {
  QIcon icon;
  if (theme != nullptr) icon = QIcon::fromTheme(QLatin1String(theme));
  if (icon.isNull() && own != nullptr) {
    for (const std::string& folder : {DataFolder(), ProgramFolder()}) {
      const QString file = QFile::decodeName(QByteArray::fromStdString(folder)) +
                           QStringLiteral("icons/") + QLatin1String(own) + QStringLiteral(".png");
      if (QFile::exists(file)) return QIcon(file);
    }
  }
  return icon;
}

QIcon CommandIconOf(const std::string& row) {
  for (const CommandIcon& c : kCommandIcons)
    if (row == c.row) return ThemeOrOwnIcon(c.theme, c.own);
  return {};
}

int VirtualKey(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Left:
      return VK_LEFT;
    case Qt::Key_Up:
      return VK_UP;
    case Qt::Key_Right:
      return VK_RIGHT;
    case Qt::Key_Down:
      return VK_DOWN;
    case Qt::Key_F1:
      return VK_F1;
    case Qt::Key_F7:
      return VK_F7;
    case Qt::Key_F8:
      return VK_F8;
    case Qt::Key_F9:
      return VK_F9;
    default:
      return 0;
  }
}

int QtKey(int virtualKey) {
  switch (virtualKey) {
    case VK_LEFT:
      return Qt::Key_Left;
    case VK_UP:
      return Qt::Key_Up;
    case VK_RIGHT:
      return Qt::Key_Right;
    default:
      return Qt::Key_Down;
  }
}
}  // namespace

// The message log as a list model.  It keeps its own row count so that rows
// are announced before the view can see them.  Lines added on the GUI thread
// are rows at once; lines that workers hand over become rows once per turn of
// draining.  The view's current line follows the log's selection once per
// turn of the event loop: moving it per line would lay the list out per line.
class LogModel : public QAbstractListModel {
 public:
  LogModel(TMessageLog& log, QListView* view, QObject* parent)
      : QAbstractListModel(parent), log_(log), view_(view), rows_(log.Count()) {}

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : rows_;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rows_ || index.row() >= log_.Count()) return {};
    if (role == Qt::DisplayRole) return QString::fromStdString(ShownPart(log_.Line(index.row())));
    return {};
  }

  // A line as the view shows it: its first kShownBytes bytes (cut before a
  // UTF-8 continuation byte) and an ellipsis.  The view lays out and paints
  // what it is given, a multi-megabyte line included; the log keeps every
  // line whole for Copy and SAVE_ERRORS.
  static constexpr std::size_t kShownBytes = 4096;
  static std::string ShownPart(const std::string& line) {
    if (line.size() <= kShownBytes) return LogLineShown(line);
    std::size_t n = kShownBytes;
    while (n > 0 && (static_cast<unsigned char>(line[n]) & 0xC0) == 0x80) --n;
    return LogLineShown(line.substr(0, n)) + "\xE2\x80\xA6";  // an ellipsis
  }

  void Follow(TMessageLog::Change change) {
    if (change == TMessageLog::Change::Cleared) {
      beginResetModel();
      rows_ = log_.Count();
      endResetModel();
    } else if (change == TMessageLog::Change::Added && !InHandOffTurn()) {
      AnnounceRows();
    }
    if (!catchUpPending_) {
      catchUpPending_ = true;
      QTimer::singleShot(0, this, [this] { CatchUp(); });
    }
  }

  // Announces the lines not shown yet and shows the log's selection.
  void CatchUp() {
    catchUpPending_ = false;
    AnnounceRows();
    ShowSelection();
  }

  void AnnounceRows() {
    if (log_.Count() > rows_) {
      beginInsertRows({}, rows_, log_.Count() - 1);
      rows_ = log_.Count();
      endInsertRows();
    } else if (log_.Count() < rows_) {
      beginResetModel();
      rows_ = log_.Count();
      endResetModel();
    }
  }

  // The view's current line follows the log's selected line.
  void ShowSelection() {
    const int row = log_.ItemIndex();
    const QModelIndex current = view_->currentIndex();
    syncing_ = true;
    if (row < 0) {
      if (current.isValid()) view_->selectionModel()->clear();
    } else if (current.row() != row) {
      const QModelIndex i = index(row);
      view_->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
      view_->scrollTo(i);
    }
    syncing_ = false;
  }
  bool Syncing() const { return syncing_; }

 private:
  TMessageLog& log_;
  QListView* view_;
  int rows_;
  bool catchUpPending_ = false;
  bool syncing_ = false;
};

// The status bar's two panels, panel 0 at half the width, with the status
// progress bar laid exactly over panel 0.
class StatusPanels : public QWidget {
 public:
  StatusPanels(TProgressBar& bar, QWidget* parent) : QWidget(parent), bar_(bar) {
    for (int i = 0; i < 2; ++i) {
      panels_[i] = new QLabel(this);
      panels_[i]->setObjectName(QString("StatusPanel%1").arg(i));
      panels_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    }
    progress_ = new QProgressBar(this);
    progress_->setObjectName("StatusProgress");
    progress_->setTextVisible(false);
    setMinimumHeight(progress_->sizeHint().height());
    subscription_ = bar_.OnChange.Subscribe([this] { Follow(); });
    Follow();
  }
  ~StatusPanels() override { bar_.OnChange.Unsubscribe(subscription_); }

  QLabel* Panel(int i) const { return panels_[i]; }
  QProgressBar* Progress() const { return progress_; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    const int half = width() / 2;
    panels_[0]->setGeometry(0, 0, half, height());
    panels_[1]->setGeometry(half, 0, width() - half, height());
    progress_->setGeometry(panels_[0]->geometry());
  }

 private:
  // A load steps the bar once per topic, hundreds of thousands of times, and
  // Qt repaints the bar for each value: a step shows only when it moves the
  // bar by a thousandth of its range (its ends and any change of range or
  // visibility always show).
  void Follow() {
    const int min = bar_.Min(), max = bar_.Max(), position = bar_.Position();
    const bool visible = bar_.Visible();
    if (progress_->minimum() == min && progress_->maximum() == max &&
        progress_->isHidden() != visible && position != min && position != max) {
      const qint64 shown = progress_->value();
      const qint64 grain = (static_cast<qint64>(max) - min) / 1000;
      if (qAbs(static_cast<qint64>(position) - shown) <= grain) return;
    }
    progress_->setRange(min, max);
    progress_->setValue(position);
    progress_->setVisible(visible);
    progress_->raise();
  }

  TProgressBar& bar_;
  QLabel* panels_[2] = {};
  QProgressBar* progress_ = nullptr;
  int subscription_ = 0;
};

MainWindow::MainWindow(TQuorvelForm& form, QWidget* parent) : QMainWindow(parent), form_(form) {
  setObjectName("QuorvelForm");
  SetUpIconTheme();
  setAcceptDrops(true);

  hierarchyModel_ = new TreeModel(&form_.HierarchyTree, this);
  topicsModel_ = new TreeModel(&form_.TopicsTreeView, this);
  contentsModel_ = new TreeModel(&form_.ContentsTree, this);

  editPage_ = new QStackedWidget;
  editPage_->setObjectName("EditPage");
  editPage_->addWidget(makeTopicsPage());
  editPage_->addWidget(new TemplatesPageView);
  TemplatesHooks().ShowTemplatesPage = [this](bool templates) {
    editPage_->setCurrentIndex(templates ? 1 : 0);
  };
  editPage_->setCurrentIndex(0);
  setCentralWidget(editPage_);

  status_ = new StatusPanels(form_.StatusProgress, this);
  status_->setObjectName("StatusBar");
  statusBar()->addWidget(status_, 1);
  statusBar()->setSizeGripEnabled(false);

  SetMainWindowHost(this);
  ConstructMainForm();
  RegisterScriptCommands();
  new TopicPanelView(*this);
  BindTopicIdField(findChild<QLineEdit*>(QStringLiteral("TopicId")), TopicPanel().TopicId.Text);
  buildMenus();
  // The tree commands bind to the rows ConstructMainForm made.
  new TreeEditing(*this);
  buildCommandToolBar(false);
  new RecentMenus(*this);
  new LinkViews(*this);
  buildCommandToolBar(true);
  InstallEditActions(*this);
  // The editor tool bar on a row of its own, so that both show in full.
  if (auto* editBar = findChild<QToolBar*>(QStringLiteral("EditToolBar")))
    insertToolBarBreak(editBar);
  hideEmptyMenus();
  sizeForFirstStart();
  actionSubscription_ =
      form_.Actions.OnChange.Subscribe([this](const std::string& name) { followAction(name); });

  titleSubscription_ = form_.OnTitleChange.Subscribe([this] { updateTitle(); });
  updateTitle();
  // KeyPreview: window-level keys first.
  qApp->installEventFilter(this);
  FormCreate();
}

MainWindow::~MainWindow() {
  // The editing commands follow the window's widgets: they go first.
  delete findChild<EditActions*>(QString(), Qt::FindDirectChildrenOnly);
  if (MainWindowHost() == this) SetMainWindowHost(nullptr);
  TemplatesHooks().ShowTemplatesPage = nullptr;
  qApp->removeEventFilter(this);
  form_.OnTitleChange.Unsubscribe(titleSubscription_);
  form_.ErrorLog.OnChange.Unsubscribe(logSubscription_);
  form_.Actions.OnChange.Unsubscribe(actionSubscription_);
}

// ---------------------------------------------------------------------------
// Composition

QWidget* MainWindow::makeTopicsPage() {
  treePages_ = new QTabWidget;
  treePages_->setObjectName("LhPagedPanel");
  hierarchyView_ = makeTreeView(hierarchyModel_, "HierarchyTree");
  topicsView_ = makeTreeView(topicsModel_, "TopicsTreeView");
  contentsView_ = makeTreeView(contentsModel_, "ContentsTree");
  treePages_->addTab(hierarchyView_, tr("Hierarchy"));
  treePages_->addTab(topicsView_, tr("Class/Topic"));
  treePages_->addTab(contentsView_, tr("Contents"));
  // The class/topic tree, which the topic editors follow, is the page shown first.
  treePages_->setCurrentWidget(topicsView_);

  auto* title = new QFrame;
  title->setObjectName("TopicTitlePanel");
  auto* titleLayout = new QHBoxLayout(title);
  titleLayout->setContentsMargins(4, 2, 4, 2);
  auto* topicLabel = new QLabel;
  topicLabel->setObjectName("TopicLabel");
  titleLayout->addWidget(topicLabel, 1);

  errorLogView_ = new QListView;
  errorLogView_->setObjectName("ErrorLog");
  logModel_ = new LogModel(form_.ErrorLog, errorLogView_, this);
  errorLogView_->setModel(logModel_);
  errorLogView_->setUniformItemSizes(true);  // long logs stay quick
  errorLogView_->setSelectionMode(QAbstractItemView::SingleSelection);
  errorLogView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  errorLogView_->setContextMenuPolicy(Qt::CustomContextMenu);
  errorLogView_->viewport()->installEventFilter(this);
  connect(errorLogView_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { logContextMenu(pos, true); });
  logSubscription_ = form_.ErrorLog.OnChange.Subscribe(
      [this](TMessageLog::Change change, int) { logModel_->Follow(change); });
  connect(errorLogView_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            if (logModel_->Syncing()) return;
            form_.ErrorLog.SetItemIndex(current.isValid() ? current.row() : -1);
          });
  connect(errorLogView_, &QAbstractItemView::clicked, this, [] { ErrorLogClick(); });

  auto* right = new QSplitter(Qt::Vertical);
  right->setObjectName("RhPanel");
  auto* editors = new QWidget;
  auto* editorsLayout = new QVBoxLayout(editors);
  editorsLayout->setContentsMargins(0, 0, 0, 0);
  editorsLayout->addWidget(title);
  editorsLayout->addWidget(makeSectionPages(), 1);
  right->addWidget(editors);
  right->addWidget(errorLogView_);
  right->setStretchFactor(0, 3);
  right->setStretchFactor(1, 1);

  auto* split = new QSplitter(Qt::Horizontal);
  split->setObjectName("TreeSplitter");
  split->addWidget(treePages_);
  split->addWidget(right);
  split->setStretchFactor(1, 1);

  auto* normal = new QWidget;
  normal->setObjectName("NormalEdit");
  auto* layout = new QVBoxLayout(normal);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(split);
  return normal;
}

SectionEditor* MainWindow::makeEditor(const char* name) {
  auto* editor = new SectionEditor;
  editor->setObjectName(name);
  editors_[name] = editor;
  return editor;
}

QWidget* MainWindow::makeSectionPages() {
  pageControl_ = new QTabWidget;
  pageControl_->setObjectName("PageControl");
  pageControl_->installEventFilter(this);

  auto addCombo = [](QBoxLayout* to, const char* name) {
    auto* w = new QComboBox;
    w->setObjectName(name);
    w->setEditable(true);
    to->addWidget(w);
    return w;
  };
  // One editor under its title bar: the caption at the right, as the
  // section's name, so that the author sees where the text goes.
  struct Pane {
    const char* panel;
    const char* title;
    const char* caption;
    const char* editor;
  };
  auto stack = [this](const char* objectName, std::initializer_list<Pane> panes) {
    auto* s = new QSplitter(Qt::Vertical);
    s->setObjectName(objectName);
    s->setChildrenCollapsible(false);
    for (const Pane& p : panes) {
      auto* panel = new QWidget;
      panel->setObjectName(p.panel);
      auto* column = new QVBoxLayout(panel);
      column->setContentsMargins(0, 0, 0, 0);
      column->setSpacing(0);
      auto* title = new QFrame;
      title->setObjectName(p.title);
      title->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
      auto* row = new QHBoxLayout(title);
      row->setContentsMargins(4, 1, 4, 1);
      row->addStretch(1);
      auto* caption = new QLabel(tr(p.caption));
      caption->setObjectName(QString(p.title) + "Caption");
      caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      QFont bold = caption->font();
      bold.setBold(true);
      caption->setFont(bold);
      row->addWidget(caption);
      column->addWidget(title);
      SectionEditor* editor = makeEditor(p.editor);
      editor->setMinimumHeight(40);
      caption->setBuddy(editor);
      column->addWidget(editor, 1);
      s->addWidget(panel);
    }
    return s;
  };
  // A "Linked To" box on a title bar, at its left.
  auto linkBox = [&](QSplitter* s, const char* title, const char* label, const char* combo,
                     const char* hint) {
    auto* bar = s->findChild<QFrame*>(title);
    auto* row = qobject_cast<QHBoxLayout*>(bar->layout());
    auto* l = new QLabel(tr("Linked To"));
    l->setObjectName(label);
    row->insertWidget(0, l);
    auto* box = new QComboBox;
    box->setObjectName(combo);
    box->setEditable(true);
    box->setToolTip(tr(hint));
    box->setMinimumContentsLength(16);
    l->setBuddy(box);
    row->insertWidget(1, box);
  };
  QSplitter* description =
      stack("DescriptionTab",
            {{"OverviewPanel", "OverviewTitle", "Overview   ", "OverviewSectionRtf"},
             {"DescriptionPanel", "DescriptionTitle", "Description   ", "DescriptionSectionRtf"}});
  linkBox(description, "OverviewTitle", "LinkedToLabel", "LinkedToComp",
          "Link this component to ...");
  pageControl_->addTab(description, tr("Description"));
  pageControl_->addTab(
      stack("SyntaxTab",
            {{"DelphiPanel", "DelphiSyntaxTitle", "Delphi Syntax   ", "DelphiSectionRtf"},
             {"BcbSyntaxPanel", "BcbSyntaxTitle", "C++ Syntax   ", "BcbSectionRtf"},
             {"CsPanel", "CsSyntaxTitle", "C# Syntax   ", "CsSectionRtf"}}),
      tr("Syntax"));

  auto* misc = new QWidget;
  misc->setObjectName("MiscTab");
  auto* miscLayout = new QHBoxLayout(misc);
  // Each list in its box, its entry line above it and its buttons beside it
  // (the link views fill the button column); the see-also box also holds the
  // topic's groups field (the topic panel view adds it).
  auto listBox = [&](const char* boxName, const char* caption, const char* edit, const char* list) {
    auto* box = new QGroupBox(tr(caption));
    box->setObjectName(boxName);
    auto* column = new QVBoxLayout(box);
    QComboBox* entry = addCombo(column, edit);
    auto* row = new QHBoxLayout;
    auto* items = new QListWidget;
    items->setObjectName(list);
    // One line each: the view need not measure a million items.
    items->setUniformItemSizes(true);
    items->setAccessibleName(tr(caption));
    row->addWidget(items, 1);
    auto* buttons = new QWidget;
    buttons->setObjectName(QString(list) + "Buttons");
    auto* buttonColumn = new QVBoxLayout(buttons);
    buttonColumn->setContentsMargins(0, 0, 0, 0);
    buttonColumn->addStretch(1);
    row->addWidget(buttons);
    column->addLayout(row, 1);
    entry->setAccessibleName(tr(caption));
    return box;
  };
  seeAlsoSectPanel_ = new QWidget;
  seeAlsoSectPanel_->setObjectName("SeeAlsoSectPanel");
  auto* seeAlso = new QVBoxLayout(seeAlsoSectPanel_);
  seeAlso->setContentsMargins(0, 0, 0, 0);
  seeAlso->addWidget(listBox("SeeAlsoBox", "See Also Topics", "SeeAlsoEdit", "SeeAlsoList"));
  miscLayout->addWidget(seeAlsoSectPanel_);
  miscLayout->addWidget(listBox("KeyWordBox", "Keywords", "KeyWordEdit", "KeyWordList"), 1);
  pageControl_->addTab(misc, tr("See Also / Keywords"));

  QSplitter* examples =
      stack("ExampleSplitter",
            {{"DelphiExamplePanel", "DelphiExampleTitle", "Delphi Example   ", "DelphiExampleRtf"},
             {"BcbExamplePanel", "BcbExampleTitle", "C++ Example   ", "BCBExampleRtf"},
             {"CsExamplePanel", "CsExampleTitle", "C# Example   ", "CsExampleRtf"}});
  linkBox(examples, "DelphiExampleTitle", "LinkedExampleLabel", "LinkedToExample",
          "Link this component to ...");
  pageControl_->addTab(examples, tr("Examples"));
  return pageControl_;
}

namespace {

// A tree view whose expanded rows follow the expanded marks of its headless
// tree's nodes, both ways: the user's expanding marks the node, and the
// marks show again after the tree was made anew or a command changed them.
class MarkedTreeView : public QTreeView {
 public:
  explicit MarkedTreeView(TreeModel* model) : model_(model) {
    setModel(model);
    connect(this, &QTreeView::expanded, this, [](const QModelIndex& i) {
      if (TTreeNode* n = TreeModel::nodeOf(i)) n->SetExpanded(true);
    });
    connect(this, &QTreeView::collapsed, this, [](const QModelIndex& i) {
      if (TTreeNode* n = TreeModel::nodeOf(i)) n->SetExpanded(false);
    });
    connect(model, &TreeModel::treeReset, this, [this] { ShowExpansion(false); });
  }

  // With `collapse`, unmarked rows close as well.  The rows are laid out once
  // afterwards, not per row.
  void ShowExpansion(bool collapse) {
    TTreeView* tree = model_->tree();
    if (tree == nullptr) return;
    scheduleDelayedItemsLayout();
    for (TTreeNode* n = tree->Items.GetFirstNode(); n != nullptr; n = n->GetNext()) {
      if (!n->HasChildren()) continue;
      if (n->Expanded())
        expand(model_->indexOf(n));
      else if (collapse)
        this->collapse(model_->indexOf(n));
    }
  }

 private:
  TreeModel* model_;
};

}  // namespace

void MainWindow::showTreeExpansion() {
  for (QTreeView* view : {hierarchyView_, topicsView_, contentsView_})
    if (auto* marked = dynamic_cast<MarkedTreeView*>(view)) marked->ShowExpansion(true);
}

QTreeView* MainWindow::makeTreeView(TreeModel* model, const char* objectName) {
  auto* view = new MarkedTreeView(model);
  view->setObjectName(objectName);
  view->setHeaderHidden(true);
  view->setUniformRowHeights(true);  // keeps 100,000 nodes quick
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);

  // The view follows the tree's selection; the guard keeps the two directions
  // from feeding each other.
  auto syncing = std::make_shared<bool>(false);
  auto showTreeSelection = [view, model, syncing] {
    if (*syncing || !model->tree()) return;
    const QModelIndex i = model->indexOf(model->tree()->Selected());
    if (view->currentIndex() == i && (!i.isValid() || view->selectionModel()->isSelected(i)))
      return;
    *syncing = true;
    if (i.isValid()) {
      // Scrolling to a node opens every branch above it, and the view lays
      // open branches out a call per level: a node deeper than any real
      // contents tree (a damaged or crafted project) is selected without it.
      constexpr int kDeepestScrolledTo = 1000;
      const bool scroll = model->tree()->Selected()->Level() < kDeepestScrolledTo;
      const bool autoScroll = view->hasAutoScroll();
      if (!scroll) view->setAutoScroll(false);
      view->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
      if (scroll)
        view->scrollTo(i);
      else
        view->setAutoScroll(autoScroll);
    } else {
      view->selectionModel()->clear();
    }
    *syncing = false;
  };
  connect(model, &TreeModel::treeSelectionChanged, view, showTreeSelection);
  // After a structural change the view may have moved its current row on its
  // own; show the tree's selection again.
  connect(model, &TreeModel::changeFinished, view, showTreeSelection);
  // A click asks the tree; a refused change puts the view back.
  connect(view->selectionModel(), &QItemSelectionModel::currentChanged, view,
          [model, syncing, showTreeSelection](const QModelIndex& current) {
            if (*syncing || !model->tree() || model->changing()) return;
            if (!model->tree()->SetSelected(TreeModel::nodeOf(current))) showTreeSelection();
          });
  return view;
}

// ---------------------------------------------------------------------------
// Actions

QAction* MainWindow::mirror(const TAction& row) {
  QPointer<QAction>& slot = actions_[row.Name];
  if (!slot) {
    slot = new QAction(this);
    slot->setObjectName(QString::fromStdString(row.Name));
    slot->setIcon(CommandIconOf(row.Name));
    const std::string name = row.Name;
    // The row's own command; what a menu item, tool button or key runs is
    // named where the row is made.
    connect(slot, &QAction::triggered, this, [this, name] { form_.Actions.Execute(name); });
  }
  QAction* a = slot;
  if (WindowHandlesKey(row.Name)) {
    // The key reaches the command through the trees' own key handling (it
    // depends on Shift and on a label being edited): the menu shows it only.
    a->setText(FromAnsi(row.Caption) + "\t" + QString::fromStdString(row.ShortCut));
  } else {
    a->setText(FromAnsi(row.Caption));
    a->setShortcut(QKeySequence(QString::fromStdString(row.ShortCut)));
  }
  a->setCheckable(row.Checkable);
  a->setChecked(row.Checked);
  a->setEnabled(row.Enabled);
  a->setVisible(row.Visible);
  a->setToolTip(FromAnsi(ShortHint(row.Hint)));
  // The whole hint: the window's status-tip handler shows its long part.
  a->setStatusTip(FromAnsi(row.Hint));
  return a;
}

namespace {

// The menu bar's layout: per menu its items in order.  An entry is a row's
// name, "-" a separator, "*" the place of the menu group's rows that the
// layout does not name, or "@" and a sub-menu's object name (kSubMenus).
struct MenuLayout {
  const char* group;
  const char* objectName;
  const char* caption;
  std::vector<const char*> items;
};

const std::vector<MenuLayout>& MenuBarLayout() {
  static const std::vector<MenuLayout> layout = {
      {"File",
       "FilePopUp",
       QT_TR_NOOP("&File"),
       {"FileNewAction",
        "FileOpenAction",
        "@ReOpenMenu",
        "MergeTopic",
        "-",
        "FileSaveAction",
        "SaveAs",
        "SaveAllAction",
        "ExportClassAction",
        "-",
        "FileImportAction",
        "ImportExampleFiles",
        "ReImportFiles",
        "@ImportFrom",
        "ImportHierarchyOnly",
        "ImportSDKHierarchyOnly",
        "SaveVCLhierarchy",
        "-",
        "ListImportedFiles",
        "RemoveFileContents",
        "-",
        "FileOptionsAction",
        "SaveTemplateAction",
        "*",
        "-",
        "Exit1"}},
      {"Edit",
       "EditPopUp",
       QT_TR_NOOP("&Edit"),
       {"UndoAction",
        "RedoAction",
        "-",
        "CutMenu",
        "CopyMenu",
        "PasteMenu",
        "SelectAllMenu",
        "-",
        "FindAction",
        "FindNextAction",
        "ReplaceMenu",
        "-",
        "DuplicateClassAction",
        "EditMoveToGlobalsAction",
        "EditExcludeTopicAction",
        "-",
        "@ToggleBookmarkMenu",
        "@GotoBookmarkMenu",
        "FindTopicId1",
        "FindTopicIdAction",
        "TopicIDMap",
        "-",
        "AddAsKeywordAction",
        "@SyntaxColourMenu",
        "*"}},
      {"View",
       "ViewPopup",
       QT_TR_NOOP("&View"),
       {"ViewTemplatesAction", "-", "DelphiSyntaxExamples1", "BCBSyntaxExamples",
        "CsSyntaxExamples", "ViewErrorLog", "-", "SortClasses", "@HierarchyMenu", "-",
        "TopicsNotImported", "ViewDeletedTopics", "EditTopicGroups", "*", "-", "StayOnTop",
        "GotoPreviousWindow1", "GotoNextWindow1"}},
      {"Insert",
       "InsertPopUp",
       QT_TR_NOOP("&Insert"),
       {"InsertNewCompAction", "InsertAddPropertyAction", "InsertAddMethodAction",
        "InsertAddEventAction", "AddChapter", "-", "AddLinkAction", "QuickLinkAction",
        "InsertBitmapAction", "-", "InsertFieldAction", "*"}},
      {"Format", "FormatPopUp", QT_TR_NOOP("F&ormat"), {"*"}},
      {"Generate",
       "GeneratePopUp",
       QT_TR_NOOP("&Generate"),
       {"GenWinHelpAction", "FileExportHtmlAction", "*", "-", "DontRunCompiler",
        "ViewHelpAfterCompile", "-", "VclVersion", "DotNetVersions", "-", "Report"}},
      {"Tools", "ToolsPopup", QT_TR_NOOP("&Tools"), {"*"}},
      {"Help",
       "HelpPopupMenu",
       QT_TR_NOOP("&Help"),
       {"Contents", "SearchforHelpOn", "HowtoUseHelp", "-", "HelponHtmlHelp1", "HtmlTagReference1",
        "RichTextTagReference", "-", "ViewHtmlAction", "@ViewHelpFileMenu", "*", "-",
        "CheckforUpdates", "CheckforUpdatesAtStartup", "-", "AboutQuorvel"}},
  };
  return layout;
}

// The sub-menus the layout names: caption, and the rows they hold (by name
// prefix, or the listed names).
struct SubMenu {
  const char* objectName;
  const char* caption;
  const char* prefix;  // rows whose name begins with it; null: `items`
  std::vector<const char*> items;
};

const std::vector<SubMenu>& SubMenus() {
  static const std::vector<SubMenu> subs = {
      {"ReOpenMenu", QT_TR_NOOP("&Re-Open"), nullptr, {}},
      {"ImportFrom", QT_TR_NOOP("&Import from"), nullptr, {}},
      {"ToggleBookmarkMenu", QT_TR_NOOP("Toggle &Bookmark"), kToggleBookmarkAction, {}},
      {"GotoBookmarkMenu", QT_TR_NOOP("&Goto bookmark"), kGotoBookmarkAction, {}},
      {"SyntaxColourMenu",
       QT_TR_NOOP("Syntax Colour"),
       nullptr,
       {"PascalSyntaxAction", "CppSyntaxAction", "CsSyntaxAction"}},
      {"ViewHelpFileMenu",
       QT_TR_NOOP("&View Help File"),
       nullptr,
       {"ViewHelpDelphi1", "ViewHelpBCB1", "ViewHelpCs1", "ViewHelpNormal1", "ViewHelpCombined1"}},
      {"HierarchyMenu",
       QT_TR_NOOP("&Hierarchy"),
       nullptr,
       {"Expand1", "Collapse2", "ExpandAll1", "CollapseAll1"}},
  };
  return subs;
}

}  // namespace

void MainWindow::buildMenus() {
  std::set<std::string> placed;
  auto place = [this, &placed](QMenu* menu, const std::string& name) {
    const TAction* row = form_.Actions.Find(name);
    if (row == nullptr || !placed.insert(name).second) return;
    QAction* a = mirror(*row);
    if (name == kVclVersion || name == kDotNetVersions) {
      QMenu* sub = new QMenu(a->text(), menu);
      sub->setObjectName(QString::fromStdString(name));
      a->setMenu(sub);
      (name == kVclVersion ? vclMenu_ : dotNetMenu_) = sub;
    }
    menu->addAction(a);
  };
  // First every name the layouts place, so that "*" leaves them out.
  for (const MenuLayout& m : MenuBarLayout())
    for (const char* item : m.items)
      if (item[0] != '-' && item[0] != '*' && item[0] != '@') placed.insert(item);
  for (const SubMenu& sub : SubMenus())
    for (const char* item : sub.items) placed.insert(item);
  std::set<std::string> layoutNames = placed;
  placed.clear();

  for (const MenuLayout& m : MenuBarLayout()) {
    QMenu* menu = menuBar()->addMenu(tr(m.caption));
    menu->setObjectName(m.objectName);
    for (const char* item : m.items) {
      if (std::string_view(item) == "-") {
        menu->addSeparator();
      } else if (std::string_view(item) == "*") {
        for (const auto& row : form_.Actions.Rows())
          if (row->Group == m.group && layoutNames.count(row->Name) == 0) place(menu, row->Name);
      } else if (item[0] == '@') {
        for (const SubMenu& sub : SubMenus()) {
          if (std::string_view(sub.objectName) != item + 1) continue;
          QMenu* child = menu->addMenu(tr(sub.caption));
          child->setObjectName(sub.objectName);
          if (sub.prefix != nullptr) {
            for (const auto& row : form_.Actions.Rows())
              if (row->Name.rfind(sub.prefix, 0) == 0) place(child, row->Name);
          }
          for (const char* name : sub.items) place(child, name);
        }
      } else {
        place(menu, item);
      }
    }
  }
  rebuildGroup(kVclVersionItems, vclMenu_);
  rebuildGroup(kDotNetVersionItems, dotNetMenu_);
  // The ticks follow the project's version masks each time a menu opens.
  if (vclMenu_ != nullptr)
    connect(vclMenu_, &QMenu::aboutToShow, this, [] { VCLversionShowClick(); });
  if (dotNetMenu_ != nullptr)
    connect(dotNetMenu_, &QMenu::aboutToShow, this, [] { DotNetVersionsClick(); });

  logMenu_ = new QMenu(this);
  logMenu_->setObjectName(kLogPopup);
  for (const auto& row : form_.Actions.Rows()) {
    if (row->Group != kLogPopup) continue;
    QAction* a = mirror(*row);
    // The log's keys (Ctrl+C, Ctrl+L, F1) belong to the log alone.
    a->setShortcutContext(Qt::WidgetShortcut);
    errorLogView_->addAction(a);
    logMenu_->addAction(a);
  }
  connect(logMenu_, &QMenu::aboutToShow, this, [] { LogPopupPopup(); });
}

// The command tool bar, in two steps around the history buttons that the
// link views add: New, Open with the recent projects, Import with the recent
// imports, Save, Save All, the generate and export buttons and Options; then
// Delete, Add, Link, Find, Report, the help view with its choices, the topic
// ID map and Help.
void MainWindow::buildCommandToolBar(bool second) {
  auto add = [this](const char* name) -> QToolButton* {
    QAction* a = actionFor(name);
    if (a == nullptr) return nullptr;
    commandBar_->addAction(a);
    return qobject_cast<QToolButton*>(commandBar_->widgetForAction(a));
  };
  auto dropDown = [](QToolButton* button, QMenu* menu) {
    if (button == nullptr || menu == nullptr) return;
    button->setMenu(menu);
    button->setPopupMode(QToolButton::MenuButtonPopup);
  };
  if (!second) {
    commandBar_ = new QToolBar(tr("Commands"), this);
    // The history buttons of the link views find the bar by this name.
    commandBar_->setObjectName(QStringLiteral("ToolBar1"));
    commandBar_->setIconSize(QSize(16, 16));
    addToolBar(commandBar_);
    add(kFileNewAction);
    QToolButton* open = add(kFileOpenAction);
    QToolButton* import = add(kFileImportAction);
    add(kFileSaveAction);
    add(kSaveAllAction);
    commandBar_->addSeparator();
    add(kGenWinHelpAction);
    add(kFileExportHtmlAction);
    add(kViewHtmlAction);
    add(kFileOptionsAction);
    commandBar_->addSeparator();
    // The recent lists are made by the recent menus; the buttons share them.
    QMenu* file = menuBar()->findChild<QMenu*>(QStringLiteral("FilePopUp"));
    if (file != nullptr) {
      dropDown(open, file->findChild<QMenu*>(QStringLiteral("ReOpenMenu")));
      dropDown(import, file->findChild<QMenu*>(QStringLiteral("ImportFrom")));
      if (open != nullptr) open->setObjectName(QStringLiteral("LoadRecent"));
      if (import != nullptr) import->setObjectName(QStringLiteral("ImportRecent"));
    }
    return;
  }
  for (const char* name : {kBackButton, kFwdButton}) {
    if (auto* button = commandBar_->findChild<QToolButton*>(QLatin1String(name))) {
      const QIcon icon = CommandIconOf(name);
      if (!icon.isNull()) {
        button->setIcon(icon);
        button->setArrowType(Qt::NoArrow);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
      }
    }
  }
  commandBar_->addSeparator();
  // Delete and Add are buttons of their own: the tree menu hides its items
  // by the selection, the buttons stay.
  auto ownButton = [this](const char* objectName, const char* row, auto run) {
    const TAction* r = form_.Actions.Find(row);
    if (r == nullptr) return;
    auto* a = new QAction(CommandIconOf(row), FromAnsi(r->Caption).remove(QLatin1Char('&')), this);
    a->setObjectName(QLatin1String(objectName));
    a->setToolTip(a->text());
    connect(a, &QAction::triggered, this, run);
    commandBar_->addAction(a);
  };
  ownButton("DeleteNodeButton", kDeleteComponent,
            [] { DeleteClick((QApplication::keyboardModifiers() & Qt::ShiftModifier) != 0); });
  ownButton("AddButton", kAddComponent, [] { AddComponentClick(); });
  add(kLinkButton);
  add(kFindAction);
  add(kFindNextAction);
  add(kReport);
  commandBar_->addSeparator();
  if (QToolButton* help = add(kHelpButton)) {
    auto* popup = new QMenu(help);
    popup->setObjectName(QLatin1String(kHelpPopup));
    for (const auto& row : form_.Actions.Rows())
      if (row->Group == kHelpPopup && row->Name != kHelpButton) popup->addAction(mirror(*row));
    dropDown(help, popup);
  }
  add(kTopicIDMap);
  add(kHelpContents);
}

// Without a stored placement the window takes most of a small screen (at
// most 1100 by 780) and the tree pane shows its three tabs in full; a stored
// placement replaces this when the window is first shown.
void MainWindow::sizeForFirstStart() {
  QSize size(1100, 780);
  if (const QScreen* s = screen(); s != nullptr)
    size = size.boundedTo(s->availableGeometry().size() - QSize(24, 48));
  resize(size.expandedTo(minimumSizeHint()));
}

// The tree pane's first width, once the window is laid out: the stored
// width, widened to show the three tabs in full.
void MainWindow::sizeTreePane() {
  auto* split = findChild<QSplitter*>(QStringLiteral("TreeSplitter"));
  if (split == nullptr || split->count() < 2) return;
  const int tabs = treePages_->tabBar()->sizeHint().width() + 8;
  const int left = std::max(TopicPanel().Layout.TreeWidth, tabs);
  const int total = split->sizes().value(0) + split->sizes().value(1);
  if (total > left) split->setSizes({left, total - left});
}

// A menu holding nothing the user can see is hidden (the Tools menu, until
// some command fills it).
void MainWindow::hideEmptyMenus() {
  for (QAction* top : menuBar()->actions()) {
    QMenu* menu = top->menu();
    if (menu == nullptr) continue;
    bool any = false;
    for (QAction* a : menu->actions()) any = any || (!a->isSeparator() && a->isVisible());
    top->setVisible(any);
  }
}

void MainWindow::rebuildGroup(const char* group, QMenu* menu) {
  if (menu == nullptr) return;
  menu->clear();
  for (const auto& row : form_.Actions.Rows())
    if (row->Group == group) menu->addAction(mirror(*row));
}

void MainWindow::followAction(const std::string& name) {
  if (name.empty()) {
    // Rows were added or removed: the menus made at run time follow.
    rebuildGroup(kVclVersionItems, vclMenu_);
    rebuildGroup(kDotNetVersionItems, dotNetMenu_);
    return;
  }
  if (const TAction* row = form_.Actions.Find(name); row != nullptr && actions_.count(name) != 0)
    mirror(*row);
}

QAction* MainWindow::actionFor(const std::string& name) {
  const TAction* row = form_.Actions.Find(name);
  return row == nullptr ? nullptr : mirror(*row);
}

QList<QMenu*> MainWindow::contextMenus() const {
  static const QStringList names = {kLogPopup,       kTreePopup,      "RtfPopupMenu",
                                    "EditPopupMenu", "TemplatePopup", "TemplateTabPopUp"};
  QList<QMenu*> menus;
  for (QMenu* menu : findChildren<QMenu*>())
    if (names.contains(menu->objectName())) menus.push_back(menu);
  return menus;
}

QAction* MainWindow::action(const std::string& name) const {
  auto it = actions_.find(name);
  return it == actions_.end() ? nullptr : it->second.data();
}

// ---------------------------------------------------------------------------
// Events

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* widget = qobject_cast<QWidget*>(watched);
    auto* key = static_cast<QKeyEvent*>(event);
    if (widget == nullptr || widget->window() != this) return false;
    const int vk = VirtualKey(key->key());
    if (vk == 0) return false;
    if (vk == VK_F1) {
      // F1 in the log is What's this?, as the menu item's shortcut; elsewhere
      // in the window it opens the help's first page.
      if (widget == errorLogView_ || widget == errorLogView_->viewport())
        return ErrorLogKeyPress(vk);
      if (HelpLauncher() == nullptr) return false;
      HelpLauncher()->ShowContext(0);
      return true;
    }
    const Qt::KeyboardModifiers mods = key->modifiers();
    TShiftState shift{(mods & Qt::ShiftModifier) != 0, (mods & Qt::AltModifier) != 0,
                      (mods & Qt::ControlModifier) != 0};
    return FormKeyDown(vk, shift);
  }
  if (watched == errorLogView_->viewport() && event->type() == QEvent::ToolTip) {
    // A tool tip only for a line cut off by the list's width.
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex i = errorLogView_->indexAt(help->pos());
    const QString text = i.isValid() ? i.data().toString() : QString();
    const QRect r = errorLogView_->visualRect(i);
    if (!text.isEmpty() && r.left() + errorLogView_->fontMetrics().horizontalAdvance(text) + 6 >
                               errorLogView_->viewport()->width())
      QToolTip::showText(help->globalPos(), text, errorLogView_->viewport(), r);
    else
      QToolTip::hideText();
    return true;
  }
  if (watched == pageControl_ && event->type() == QEvent::Resize) relayoutPageControl();
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::relayoutPageControl() {
  // The see-also panel keeps half the page control's width.
  if (seeAlsoSectPanel_ != nullptr) seeAlsoSectPanel_->setFixedWidth(pageControl_->width() / 2);
}

bool MainWindow::event(QEvent* event) {
  if (event->type() == QEvent::Show && !treePaneSized_) {
    treePaneSized_ = true;
    QTimer::singleShot(0, this, [this] { sizeTreePane(); });
  }
  if (event->type() == QEvent::StatusTip) {
    ApplicationHint(ToAnsi(static_cast<QStatusTipEvent*>(event)->tip()));
    return true;
  }
  return QMainWindow::event(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}

void MainWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) OnActivate();
  QMainWindow::changeEvent(event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  std::vector<std::string> files;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) files.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
  if (files.empty()) return;
  event->acceptProposedAction();
  if (MainFormHooks().DropFiles) MainFormHooks().DropFiles(files);
}

void MainWindow::logContextMenu(const QPoint& pos, bool show) {
  const QModelIndex i = errorLogView_->indexAt(pos);
  ErrorLogContextPopup(i.isValid() ? i.row() : -1);
  logModel_->CatchUp();  // the menu acts on the line it shows selected
  if (show) logMenu_->exec(errorLogView_->viewport()->mapToGlobal(pos));
}

// ---------------------------------------------------------------------------
// TMainWindowHost

void MainWindow::SetStayOnTop(bool onTop) {
  const QRect placed = geometry();
  const bool shown = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
  if (shown) {
    show();
    setGeometry(placed);
  }
}

void MainWindow::ShowErrorLog(bool visible) { errorLogView_->setVisible(visible); }

void MainWindow::FocusNextControl(bool forward) {
  QWidget* start = focusWidget() != nullptr ? focusWidget() : this;
  QWidget* w = start;
  do {
    w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
    if (w != this && w->window() == this && w->focusPolicy() != Qt::NoFocus &&
        w->isVisibleTo(this) && w->isEnabled() && w->focusProxy() == nullptr) {
      w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return;
    }
  } while (w != start);
}

void MainWindow::SendKeyToActiveTree(int key) {
  auto* view = qobject_cast<QTreeView*>(treePages_->currentWidget());
  if (view == nullptr) return;
  QKeyEvent press(QEvent::KeyPress, QtKey(key), Qt::NoModifier);
  QCoreApplication::sendEvent(view, &press);
}

bool MainWindow::TemplatesPageShown() const { return editPage_->currentIndex() == 1; }

bool MainWindow::TemplatesModified() const { return qv::TemplatesModified(); }

void MainWindow::SetClipboardText(const std::string& utf8) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(utf8));
}

void MainWindow::SetStatusText(const std::string& text) {
  status_->Panel(1)->setText(FromAnsi(text));
}

void MainWindow::RelayoutTopicsPage() {
  editPage_->setCurrentIndex(0);
  if (QLayout* l = editPage_->currentWidget()->layout()) l->activate();
}

void MainWindow::SetBusyCursor(bool busy) {
  if (busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

// The menu bar stands in the band of tool bars and goes with them.
void MainWindow::SetToolBarsEnabled(bool enabled) { menuBar()->setEnabled(enabled); }

void MainWindow::ShowHelpTopicsPage() { editPage_->setCurrentIndex(0); }

void MainWindow::FocusErrorLog() {
  if (errorLogView_->isVisible()) errorLogView_->setFocus();
}

void MainWindow::CloseWindow() { close(); }

void MainWindow::RepaintTrees() {
  for (QTreeView* view : {topicsView_, hierarchyView_, contentsView_}) view->viewport()->update();
}

SectionEditor* MainWindow::sectionEditor(const std::string& name) const {
  auto it = editors_.find(name);
  return it == editors_.end() ? nullptr : it->second;
}

QProgressBar* MainWindow::statusProgress() const { return status_->Progress(); }
QWidget* MainWindow::statusPanel(int index) const { return status_->Panel(index); }

void MainWindow::updateTitle() { setWindowTitle(FromAnsi(form_.Caption())); }

}  // namespace qv
