/*
 * Connects the main window's widgets to the edit commands in desk/. Focus changes and editor
 * signals tell the commands which editor or control is current, and when the commands announce
 * OnRefresh, refresh() copies their states to the status panel, the font box and the ruler. The
 * tool bar and the menus draw on the same QActions from window_.actionFor, so a command's enabled
 * and checked state agrees wherever it appears. The constructor registers callbacks with objects
 * shared beyond this one, and the destructor has to take them back.
 */
#include "app/editactions.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QComboBox>
#include <QFontComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>
#include <QWidgetAction>

#include <map>
#include <memory>
#include <set>
#include <string_view>

#include "app/bulletform.h"
#include "app/enhruler.h"
#include "app/mainwindow.h"
#include "app/richedit/sectioneditor.h"
#include "desk/bullets.h"
#include "desk/editcommands.h"
#include "desk/insertfield.h"
#include "model/rtfprops.h"
#include "platform/codepage.h"
#include "services/quorvelform.h"

namespace qv {

namespace {

QString FromAnsi(const std::string& s) { return QString::fromStdString(Win1252ToUtf8(s)); }
std::string ToAnsi(const QString& s) { return Utf8ToWin1252(s.toStdString()); }

// A TColour keeps red in its lowest byte, then green, then blue, the reverse of the usual RGB
// notation: 0x0000FF is (255, 0, 0), pure red. The index must lie within the palette, as it is not
// checked here.
QColor PaletteColor(int index) {
  const TColour c = SectionPalette[static_cast<size_t>(index)];
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}

// The system clipboard as the commands see it.
class QtEditClipboard : public TEditClipboard {
 public:
  // The kinds are tested independently, so one clipboard content can set several of them. Without
  // any mime data k is returned with its defaults.
  TClipboardKinds Kinds() const override {
    TClipboardKinds k;
    const QMimeData* m = QApplication::clipboard()->mimeData();
    if (m == nullptr) return k;
    k.Text = m->hasText() || m->hasHtml();  // HTML is pasted as its text
    k.Image = m->hasImage();
    k.Rtf = m->hasFormat(QString::fromLatin1(kRtfMimeType));
    k.JumpLinks = m->hasFormat(QString::fromLatin1(kJumpLinksMimeType));
    return k;
  }
  std::string Text() const override { return ToAnsi(QApplication::clipboard()->text()); }
  void SetText(const std::string& text) override {
    QApplication::clipboard()->setText(FromAnsi(text));
  }
};

// A plain edit, a drop-down edit, a list or a tree of the page.
class QtEditControl : public TEditControl {
 public:
  // The widget is borrowed, not owned, so an adapter may be used only while its widget lives;
  // Tracked sees to that for the page's controls.
  QtEditControl(QWidget* w, TControlKind kind) : widget_(w), kind_(kind) {}
  TControlKind Kind() const override { return kind_; }
  std::string SelectedText() const override {
    QLineEdit* e = Edit();
    return e != nullptr ? ToAnsi(e->selectedText()) : std::string();
  }
  void SetSelectedText(const std::string& text) override {
    // insert() replaces the selection, or adds at the cursor when there is none, and can be
    // undone; setText() would replace the whole text and clear the undo history.
    if (QLineEdit* e = Edit()) e->insert(FromAnsi(text));
  }
  void Cut() override {
    if (QLineEdit* e = Edit()) e->cut();
  }
  void Copy() override {
    if (QLineEdit* e = Edit()) e->copy();
  }
  void Paste() override {
    if (QLineEdit* e = Edit()) e->paste();
  }
  void Undo() override {
    if (QLineEdit* e = Edit()) e->undo();
  }
  void SelectAll() override {
    if (QLineEdit* e = Edit()) e->selectAll();
  }

 private:
  // Null for a list, a tree and a combo box that cannot be edited. The text commands then do
  // nothing and SelectedText gives an empty string.
  QLineEdit* Edit() const {
    if (auto* e = qobject_cast<QLineEdit*>(widget_)) return e;
    if (auto* c = qobject_cast<QComboBox*>(widget_)) return c->lineEdit();
    return nullptr;
  }
  QWidget* widget_;
  TControlKind kind_;
};

// The controls of the page whose focus the commands follow (besides every
// rich editor).
const std::set<QString>& TrackedNames() {
  // These are object names, compared in trackFocus. A control renamed in the page must be renamed
  // here too, or its focus no longer reaches the commands.
  static const std::set<QString> names = {
      "TopicId",         "NameSpace",     "ComponentUnit",  "ComponentParent", "LinkedToComp",
      "LinkedToExample", "SeeAlsoList",   "SeeAlsoEdit",    "KeyWordList",     "KeyWordEdit",
      "TopicGroups",     "HierarchyTree", "TopicsTreeView", "ContentsTree"};
  return names;
}

// A QTreeWidget is a QTreeView and so counts as a tree; a widget that matches none of the tests is
// taken for a list.
TControlKind KindOfWidget(QWidget* w) {
  if (qobject_cast<QLineEdit*>(w)) return TControlKind::PlainEdit;
  if (qobject_cast<QComboBox*>(w)) return TControlKind::ComboEdit;
  if (qobject_cast<QTreeView*>(w)) return TControlKind::Tree;
  return TControlKind::List;
}

}  // namespace

TEditClipboard& SystemEditClipboard() {
  // Made on first use and kept until the program ends, so the pointer given to SetEditClipboard
  // cannot outlive it during normal running.
  static QtEditClipboard clipboard;
  return clipboard;
}

// Holds the adapters whose raw pointers the commands receive. A tracked widget keeps one adapter
// for as long as it lives, while label is a single slot that the next successful LabelEditor call
// overwrites.
struct EditActions::Tracked {
  std::map<QWidget*, std::unique_ptr<QtEditControl>> controls;
  std::unique_ptr<QtEditControl> label;

  // Finds the adapter for w or makes it on first use. When the widget is destroyed, the commands
  // must forget the adapter before erase() frees it, or they would be left with a dangling
  // pointer. In that handler w serves only as a map key, because the widget part of the object is
  // already gone.
  TEditControl* ControlFor(QWidget* w, QObject* context) {
    auto& slot = controls[w];
    if (!slot) {
      slot = std::make_unique<QtEditControl>(w, KindOfWidget(w));
      QObject::connect(w, &QObject::destroyed, context, [this, w] {
        auto it = controls.find(w);
        if (it == controls.end()) return;
        ForgetEditTarget(static_cast<TEditControl*>(it->second.get()));
        controls.erase(it);
      });
    }
    return slot.get();
  }
};

// ---------------------------------------------------------------------------
// ColorPickerButton

ColorPickerButton::ColorPickerButton(QWidget* parent) : QToolButton(parent) {
  setObjectName("ColorPickerButton");
  setToolTip(tr("Change Colour"));
  // Splits the button in two: the main part applies the current colour again, the arrow opens the
  // swatches.
  setPopupMode(QToolButton::MenuButtonPopup);
  auto* menu = new QMenu(this);
  auto* grid = new QWidget(menu);
  auto* layout = new QGridLayout(grid);
  layout->setSpacing(1);
  layout->setContentsMargins(2, 2, 2, 2);
  for (int i = 0; i < kPaletteSize; ++i) {
    auto* swatch = new QToolButton(grid);
    swatch->setObjectName(QString("Colour%1").arg(i));
    swatch->setFixedSize(16, 16);
    swatch->setAutoRaise(true);
    swatch->setStyleSheet(QString("background-color: %1").arg(PaletteColor(i).name()));
    // i is captured by value, so each swatch keeps its own index. A click on a widget inside a
    // QWidgetAction does not close the menu by itself, hence the close(), which comes before the
    // colour is applied.
    connect(swatch, &QToolButton::clicked, this, [this, i, menu] {
      menu->close();
      pick(i);
    });
    swatches_[static_cast<size_t>(i)] = swatch;
    // Eight swatches to a row: index 10 goes to row 1, column 2.
    layout->addWidget(swatch, i / 8, i % 8);
  }
  auto* action = new QWidgetAction(menu);
  action->setDefaultWidget(grid);
  menu->addAction(action);
  setMenu(menu);
  connect(this, &QToolButton::clicked, this, [this] { emit colourChosen(selected_); });
  showSelected();
}

void ColorPickerButton::pick(int index) {
  // An index outside the palette changes nothing, so it reaches neither selected_ nor the
  // receivers of the signal.
  if (index < 0 || index >= kPaletteSize) return;
  selected_ = index;
  showSelected();
  emit colourChosen(index);
}

void ColorPickerButton::showSelected() {
  QPixmap swatch(16, 16);
  swatch.fill(PaletteColor(selected_));
  setIcon(QIcon(swatch));
}

// ---------------------------------------------------------------------------
// EditActions

EditActions::EditActions(MainWindow& window)
    : QObject(&window), window_(window), tracked_(new Tracked) {
  setObjectName("EditActions");
  SetEditClipboard(&SystemEditClipboard());
  TEditCommands& ec = EditCommands();
  // Looked up afresh at each call, because the editor for renaming a topic in place comes and
  // goes. The first visible line edit below the topics view is taken, and null means that none is
  // open. The returned control lasts until the next call that finds one.
  ec.LabelEditor = [this]() -> TEditControl* {
    for (QLineEdit* e : window_.topicsView()->findChildren<QLineEdit*>())
      if (e->isVisible()) {
        tracked_->label = std::make_unique<QtEditControl>(e, TControlKind::PlainEdit);
        return tracked_->label.get();
      }
    return nullptr;
  };

  ruler_ = new TEnhRuler;
  ConfigureMainRuler(*ruler_);
  ruler_->setFixedHeight(25);
  QWidget* pages = window_.pageControl();
  // Inserting at the pages' own index puts the ruler directly before them and moves the pages one
  // place on.
  if (auto* layout = qobject_cast<QBoxLayout*>(pages->parentWidget()->layout()))
    layout->insertWidget(layout->indexOf(pages), ruler_);
  ruler_->core().OnIndentChange = [](int) { EnhRuler1IndentChange(); };
  ruler_->core().OnTabStopChange = [] { EnhRuler1IndentChange(); };

  buildToolBar();
  buildMenus();
  // A checkable action shows its row's state after its command, also when
  // the command changed nothing.
  for (const char* name : {kBoldAction, kItalicsAction, kUnderlineAction, kAlignLeftAction,
                           kAlignCentreAction, kAlignRightAction, kBulletParaAction})
    if (QAction* a = window_.actionFor(name))
      connect(a, &QAction::triggered, this, [this, name] { window_.actionFor(name); });

  // The clipboard and undo keys belong to the topic page and the trees: the
  // message log keeps its own Ctrl+C.  Inside an editor the editor's own keys
  // run first (Undo and Redo through the commands: see eventFilter).  In a
  // tree Ctrl+A adds a class, so Select All stays with the topic page.
  for (const char* name :
       {kCutMenu, kCopyMenu, kPasteMenu, kSelectAllMenu, kUndoAction, kRedoAction}) {
    QAction* a = window_.actionFor(name);
    if (a == nullptr) continue;
    // With this context a key works only in the widgets its action was added to and in their
    // children, so the addAction calls below are what bring the keys to the pages and the trees.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    window_.pageControl()->addAction(a);
    // The string_view makes this a comparison of characters; two bare char pointers would be
    // compared by address.
    if (std::string_view(name) != kSelectAllMenu) window_.treePages()->addAction(a);
  }
  // Editors that exist now are followed at once, later ones when they first get the focus.
  for (SectionEditor* editor : window_.findChildren<SectionEditor*>()) follow(editor);
  // For these two only the right-button part of eventFilter matters: they are no SectionEditor, so
  // its key part passes them by.
  for (const char* name : {"ComponentUnit", "ComponentParent"})
    if (QWidget* w = window_.findChild<QWidget*>(name)) w->installEventFilter(this);

  // The signal covers the whole application, so trackFocus has to sort out widgets of other
  // windows.
  connect(qApp, &QApplication::focusChanged, this,
          [this](QWidget*, QWidget* now) { trackFocus(now); });
  refreshSubscription_ = ec.OnRefresh.Subscribe([this] { refresh(); });
  // Only a notice without a row name rebuilds the popup; one that names a single row leaves it as
  // it is.
  rowsSubscription_ = window_.form().Actions.OnChange.Subscribe([this](const std::string& name) {
    if (name.empty()) rebuildBulletPopup();
  });
}

// The commands and the action rows are not owned here, so the callbacks set on them that capture
// this object are removed first; the window's form must still exist for that. Current is emptied
// before tracked_ is deleted, since it may point to one of the adapters.
EditActions::~EditActions() {
  EditCommands().OnRefresh.Unsubscribe(refreshSubscription_);
  window_.form().Actions.OnChange.Unsubscribe(rowsSubscription_);
  if (TAction* user = window_.form().Actions.Find(kUserdefinedBullet)) user->OnExecute = nullptr;
  EditCommands().LabelEditor = nullptr;
  EditCommands().Current = {};
  SetEditClipboard(nullptr);
  delete tracked_;
}

void EditActions::buildToolBar() {
  toolBar_ = window_.addToolBar(tr("Edit"));
  toolBar_->setObjectName("EditToolBar");
  auto add = [this](const char* name) {
    // A name for which the window has no action is left out of the bar.
    if (QAction* a = window_.actionFor(name)) toolBar_->addAction(a);
  };
  for (const char* n : {kCutMenu, kCopyMenu, kPasteMenu, kUndoAction, kRedoAction}) add(n);
  toolBar_->addSeparator();
  // The colouring buttons near the start: at the window's smallest width
  // they stay on the bar, not behind its overflow arrow.
  for (const char* n : {kPascalSyntaxAction, kCppSyntaxAction, kCsSyntaxAction}) add(n);
  toolBar_->addSeparator();
  fontSelect_ = new QFontComboBox;
  fontSelect_->setObjectName("FontSelect");
  // Off and empty until refresh() finds FontSelectEnabled set.
  fontSelect_->setEnabled(false);
  fontSelect_->setEditText(QString());
  // Narrow enough that the whole bar fits the window at its smallest.
  fontSelect_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  fontSelect_->setMinimumContentsLength(8);
  fontSelect_->setMaximumWidth(fontSelect_->fontMetrics().averageCharWidth() * 22);
  connect(fontSelect_, &QComboBox::textActivated, this,
          [](const QString& font) { FontSelectChange(ToAnsi(font)); });
  toolBar_->addWidget(fontSelect_);
  for (const char* n : {kBoldAction, kItalicsAction, kUnderlineAction}) add(n);
  colour_ = new ColorPickerButton;
  connect(colour_, &ColorPickerButton::colourChosen, this,
          [](int index) { ColorPickerButtonClick(index); });
  toolBar_->addWidget(colour_);
  // The colour button is not made from this action but follows its enabled state, copied once now
  // and again at each change.
  if (QAction* a = window_.actionFor(kColorPickerButton)) {
    colour_->setEnabled(a->isEnabled());
    connect(a, &QAction::changed, colour_, [this, a] { colour_->setEnabled(a->isEnabled()); });
  }
  toolBar_->addSeparator();
  for (const char* n : {kIndentAction, kOutdentAction, kAlignLeftAction, kAlignCentreAction,
                        kAlignRightAction, kBulletParaAction})
    add(n);
  bullet_ = new QToolButton;
  bullet_->setObjectName("BulletButton");
  // The main part runs the default action set below, the arrow opens the list of bullets.
  bullet_->setPopupMode(QToolButton::MenuButtonPopup);
  bullet_->setDefaultAction(window_.actionFor(kBulletButton));
  bulletPopup_ = new QMenu(bullet_);
  bulletPopup_->setObjectName("BulletPopup");
  bullet_->setMenu(bulletPopup_);
  toolBar_->addWidget(bullet_);
  // The bullet form is a window of its own: the row runs it while the window lives.
  if (TAction* user = window_.form().Actions.Find(kUserdefinedBullet))
    user->OnExecute = [this] { UserdefinedBulletClick(&window_); };
  // First filling, made after bulletPopup_ exists; later ones follow from the rows' OnChange.
  rebuildBulletPopup();
}

void EditActions::rebuildBulletPopup() {
  bulletPopup_->clear();
  // An action group is exclusive by default, so at most one bullet is checked. An action belongs
  // to one group at a time, so adding it here takes it out of the group from the previous filling.
  auto* group = new QActionGroup(bulletPopup_);
  for (const auto& row : window_.form().Actions.Rows()) {
    if (row->Group != kBulletPopup) continue;
    QAction* a = window_.actionFor(row->Name);
    group->addAction(a);
    bulletPopup_->addAction(a);
  }
  bulletPopup_->addSeparator();
  // Added by hand after the separator and outside the group, so that it comes last and takes no
  // part in the checking of the bullets.
  if (QAction* user = window_.actionFor(kUserdefinedBullet)) bulletPopup_->addAction(user);
}

void EditActions::buildMenus() {
  auto addAll = [this](QMenu* menu, std::initializer_list<const char*> names) {
    for (const char* n : names) {
      // A null entry stands for a separator, and a name without an action is skipped.
      if (n == nullptr)
        menu->addSeparator();
      else if (QAction* a = window_.actionFor(n))
        menu->addAction(a);
    }
  };
  // A named initializer_list keeps its array alive to the end of the function, so this list and
  // the next can serve several menus.
  const std::initializer_list<const char*> style = {kBoldAction, kItalicsAction, kUnderlineAction};
  const std::initializer_list<const char*> colouring = {kPascalSyntaxAction, kCppSyntaxAction,
                                                        kCsSyntaxAction};
  // Without a menu of this name these two submenus are left out; the popup menus further down do
  // not depend on it.
  if (auto* format = window_.menuBar()->findChild<QMenu*>("FormatPopUp")) {
    addAll(format->addMenu(tr("&Style")), style);
    addAll(format->addMenu(tr("&Paragraph")),
           {kIndentAction, kOutdentAction, nullptr, kAlignLeftAction, kAlignCentreAction,
            kAlignRightAction});
  }
  // The Edit menu places these rows itself; a window without them gets them here.
  if (auto* edit = window_.menuBar()->findChild<QMenu*>("EditPopUp");
      edit != nullptr && edit->findChild<QMenu*>("SyntaxColourMenu") == nullptr) {
    addAll(edit, {kUndoAction, kRedoAction, kCutMenu, kCopyMenu, kPasteMenu, kSelectAllMenu});
    addAll(edit->addMenu(tr("Syntax Colour")), colouring);
  }
  // The window is the parent and deletes the menu. follow() opens it as the context menu of the
  // editors that are not template editors.
  rtfPopup_ = new QMenu(&window_);
  rtfPopup_->setObjectName("RtfPopupMenu");
  addAll(rtfPopup_->addMenu(tr("&Format")), style);
  addAll(rtfPopup_->addMenu(tr("&Paragraph")),
         {kAlignLeftAction, kAlignRightAction, kAlignCentreAction, nullptr, kIndentAction,
          kOutdentAction});
  addAll(rtfPopup_->addMenu(tr("&Syntax Colour")), colouring);
  rtfPopup_->addSeparator();
  addAll(rtfPopup_->addMenu(tr("&Insert")),
         {kAddLinkAction, kQuickLinkAction, kInsertBitmapAction});
  addAll(rtfPopup_, {kAddAsKeywordAction, nullptr, kUndoAction, kRedoAction, kCutMenu, kCopyMenu,
                     kPasteMenu, kSelectAllMenu});

  // The template editors' menu: the text commands, no links or pictures, and
  // the template field.  "View RichText" has no command yet: shown disabled.
  templatePopup_ = new QMenu(&window_);
  templatePopup_->setObjectName("TemplatePopup");
  addAll(templatePopup_->addMenu(tr("&Format")), style);
  templatePopup_->addSeparator();
  addAll(templatePopup_, {kUndoAction, kRedoAction, nullptr, kCutMenu, kCopyMenu, kPasteMenu,
                          kSelectAllMenu, nullptr, kInsertFieldAction});
  QAction* viewRtf = templatePopup_->addAction(tr("View &RichText"));
  viewRtf->setObjectName("ViewRichText");
  viewRtf->setEnabled(false);
}

void EditActions::follow(SectionEditor* editor) {
  // trackFocus calls this at each focus change into an editor, so a second call must do nothing:
  // doubled connections would report each cursor move twice.
  if (!followed_.insert(editor).second) return;
  TSectionEditor* section = editor;  // taken now: at destroyed() only the QObject is left
  connect(editor, &QObject::destroyed, this, [this, editor, section] {
    followed_.erase(editor);
    ForgetEditTarget(section);
  });
  // Names this editor as the target, with no plain control beside it, whichever of the signals
  // below was raised.
  auto refresh = [editor] { SelectionChange({editor, nullptr}); };
  connect(editor, &QTextEdit::cursorPositionChanged, this, refresh);
  connect(editor, &QTextEdit::selectionChanged, this, refresh);
  // The document announces undo in the middle of an edit, before the
  // editor's cursor follows it: the commands read the editor after the edit.
  connect(editor->document(), &QTextDocument::undoAvailable, editor, refresh, Qt::QueuedConnection);
  // In a QTextEdit the mouse events go to the viewport and the key events to the editor itself, so
  // eventFilter has to watch both.
  editor->viewport()->installEventFilter(this);
  editor->installEventFilter(this);
  if (editor->IsTemplateEditor()) return;  // the templates page has its own menu
  // Replaces the editor's built-in menu with a signal.
  editor->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(editor, &QWidget::customContextMenuRequested, this, [this, editor](const QPoint& p) {
    // For a scroll area Qt gives this position in viewport coordinates, so the viewport has to map
    // it, not the editor.
    rtfPopup_->popup(editor->viewport()->mapToGlobal(p));
  });
}

void EditActions::trackFocus(QWidget* now) {
  // Climbs towards the window because the focus often sits in an inner part, such as the line edit
  // of a combo box. The nearest section editor or tracked name wins. When there is none, or the
  // focus leaves the window, nothing is reported and the commands keep their last target, so a
  // click in the tool bar does not lose it.
  for (QWidget* w = now; w != nullptr && w->window() == &window_; w = w->parentWidget()) {
    if (auto* editor = qobject_cast<SectionEditor*>(w)) {
      follow(editor);  // also the editors made after the window
      OnRtfEnterEvent({editor, nullptr});
      return;
    }
    if (TrackedNames().count(w->objectName()) != 0) {
      OnRtfEnterEvent({nullptr, tracked_->ControlFor(w, this)});
      return;
    }
  }
}

void EditActions::refresh() {
  const TEditCommands& ec = EditCommands();
  const TEditStates& s = ec.States;
  if (auto* panel = qobject_cast<QLabel*>(window_.statusPanel(0)))
    panel->setText(FromAnsi(s.StatusText));
  {
    // The box only shows the font at the cursor here; with its signals blocked this cannot be
    // mistaken for a choice by the user.
    const QSignalBlocker block(fontSelect_);
    fontSelect_->setEnabled(s.FontSelectEnabled);
    fontSelect_->setEditText(s.FontSelectEnabled ? FromAnsi(s.FontName) : QString());
  }
  TRulerCore& c = ruler_->core();
  const unsigned indents = ShowIndents | ShowTabStops;
  // Sets or clears just the two indent bits and keeps the other options. If the options were 1011
  // and the mask 0011 in binary, clearing would leave 1000.
  c.SetOptions(ec.RulerIndents ? c.Options() | indents : c.Options() & ~indents);
  ruler_->setEnabled(s.RulerEnabled);
  // The states hold the editor by its toolkit-free base, so the cast finds the Qt editor behind
  // it. When there is none the ruler keeps its last editor. The editor must be set before the
  // ruler is updated from it.
  if (auto* editor = dynamic_cast<SectionEditor*>(s.RulerEditor)) {
    ruler_->SetRichEdit(editor);
    ruler_->UpdateRulerFromEditor();
  }
}

bool EditActions::eventFilter(QObject* watched, QEvent* event) {
  // Undo and Redo typed in the tracked editor run the commands, so that the
  // project's mark follows the undo rule.
  auto* editor = qobject_cast<SectionEditor*>(watched);
  // The editor is cast to TSectionEditor so that both sides are compared as the same base. Keys in
  // an editor that is not the commands' current one go on to it unchanged.
  if (event->type() == QEvent::KeyPress && editor != nullptr &&
      static_cast<TSectionEditor*>(editor) == EditCommands().Current.Editor) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Undo)) {
      UndoMenuClick();
      // Stops the key here; passed on, it would also start the editor's built-in undo.
      return true;
    }
    // Redo answers Ctrl+Y (the menu's key) and the desktop's own Ctrl+Shift+Z.
    const QKeyCombination combo = key->keyCombination();
    if (key->matches(QKeySequence::Redo) ||
        combo == QKeyCombination(Qt::ControlModifier, Qt::Key_Y) ||
        combo == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z)) {
      RedoMenuClick();
      return true;
    }
  }
  // Does not swallow the release: the widget still gets it after the focus has moved.
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
    RtfMouseUp(qobject_cast<QWidget*>(watched));
  return false;
}

void EditActions::RtfMouseUp(QWidget* w) {
  // A right-button release gives the control the focus, so that the context
  // menu acts on it.
  if (w != nullptr && w->objectName() == "qt_scrollarea_viewport") w = w->parentWidget();
  // A viewport has been exchanged for its scroll area, the widget that works with the keyboard. w
  // is null when the watched object is no widget.
  if (w != nullptr) w->setFocus(Qt::MouseFocusReason);
}

// The window becomes the QObject parent and deletes the object, so the caller must not.
EditActions* InstallEditActions(MainWindow& window) { return new EditActions(window); }

}  // namespace qv
