/*
 * Shows the fields of a TOptionsForm as a Qt dialog and puts the user's input back into them. The
 * form holds the state: an input control is bound by a signal handler that stores into its field
 * and by a refresher that copies the field back to the widget. A user action normally stores its
 * value, runs the form's handler and then calls Refresh, which updates the tree and runs the
 * refreshers with refreshing_ set, so that signals raised by the update are not taken for input.
 * The dialog is built once, one page per page number, and Run shows it. TOptionsDialogInstall
 * hooks it and the window sizing dialog into the program for as long as it lives.
 */
#include "app/optionsdialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>

#include "platform/codepage.h"
#include "platform/dialogs.h"
#include "platform/i18n.h"

namespace qv {

namespace {

// The form's strings are Windows-1252 bytes and Qt's are Unicode, so text passes through Q on its
// way to a widget and through W on its way back.
QString Q(const std::string& bytes) { return QString::fromUtf8(Win1252ToUtf8(bytes)); }
std::string W(const QString& text) { return Utf8ToWin1252(text.toUtf8().toStdString()); }
// The result of _() goes through Q as well, so a translation has to arrive here as Windows-1252
// bytes.
QString Tr(const char* text) { return Q(_(text)); }

// A memo's text with CR LF line ends, as the stored texts keep them.
std::string MemoText(const QPlainTextEdit* memo) {
  // toPlainText gives bare LF line ends, so "a", LF, "b" comes out as "a", CR, LF, "b".
  std::string text = W(memo->toPlainText());
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}
// The reverse of MemoText: drops the CRs, since the edit works with LF alone. Text with CR LF line
// ends survives the round trip unchanged, which the compare in Memo's refresher counts on.
QString MemoShown(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '\r') out += c;
  return Q(out);
}

// A Windows colour value as the screen shows it; system colours through the palette.
QColor ColourOf(TColor c) {
  // The top bit marks a system colour and the low byte is then its index: 0x80000018 gives 0x18,
  // the tooltip background. An index not listed here falls back to the window colour.
  if (c & 0x80000000u) {
    const QPalette palette = QGuiApplication::palette();
    switch (c & 0xFF) {
      case 0x05:
        return palette.color(QPalette::Base);
      case 0x08:
        return palette.color(QPalette::Text);
      case 0x0D:
        return palette.color(QPalette::Highlight);
      case 0x0F:
        return palette.color(QPalette::Button);
      case 0x18:
        return palette.color(QPalette::ToolTipBase);
      default:
        return palette.color(QPalette::Window);
    }
  }
  // Red is in the lowest byte and blue in the third, the reverse of the usual RRGGBB: 0x000080
  // gives red 128, green 0, blue 0, which is maroon.
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

struct NamedColour {
  const char* name;
  TColor value;
};
// Values are written blue, green, red from the left, so Navy is 0x800000 and Red is 0x0000FF.
constexpr NamedColour kColours[] = {
    {"Black", 0x000000},  {"Maroon", 0x000080},  {"Green", 0x008000}, {"Olive", 0x008080},
    {"Navy", 0x800000},   {"Purple", 0x800080},  {"Teal", 0x808000},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0x0000FF},     {"Lime", 0x00FF00},  {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00},  {"White", 0xFFFFFF},
};
// System colours, offered with their Windows values.
constexpr NamedColour kSystemColours[] = {
    {"Info Background", 0x80000018}, {"Window", 0x80000005},    {"Button Face", 0x8000000F},
    {"Window Text", 0x80000008},     {"Highlight", 0x8000000D},
};

// Fills the box once, when its page is built. The swatch of a system colour is therefore the
// palette's colour at that moment.
void FillColours(QComboBox* box, bool system) {
  auto add = [box](const NamedColour& c) {
    QPixmap swatch(12, 12);
    swatch.fill(ColourOf(c.value));
    // The colour is kept as uint item data. ShowColour looks it up by that data, and the handler
    // in Colour reads it back, so the names are for display alone.
    box->addItem(QIcon(swatch), QString::fromLatin1(c.name), QVariant::fromValue<uint>(c.value));
  };
  for (const auto& c : kColours) add(c);
  if (system)
    for (const auto& c : kSystemColours) add(c);
}

// Selects the item for a value and adds one if the list has none. The added item stays in the box,
// so the next call with that value finds it and makes no second one.
void ShowColour(QComboBox* box, TColor value) {
  int index = box->findData(QVariant::fromValue<uint>(value));
  if (index < 0) {
    // Eight hex digits padded with zeros: 0x123456 becomes "$00123456". A system colour in a box
    // filled without them is shown this way too, for example as "$80000005".
    box->addItem(QString("$%1").arg(value, 8, 16, QChar('0')), QVariant::fromValue<uint>(value));
    index = box->count() - 1;
  }
  box->setCurrentIndex(index);
}

// Refills the box only when the texts differ. Refresh runs after nearly every action, and clearing
// each time would lose the current item and, in an editable box, the text being typed.
void ShowItems(QComboBox* box, const TStringList& items) {
  bool same = box->count() == items.Count();
  // Putting same in the loop condition stops at the first difference, and skips the loop
  // altogether when the counts differ, so both lists are indexed within range.
  for (int i = 0; same && i < items.Count(); ++i) same = box->itemText(i) == Q(items[i]);
  if (same) return;
  box->clear();
  for (const auto& item : items) box->addItem(Q(item));
}

// The same for a list widget; here leaving an equal list alone keeps the selection and the scroll
// position.
void ShowItems(QListWidget* list, const TStringList& items) {
  bool same = list->count() == items.Count();
  for (int i = 0; same && i < items.Count(); ++i) same = list->item(i)->text() == Q(items[i]);
  if (same) return;
  list->clear();
  for (const auto& item : items) list->addItem(Q(item));
}

}  // namespace

// Makes the controls of one page and binds each to its field.
struct TOptionsDialog::Builder {
  // The builder is a local of the dialog's constructor, but the lambdas it makes live as long as
  // the dialog. They capture the dialog and the bound fields, not the builder, so the form has to
  // outlive the dialog.
  TOptionsDialog& d;
  QWidget* page = nullptr;
  QVBoxLayout* layout = nullptr;

  // After a user action: the handler, then the whole view again.
  std::function<void()> Act(std::function<void()> handler) {
    // Copies the address of the dialog into the closure; capturing this would leave a pointer to a
    // builder that is gone by the first click.
    TOptionsDialog* dlg = &d;
    return [dlg, handler] {
      if (dlg->refreshing_) return;
      // An empty handler is allowed and leaves just the refresh. Callers store the new value in
      // the field before calling this, so that the handler sees it.
      if (handler) handler();
      dlg->Refresh();
    };
  }
  // Refreshers run in the order they were added, under refreshing_. They should copy from field to
  // widget and leave the fields alone.
  void Refresher(std::function<void()> f) { d.refreshers_.push_back(std::move(f)); }

  // Starts a page; controls added after this go into its layout unless they are given another one.
  void StartPage(int number, QVBoxLayout* into = nullptr) {
    page = new QWidget;
    page->setObjectName(kOptionsPages[number].Name);
    layout = into != nullptr ? into : new QVBoxLayout(page);
    // The stack index has to equal the page number, because ActivePage is used as the index. That
    // holds as long as pages are started in ascending order from 0.
    d.pages_->insertWidget(number, page);
  }
  // The stretch takes up the spare height and keeps the controls together at the top.
  void EndPage() { layout->addStretch(); }

  // Binds a check box. The box is captured by reference, so the field must stay at its address
  // while the dialog exists; the same goes for the other binding methods.
  QCheckBox* Check(const char* name, const char* caption, TCheckBox& box,
                   std::function<void()> handler = {}, QLayout* into = nullptr) {
    auto* w = new QCheckBox(Tr(caption));
    w->setObjectName(name);
    (into ? into : layout)->addWidget(w);
    auto act = Act(handler);
    QObject::connect(w, &QCheckBox::toggled, &d, [dlg = &d, &box, act](bool on) {
      // toggled fires for setChecked too, so without this test the refresher's own call would
      // count as a click.
      if (dlg->refreshing_) return;
      box.Checked = on;
      act();
    });
    Refresher([w, &box] {
      w->setChecked(box.Checked);
      w->setEnabled(box.Enabled);
      w->setVisible(box.Visible);
    });
    return w;
  }

  // Binds a line edit that stores and refreshes at every keystroke.
  QLineEdit* Edit(const char* name, const char* label, TEdit& edit,
                  std::function<void()> handler = {}, QLayout* into = nullptr) {
    auto* w = new QLineEdit;
    w->setObjectName(name);
    Labelled(label, w, into);
    auto act = Act(handler);
    // textEdited is raised by typing and not by setText, so the refresher cannot set it off and no
    // test of refreshing_ is needed before storing.
    QObject::connect(w, &QLineEdit::textEdited, &d, [&edit, act](const QString& text) {
      edit.Text = W(text);
      act();
    });
    Refresher([w, &edit] {
      // setText moves the cursor to the end, so it is called only on a real difference. Both sides
      // are compared in the stored encoding, so text just typed equals the field and the cursor
      // stays where it is.
      if (W(w->text()) != edit.Text) w->setText(Q(edit.Text));
      w->setEnabled(edit.Enabled);
    });
    return w;
  }

  // A number edit of the window page: digits only; leaving it stores the line.
  QLineEdit* Number(const char* name, const char* label, TMemo& edit, QFormLayout* into) {
    auto* w = new QLineEdit;
    w->setObjectName(name);
    // Besides refusing letters, the validator keeps the range to 0 through 999999.
    w->setValidator(new QIntValidator(0, 999999, w));
    into->addRow(Tr(label), w);
    QObject::connect(w, &QLineEdit::textEdited, &d,
                     [&edit](const QString& t) { edit.Text = W(t); });
    // Typing 100 passes through 1 and 10. Those reach the field, but this edit calls
    // SaveWindowChanges only when editing is finished.
    QObject::connect(w, &QLineEdit::editingFinished, &d, Act([] { SaveWindowChanges(); }));
    Refresher([w, &edit] {
      if (W(w->text()) != edit.Text) w->setText(Q(edit.Text));
      w->setReadOnly(edit.ReadOnly);
    });
    return w;
  }

  // Binds a multi-line edit to a plain string. readOnly may be null, and the edit then stays
  // writable; otherwise the flag is read again at each refresh.
  QPlainTextEdit* Memo(const char* name, const char* label, std::string& text, bool* readOnly,
                       std::function<void()> handler = {}) {
    auto* w = new QPlainTextEdit;
    w->setObjectName(name);
    Labelled(label, w, nullptr);
    auto act = Act(handler);
    QObject::connect(w, &QPlainTextEdit::textChanged, &d, [dlg = &d, w, &text, act] {
      // textChanged also fires for setPlainText in the refresher, so the test must come before the
      // field is written.
      if (dlg->refreshing_) return;
      text = MemoText(w);
      act();
    });
    Refresher([w, &text, readOnly] {
      // Compared in the stored form, with CR LF. Setting equal text again would throw the cursor
      // back to the start at each key typed.
      if (MemoText(w) != text) w->setPlainText(MemoShown(text));
      if (readOnly) w->setReadOnly(*readOnly);
    });
    return w;
  }

  // Binds a radio group. The buttons are made from group.Items once, so the items must be filled
  // in before the dialog is built, and later changes to them do not show.
  QGroupBox* Radio(const char* name, const char* caption, TRadioGroup& group,
                   std::function<void()> handler = {}) {
    auto* box = new QGroupBox(Tr(caption));
    box->setObjectName(name);
    auto* inner = new QVBoxLayout(box);
    auto* buttons = new QButtonGroup(box);
    for (int i = 0; i < static_cast<int>(group.Items.size()); ++i) {
      // Qt would take "&" as the mark of a shortcut key, so it is removed from the caption.
      auto* b = new QRadioButton(Q(group.Items[i]).replace('&', QString()));
      inner->addWidget(b);
      // The id is the position in Items, so a clicked id can be stored as ItemIndex directly.
      buttons->addButton(b, i);
    }
    layout->addWidget(box);
    auto act = Act(handler);
    QObject::connect(buttons, &QButtonGroup::idClicked, &d, [&group, act](int id) {
      group.ItemIndex = id;
      act();
    });
    Refresher([buttons, &group] {
      // An ItemIndex with no button, such as -1, gives null here and leaves the buttons as they
      // were.
      if (QAbstractButton* b = buttons->button(group.ItemIndex)) b->setChecked(true);
    });
    return box;
  }

  // Binds a combo box. Choosing an item stores both its index and its text and runs the handler;
  // typing into an editable box stores the text alone, with no handler and no refresh.
  QComboBox* Combo(const char* name, const char* label, TComboBox& combo, bool editable,
                   std::function<void()> handler = {}, QLayout* into = nullptr) {
    auto* w = new QComboBox;
    w->setObjectName(name);
    w->setEditable(editable);
    Labelled(label, w, into);
    auto act = Act(handler);
    QObject::connect(w, &QComboBox::activated, &d, [dlg = &d, w, &combo, act](int index) {
      if (dlg->refreshing_) return;
      combo.ItemIndex = index;
      combo.Text = W(w->itemText(index));
      act();
    });
    if (editable)
      QObject::connect(w, &QComboBox::editTextChanged, &d, [dlg = &d, &combo](const QString& text) {
        // This signal also comes when the refresher changes the items or the index, and would then
        // overwrite the stored text with an item's text.
        if (!dlg->refreshing_) combo.Text = W(text);
      });
    Refresher([w, &combo, editable] {
      // The order matters: items first, since the index refers to them, then the index, then the
      // text. setCurrentIndex puts the item's text in the edit, so free text has to be restored
      // after it.
      ShowItems(w, combo.Items);
      w->setCurrentIndex(combo.ItemIndex);
      if (editable && W(w->currentText()) != combo.Text) w->setEditText(Q(combo.Text));
      w->setEnabled(combo.Enabled);
    });
    return w;
  }

  // Binds a single-selection list. The row is -1 when no item is current, and it is passed on to
  // ItemIndex like that, so handlers have to expect it.
  QListWidget* List(const char* name, const char* label, TListBox& list,
                    std::function<void()> handler) {
    auto* w = new QListWidget;
    w->setObjectName(name);
    Labelled(label, w, nullptr);
    auto act = Act(handler);
    QObject::connect(w, &QListWidget::currentRowChanged, &d, [dlg = &d, &list, act](int row) {
      // Refilling the list and setting its row in the refresher both raise this signal.
      if (dlg->refreshing_) return;
      list.ItemIndex = row;
      act();
    });
    Refresher([w, &list] {
      ShowItems(w, list.Items);
      w->setCurrentRow(list.ItemIndex);
    });
    return w;
  }

  // Binds a push button. It has no value to store, so a click goes straight to Act.
  QPushButton* Button(const char* name, const char* caption, TButton& button,
                      std::function<void()> handler, QLayout* into = nullptr) {
    auto* w = new QPushButton(Tr(caption));
    w->setObjectName(name);
    // In a QDialog, push buttons are auto-default unless told otherwise and take over Enter when
    // focused. Here the Default field alone decides which button has it.
    w->setAutoDefault(false);
    (into ? into : layout)->addWidget(w);
    QObject::connect(w, &QPushButton::clicked, &d, Act(std::move(handler)));
    Refresher([w, &button] {
      w->setEnabled(button.Enabled);
      w->setVisible(button.Visible);
      w->setDefault(button.Default);
    });
    return w;
  }

  // Binds a colour box. With a null enabled pointer the box stays enabled; system adds the Windows
  // system colours to the list.
  QComboBox* Colour(const char* name, const char* label, TColor& colour, bool* enabled, bool system,
                    std::function<void()> handler, QLayout* into = nullptr) {
    auto* w = new QComboBox;
    w->setObjectName(name);
    FillColours(w, system);
    Labelled(label, w, into);
    auto act = Act(handler);
    // activated comes from the user's choice and not from setCurrentIndex, so ShowColour in the
    // refresher does not end up here.
    QObject::connect(w, &QComboBox::activated, &d, [w, &colour, act](int index) {
      colour = w->itemData(index).toUInt();
      act();
    });
    Refresher([w, &colour, enabled] {
      ShowColour(w, colour);
      if (enabled) w->setEnabled(*enabled);
    });
    return w;
  }

  // Makes a coloured preview. It takes input from nobody and just follows the colour it refers to
  // at each refresh.
  QLabel* Panel(const char* name, const char* caption, const TColor& colour, QLayout* into) {
    auto* w = new QLabel(Tr(caption));
    w->setObjectName(name);
    // Without this a label does not paint its background, and the palette colour set below would
    // not be seen.
    w->setAutoFillBackground(true);
    w->setMinimumHeight(28);
    into->addWidget(w);
    Refresher([w, &colour] {
      QPalette p = w->palette();
      p.setColor(QPalette::Window, ColourOf(colour));
      w->setPalette(p);
    });
    return w;
  }

  // Puts a label before the widget in the same layout: above it in a column, to its left in a row.
  // A null or empty label adds nothing.
  void Labelled(const char* label, QWidget* w, QLayout* into) {
    QLayout* target = into ? into : layout;
    if (label != nullptr && *label != '\0') {
      auto* l = new QLabel(Tr(label));
      // With a buddy set, an "&" in the label works as a shortcut that moves the focus to the
      // widget, as in "Separate &index entries".
      l->setBuddy(w);
      target->addWidget(l);
    }
    target->addWidget(w);
  }

  // "Files Created" with its "Languages Created" group.
  void FilesCreated(const char* prefix, TRadioGroup& group, TGroupBox& languages, TCheckBox& delphi,
                    TCheckBox& cpp, TCheckBox& cs) {
    // Object names are made from the prefix: "Win" gives "WinFilesCreated" and "WinDelphiCheck".
    // The joined strings are temporaries, which is enough because Qt copies them into the object
    // name.
    const std::string p = prefix;
    Radio((p + "FilesCreated").c_str(), "Files Created", group,
          [] { OptionsForm->FilesCreatedClick(); });
    auto* box = new QGroupBox(Tr("Languages Created"));
    auto* inner = new QHBoxLayout(box);
    layout->addWidget(box);
    for (auto [suffix, check] :
         {std::pair{"DelphiCheck", &delphi}, {"CppCheck", &cpp}, {"CsCheck", &cs}}) {
      // The caption is chosen by the address of the field, so it stays with its box whatever the
      // order of the pairs above.
      const char* caption = check == &delphi ? "Delphi" : check == &cpp ? "C++" : "C#";
      Check((p + suffix).c_str(), caption, *check, {}, inner);
    }
    // The languages group follows its own Visible field, so a click handler can show or hide it
    // without knowing the widget.
    Refresher([box, &languages] { box->setVisible(languages.Visible); });
  }

  // The pages, one builder each, in page-number order (kOptionsPages).
  using PageBuilder = void (Builder::*)();
  // Indexed by page number; the constructor calls entry n to fill page n.
  static const PageBuilder kPages[kOptionsPageCount];

  // Project
  void ProjectPage() {
    TOptionsForm& o = d.form_;
    Edit("HelpFileTitle", "Help File Title", o.HelpFileTitle)->setToolTip(Tr("Title of Help file"));
    Edit("HelpFileCopyright", "Help File Copyright", o.HelpFileCopyright);
    Edit("HelpFileCitation", "If users Paste or Print\r\nHelp text: Display", o.HelpFileCitation);
    // Editable, so a topic that is not in the list can be typed in.
    Combo("HelpFileDefaultTopic", "Default Topic", o.HelpFileDefaultTopic, true)
        ->setToolTip(Tr("Topic displayed when help file opened"));
  }

  // WinHelp File
  void WinHelpFilePage() {
    TOptionsForm& o = d.form_;
    FilesCreated("Win", o.WinFilesCreated, o.WinLanguagesGroup, o.WinDelphiCheck, o.WinCppCheck,
                 o.WinCsCheck);
    Check("HelpIgnorePropGetSet", "Don't add property getters/setters to property syntax",
          o.HelpIgnorePropGetSet);
    Check("HelpAddEventTypes", "Add event types to event prototypes", o.HelpAddEventTypes);
    Check("HelpIgnoreProtectedMethods", "Don't add protected methods",
          o.HelpIgnoreProtectedMethods);
    Check("CreateHelpIfErrors", "Create Help File even if errors", o.CreateHelpIfErrors);
    Check("ContentsBrowseSeq", "Browse sequences from contents tree", o.ContentsBrowseSeq);
    Check("DontCompress", "Don't compress help file (reduces compile time)", o.DontCompress);
    Check("SingleVclVersion", "Help file is VCL version independent", o.SingleVclVersion);
    // Stays hidden because Combo's refresher sets the enabled state but never the visibility. The
    // empty label means that no caption is left behind.
    Combo("WinHelpTemplate", "", o.WinHelpTemplate, false)->setVisible(false);
  }

  // HtmlHelp (not reachable)
  void HtmlHelpPage() {
    // The page is built although it cannot be reached, because it holds its place in the stack.
    // Without it, the pages after it would no longer sit at the index that ActivePage gives.
    TOptionsForm& o = d.form_;
    FilesCreated("HtmlHlp", o.HtmlHlpFilesCreated, o.HtmlHlpLanguagesGroup, o.HtmlHlpDelphiCheck,
                 o.HtmlHlpCppCheck, o.HtmlHlpCsCheck);
    Combo("HtmlHelpTemplate", "Template", o.HtmlHelpTemplate, false);
  }

  // Manual (not reachable)
  void ManualPage() {
    TOptionsForm& o = d.form_;
    FilesCreated("Man", o.ManFilesCreated, o.ManLanguagesGroup, o.ManDelphiCheck, o.ManCppCheck,
                 o.ManCsCheck);
    Combo("ManualTemplate", "Template", o.ManualTemplate, false);
  }

  // Html Export
  void HtmlExportPage() {
    TOptionsForm& o = d.form_;
    FilesCreated("Html", o.HtmlFilesCreated, o.HtmlLanguagesGroup, o.HtmlDelphiCheck,
                 o.HtmlCppCheck, o.HtmlCsCheck);
    Combo("HtmlTemplate", "Template", o.HtmlTemplate, false)
        ->setToolTip(Tr("Template used to create Html export files"));
    Edit("WebOutputDir", "Output Directory (under topic file directory)", o.WebOutputDir);
  }

  // View
  void ViewPage() {
    TOptionsForm& o = d.form_;
    {
      auto* group = new QGroupBox(Tr("Unfinished = empty"));
      auto* inner = new QVBoxLayout(group);
      layout->addWidget(group);
      Check("CheckOverview", "Overview", o.CheckOverview, {}, inner);
      Check("CheckDelphiSyntax", "Delphi Syntax", o.CheckDelphiSyntax, {}, inner);
      Check("CheckBcbSyntax", "C++ Syntax", o.CheckBcbSyntax, {}, inner);
      Check("CheckDescription", "Description", o.CheckDescription, {}, inner);
      Check("CheckComponent", "Check Component", o.CheckComponent, CheckComponentClick, inner);
      Check("NoComponentSyntax", "No Component Syntax", o.NoComponentSyntax, {}, inner);
      Check("CheckCsSyntax", "C# Syntax", o.CheckCsSyntax, {}, inner);
    }
    // No system colours are offered here, and the null pointer leaves the box enabled at all
    // times.
    Colour("UnfinishedNodeColor", "Unfinished Node", o.UnfinishedNodeColor.SelectionColor, nullptr,
           false, {});
  }

  // Extra Help Files
  void ExtraHelpFilesPage() {
    TOptionsForm& o = d.form_;
    layout->addWidget(
        new QLabel(Tr("Note: VCL help \r\nfiles are \r\nautomatically \r\nadded if required.")));
    {
      auto* row = new QHBoxLayout;
      layout->addLayout(row);
      Button("AddFile", "Add File(s)...", o.AddFile, AddFileClick, row);
      Button("DelFile", "Remove File(s)", o.DelFile, DelFileClick, row);
    }
    {
      // Bound by hand because List handles one selected row, while this field keeps a flag for
      // each file.
      auto* list = new QListWidget;
      list->setObjectName("HelpFileList");
      list->setSelectionMode(QAbstractItemView::ExtendedSelection);
      layout->addWidget(list);
      QObject::connect(list, &QListWidget::itemSelectionChanged, &d, [dlg = &d, list] {
        if (dlg->refreshing_) return;
        TMultiListBox& files = dlg->form_.HelpFileList;
        // Starts again with one false flag per file, then copies the widget's selection. With
        // three files and the first and last picked, the flags become true, false, true.
        files.Selected.assign(files.Items.Count(), false);
        for (int i = 0; i < list->count() && i < files.Items.Count(); ++i)
          files.Selected[i] = list->item(i)->isSelected();
        files.ItemIndex = list->currentRow();
        HelpFileListClick();
        dlg->Refresh();
      });
      Refresher([list, &files = o.HelpFileList] {
        ShowItems(list, files.Items);
        // Each setSelected can raise itemSelectionChanged. The test of refreshing_ in the handler
        // above keeps a half-restored selection from being written back.
        for (int i = 0; i < list->count(); ++i) list->item(i)->setSelected(files.IsSelected(i));
      });
    }
  }

  // Importing
  void ImportingPage() {
    TOptionsForm& o = d.form_;
    {
      auto* group = new QGroupBox(Tr("Property Getters/Setters"));
      auto* inner = new QVBoxLayout(group);
      layout->addWidget(group);
      Check("IgnorePropFuncs", "Don't add functions to methods sect", o.IgnorePropFuncs, {}, inner);
      Check("ImportIgnoreGetSet", "Don't add to property syntax", o.ImportIgnoreGetSet, {}, inner);
      auto* grid = new QGridLayout;
      layout->addLayout(grid);
      const char* columns[] = {"Import Protected", "Import Private", "Import Locals"};
      for (int c = 0; c < 3; ++c) grid->addWidget(new QLabel(Tr(columns[c])), 0, c + 1);
      grid->addWidget(new QLabel(Tr("Methods")), 1, 0);
      grid->addWidget(new QLabel(Tr("Variables")), 2, 0);
      // cells and names must have the same order, since one pair of indexes serves both.
      TCheckBox* cells[2][3] = {
          {&o.ImportProtectedFuncs, &o.ImportPrivateFuncs, &o.ImportLocalFuncs},
          {&o.ImportProtectedVars, &o.ImportPrivateVars, &o.ImportLocalVars}};
      const char* names[2][3] = {{"ImportProtectedFuncs", "ImportPrivateFuncs", "ImportLocalFuncs"},
                                 {"ImportProtectedVars", "ImportPrivateVars", "ImportLocalVars"}};
      for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
          // Check adds its widget without a row or column, so each box gets a small layout of its
          // own to hold its place. Row 0 and column 0 carry the headings: cell [1][2],
          // ImportLocalVars, lands at row 2, column 3.
          auto* cell = new QHBoxLayout;
          grid->addLayout(cell, r + 1, c + 1);
          Check(names[r][c], "", *cells[r][c], {}, cell);
        }
    }
    Check("CreateDestroyInherited", "Pascal Create/Destroy are inherited",
          o.CreateDestroyInherited);
    Check("NoPMEContents", "No PME's in Contents view", o.NoPMEContents)
        ->setToolTip(Tr("No Properties, Methods or Events added to Contents"));
    Check("PtrButtsVars", "'*' butt up to variables (C/C++ only)", o.PtrButtsVars);
  }

  // Importing Comments
  void ImportingCommentsPage() {
    TOptionsForm& o = d.form_;
    Radio("CommentPos", "Comment Position", o.CommentPos);
    {
      auto* group = new QGroupBox(Tr("Comment Lines"));
      auto* inner = new QHBoxLayout(group);
      layout->addWidget(group);
      Check("SpecialCommentTokens", "Token required", o.SpecialCommentTokens,
            SpecialCommentTokensClick, inner);
      Edit("SpecialCommentToken", "Token", o.SpecialCommentToken, {}, inner);
    }
    // The three doc boxes share one handler, which is told by pointer which box was clicked. The
    // pointer is to the form's field, not to the widget.
    Check("JavaDoc", "Support JavaDoc", o.JavaDoc, [&o] { DocTypeClick(&o.JavaDoc); });
    Check("XmlDoc", "Support XmlDoc", o.XmlDoc, [&o] { DocTypeClick(&o.XmlDoc); });
    Check("PasDoc", "Support PasDoc", o.PasDoc, [&o] { DocTypeClick(&o.PasDoc); });
    Radio("FunctionComments", "Function Comments", o.FunctionComments);
    {
      auto* group = new QGroupBox(Tr("Ignore Comments"));
      auto* inner = new QHBoxLayout(group);
      layout->addWidget(group);
      Check("SpecialIgnoreTokens", "Token required", o.SpecialIgnoreTokens,
            SpecialIgnoreTokensClick, inner);
      Edit("SpecialIgnoreToken", "Token", o.SpecialIgnoreToken, {}, inner);
    }
    Check("IgnoreAllComments", "Ignore All Comments", o.IgnoreAllComments);
    Check("ModelMakerComments", "Model Maker Import", o.ModelMakerComments);
  }

  // Comment Tokens
  void CommentTokensPage() {
    TOptionsForm& o = d.form_;
    QListWidget* tokens = List("TokenListBox", "Section Tokens", o.TokenListBox, TokenListBoxClick);
    Combo("SectionComboBox", "Token imports comment as:", o.SectionComboBox, false,
          SectionComboBoxChange);
    QLineEdit* tokenName = Edit("TokenName", "Token", o.TokenName, TokenNameChange);
    {
      auto* row = new QHBoxLayout;
      layout->addLayout(row);
      QPushButton* add =
          Button("AddTokenButton", "Add", o.AddTokenButton, AddTokenButtonClick, row);
      // The token shown is selected whole, ready to be typed over.
      QObject::connect(add, &QPushButton::clicked, tokenName, &QLineEdit::selectAll);
      // Qt runs the slots of a signal in the order they were connected. Button and List connected
      // theirs first, so the handler and the refresh have already put the new token in the edit
      // when selectAll runs. Moving these connects ahead of them would select the old text.
      QObject::connect(tokens, &QListWidget::currentRowChanged, tokenName, &QLineEdit::selectAll);
      Button("DeleteTokenButton", "Delete", o.DeleteTokenButton, DeleteTokenButtonClick, row);
      Button("ReplaceTokenButton", "Replace", o.ReplaceTokenButton, ReplaceTokenButtonClick, row);
    }
    Combo("DefaultSection", "Default section:", o.DefaultSection, false, SectionComboBoxChange);
    Check("KeepTokenText", "Keep Token Text", o.KeepTokenText, KeepTokenTextClick);
    // Key handlers return true when they have used the key; eventFilter then refreshes, so they
    // call the click function without Act. Return is the main key and Enter the one on the keypad.
    // Using it here also keeps it from reaching the dialog's default button, which would close the
    // dialog.
    d.keys_.emplace_back(tokenName, [](int key) {
      if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
      AddTokenButtonClick();
      return true;
    });
    // Returning false for other keys lets the list handle them itself, such as the arrows.
    d.keys_.emplace_back(tokens, [](int key) {
      if (key != Qt::Key_Delete) return false;
      DeleteTokenButtonClick();
      return true;
    });
  }

  // Language
  void LanguagePage() {
    TOptionsForm& o = d.form_;
    Combo("HelpLanguage", "Language of Help File", o.HelpLanguage, false);
    Combo("CharSet", "Character Set", o.CharSet, false);
    {
      auto* group = new QGroupBox(Tr("When Sorting, ignore"));
      auto* inner = new QVBoxLayout(group);
      layout->addWidget(group);
      Check("IgnoreNonSpacing", "Non-spacing &marks", o.IgnoreNonSpacing, {}, inner);
      Check("IgnoreSymbols", "&Symbols", o.IgnoreSymbols, {}, inner);
    }
    Edit("IndexSeparators",
         "Separate &index entries using these characters (leave bank to use commas and colons):",
         o.IndexSeparators);
  }

  // WindowDetails
  void WindowDetailsPage() {
    TOptionsForm& o = d.form_;
    Combo("SelWindow", "Window", o.SelWindow, false, SelWindowChange);
    {
      // Bound by hand because Edit runs its handler at every key. This title is kept in the field
      // while typing and saved when editing is finished, as Number does for the sizes.
      auto* title = new QLineEdit;
      title->setObjectName("WindowTitle");
      Labelled("Title", title, nullptr);
      QObject::connect(title, &QLineEdit::textEdited, &d,
                       [&o](const QString& t) { o.WindowTitle.Text = W(t); });
      QObject::connect(title, &QLineEdit::editingFinished, &d, Act([] { SaveWindowChanges(); }));
      Refresher([title, &o] {
        if (W(title->text()) != o.WindowTitle.Text) title->setText(Q(o.WindowTitle.Text));
        title->setReadOnly(o.WindowTitle.ReadOnly);
      });
    }
    Check("UseBorlandDefaults", "Use Borland Defaults", o.UseBorlandDefaults,
          UseBorlandDefaultsClick);
    // ColorChange gets the address of the picker that changed, so that one function can serve
    // both.
    Colour("NonScrollColorPick", "Non-Scroll area Color", o.NonScrollColorPick.SelectionColor,
           &o.NonScrollColorPick.Enabled, true, [&o] { ColorChange(&o.NonScrollColorPick); });
    Colour("ScrollColorPick", "Scrolling area Color", o.ScrollColorPick.SelectionColor,
           &o.ScrollColorPick.Enabled, true, [&o] { ColorChange(&o.ScrollColorPick); });
    {
      auto* previews = new QVBoxLayout;
      layout->addLayout(previews);
      // The previews are bound to the panel fields, not to the pickers, so they show a new colour
      // once it has been stored there.
      Panel("ColorPanelTop", "Non-scrolling area", o.ColorPanelTop, previews);
      Panel("ColorPanelBottom", "Scrolling area", o.ColorPanelBottom, previews);
      auto* row = new QHBoxLayout;
      layout->addLayout(row);
      Button("AddWindow", "Add", o.AddWindow, {}, row);
      Button("DeleteWindow", "Delete", o.DeleteWindow, {}, row);
      auto* sizes = new QGroupBox(Tr("Window Size and Position"));
      auto* sizeRows = new QFormLayout(sizes);
      layout->addWidget(sizes);
      Number("WindowLeft", "Left", o.WindowLeft, sizeRows);
      Number("WindowTop", "Top", o.WindowTop, sizeRows);
      Number("WindowWidth", "Width", o.WindowWidth, sizeRows);
      Number("WindowHeight", "Height", o.WindowHeight, sizeRows);
      Button("WindowAuto", "Auto...", o.WindowAuto, WindowAutoClick);
      Button("WindowDefaults", "Get Defaults", o.WindowDefaults, {});
      Check("WindowResAdj", "Adjust For Resolution", o.WindowResAdj, [] { SaveWindowChanges(); });
    }
  }

  // Template Vars
  void TemplateVarsPage() {
    TOptionsForm& o = d.form_;
    QListWidget* vars =
        List("TemplateVarList", "Template Variables", o.TemplateVarList, TemplateVarListClick);
    // The memo turns read-only with the form's flag, which is read again after each action, for
    // example when another variable is picked.
    Memo("TemplateValue", "Variable Value", o.TemplateValue.Text, &o.TemplateValue.ReadOnly,
         TemplateValueChange);
    QLineEdit* varName = Edit("TemplateVarEdit", "", o.TemplateVarEdit, TemplateVarEditChange);
    {
      auto* row = new QHBoxLayout;
      layout->addLayout(row);
      Button("AddVar", "Add", o.AddVar, AddVarClick, row);
      Button("RenameVar", "Rename", o.RenameVar, RenameVarClick, row);
      Button("DeleteVar", "Delete", o.DeleteVar, DeleteVarClick, row);
    }
    // Enter adds the typed variable, as the Add button does, instead of pressing the dialog's
    // default button.
    d.keys_.emplace_back(varName, [](int key) {
      if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
      AddVarClick();
      return true;
    });
    d.keys_.emplace_back(vars, [](int key) {
      if (key != Qt::Key_Delete) return false;
      DeleteVarClick();
      return true;
    });
  }

  // Topic Footer
  void TopicFooterPage() {
    TOptionsForm& o = d.form_;
    layout->addWidget(new QLabel(
        Tr("Topic footer - this is added to the bottom of every topic page.\r\nUse URL token for "
           "links. #Class and #PME will be replaced with current class name and current property, "
           "method or event.")));
    // The null pointer means no read-only flag: the footer can be edited at all times.
    Memo("Footer", "", o.Footer.Text, nullptr);
    // This button's state is held by the dialog itself, unlike the other buttons, whose fields are
    // in the form. Button needs a field to refresh from in either case.
    Button("DefaultFooter", "Add Default Footer", d.defaultFooter_, DefaultFooterClick);
  }

  // Web Access
  void WebAccessPage() {
    TOptionsForm& o = d.form_;
    {
      auto* group = new QGroupBox(Tr("Web Update Proxy"));
      auto* inner = new QVBoxLayout(group);
      layout->addWidget(group);
      Edit("ProxyServerEdit", "Proxy Server", o.ProxyServerEdit, {}, inner);
      Edit("ProxyLoginEdit", "Proxy Login", o.ProxyLoginEdit, {}, inner);
      Edit("ProxyPasswordEdit", "Proxy Password", o.ProxyPasswordEdit, {}, inner)
          ->setEchoMode(QLineEdit::Password);
      auto* note = new QLabel;
      note->setObjectName("ProxyPasswordNote");
      note->setWordWrap(true);
      inner->addWidget(note);
      // The note is display only, so it has a refresher and no signal handler.
      Refresher([note, &o] { note->setText(Q(o.ProxyPasswordNote)); });
    }
  }
};

// The order must match the page numbers. An entry left out at the end would be a null member
// pointer, which the constructor would then call; an entry too many does not compile.
const TOptionsDialog::Builder::PageBuilder TOptionsDialog::Builder::kPages[kOptionsPageCount] = {
    &Builder::ProjectPage,            // pgProject
    &Builder::WinHelpFilePage,        // pgWinHelpFile
    &Builder::HtmlHelpPage,           // pgHtmlHelp
    &Builder::ManualPage,             // pgManual
    &Builder::HtmlExportPage,         // pgHtmlExport
    &Builder::ViewPage,               // pgView
    &Builder::ExtraHelpFilesPage,     // pgExtraHelpFiles
    &Builder::ImportingPage,          // pgImporting
    &Builder::ImportingCommentsPage,  // pgImportingComments
    &Builder::CommentTokensPage,      // pgCommentTokens
    &Builder::LanguagePage,           // pgLanguage
    &Builder::WindowDetailsPage,      // pgWindowDetails
    &Builder::TemplateVarsPage,       // pgTemplateVars
    &Builder::TopicFooterPage,        // pgTopicFooter
    &Builder::WebAccessPage,          // pgWebAccess
};

// Builds the widgets and bindings but shows no values yet; that is left to the first Refresh. The
// form is kept by reference and has to outlive the dialog.
TOptionsDialog::TOptionsDialog(TOptionsForm& form, QWidget* parent) : QDialog(parent), form_(form) {
  setObjectName("OptionsForm");
  setWindowTitle(Tr("Quorvel Options"));
  tree_ = new QTreeWidget;
  tree_->setObjectName("OptionsTree");
  tree_->setHeaderHidden(true);
  tree_->setMinimumWidth(180);
  tree_->setMaximumWidth(220);
  pages_ = new QStackedWidget;
  pages_->setObjectName("OptionsPage");
  ok_ = new QPushButton(Tr("Ok"));
  ok_->setObjectName("OptionsOk");
  cancel_ = new QPushButton(Tr("Cancel"));
  cancel_->setObjectName("OptionsCancel");
  cancel_->setAutoDefault(false);
  auto* help = new QPushButton(Tr("Help"));
  help->setObjectName("OptionsHelp");
  help->setAutoDefault(false);
  help->setShortcut(QKeySequence(Qt::Key_F1));  // F1 in the dialog opens the page too
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(help, &QPushButton::clicked, this, [] { OptionsHelpClick(); });
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    // The item is null when the tree is emptied, and RebuildTree's own calls raise this signal
    // too. Neither is a choice made by the user.
    if (refreshing_ || item == nullptr) return;
    // Each item carries the address of its form node, so the selection is handed to the form as a
    // node, and Refresh then shows whatever page the form has made active.
    form_.OptionsTree.SetSelected(
        static_cast<TTreeNode*>(item->data(0, Qt::UserRole).value<void*>()));
    Refresh();
  });
  refreshers_.push_back([this] {
    ok_->setDefault(form_.OptionsOk.Default);
    // An ActivePage outside the stack, such as -1, leaves the page on show as it is.
    if (form_.ActivePage >= 0 && form_.ActivePage < pages_->count())
      pages_->setCurrentIndex(form_.ActivePage);
  });

  // Needs pages_ to exist already, since StartPage inserts into it.
  Builder b{*this};
  for (int page = 0; page < kOptionsPageCount; ++page) {
    b.StartPage(page);
    (b.*Builder::kPages[page])();
    b.EndPage();
  }

  // Comes after the pages, because they are what fills keys_; an entry added later would get no
  // filter.
  for (auto& [object, handler] : keys_) object->installEventFilter(this);

  auto* body = new QHBoxLayout;
  body->addWidget(tree_);
  // The stretch factor gives the spare width to the pages, while the tree stays within its limits.
  body->addWidget(pages_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  buttons->addWidget(help);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body);
  layout->addLayout(buttons);
}

TOptionsDialog::~TOptionsDialog() = default;

// Gives Enter and Delete a meaning in certain edits and lists. A key is swallowed only when its
// handler returns true; otherwise it goes on to the widget, so normal typing is not disturbed.
bool TOptionsDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress)
    for (auto& [object, handler] : keys_)
      if (object == watched && handler(static_cast<QKeyEvent*>(event)->key())) {
        // Must come before the selectAll below: if the refresh replaces the text, a selection made
        // earlier is lost. For a list the cast gives null and nothing is selected.
        Refresh();
        // Enter in a name edit leaves its text selected, ready to be typed over.
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) edit->selectAll();
        return true;
      }
  return QDialog::eventFilter(watched, event);
}

// Brings the tree widget in line with the form's nodes, then marks the selected one. Call it with
// refreshing_ set, as Refresh does, since clear and setCurrentItem raise currentItemChanged.
void TOptionsDialog::RebuildTree() {
  std::vector<TTreeNode*> nodes;
  for (TTreeNode* n = form_.OptionsTree.Items.GetFirstNode(); n != nullptr; n = n->GetNext())
    nodes.push_back(n);
  std::vector<TTreeNode*> shown;
  // Some of these addresses may belong to nodes that are gone by now. They are just compared here,
  // not followed.
  for (QTreeWidgetItemIterator it(tree_); *it != nullptr; ++it)
    shown.push_back(static_cast<TTreeNode*>((*it)->data(0, Qt::UserRole).value<void*>()));
  // Both lists are in top-down order, so equal lists mean the same nodes in the same places. The
  // tree is then left alone, which keeps branches the user has closed from opening again at each
  // action.
  if (shown != nodes) {
    tree_->clear();
    std::map<TTreeNode*, QTreeWidgetItem*> items;
    for (TTreeNode* n : nodes) {
      // Parents have to come before their children. For a parent not yet met, items[] would give
      // null, and the new item would hang outside the tree.
      QTreeWidgetItem* item = n->Parent() == nullptr ? new QTreeWidgetItem(tree_)
                                                     : new QTreeWidgetItem(items[n->Parent()]);
      item->setText(0, Q(n->Text()));
      item->setData(0, Qt::UserRole, QVariant::fromValue<void*>(n));
      items[n] = item;
    }
    tree_->expandAll();
  }
  // With no node selected nothing matches, since the items hold real addresses, and the current
  // item stays as it is.
  for (QTreeWidgetItemIterator it(tree_); *it != nullptr; ++it)
    if ((*it)->data(0, Qt::UserRole).value<void*>() == form_.OptionsTree.Selected())
      tree_->setCurrentItem(*it);
}

// Copies the whole form to the widgets. Refreshers must not call this: the inner call would clear
// refreshing_ while the outer one is still running, and the signals after that would count as
// input.
void TOptionsDialog::Refresh() {
  refreshing_ = true;
  RebuildTree();
  for (const auto& refresh : refreshers_) refresh();
  refreshing_ = false;
}

// The dialog is used again for each run, so it first takes over what the form holds now. Closing
// it by Escape or the window's button counts as Cancel. Input has gone to the form's fields as it
// was made, so mrCancel does not undo it here; that is up to the caller.
int TOptionsDialog::Run() {
  Refresh();
  return exec() == QDialog::Accepted ? mrOk : mrCancel;
}

// ---------------------------------------------------------------------------
// "Set Window Size"

namespace {

// Lets the user set a help window's size by resizing a dialog drawn in that window's two colours.
class QtHelpWindowAutoSize : public THelpWindowAutoSize {
 public:
  explicit QtHelpWindowAutoSize(QWidget* parent) : parent_(parent) {}
  // Takes the full area of the primary screen, including parts covered by a taskbar, and not the
  // screen the dialog is on.
  int ScreenWidth() const override { return Screen()->geometry().width(); }
  int ScreenHeight() const override { return Screen()->geometry().height(); }

  // rect gives the starting place and receives the result. On Cancel the method returns false with
  // rect and positionKnown unchanged.
  bool Execute(TSizingRect& rect, TColor topColor, TColor bodyColor, bool& positionKnown) override {
    // Lives on the stack, and the widgets below end up as its children through the layouts, so
    // they go with it on every return.
    QDialog form(parent_);
    form.setObjectName("HelpWindowAutoSize");
    form.setWindowTitle(Tr("Set Window Size"));
    auto* top = new QLabel(Tr("Re-size window and press OK when done."));
    top->setObjectName("TopPanel");
    top->setFixedHeight(57);
    top->setAlignment(Qt::AlignCenter);
    top->setAutoFillBackground(true);
    QPalette tp = top->palette();
    tp.setColor(QPalette::Window, ColourOf(topColor));
    top->setPalette(tp);
    auto* line = new QFrame;
    line->setObjectName("SeparatorLine");
    line->setFrameShape(QFrame::HLine);
    auto* body = new QWidget;
    body->setObjectName("BodyPanel");
    body->setAutoFillBackground(true);
    QPalette bp = body->palette();
    bp.setColor(QPalette::Window, ColourOf(bodyColor));
    body->setPalette(bp);
    auto* ok = new QPushButton(Tr("OK"), body);
    ok->setObjectName("OkButton");
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &form, &QDialog::accept);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->addStretch();
    bodyLayout->addWidget(ok, 0, Qt::AlignCenter);
    auto* layout = new QVBoxLayout(&form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(top);
    layout->addWidget(line);
    layout->addWidget(body, 1);
    // Position and size are those of the area inside the window frame. geometry() reads them back
    // the same way, so pressing OK without a change returns the same numbers where the window
    // system honours them.
    form.setGeometry(rect.Left, rect.Top, rect.Width, rect.Height);
    if (form.exec() != QDialog::Accepted) return false;
    // Some window systems never tell a window where it is.
    positionKnown = QGuiApplication::platformName() != "wayland";
    // On Wayland x and y are filled in as well but do not tell where the window was, which is what
    // a false positionKnown says. Width and height count in both cases.
    const QRect g = form.geometry();
    rect = {g.x(), g.y(), g.width(), g.height()};
    return true;
  }

 private:
  QScreen* Screen() const { return QGuiApplication::primaryScreen(); }
  // Used as the parent of the sizing dialog and not owned here.
  QWidget* parent_;
};

}  // namespace

// OptionsForm must already point to a form, as it is dereferenced here. With a parent given, the
// dialog belongs both to that parent and to dialog_, so this object has to be destroyed first; a
// parent going first would delete the dialog while dialog_ still holds it.
TOptionsDialogInstall::TOptionsDialogInstall(QWidget* parent)
    : dialog_(std::make_unique<TOptionsDialog>(*OptionsForm, parent)) {
  TOptionsDialog* dialog = dialog_.get();
  // The hooks capture the dialog's bare address, which is valid until dialog_ is destroyed.
  SetOptionsDialogRunner([dialog] { return dialog->Run(); });
  SetHelpWindowAutoSizeFactory([dialog] { return std::make_unique<QtHelpWindowAutoSize>(dialog); });
}

TOptionsDialogInstall::~TOptionsDialogInstall() {
  // Empties both hooks while the dialog still exists. dialog_ is destroyed after this body, so no
  // hook is left with a dead pointer.
  SetOptionsDialogRunner({});
  SetHelpWindowAutoSizeFactory({});
}

}  // namespace qv
