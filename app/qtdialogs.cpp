/*
 * Turns the program's toolkit-neutral requests for messages, input, files and folders into modal
 * Qt dialogs, and turns their outcome back into result codes and request fields. The message calls
 * all end in Ask, and both file dialogs end in FileChooser. Shown text is converted between
 * Windows-1252 and Qt strings by Q and S, while file names go through QFile's own encoding. Help
 * pages are opened through the launcher, which is looked up at the moment of use.
 */
#include "app/qtdialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QKeySequence>
#include <QPushButton>
#include <QTimer>

#include "desk/mainform.h"
#include "platform/codepage.h"

namespace qv {
namespace {

// A mask typed into a chooser's name field ("q*.h", "src/*.pas") and Enter:
// the listing shows what matches it, as a filter of its own, where the
// chooser would refuse it as the name of a file that does not exist.
class TypedMask : public QObject {
 public:
  explicit TypedMask(QFileDialog* dialog) : QObject(dialog), dialog_(dialog) {}

 protected:
  // Acts on Return or Enter in a line edit whose text holds * or ?; any other event gets false and
  // goes on to the edit. A handled key returns true, so the chooser does not try to accept the
  // text as a file name.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit == nullptr || (key != Qt::Key_Return && key != Qt::Key_Enter)) return false;
    QString mask = edit->text().trimmed();
    if (!mask.contains(QLatin1Char('*')) && !mask.contains(QLatin1Char('?'))) return false;
    if (const qsizetype slash = mask.lastIndexOf(QLatin1Char('/')); slash >= 0) {
      const QString folder = mask.left(slash + 1);
      dialog_->setDirectory(QDir(folder).isAbsolute() ? folder
                                                      : dialog_->directory().filePath(folder));
      mask = mask.mid(slash + 1);
    }
    // Qt reads the patterns from inside the parentheses, so "*.pas" becomes "*.pas (*.pas)".
    // Typing the same mask again selects the existing entry instead of adding a second one.
    const QString filter = mask + QStringLiteral(" (") + mask + QLatin1Char(')');
    QStringList filters = dialog_->nameFilters();
    if (!filters.contains(filter)) filters.append(filter);
    dialog_->setNameFilters(filters);
    dialog_->selectNameFilter(filter);
    edit->clear();
    return true;
  }

 private:
  QFileDialog* dialog_;
};

// Q and S are for text that is shown or typed. File names must not pass through them, since their
// bytes need not be Windows-1252.
QString Q(const std::string& s) { return QString::fromStdString(Win1252ToUtf8(s)); }
std::string S(const QString& s) { return Utf8ToWin1252(s.toStdString()); }

QString TypeCaption(TMsgDlgType type) {
  switch (type) {
    case mtWarning:
      return QObject::tr("Warning");
    case mtError:
      return QObject::tr("Error");
    case mtInformation:
      return QObject::tr("Information");
    case mtConfirmation:
      return QObject::tr("Confirm");
    default:
      return QApplication::applicationName();
  }
}

QMessageBox::Icon TypeIcon(TMsgDlgType type) {
  switch (type) {
    case mtWarning:
      return QMessageBox::Warning;
    case mtError:
      return QMessageBox::Critical;
    case mtInformation:
      return QMessageBox::Information;
    case mtConfirmation:
      return QMessageBox::Question;
    default:
      return QMessageBox::NoIcon;
  }
}

}  // namespace

// Reads the filter as pairs of label and patterns; a last part without a partner is dropped, and
// an empty filter gives an empty result. "Web|*.htm;*.html" becomes "Web (*.htm *.html)". "*.*" is
// turned into "*" because as a wildcard it would demand a dot in the name.
QString QtDialogs::QtFilter(const std::string& filter) {
  QStringList parts = Q(filter).split('|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    patterns.replace("*.*", "*");
    out << parts[i] + " (" + patterns + ")";
  }
  return out.join(";;");
}

QPushButton* AddHelpButton(QDialogButtonBox* buttons, int context) {
  QPushButton* help = buttons->addButton(QCoreApplication::translate("QtDialogs", "Help"),
                                         QDialogButtonBox::HelpRole);
  help->setObjectName(QStringLiteral("HelpButton"));
  // Keeps Enter from pressing Help when the button has the focus's neighbourhood in a dialog,
  // leaving Enter to the dialog's other buttons.
  help->setAutoDefault(false);
  help->setShortcut(QKeySequence(Qt::Key_F1));  // F1 in the dialog opens the page too
  QObject::connect(help, &QPushButton::clicked, help, [context] {
    if (THelpLauncher* launcher = HelpLauncher()) launcher->ShowContext(context);
  });
  return help;
}

// Makes one button for each known bit in `buttons`, remembers the result that belongs to it, and
// returns the result of the button that ended the box.
int QtDialogs::Ask(const QString& caption, const std::string& text, TMsgDlgType type,
                   TMsgDlgButtons buttons, int helpCtx) {
  // A question asked while a dialog waits (an import's progress) belongs to
  // that dialog and stands centred over it once its size is known, so that
  // none of the dialog's buttons shows beside the question's.
  const QPointer<QWidget> modal = QApplication::activeModalWidget();
  QMessageBox box(TypeIcon(type), caption, Q(text), QMessageBox::NoButton,
                  modal != nullptr ? modal.data() : parent_.data());
  if (modal != nullptr) {
    // The zero timer fires once exec runs its event loop, when the box has its size. The shift
    // keeps the frame's offset: with the box at x 100, its centre at 200 and the dialog's centre
    // at 500, the box moves to 400. The QPointer is tested again because the dialog may be gone by
    // then.
    QTimer::singleShot(0, &box, [&box, modal] {
      if (modal != nullptr)
        box.move(modal->frameGeometry().center() - box.frameGeometry().center() + box.pos());
    });
  }
  struct Choice {
    TMsgDlgButtons bit;
    const char* label;
    QMessageBox::ButtonRole role;
  };
  // The labels are only marked for translation here and translated when the button is made, so the
  // static table does not fix the language. The roles let Qt order the buttons for the platform.
  static const Choice kChoices[] = {
      {mbYes, QT_TRANSLATE_NOOP("QtDialogs", "&Yes"), QMessageBox::YesRole},
      {mbNo, QT_TRANSLATE_NOOP("QtDialogs", "&No"), QMessageBox::NoRole},
      {mbOK, QT_TRANSLATE_NOOP("QtDialogs", "OK"), QMessageBox::AcceptRole},
      {mbCancel, QT_TRANSLATE_NOOP("QtDialogs", "Cancel"), QMessageBox::RejectRole},
      {mbAbort, QT_TRANSLATE_NOOP("QtDialogs", "&Abort"), QMessageBox::RejectRole},
      {mbRetry, QT_TRANSLATE_NOOP("QtDialogs", "&Retry"), QMessageBox::AcceptRole},
      {mbIgnore, QT_TRANSLATE_NOOP("QtDialogs", "&Ignore"), QMessageBox::AcceptRole},
      {mbAll, QT_TRANSLATE_NOOP("QtDialogs", "&All"), QMessageBox::YesRole},
      {mbNoToAll, QT_TRANSLATE_NOOP("QtDialogs", "N&o to All"), QMessageBox::NoRole},
      {mbYesToAll, QT_TRANSLATE_NOOP("QtDialogs", "Yes to &All"), QMessageBox::YesRole},
  };
  std::vector<std::pair<QAbstractButton*, int>> made;
  for (const Choice& c : kChoices) {
    if (!(buttons & c.bit)) continue;
    QPushButton* b = box.addButton(QCoreApplication::translate("QtDialogs", c.label), c.role);
    made.emplace_back(b, ButtonResult(c.bit));
  }
  // A box needs a way out, so when no bit of the table is set it gets a plain OK.
  if (made.empty()) made.emplace_back(box.addButton(QMessageBox::Ok), mrOk);
  // Esc or the close box: Cancel when offered, else No, else OK.
  const int escapeResult = (buttons & mbCancel) ? mrCancel : (buttons & mbNo) ? mrNo : mrOk;
  // For Yes and No without Cancel, escapeResult is mrNo, so Esc acts as a click on No.
  for (auto& [button, result] : made)
    if (result == escapeResult) box.setEscapeButton(button);
  // Help opens the question's page and asks again.
  QPushButton* help = nullptr;
  if ((buttons & mbHelp) && helpCtx != 0)
    help = box.addButton(QCoreApplication::translate("QtDialogs", "Help"), QMessageBox::HelpRole);
  // A click on Help also ends exec, so the same box is run again until another button ends it.
  // Help is therefore never returned as an answer.
  for (;;) {
    box.exec();
    if (help == nullptr || box.clickedButton() != help) break;
    if (THelpLauncher* launcher = HelpLauncher()) launcher->ShowContext(helpCtx);
  }
  for (auto& [button, result] : made)
    if (box.clickedButton() == button) return result;
  return escapeResult;
}

int QtDialogs::MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                          int helpCtx) {
  return Ask(TypeCaption(type), text, type, buttons, helpCtx);
}

int QtDialogs::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  return Ask(Q(caption), text, MessageBoxType(flags), MessageBoxButtons(flags));
}

void QtDialogs::ShowMessage(const std::string& text) {
  Ask(QApplication::applicationName(), text, mtCustom, mbOK);
}

// On Cancel `value` keeps its old text; an empty text confirmed with OK is a valid answer and
// replaces it.
bool QtDialogs::InputQuery(const std::string& caption, const std::string& prompt,
                           std::string& value) {
  bool ok = false;
  QString answer =
      QInputDialog::getText(parent_, Q(caption), Q(prompt), QLineEdit::Normal, Q(value), &ok);
  if (ok) value = S(answer);
  return ok;
}

// The request is both input and output. Cancelling returns before any of its fields is written, so
// the caller's values survive.
bool QtDialogs::FileChooser(FileDialogRequest& request, bool save) {
  // Names are the file system's bytes; titles and filters are shown texts.
  QFileDialog dialog(parent_, Q(request.Title), QFile::decodeName(request.InitialDir.c_str()),
                     QtFilter(request.Filter));
  // FilterIndex counts from 1: 2 selects filters[1]. An index outside the list leaves the
  // chooser's own selection. The list is kept for the reverse lookup after the dialog closes.
  const QStringList filters = dialog.nameFilters();
  if (request.FilterIndex >= 1 && request.FilterIndex <= filters.size())
    dialog.selectNameFilter(filters[request.FilterIndex - 1]);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  if (save) {
    if (!request.OverwritePrompt) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  } else {
    // MultiSelect wins over FileMustExist, and ExistingFiles already requires that the files
    // exist.
    dialog.setFileMode(request.MultiSelect     ? QFileDialog::ExistingFiles
                       : request.FileMustExist ? QFileDialog::ExistingFile
                                               : QFileDialog::AnyFile);
  }
  std::string ext = request.DefaultExt;
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  if (!ext.empty()) dialog.setDefaultSuffix(Q(ext));
  if (!request.FileName.empty()) dialog.selectFile(QFile::decodeName(request.FileName.c_str()));
  // The chooser's own widgets exist once it shows (unless the desktop's own
  // chooser is used, which has neither the name field nor room for a button).
  const int help = request.HelpContext;
  // The mask filter is installed only when opening; when saving, the typed text stays a file name.
  // TypedMask is a child of the dialog and is freed with it.
  QTimer::singleShot(0, &dialog, [&dialog, save, help] {
    if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); name && !save)
      name->installEventFilter(new TypedMask(&dialog));
    auto* box = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (help == 0 || box == nullptr || HelpLauncher() == nullptr) return;
    box->addButton(QDialogButtonBox::Help)->setObjectName(QStringLiteral("HelpButton"));
    QObject::connect(box, &QDialogButtonBox::helpRequested, &dialog, [help] {
      if (THelpLauncher* launcher = HelpLauncher()) launcher->ShowContext(help);
    });
  });
  if (dialog.exec() != QDialog::Accepted) return false;
  request.Files.clear();
  for (const QString& f : dialog.selectedFiles())
    request.Files.push_back(QFile::encodeName(f).toStdString());
  if (request.Files.empty()) return false;
  request.FileName = request.Files.front();
  // The next showing opens where this one ended, with the same filter.
  request.InitialDir = QFile::encodeName(dialog.directory().absolutePath()).toStdString();
  // A filter made from a typed mask is not in `filters`, so indexOf gives -1 and FilterIndex keeps
  // its former value. Otherwise position 0 is stored as 1.
  const int chosenFilter = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
  if (chosenFilter >= 0) request.FilterIndex = chosenFilter + 1;
  return true;
}

bool QtDialogs::OpenFileDialog(FileDialogRequest& request) { return FileChooser(request, false); }
bool QtDialogs::SaveFileDialog(FileDialogRequest& request) { return FileChooser(request, true); }

// `root` is only the starting folder when `directory` is empty; it does not limit the choice.
// Cancelling leaves `directory` unchanged.
bool QtDialogs::SelectDirectory(const std::string& caption, const std::string& root,
                                std::string& directory) {
  const std::string& start = directory.empty() ? root : directory;
  QString chosen =
      QFileDialog::getExistingDirectory(parent_, Q(caption), QFile::decodeName(start.c_str()));
  if (chosen.isEmpty()) return false;
  directory = QFile::encodeName(chosen).toStdString();
  return true;
}

}  // namespace qv
