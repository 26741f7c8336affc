/*
 * Builds the widgets of the template page and keeps them in step with the TemplatesTab() state.
 * User actions store their value there and call its handlers; its OnChange runs Rebuild, which
 * copies the state back into the widgets with rebuilding_ set, so that signals raised by the
 * copying are not taken for user edits. The event filter adds what the signals do not carry: which
 * editor last got the focus, and Enter or Esc while a set is being named. The view also lends two
 * hooks and its editor pointers to shared state, and its destructor takes them back.
 */
#include "app/templatespageview.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/ansitext.h"
#include "app/richedit/sectioneditor.h"
#include "desk/findtopics.h"
#include "desk/insertfield.h"
#include "desk/templatestab.h"
#include "desk/topicpanel.h"

namespace qv {

namespace {

// "Create New Template File": a name without extension; Ok is the default
// button only while the name is not empty.
bool AskNewTemplateFileName(QWidget* parent, std::string& name) {
  // The incoming `name` is the proposed text. It is written on Ok only, so after a cancel the
  // caller still has its old value.
  QDialog dialog(parent);
  dialog.setObjectName("NewTemplateFile");
  dialog.setWindowTitle(QObject::tr("Create New Template File"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* group = new QGroupBox(QObject::tr("File Name - no extension"), &dialog);
  auto* groupLayout = new QVBoxLayout(group);
  auto* edit = new QLineEdit(FromAnsiText(name), group);
  edit->setObjectName("NewTemplateName");
  groupLayout->addWidget(edit);
  layout->addWidget(group);
  auto* buttons = new QDialogButtonBox(&dialog);
  QPushButton* ok = buttons->addButton(QObject::tr("Ok"), QDialogButtonBox::AcceptRole);
  QPushButton* cancel = buttons->addButton(QObject::tr("Cancel"), QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto defaults = [ok, cancel, edit] {
    // Blanks alone count as no name: Enter then presses Cancel, though Ok stays enabled for the
    // mouse.
    const bool named = !edit->text().trimmed().isEmpty();
    ok->setDefault(named);
    cancel->setDefault(!named);
  };
  QObject::connect(edit, &QLineEdit::textChanged, &dialog, defaults);
  // The text given to the constructor raised no signal here, so the first choice of default button
  // is made by hand.
  defaults();
  if (dialog.exec() != QDialog::Accepted) return false;
  name = ToAnsiText(edit->text());
  return true;
}

// Plain text as the page holds it (CR LF) and as the editor shows it.
QString ShownText(const std::string& bytes) {
  // toPlainText() gives LF line ends, so Rebuild can compare the texts only after this change:
  // "a\r\nb" becomes "a\nb". Left as CR LF, each page of several lines would look changed at each
  // rebuild.
  QString text = FromAnsiText(bytes);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text;
}

}  // namespace

TemplatesPageView::TemplatesPageView(QWidget* parent) : QWidget(parent) {
  setObjectName("TemplateEdit");
  TTemplatesTab& tab = TemplatesTab();
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QToolBar(this);
  bar->setObjectName("ToolBar4");
  bar->addAction(tr("New"), [] { TemplatesTab().NewTemplateClick(); })
      ->setToolTip(tr("Create New Template"));
  bar->addAction(tr("Copy"), [] { TemplatesTab().CopyTemplateButtonClick(); })
      ->setToolTip(tr("Copy current template to new template"));
  bar->addAction(tr("Save"), [] { TemplatesTab().SaveTemplateButtonClick(); })
      ->setToolTip(tr("Save modified Templates"));
  bar->addAction(tr("Insert Field"), [] { InsertFieldClick(); })
      ->setToolTip(tr("Insert Template field"));
  selTemplate_ = new QComboBox(this);
  selTemplate_->setObjectName("SelTemplate");
  selTemplate_->setToolTip(tr("Select Template to edit"));
  selTemplate_->installEventFilter(this);
  bar->addWidget(selTemplate_);
  selOutput_ = new QComboBox(this);
  selOutput_->setObjectName("SelOutputTemplate");
  selOutput_->setToolTip(tr("Select output type of template"));
  // The output kinds are read once, here; Rebuild only moves the current index.
  for (int i = 0; i < tab.SelOutputTemplate.Items.Count(); ++i)
    selOutput_->addItem(FromAnsiText(tab.SelOutputTemplate.Items.Strings(i)));
  bar->addWidget(selOutput_);
  layout->addWidget(bar);

  auto* split = new QSplitter(Qt::Horizontal, this);
  pages_ = new QTabWidget(split);
  pages_->setObjectName("TemplatePage");
  pages_->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
  viewRtf_ = new QTextEdit(split);
  viewRtf_->setObjectName("ViewRtf");
  viewRtf_->setReadOnly(true);
  viewRtf_->setVisible(false);
  layout->addWidget(split, 1);

  // QComboBox::activated comes from a user's choice and not from setCurrentIndex, so Rebuild does
  // not set this off.
  connect(selOutput_, &QComboBox::activated, this, [](int index) {
    TemplatesTab().SelOutputTemplate.ItemIndex = index;
    TemplatesTab().SelOutputTemplateChange();
  });
  connect(selTemplate_, &QComboBox::activated, this, [this](int) {
    if (rebuilding_) return;
    TemplatesTab().SelTemplate.Text = ToAnsiText(selTemplate_->currentText());
    TemplatesTab().SelTemplateClick();
  });
  // The signal also comes from addTab, removeTab and setCurrentIndex. Without the guard, the first
  // tab added in Rebuild would set ActivePage to 0 before a stored 2 could be applied.
  connect(pages_, &QTabWidget::currentChanged, this, [this](int index) {
    if (!rebuilding_) TemplatesTab().ActivePage = index;
  });
  connect(pages_->tabBar(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu(this);
    menu.addAction(tr("Add Template File"), [] { TemplatesTab().AddTemplateFileClick(); });
    menu.addAction(tr("Copy Template File"), [] { TemplatesTab().CopyTemplateFile1Click(); });
    menu.addAction(tr("Delete Template File"), [] { TemplatesTab().DeleteTemplateFileClick(); });
    menu.exec(pages_->tabBar()->mapToGlobal(at));
  });

  TTemplatesHooks& hooks = TemplatesHooks();
  hooks.AskNewTemplateFileName = [this](std::string& name) {
    return AskNewTemplateFileName(this, name);
  };
  hooks.FocusTemplateEditor = [this] {
    if (SectionEditor* e = editor(pages_->currentIndex())) e->setFocus();
  };
  // Kept for the destructor: the lambda holds `this`, so the subscription must not outlast the
  // view.
  subscription_ = tab.OnChange.Subscribe([this] { Rebuild(); });
  Rebuild();
}

TemplatesPageView::~TemplatesPageView() {
  TemplatesTab().OnChange.Unsubscribe(subscription_);
  TTemplatesHooks& hooks = TemplatesHooks();
  hooks.AskNewTemplateFileName = nullptr;
  hooks.FocusTemplateEditor = nullptr;
  // The editors still exist here, as Qt deletes child widgets after this body has run.
  for (SectionEditor* e : editors_)
    if (TopicPanel().CurrentEditor == e) TopicPanel().CurrentEditor = nullptr;
}

SectionEditor* TemplatesPageView::editor(int page) const {
  // The tab widget's index is -1 while it has no tabs; that gives null too.
  return page >= 0 && page < static_cast<int>(editors_.size()) ? editors_[page] : nullptr;
}

bool TemplatesPageView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    // The editor enter handler: insert field and find use the last editor.
    for (SectionEditor* e : editors_)
      if (watched == e) {
        TopicPanel().CurrentEditor = e;
        FindControlEntered(TFindControl::SectionEditor, e);
      }
  }
  // The keys of a set being named reach the combo's line edit first.
  const bool combo = watched == selTemplate_ ||
                     (selTemplate_->lineEdit() != nullptr && watched == selTemplate_->lineEdit());
  if (combo && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const int code = key->key() == Qt::Key_Escape                                  ? kEscapeKey
                     : key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ? kEnterKey
                                                                                   : 0;
    if (code != 0 && TemplatesTab().SelTemplateEditable) {
      // Typing in the combo is not followed key by key, so the state gets the text just before
      // SelTemplateKeyDown works with it.
      TemplatesTab().SelTemplate.Text = ToAnsiText(selTemplate_->currentText());
      // A key the state has used stops here; otherwise the combo handles it in its own way.
      if (TemplatesTab().SelTemplateKeyDown(code)) return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TemplatesPageView::Rebuild() {
  TTemplatesTab& tab = TemplatesTab();
  rebuilding_ = true;
  selOutput_->setCurrentIndex(tab.SelOutputTemplate.ItemIndex);
  selTemplate_->clear();
  for (int i = 0; i < tab.SelTemplate.Items.Count(); ++i)
    selTemplate_->addItem(FromAnsiText(tab.SelTemplate.Items.Strings(i)));
  selTemplate_->setEditable(tab.SelTemplateEditable);
  if (tab.SelTemplateEditable) {
    // The line edit exists only after setEditable(true), and Qt deletes it when the combo goes
    // back to a plain list, so the filter is installed at each rebuild. Installing it twice on the
    // same object does not make it run twice.
    selTemplate_->lineEdit()->installEventFilter(this);
    // Comes after the filling, because the first item added to an empty combo becomes current and
    // puts its own text into the line.
    selTemplate_->setEditText(FromAnsiText(tab.SelTemplate.Text));
    selTemplate_->setFocus();
  } else {
    // With an ItemIndex of -1 this undoes the combo's own choice of its first item.
    selTemplate_->setCurrentIndex(tab.SelTemplate.ItemIndex);
  }
  viewRtf_->setVisible(tab.ViewRtfVisible);
  if (!tab.ViewRtfVisible) viewRtf_->clear();

  // Pages: an editor per page, kept while the page keeps its place.
  while (static_cast<int>(editors_.size()) > static_cast<int>(tab.Pages.size())) {
    // Surplus pages go from the end: with five editors and three pages, tabs 4 and 3 are removed.
    // CurrentEditor is cleared before the delete, so that insert field and find are not left with
    // a dead pointer.
    SectionEditor* e = editors_.back();
    if (TopicPanel().CurrentEditor == e) TopicPanel().CurrentEditor = nullptr;
    pages_->removeTab(pages_->count() - 1);
    // removeTab only takes the page out of the tab widget and does not delete it.
    delete e;
    editors_.pop_back();
  }
  for (size_t i = 0; i < tab.Pages.size(); ++i) {
    const TTemplatePage& page = *tab.Pages[i];
    if (i >= editors_.size()) {
      // Made without a parent; addTab below hands it to the tab widget.
      auto* e = new SectionEditor;
      // A template editor: its own menu, no ruler indents, and its undo
      // never touches the project's modified mark.
      e->SetTemplateEditor(true);
      e->SetPlainTextMode(true);
      e->setContextMenuPolicy(Qt::CustomContextMenu);
      connect(e, &QWidget::customContextMenuRequested, this, [this, e](const QPoint& at) {
        auto* menu = window()->findChild<QMenu*>(QStringLiteral("TemplatePopup"));
        if (menu == nullptr) return;
        // Taking the focus runs eventFilter, which makes this the CurrentEditor before a menu
        // command can act on it.
        e->setFocus(Qt::MouseFocusReason);
        menu->popup(e->viewport()->mapToGlobal(at));
      });
      e->setAcceptDrops(false);
      e->setTabChangesFocus(false);
      e->installEventFilter(this);
      // The number can be fixed at creation, since editors are added and removed at the end only:
      // editor i serves page i for its whole life.
      const int index = static_cast<int>(i);
      connect(e, &QTextEdit::textChanged, this, [this, e, index] {
        if (!rebuilding_) TemplatesTab().TemplateRtfChange(index, ToAnsiText(e->toPlainText()));
      });
      editors_.push_back(e);
      pages_->addTab(e, QString());
    }
    SectionEditor* e = editors_[i];
    pages_->setTabText(static_cast<int>(i), FromAnsiText(page.Caption()));
    const QString shown = ShownText(page.Text);
    // Typing has already stored its text through TemplateRtfChange. Setting the same text again
    // would throw away the cursor position and the undo steps.
    if (e->toPlainText() != shown) {
      e->setPlainText(shown);
      e->ClearUndo();
    }
  }
  // Has to follow the loops above: QTabWidget ignores an index for which it has no tab yet.
  pages_->setCurrentIndex(tab.ActivePage);
  pages_->setVisible(tab.TemplatePageVisible);
  rebuilding_ = false;
}

}  // namespace qv
