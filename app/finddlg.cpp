/*
 * Presents the find options in a modal dialog and connects it to the find code through FindHooks.
 * Calling the ExecuteFindDialog hook runs Execute, which sets the option buttons from
 * FindDlgState, shows the dialog and saves the settings afterwards. Accepting copies the widgets
 * back to that shared state before FindOkClick runs. The hooks are installed by the constructor
 * and cleared by the destructor, so they work only while the dialog exists.
 */
#include "app/finddlg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/ansitext.h"
#include "app/mainwindow.h"
#include "app/qtdialogs.h"
#include "app/richedit/sectioneditor.h"
#include "desk/findtopics.h"
#include "desk/topicpanel.h"

namespace qv {

namespace {

QGroupBox* RadioGroup(const QString& title, const char* name, QStringList items,
                      QButtonGroup*& group, QWidget* parent) {
  auto* box = new QGroupBox(title, parent);
  box->setObjectName(name);
  auto* layout = new QVBoxLayout(box);
  group = new QButtonGroup(box);
  for (int i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(items[i], box);
    // The button's id is its position in items, and FindDlgState stores these ids. Reordering the
    // captions would therefore change what a stored number selects.
    group->addButton(b, i);
    layout->addWidget(b);
  }
  return box;
}

}  // namespace

TFindDlg::TFindDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("FindDlg");
  setWindowTitle(tr("Find"));
  auto* layout = new QVBoxLayout(this);
  auto* textRow = new QHBoxLayout;
  textRow->addWidget(new QLabel(tr("Text to find"), this));
  findText_ = new QComboBox(this);
  findText_->setObjectName("FindTextCombo");
  findText_->setEditable(true);
  findText_->setInsertPolicy(QComboBox::NoInsert);
  textRow->addWidget(findText_, 1);
  layout->addLayout(textRow);

  auto* options = new QGroupBox(tr("Options"), this);
  auto* optionsLayout = new QVBoxLayout(options);
  caseCheck_ = new QCheckBox(tr("Case sensitive"), options);
  caseCheck_->setObjectName("CaseCheck");
  wordsCheck_ = new QCheckBox(tr("Whole words only"), options);
  wordsCheck_->setObjectName("WordsCheck");
  optionsLayout->addWidget(caseCheck_);
  optionsLayout->addWidget(wordsCheck_);
  direction_ = RadioGroup(tr("Direction"), "FindDirection", {tr("Forwards"), tr("Backwards")},
                          directionGroup_, this);
  scope_ = RadioGroup(tr("Find Scope"), "FindScope",
                      {tr("Components"), tr("Components + Text"), tr("Text")}, scopeGroup_, this);
  origin_ = RadioGroup(tr("Origin"), "FindOrigin", {tr("From current"), tr("Entire scope")},
                       originGroup_, this);
  auto* grid = new QHBoxLayout;
  grid->addWidget(options);
  grid->addWidget(direction_);
  layout->addLayout(grid);
  auto* grid2 = new QHBoxLayout;
  grid2->addWidget(scope_);
  grid2->addWidget(origin_);
  layout->addLayout(grid2);
  logFound_ = new QCheckBox(tr("Log all found"), this);
  logFound_->setObjectName("LogFound");
  logFound_->setVisible(false);
  logFound_->setEnabled(false);
  layout->addWidget(logFound_);

  auto* buttons = new QDialogButtonBox(this);
  ok_ = buttons->addButton(tr("Ok"), QDialogButtonBox::AcceptRole);
  ok_->setObjectName("FindOk");
  ok_->setDefault(true);
  ok_->setEnabled(false);  // until there is a text
  buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole)->setObjectName("FindCancel");
  AddHelpButton(buttons, kFindHelp)->setObjectName("FindHelp");
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &TFindDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(findText_, &QComboBox::editTextChanged, this, [this](const QString& text) {
    // The order matters: the text goes into the state, FindTextComboChange works on the state, and
    // then the OK flag is read back.
    FindDlgState().FindText = ToAnsiText(text);
    FindTextComboChange();
    ok_->setEnabled(FindDlgState().FindOkEnabled);
  });

  LoadFindSettings();
  FindHooks().ExecuteFindDialog = [this] { return Execute(); };
  // Qt keeps override cursors on a stack, so each call with true needs a matching call with false.
  FindHooks().SetBusyCursor = [](bool busy) {
    if (busy)
      QApplication::setOverrideCursor(Qt::WaitCursor);
    else
      QApplication::restoreOverrideCursor();
  };
  // The tab hook needs the main window's pages, so with any other parent it is left unset.
  if (auto* main = qobject_cast<MainWindow*>(parent)) {
    FindHooks().ShowSectionTab = [main](int slot) {
      // The slot gives an editor, and the tab to show is the page that contains it. An entry that
      // is not a SectionEditor, or is null, leaves the current tab alone.
      auto* editor = dynamic_cast<SectionEditor*>(TopicPanel().Editors[slot]);
      QTabWidget* pages = main->pageControl();
      if (editor == nullptr || pages == nullptr) return;
      for (int i = 0; i < pages->count(); ++i)
        if (pages->widget(i)->isAncestorOf(editor)) pages->setCurrentIndex(i);
    };
  }
}

TFindDlg::~TFindDlg() {
  // The hooks hold lambdas that captured this dialog and the main window, and must not be called
  // once the dialog is gone.
  TFindHooks& hooks = FindHooks();
  hooks.ExecuteFindDialog = nullptr;
  hooks.SetBusyCursor = nullptr;
  hooks.ShowSectionTab = nullptr;
}

void TFindDlg::FromState() {
  const TFindDlgState& d = FindDlgState();
  findText_->clear();
  for (const std::string& item : d.History) findText_->addItem(FromAnsiText(item));
  findText_->setEditText(FromAnsiText(d.FindText));
  caseCheck_->setChecked(d.CaseCheck);
  wordsCheck_->setChecked(d.WordsCheck);
  // The stored numbers must be existing ids, 0 or 1 for direction and origin and 0 to 2 for scope,
  // because button() returns null for others.
  directionGroup_->button(d.FindDirection)->setChecked(true);
  scopeGroup_->button(d.FindScope)->setChecked(true);
  originGroup_->button(d.FindOrigin)->setChecked(true);
  logFound_->setChecked(d.LogFound);
  scope_->setVisible(d.ScopeVisible);
  direction_->setVisible(d.DirectionVisible);
  origin_->setVisible(d.OriginVisible);
}

void TFindDlg::ToState() {
  TFindDlgState& d = FindDlgState();
  d.FindText = ToAnsiText(findText_->currentText());
  d.CaseCheck = caseCheck_->isChecked();
  d.WordsCheck = wordsCheck_->isChecked();
  // checkedId() is -1 when no button is checked; max turns that into 0, the first choice.
  d.FindDirection = std::max(directionGroup_->checkedId(), 0);
  d.FindScope = std::max(scopeGroup_->checkedId(), 0);
  d.FindOrigin = std::max(originGroup_->checkedId(), 0);
}

void TFindDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // FormActivate: the focus in the text, OK only with a text.
  findText_->setFocus();
  // Runs before FindOkEnabled is read, so the button shows the state as it stands after
  // activation.
  FindDlgFormActivate();
  ok_->setEnabled(FindDlgState().FindOkEnabled);
}

void TFindDlg::accept() {
  ToState();
  // With no text the dialog stays open, though the options have already been copied to the state.
  if (FindDlgState().FindText.empty()) return;
  // Runs while the dialog is still open, and so before Execute saves the settings.
  FindOkClick();
  QDialog::accept();
}

bool TFindDlg::Execute() {
  FromState();
  const bool ok = exec() == QDialog::Accepted;
  // Saves after a cancel as well. Changed check boxes and radio buttons are not in the state then,
  // since ToState runs only from accept(), but typed text is, because each edit writes it there.
  SaveFindSettings();
  return ok;
}

}  // namespace qv
