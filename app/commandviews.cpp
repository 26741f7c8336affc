/*
 * Owns the Qt views behind the menu commands and plugs them into program-wide hooks. The hooks
 * hold raw pointers to the views or closures over them, so the constructor builds the views first
 * and the destructor takes the hooks back before the views go. Each hook holds one value, so a
 * second living instance would replace the first one's views.
 */
#include "app/commandviews.h"

#include <QDesktopServices>
#include <QUrl>

#include "app/aboutbox.h"
#include "app/deletedformdialog.h"
#include "app/helpbrowser.h"
#include "app/reportoptionsform.h"
#include "desk/generatecommands.h"

namespace qv {

CommandViews::CommandViews(QWidget* mainWindow)
    : help_(std::make_unique<HelpBrowser>(mainWindow)),
      about_(std::make_unique<AboutBoxView>(mainWindow)),
      deleted_(std::make_unique<DeletedFormView>(mainWindow)) {
  SetHelpLauncher(help_.get());
  SetProgramHelpView(help_.get());
  SetAboutBoxView(about_.get());
  SetDeletedFormView(deleted_.get());
  DesktopOpener() = [](const std::string& target) -> std::string {
    // A web or mail address as it stands; anything else is a local file.
    const QString text = QString::fromStdString(target);
    // A path needs fromLocalFile: parsed as a URL, "C:/a.chm" would have the scheme "c", and a "#"
    // in a file name would start a fragment.
    const QUrl url = text.startsWith("http:", Qt::CaseInsensitive) ||
                             text.startsWith("https:", Qt::CaseInsensitive) ||
                             text.startsWith("mailto:", Qt::CaseInsensitive)
                         ? QUrl(text)
                         : QUrl::fromLocalFile(text);
    // An empty string reports success, any other is the error text.
    return QDesktopServices::openUrl(url) ? std::string() : "no handler for " + target;
  };
  ReportOptionsDialog() = [mainWindow, help = help_.get()]() -> std::optional<TReportOptions> {
    TReportOptionsForm form(mainWindow);
    QObject::connect(&form, &TReportOptionsForm::helpRequested, help,
                     [help](int context) { help->ShowContext(context); });
    if (form.exec() != QDialog::Accepted) return std::nullopt;
    return form.Options();
  };
}

CommandViews::~CommandViews() {
  ReportOptionsDialog() = nullptr;
  // The opener is not cleared but replaced by one that needs no Qt, so a later call still finds a
  // function to run.
  DesktopOpener() = [](const std::string& target) { return ViewerRunner()("xdg-open", {target}); };
  SetDeletedFormView(nullptr);
  SetAboutBoxView(nullptr);
  SetProgramHelpView(nullptr);
  SetHelpLauncher(nullptr);
}

}  // namespace qv
