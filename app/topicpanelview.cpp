/*
 * Ties the main window's topic widgets to the TopicPanel() state. The constructor enters the
 * section editors into the state, adds the name fields and flag buttons, and subscribes refresh to
 * OnChange. What the user edits is written into the state; refresh copies the state back with
 * refreshing_ set, so that the signals this raises are not stored as input. Layout also goes both
 * ways: takeSizes records pane sizes after a drag or at a close, and arrangeSplitters applies
 * them. The destructor ends the subscription and empties the editor slots.
 */
#include "app/topicpanelview.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QTabWidget>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QListWidget>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "app/linkviews.h"
#include "app/mainwindow.h"
#include "app/richedit/sectioneditor.h"
#include "desk/projectfile.h"
#include "desk/projectoptions.h"
#include "desk/topicgroupsform.h"
#include "desk/topicpanel.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "services/quorvelform.h"

namespace qv {

namespace {

// Project texts are shown in the code page of the project's character set.
int ProjectCodePage() {
  // Asked at each conversion, since another project may be open by then; with no project the code
  // page is 1252.
  return OpenProject != nullptr ? CodePageOfCharset(OpenProject->Settings.Charset) : 1252;
}
QString FromAnsi(const std::string& s) {
  return QString::fromStdString(CodePageToUtf8(s, ProjectCodePage()));
}
std::string ToAnsi(const QString& s) { return Utf8ToCodePage(s.toStdString(), ProjectCodePage()); }

// The editors' component names in the panel's slot order.
constexpr const char* kEditorNames[kSectionEditorCount] = {
    "OverviewSectionRtf", "DescriptionSectionRtf", "DelphiSectionRtf", "BcbSectionRtf",
    "CsSectionRtf",       "DelphiExampleRtf",      "BCBExampleRtf",    "CsExampleRtf"};

// The linked-topic boxes and the main window's text each one edits.
struct LinkBox {
  const char* name;
  const char* label;  // the "Linked To" label, shown with its box
  // A pointer to member, applied to QuorvelForm at the moment of use, so the table does not depend
  // on a form being there.
  TComboBox TQuorvelForm::*text;
  bool TTopicPanel::*visible;
};
constexpr LinkBox kLinkBoxes[] = {
    {"LinkedToComp", "LinkedToLabel", &TQuorvelForm::LinkedToComp,
     &TTopicPanel::LinkedToCompVisible},
    {"LinkedToExample", "LinkedExampleLabel", &TQuorvelForm::LinkedToExample,
     &TTopicPanel::LinkedToExampleVisible},
};

void FillList(QListWidget* view, const TListBox& list) {
  ShowListLines(view, list.Items, list.ItemIndex, FromAnsi);
}

// The widget of the splitter that holds an editor (its panel with the title
// bar); null when the editor is not in a splitter.
QWidget* PaneOf(QWidget* editor, QSplitter** splitter) {
  // Climbs until the parent is a splitter. For an editor in a panel in a splitter this gives the
  // panel, the direct child that QSplitter counts and sizes. `*splitter` is written only when one
  // is found.
  for (QWidget* w = editor; w != nullptr; w = w->parentWidget()) {
    if (auto* s = qobject_cast<QSplitter*>(w->parentWidget())) {
      *splitter = s;
      return w;
    }
  }
  return nullptr;
}
}  // namespace

TopicPanelView::TopicPanelView(MainWindow& window) : QObject(&window), window_(window) {
  TTopicPanel& panel = TopicPanel();
  for (int slot = 0; slot < kSectionEditorCount; ++slot) {
    SectionEditor* editor = window_.sectionEditor(kEditorNames[slot]);
    // Stored even when null, so a slot without a widget holds no earlier pointer.
    panel.Editors[slot] = editor;
    if (editor == nullptr) continue;
    connect(editor, &QTextEdit::textChanged, this, [editor] { TopicRtfChange(editor); });
  }

  topicLabel_ = window_.findChild<QLabel*>("TopicLabel");
  auto* title = window_.findChild<QFrame*>("TopicTitlePanel");
  // The new row goes under the title, which needs a vertical layout on the title's parent; if a
  // link of that chain is missing, `column` is null and the row is only made a child of the
  // window.
  auto* column = title != nullptr && title->parentWidget() != nullptr
                     ? qobject_cast<QVBoxLayout*>(title->parentWidget()->layout())
                     : nullptr;
  if (title != nullptr && title->layout() != nullptr) {
    glyph_ = new QLabel(title);
    glyph_->setObjectName("ComponentImage");
    glyph_->setToolTip(tr("Set component bitmap"));
    title->layout()->addWidget(glyph_);
  }
  auto* row = new QWidget;
  row->setObjectName("TopPanel");
  auto* rowLayout = new QHBoxLayout(row);
  rowLayout->setContentsMargins(4, 0, 4, 0);
  addField(row, "ComponentUnit", "Unit", panel.ComponentUnit, "Unit/Header name");
  addField(row, "NameSpace", "NameSpace", panel.NameSpace, "Name space");
  addField(row, "ComponentParent", "Parent", panel.ComponentParent, "Inherited From Class");
  addField(row, "TopicId", "ID", panel.TopicId, "Topic ID");
  // The topic's groups: a field on the see-also box, its button opens the
  // topic groups dialog.
  QWidget* groupsRow = row;
  // Without a see-also box that has a layout, the groups field falls back to the top row.
  if (auto* seeAlso = window_.findChild<QGroupBox*>("SeeAlsoBox");
      seeAlso != nullptr && seeAlso->layout() != nullptr) {
    groupsRow = new QWidget(seeAlso);
    groupsRow->setObjectName("TopicGroupsPanel");
    new QHBoxLayout(groupsRow);
    groupsRow->layout()->setContentsMargins(0, 0, 0, 0);
    seeAlso->layout()->addWidget(groupsRow);
  }
  addField(groupsRow, "TopicGroups", "Groups", panel.TopicGroups, "Topic Groups");
  if (QLineEdit* groups = field("TopicGroups")) {
    QAction* edit = groups->addAction(QIcon::fromTheme(QStringLiteral("document-properties")),
                                      QLineEdit::TrailingPosition);
    edit->setObjectName("TopicGroupsButton");
    edit->setText(tr("Edit Topic Groups"));
    edit->setToolTip(edit->text());
    connect(edit, &QAction::triggered, this, [groups] {
      // The button inside the field is an action of its own, so the field's state is tested here.
      if (groups->isEnabled()) EditTopicGroupsClick();
    });
    // Runs after the slot that addField connected, as Qt calls slots in the order of connection;
    // the field's new text is therefore in the state when TopicGroupsChange is called.
    connect(groups, &QLineEdit::textEdited, this, [] { TopicGroupsChange(); });
  }
  addButton(row, "ContextHelp", "Ctxt", panel.ContextHelp, "This topic is Context Help only");
  // The member flags sit on the Delphi syntax title, at its left.
  QWidget* flags = window_.findChild<QFrame*>("DelphiSyntaxTitle");
  if (flags == nullptr) flags = row;
  addButton(flags, "ReadOnlyButton", "R/Only", panel.ReadOnlyButton, "Read-only");
  addButton(flags, "PrivateButton", "Private", panel.PrivateButton, "Private");
  addButton(flags, "ProtectedButton", "Protect", panel.ProtectedButton, "Protected");
  addButton(flags, "PublishedButton", "Publish", panel.PublishedButton, "Published");
  addButton(flags, "InheritedButton", "Inherit", panel.InheritedButton, "Inherited");
  if (column != nullptr)
    column->insertWidget(column->indexOf(title) + 1, row);
  else
    row->setParent(&window_);

  for (const LinkBox& box : kLinkBoxes) {
    auto* combo = window_.findChild<QComboBox*>(box.name);
    if (combo == nullptr) continue;
    connect(combo, &QComboBox::editTextChanged, this, [this, box](const QString& text) {
      // refresh sets these combos too, and the text it puts there must not be taken for typing.
      // The form is looked up at each change, as it can be null.
      if (refreshing_ || QuorvelForm == nullptr) return;
      (QuorvelForm->*box.text).Text = ToAnsi(text);
    });
  }

  // The layout record follows the splitters the user drags.
  for (const char* name : {"SyntaxTab", "ExampleSplitter", "DescriptionTab"}) {
    auto* splitter = window_.findChild<QSplitter*>(name);
    if (splitter == nullptr) continue;
    // splitterMoved comes from a dragged handle and not from setSizes, so arrangeSplitters does
    // not cause a recording of its own sizes.
    connect(splitter, &QSplitter::splitterMoved, this, [this] { takeSizes(); });
  }
  window_.installEventFilter(this);
  // The page shown on the left (Find Next starts from its tree).
  if (QTabWidget* pages = window_.treePages(); pages != nullptr) {
    // The state takes over the page now shown; otherwise the refresh at the end of this
    // constructor would switch to whatever number the layout held.
    TopicPanel().Layout.ActiveTreePage = pages->currentIndex();
    connect(pages, &QTabWidget::currentChanged, this, [this](int index) {
      // An index of -1 means that no page is left, and the last real page stays recorded.
      if (!refreshing_ && index >= 0) TopicPanel().Layout.ActiveTreePage = index;
    });
  }

  subscription_ = panel.OnChange.Subscribe([this] { refresh(); });
  refresh();
}

bool TopicPanelView::eventFilter(QObject* watched, QEvent* event) {
  // Qt's own record of the window for the per-user store, kept as hex.  Only
  // a close is watched: a window being destroyed also hides itself.
  if (watched == &window_ && event->type() == QEvent::Close) {
    // Both records are binary; hex turns each byte into two plain characters, so they can be kept
    // as text.
    MainFormSettings().Geometry = window_.saveGeometry().toHex().toStdString();
    MainFormSettings().State = window_.saveState().toHex().toStdString();
    // The filter runs before the window handles its close, so the panes are still visible, which
    // takeSizes requires.
    takeSizes();
  }
  return QObject::eventFilter(watched, event);
}

void TopicPanelView::restorePlacement() {
  const TMainFormSettings& s = MainFormSettings();
  // refresh calls this each time. While no geometry is stored the flag stays false, so settings
  // read later still take effect; after the first restore the user's own moves are left alone.
  if (placementRestored_ || s.Geometry.empty()) return;
  placementRestored_ = true;
  window_.restoreGeometry(QByteArray::fromHex(QByteArray::fromStdString(s.Geometry)));
  if (!s.State.empty())
    window_.restoreState(QByteArray::fromHex(QByteArray::fromStdString(s.State)));
}

void TopicPanelView::takeSizes() {
  TTopicLayout& l = TopicPanel().Layout;
  // A height of 0 means the widget has not been laid out, and must not replace a recorded size.
  if (QWidget* pages = window_.pageControl(); pages != nullptr && pages->height() > 0) {
    l.PageHeight = pages->height();
    if (QWidget* page = window_.pageControl()->currentWidget(); page != nullptr)
      l.TabHeight = page->height();
  }
  if (QWidget* trees = window_.treePages(); trees != nullptr && trees->width() > 0)
    l.TreeWidth = trees->width();
  // Records the height of the whole pane, title bar included, but only while its editor is
  // visible. A collapsed Delphi panel has a hidden editor; recording it would replace the height
  // it should open to again with that of its title bar.
  auto height = [this](const char* editor, int& into) {
    QSplitter* splitter = nullptr;
    SectionEditor* e = window_.sectionEditor(editor);
    QWidget* pane = e != nullptr ? PaneOf(e, &splitter) : nullptr;
    if (pane != nullptr && e->isVisible()) into = pane->height();
  };
  height("OverviewSectionRtf", l.OverviewHeight);
  height("DelphiSectionRtf", l.DelphiPanel.Height);
  height("BcbSectionRtf", l.BcbSyntaxPanel.Height);
  height("DelphiExampleRtf", l.DelphiExamplePanel.Height);
  height("BCBExampleRtf", l.BcbExamplePanel.Height);
}

TopicPanelView::~TopicPanelView() {
  TTopicPanel& panel = TopicPanel();
  // Comes first, so that no change of the state can call refresh on a view being taken down.
  panel.OnChange.Unsubscribe(subscription_);
  // The slots belong to the shared state and would otherwise go on pointing at this window's
  // editors.
  for (TSectionEditor*& editor : panel.Editors) editor = nullptr;
  panel.CurrentEditor = nullptr;
}

void TopicPanelView::addField(QWidget* row, const char* name, const char* caption,
                              TPanelField& field, const char* hint) {
  auto* label = new QLabel(tr(caption), row);
  label->setObjectName(QString(name) + "Label");
  auto* edit = new QLineEdit(row);
  edit->setObjectName(name);
  edit->setToolTip(tr(hint));
  label->setBuddy(edit);
  // Wide enough to read a unit name, and the parent a class name of the
  // class library ("TComponent") also at the window's smallest size; the ID
  // is a number.
  const std::string_view id = name;
  const QFontMetrics metrics = edit->fontMetrics();
  // With an average character of 7 pixels, the ID field gets at least 28 and the other counted
  // ones 56; the parent field is measured by its sample name plus 12 pixels.
  edit->setMinimumWidth(id == "ComponentParent"
                            ? metrics.horizontalAdvance(QStringLiteral("TComponent")) + 12
                            : metrics.averageCharWidth() * (id == "TopicId" ? 4 : 8));
  row->layout()->addWidget(label);
  row->layout()->addWidget(edit);
  // Keeps the widget together with the state's own field, which refresh reads through this
  // pointer; that field must live as long as the view.
  fields_[name] = {edit, &field};
  labels_[name] = label;
  // textEdited comes from the user's typing and not from setText, so no test of refreshing_ is
  // needed.
  connect(edit, &QLineEdit::textEdited, this,
          [&field](const QString& text) { field.Text = ToAnsi(text); });
}

void TopicPanelView::addButton(QWidget* row, const char* name, const char* caption,
                               TPanelButton& button, const char* hint) {
  auto* b = new QToolButton(row);
  b->setObjectName(name);
  b->setText(tr(caption));
  b->setToolTip(tr(hint));
  b->setCheckable(true);
  // On a title bar the buttons go before its caption, in order.
  auto* box = qobject_cast<QBoxLayout*>(row->layout());
  // The new button is already a child of the row and is counted with the others. On a title
  // without tool buttons of its own, the first finds a count of 1 and goes to index 0, the second
  // finds 2 and goes to index 1, each still ahead of the caption.
  if (box != nullptr && row->objectName() != "TopPanel")
    box->insertWidget(
        static_cast<int>(row->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly).size()) - 1,
        b);
  else
    row->layout()->addWidget(b);
  buttons_[name] = {b, &button};
  connect(b, &QToolButton::toggled, this, [this, &button](bool down) {
    // Unlike textEdited, toggled is also raised by the setChecked call in refresh, hence the test.
    if (!refreshing_) button.Down = down;
  });
}

// Gives null for a name that was not added, so callers must test the result.
QLineEdit* TopicPanelView::field(const std::string& name) const {
  auto it = fields_.find(name);
  return it == fields_.end() ? nullptr : it->second.first;
}

QToolButton* TopicPanelView::button(const std::string& name) const {
  auto it = buttons_.find(name);
  return it == buttons_.end() ? nullptr : it->second.first;
}

void TopicPanelView::refresh() {
  const TTopicPanel& panel = TopicPanel();
  refreshing_ = true;
  if (topicLabel_ != nullptr) topicLabel_->setText(FromAnsi(panel.TopicLabel));
  if (glyph_ != nullptr) {
    if (panel.ComponentImage.empty())
      glyph_->clear();
    else
      glyph_->setPixmap(QPixmap(QString::fromLocal8Bit(ToNativePath(panel.ComponentImage))));
  }
  for (auto& [name, pair] : fields_) {
    auto [edit, field] = pair;
    // An equal text is left alone, which keeps the cursor where the user is typing. The comparison
    // uses the stored bytes, so a text altered by the conversion to the project's code page is
    // replaced by what was really stored.
    if (edit->text() != FromAnsi(field->Text)) {
      edit->setText(FromAnsi(field->Text));
      edit->setCursorPosition(0);  // a name too long for the field shows its start
    }
    // The groups field goes with the see-also box it stands on.
    edit->setEnabled(name == "TopicGroups" ? panel.SeeAlsoBoxEnabled : field->Enabled);
    edit->setVisible(field->Visible);
    if (QLabel* label = labels_[name]) {
      // Read back from the edit, so the label follows the special case of the groups field as
      // well.
      label->setEnabled(edit->isEnabled());
      label->setVisible(field->Visible);
    }
  }
  for (auto& [name, pair] : buttons_) {
    auto [b, state] = pair;
    b->setChecked(state->Down);
    b->setVisible(state->Visible);
    // The member flags are enabled and disabled together with the Delphi syntax title; the enabled
    // state of the context-help button is not touched here.
    const bool onFlagPanel = name != "ContextHelp";
    if (onFlagPanel) b->setEnabled(panel.DelphiSyntaxTitleEnabled);
  }
  if (QuorvelForm != nullptr) {
    for (const LinkBox& box : kLinkBoxes) {
      auto* combo = window_.findChild<QComboBox*>(box.name);
      if (combo == nullptr) continue;
      combo->setEditText(FromAnsi((QuorvelForm->*box.text).Text));
      combo->setVisible(panel.*box.visible);
      if (auto* label = window_.findChild<QLabel*>(box.label))
        label->setVisible(panel.*box.visible);
    }
  }
  FillList(window_.findChild<QListWidget*>("SeeAlsoList"), panel.SeeAlsoList);
  FillList(window_.findChild<QListWidget*>("KeyWordList"), panel.KeyWordList);
  // The lists' entry lines, which another topic empties.  Their own view
  // (app/linkviews) follows the change and sets the group's buttons.
  if (QuorvelForm != nullptr) {
    for (const auto& [name, entry] : {std::pair{"SeeAlsoEdit", &TQuorvelForm::SeeAlsoEdit},
                                      std::pair{"KeyWordEdit", &TQuorvelForm::KeyWordEdit}}) {
      auto* combo = window_.findChild<QComboBox*>(name);
      const QString text = FromAnsi((QuorvelForm->*entry).Text);
      // Set only when different, so that a refresh during typing does not move the cursor.
      if (combo != nullptr && combo->currentText() != text) combo->setEditText(text);
    }
  }
  if (QTabWidget* pages = window_.treePages();
      pages != nullptr && pages->currentIndex() != panel.Layout.ActiveTreePage)
    pages->setCurrentIndex(panel.Layout.ActiveTreePage);
  arrangeSplitters();
  // The store is restored when the window is first shown, then the panels
  // are arranged: the placement it read applies once.
  restorePlacement();
  refreshing_ = false;
}

// Sets the two Delphi captions, then sizes the syntax splitter and the example splitter in turn.
// For each pane it settles whether it shows, whether it is collapsed and how high it should be;
// the heights of the fixed panes are added up, and the pane aligned as Client gets the rest.
void TopicPanelView::arrangeSplitters() {
  const TTopicLayout& l = TopicPanel().Layout;
  for (const auto& [title, caption] :
       {std::pair{"DelphiSyntaxTitleCaption", &l.DelphiSyntaxCaption},
        std::pair{"DelphiExampleTitleCaption", &l.DelphiExampleCaption}})
    if (auto* label = window_.findChild<QLabel*>(title)) label->setText(FromAnsi(*caption));

  struct Pane {
    const char* editor;
    const TLanguagePanel* panel;
  };
  const Pane tabs[2][3] = {
      {{"DelphiSectionRtf", &l.DelphiPanel},
       {"BcbSectionRtf", &l.BcbSyntaxPanel},
       {"CsSectionRtf", &l.CsPanel}},
      {{"DelphiExampleRtf", &l.DelphiExamplePanel},
       {"BCBExampleRtf", &l.BcbExamplePanel},
       {"CsExampleRtf", &l.CsExamplePanel}},
  };
  for (const auto& panes : tabs) {
    QSplitter* splitter = nullptr;
    struct Placed {
      QWidget* pane;
      int size;
      bool client;
    };
    std::vector<Placed> placed;
    int fixed = 0;
    // Counts open editors only. With none open, the division below still has a divisor of 1.
    int shown = 0;
    for (const Pane& pane : panes) {
      SectionEditor* editor = window_.sectionEditor(pane.editor);
      if (editor == nullptr) continue;
      QSplitter* s = nullptr;
      QWidget* w = PaneOf(editor, &s);
      // A Delphi panel collapses to its title bar instead of hiding.
      const bool delphi = pane.panel == &l.DelphiPanel || pane.panel == &l.DelphiExamplePanel;
      // (ArrangeLanguagePanels empties its title when the view is off.)
      const bool collapsed =
          delphi &&
          (pane.panel == &l.DelphiPanel ? l.DelphiSyntaxCaption : l.DelphiExampleCaption).empty();
      const bool visible = delphi || pane.panel->Visible;
      // Collapsing hides the editor but not its pane, so the title bar remains on screen.
      editor->setVisible(!collapsed && visible);
      if (w == nullptr) continue;
      splitter = s;
      w->setVisible(visible);
      // A hidden pane adds nothing to the sums, and its entry in the splitter's size list stays as
      // it is.
      if (!visible) continue;
      // A collapsed pane is never the filling one, whatever its Align says: it gets the title
      // height and counts as fixed.
      const bool client = !collapsed && pane.panel->Align == TPanelAlign::Client;
      int size = collapsed ? l.DelphiTitleHeight : pane.panel->Height;
      if (!collapsed) ++shown;
      if (!client) fixed += size;
      placed.push_back({w, size, client});
    }
    // None of the three editors stands in a splitter, so there is nothing to size.
    if (splitter == nullptr) continue;
    // The panel aligned to fill takes what the others leave, and never less
    // than an equal share: an editor is always tall enough to type in.
    const int share = l.TabHeight / std::max(shown, 1);
    QList<int> sizes = splitter->sizes();
    for (Placed& p : placed) {
      // With a TabHeight of 300 and fixed panes of 100 and 50, the client gets 150. With fixed
      // panes of 150 and 120 only 30 would remain, so it gets the share of 300 / 3 = 100; the sum
      // is then 370, and QSplitter scales the sizes to the room it has.
      if (p.client) p.size = std::max(l.TabHeight - fixed, share);
      // The list of sizes follows the splitter's own order, so the position is asked for and not
      // taken from the table above.
      const int index = splitter->indexOf(p.pane);
      // A size of 0 would make QSplitter hide the pane, so 1 is the least.
      if (index >= 0 && index < sizes.size()) sizes[index] = std::max(p.size, 1);
    }
    splitter->setSizes(sizes);
  }
}

}  // namespace qv
