/*
 * Ties the main window's section editors, its Back and Forward buttons and the two list groups to
 * the handlers that do the work. A signal or filtered event is first written into the program's
 * state (the current editor, an entry text, a list index), then the handler runs, and for the
 * groups refreshGroup shows the outcome. That refill runs under refreshing_, so its own signals
 * are not read as typing. Tree nodes dragged over an editor are handled in eventFilter before the
 * editor sees them.
 */
#include "app/linkviews.h"

#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/linkdialog.h"
#include "app/mainwindow.h"
#include "app/richedit/sectioneditor.h"
#include "app/treemodel.h"
#include "desk/links.h"
#include "desk/listgroups.h"
#include "desk/mainform.h"
#include "desk/topicpanel.h"
#include "platform/codepage.h"
#include "services/actions.h"
#include "services/quorvelform.h"

namespace qv {

namespace {

// Object names of the editors to connect; the constructor passes over a name the window does not
// have.
constexpr const char* kEditorNames[] = {
    "OverviewSectionRtf", "DescriptionSectionRtf", "DelphiSectionRtf", "BcbSectionRtf",
    "CsSectionRtf",       "DelphiExampleRtf",      "BCBExampleRtf",    "CsExampleRtf"};

QString Shown(const std::string& bytes) { return QString::fromStdString(Win1252ToUtf8(bytes)); }
std::string Stored(const QString& text) { return Utf8ToWin1252(text.toStdString()); }

// Drags without this format, such as plain text, are left to the editor's own handling.
bool FromOurTree(const QMimeData* data) {
  return data != nullptr && data->hasFormat(QString::fromLatin1(kNodeDragMime));
}

// Drag events arrive at the editor's viewport, where the filter is installed, so the parent is
// tried as well. The result is null for widgets that belong to no editor.
SectionEditor* EditorOf(QObject* watched) {
  if (auto* e = qobject_cast<SectionEditor*>(watched)) return e;
  return watched != nullptr ? qobject_cast<SectionEditor*>(watched->parent()) : nullptr;
}

}  // namespace

LinkViews::LinkViews(MainWindow& window) : QObject(&window), window_(window), form_(window.form()) {
  dialog_ = new TLinkDialog(&window);
  // This registration is not tied to the object's life, so the destructor sets it back to null.
  SetLinkDialogView(dialog_);
  connect(dialog_, &TLinkDialog::helpRequested, this, [](int context) {
    if (THelpLauncher* launcher = HelpLauncher()) launcher->ShowContext(context);
  });

  for (const char* name : kEditorNames) {
    SectionEditor* editor = window.sectionEditor(name);
    if (editor == nullptr) continue;
    connect(editor, &SectionEditor::linkClicked, this, [editor](int) {
      // LinkButtonClick is given no editor, so the one clicked in is made current beforehand.
      TopicPanel().CurrentEditor = editor;
      LinkButtonClick();
    });
    connect(editor, &SectionEditor::linkFollowRequested, this, [editor](int) {
      TopicPanel().CurrentEditor = editor;
      FollowLink(*editor);
    });
    editor->setAcceptDrops(true);
    editor->viewport()->installEventFilter(this);
  }

  // Back and Forward: a click goes one step, the arrow opens the history.
  auto* bar = window.findChild<QToolBar*>(QStringLiteral("ToolBar1"));
  // A toolbar made here gets the name searched for, so a later search finds it too.
  if (bar == nullptr) {
    bar = new QToolBar(QStringLiteral("Main"), &window);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    window.addToolBar(bar);
  }
  auto makeButton = [&](const char* actionName, bool back) {
    auto* button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(actionName));
    button->setPopupMode(QToolButton::MenuButtonPopup);
    button->setArrowType(back ? Qt::LeftArrow : Qt::RightArrow);
    // The button mirrors its action row: caption, hint, enabled state.
    const TAction* row = form_.Actions.Find(actionName);
    if (row != nullptr) {
      button->setText(Shown(row->Caption));
      button->setToolTip(Shown(ShortHint(row->Hint)));
      button->setEnabled(row->Enabled);
    }
    // The click handler keeps the name, not the row pointer, and looks the row up each time. So
    // the enabled state at the moment of the click decides, and a missing row does nothing.
    const std::string name = actionName;
    connect(button, &QToolButton::clicked, this, [this, name] {
      const TAction* r = form_.Actions.Find(name);
      if (r != nullptr && r->Enabled) form_.Actions.Execute(name);
    });
    auto* menu = new QMenu(button);
    button->setMenu(menu);
    // Filled at each opening, since the history changes between openings.
    connect(menu, &QMenu::aboutToShow, this,
            [this, button, back] { fillHistoryMenu(button, back); });
    bar->addWidget(button);
    return button;
  };
  back_ = makeButton(kBackButton, true);
  forward_ = makeButton(kFwdButton, false);
  // OnChange reports an action by name, and each button's object name is its action's name, so the
  // comparison finds the button concerned. A row that is gone disables its button.
  actionSubscription_ = form_.Actions.OnChange.Subscribe([this](const std::string& name) {
    for (QToolButton* button : {back_, forward_}) {
      if (name != button->objectName().toStdString()) continue;
      const TAction* row = form_.Actions.Find(name);
      button->setEnabled(row != nullptr && row->Enabled);
    }
  });

  bindGroup(groups_[0], SeeAlsoGroup(), "SeeAlsoEdit", "SeeAlsoList");
  bindGroup(groups_[1], KeyWordGroup(), "KeyWordEdit", "KeyWordList");
}

// The subscribed callbacks hold pointers to this object and its group views; left in place, they
// would be called after both are gone. form_ is a reference, so the form must still exist here.
LinkViews::~LinkViews() {
  form_.Actions.OnChange.Unsubscribe(actionSubscription_);
  // The groups are the run's: they outlive the window.
  for (GroupView& v : groups_)
    if (v.group != nullptr) v.group->OnSelectEntryText.Unsubscribe(v.selectSubscription);
  SetLinkDialogView(nullptr);
}

void LinkViews::fillHistoryMenu(QToolButton* button, bool back) {
  QMenu* menu = button->menu();
  menu->clear();
  const THistoryMenu& history = back ? BackPopUp() : FwdPopUp();
  for (std::size_t i = 0; i < history.Items.size(); ++i) {
    QString caption = Shown(history.Items[i].Caption);
    // A single & in a menu text marks the shortcut letter and is not shown: "R&D" must be passed
    // as "R&&D" to read "R&D".
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // The action keeps its position in the history list as it was when the menu opened, and hands
    // that to the click handler.
    const int index = static_cast<int>(i);
    menu->addAction(caption, this,
                    [back, index] { back ? BackButtonClick(index) : FwdButtonClick(index); });
  }
}

// When this returns early, entry or list is still null or the view has no group at all, and
// refreshGroup passes over it.
void LinkViews::bindGroup(GroupView& view, TListGroup& group, const char* entryName,
                          const char* listName) {
  // The groups' entry lines are those of the run's main window.
  if (QuorvelForm != &form_) return;
  view.group = &group;
  view.entry = window_.findChild<QComboBox*>(QString::fromLatin1(entryName));
  view.list = window_.findChild<QListWidget*>(QString::fromLatin1(listName));
  if (view.entry == nullptr || view.list == nullptr) return;
  view.entry->setInsertPolicy(QComboBox::NoInsert);
  // The completer writes the rest of a match into the line itself. With letter case respected, a
  // typed "abc" is not completed from "ABCdef".
  view.entry->completer()->setCaseSensitivity(Qt::CaseSensitive);
  view.entry->completer()->setCompletionMode(QCompleter::InlineCompletion);
  view.entry->installEventFilter(this);
  view.list->installEventFilter(this);

  // The three buttons stand in a column beside the list (the window leaves
  // a column for them); a window without one gets them under the entry line.
  auto* column = window_.findChild<QWidget*>(QString::fromLatin1(listName) + "Buttons");
  auto* columnLayout = column != nullptr ? qobject_cast<QBoxLayout*>(column->layout()) : nullptr;
  QWidget* row = columnLayout != nullptr ? column : new QWidget(view.entry->parentWidget());
  auto* layout = columnLayout != nullptr ? columnLayout : new QHBoxLayout(row);
  if (columnLayout == nullptr) layout->setContentsMargins(0, 0, 0, 0);
  const char* captions[] = {"Add", "Replace", "Delete"};
  for (int i = 0; i < 3; ++i) {
    view.buttons[i] = new QPushButton(tr(captions[i]), row);
    // AddSeeAlso, ReplaceKeyWord, ...
    view.buttons[i]->setObjectName(QString::fromLatin1(captions[i]) +
                                   QString::fromLatin1(listName).remove(QStringLiteral("List")));
    // Inserted at a fixed index rather than appended, so the three stand in order ahead of
    // anything the column's layout already holds.
    layout->insertWidget(i, view.buttons[i]);
  }
  if (columnLayout == nullptr) {
    // An entry line at index 1 puts the button row at index 2, right after it. If the entry line
    // is not directly in this layout, indexOf gives -1 and the row goes first.
    if (auto* box = qobject_cast<QBoxLayout*>(view.entry->parentWidget()->layout())) {
      box->insertWidget(box->indexOf(view.entry) + 1, row);
    } else if (auto* outer = view.entry->parentWidget()->layout()) {
      outer->addWidget(row);
    }
  }
  // The connections below keep this address, so the GroupView must not move while they exist.
  GroupView* v = &view;
  connect(view.buttons[0], &QPushButton::clicked, this, [this, v] {
    AddListClick(*v->group);
    refreshGroup(*v->group);
  });
  connect(view.buttons[1], &QPushButton::clicked, this, [this, v] {
    ReplaceListClick(*v->group);
    refreshGroup(*v->group);
  });
  connect(view.buttons[2], &QPushButton::clicked, this, [this, v] {
    DeleteListClick(*v->group);
    refreshGroup(*v->group);
  });
  connect(view.entry, &QComboBox::editTextChanged, this, [this, v](const QString& text) {
    // refreshGroup clears and refills the entry line, which raises this signal. Without the test
    // the passing empty text would be stored in the group, and the refresh would start itself
    // again.
    if (refreshing_) return;
    v->group->Entry().Text = Stored(text);
    ListChange(*v->group);
    refreshGroup(*v->group);
  });
  connect(view.list, &QListWidget::itemClicked, this, [this, v](QListWidgetItem* item) {
    // ListClick is given only the group, so the clicked row has to be in its list state first.
    v->group->List().ItemIndex = v->list->row(item);
    ListClick(*v->group);
    refreshGroup(*v->group);
  });
  view.selectSubscription = group.OnSelectEntryText.Subscribe([v] {
    if (QLineEdit* line = v->entry->lineEdit()) line->selectAll();
  });
  refreshGroup(group);
}

// Fills the list only when its lines differ, since a rebuild loses the selection and the scroll
// position, and a refresh follows each letter typed in an entry line. With three lines on both
// sides and the second one different, the comparison ends after index 1 and the list is rebuilt.
// The current row is set in either case; -1 means none. A null view is accepted.
void ShowListLines(QListWidget* view, const TStringList& lines, int current,
                   QString (*shown)(const std::string&)) {
  if (view == nullptr) return;
  const int count = lines.Count();
  bool same = view->count() == count;
  for (int i = 0; same && i < count; ++i) same = view->item(i)->text() == shown(lines.Strings(i));
  if (!same) {
    QStringList texts;
    texts.reserve(count);
    for (int i = 0; i < count; ++i) texts.append(shown(lines.Strings(i)));
    view->clear();
    view->addItems(texts);
  }
  view->setCurrentRow(current);
}

LinkViews::GroupView* LinkViews::viewOf(QObject* widget) {
  for (GroupView& v : groups_) {
    if (v.entry == widget || v.list == widget) return &v;
  }
  return nullptr;
}

// which is 0 for Add, 1 for Replace and 2 for Delete. Other numbers, and a group that is not
// bound, give null.
QPushButton* LinkViews::listButton(const TListGroup& group, int which) const {
  for (const GroupView& v : groups_) {
    if (v.group == &group && which >= 0 && which < 3) return v.buttons[which];
  }
  return nullptr;
}

// Groups are matched by address; a group without widgets is passed over.
void LinkViews::refreshGroup(TListGroup& group) {
  for (GroupView& v : groups_) {
    if (v.group != &group || v.entry == nullptr || v.list == nullptr) continue;
    refreshing_ = true;
    const TComboBox& entry = group.Entry();
    v.entry->clear();
    for (int i = 0; i < entry.Items.Count(); ++i) v.entry->addItem(Shown(entry.Items[i]));
    // Must follow the items: the first one added to the empty combo box puts its own text into the
    // line.
    v.entry->setEditText(Shown(entry.Text));
    ShowListLines(v.list, group.List().Items, group.List().ItemIndex, Shown);
    v.buttons[0]->setEnabled(group.AddEnabled);
    v.buttons[1]->setEnabled(group.ReplaceEnabled);
    v.buttons[2]->setEnabled(group.DeleteEnabled);
    refreshing_ = false;
  }
}

bool LinkViews::eventFilter(QObject* watched, QEvent* event) {
  if (GroupView* v = viewOf(watched); v != nullptr && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    const int vk = key == Qt::Key_Return || key == Qt::Key_Enter ? kEnterKey
                   : key == Qt::Key_Delete                       ? kDeleteKey
                                                                 : 0;
    // Other keys go on to the widget untouched.
    if (vk == 0) return false;
    bool consumed = false;
    if (watched == v->entry) {
      // The handler tells whether it used up the key. If not, the entry line still gets it and
      // acts on it in its usual way.
      consumed = ComboEditKeyDown(*v->group, vk);
    } else {
      // The keyboard can move the current row without a click, so the index is brought up to date
      // before the handler runs. consumed stays false here, and the list gets the key as well.
      v->group->List().ItemIndex = v->list->currentRow();
      ComboListKeyDown(*v->group, vk);
    }
    refreshGroup(*v->group);
    return consumed;
  }
  SectionEditor* editor = EditorOf(watched);
  if (editor == nullptr) return false;
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* e = static_cast<QDragMoveEvent*>(event);
      if (!FromOurTree(e->mimeData())) return false;
      if (RtfDragOver(editor, true)) {
        // Focus and text cursor follow the mouse, which shows the user where the node would land.
        // The filter sits on the viewport, so the event's position is already in the coordinates
        // cursorForPosition expects.
        editor->setFocus();
        editor->setTextCursor(editor->cursorForPosition(e->position().toPoint()));
        e->acceptProposedAction();
      } else {
        // A refused drag is also reported as handled; otherwise the editor's own code would get
        // the event and could accept it.
        e->ignore();
      }
      return true;
    }
    case QEvent::Drop: {
      auto* e = static_cast<QDropEvent*>(event);
      if (!FromOurTree(e->mimeData())) return false;
      // RtfDragDrop is given no position, so the text cursor is put at the drop point before the
      // call.
      editor->setTextCursor(editor->cursorForPosition(e->position().toPoint()));
      RtfDragDrop(*editor, true);
      e->acceptProposedAction();
      // Keeps the editor from inserting the dragged data a second time by itself.
      return true;
    }
    default:
      return false;
  }
}

}  // namespace qv
