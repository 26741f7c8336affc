/*
 * Builds the About dialog in one pass from a filled TAboutBox: a display text is turned from
 * Windows-1252 into a QString, becomes a label with an object name and takes the next row of a
 * two-column grid. The object names serve as keys, since label() searches by them. Link labels
 * hand their target to TAboutBox::WebAddressClick instead of opening it themselves. AboutBoxView
 * keeps the dialog on the stack for one modal loop.
 */
#include "app/aboutbox.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "platform/codepage.h"

namespace qv {

namespace {

QString FromAnsi(const std::string& s) { return QString::fromStdString(Win1252ToUtf8(s)); }

// A label that opens `address` when its link is clicked.
QLabel* LinkLabel(const std::string& text, const std::string& address, QWidget* parent) {
  auto* label = new QLabel(parent);
  if (address.empty()) {
    label->setText(FromAnsi(text).toHtmlEscaped());
    return label;
  }
  // Both parts are escaped, so a quote in the address cannot end the href attribute and a "<" in
  // the text shows as itself.
  label->setText(
      QString("<a href=\"%1\">%2</a>")
          .arg(QString::fromStdString(address).toHtmlEscaped(), FromAnsi(text).toHtmlEscaped()));
  label->setToolTip(QString::fromStdString(address));
  label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  QObject::connect(label, &QLabel::linkActivated, label,
                   [](const QString& link) { TAboutBox::WebAddressClick(link.toStdString()); });
  return label;
}

}  // namespace

AboutBox::AboutBox(const TAboutBox& box, QWidget* parent) : QDialog(parent) {
  setObjectName("AboutBox");
  setWindowTitle(tr("About Quorvel"));
  auto* grid = new QGridLayout(this);
  int row = 0;
  // Uses up one row per call: without a caption the label spans both columns, with one the caption
  // takes column 0 and the label column 1 of the same row.
  auto put = [&](const char* name, QLabel* label, const QString& caption = {}) {
    label->setObjectName(name);
    if (caption.isEmpty()) {
      grid->addWidget(label, row++, 0, 1, 2);
    } else {
      grid->addWidget(new QLabel(caption, this), row, 0);
      grid->addWidget(label, row++, 1);
    }
  };
  QLabel* company = LinkLabel(box.CompanyName, box.CompanyAddress, this);
  QFont bold = company->font();
  bold.setBold(true);
  company->setFont(bold);
  put("CompanyName", company);
  QLabel* product = new QLabel(FromAnsi(box.ProductName), this);
  product->setFont(bold);
  put("ProductName", product);
  put("Version", new QLabel(FromAnsi(box.Version), this), tr("Version"));
  put("Copyright", new QLabel(FromAnsi(box.Copyright), this));
  for (const TAboutLink& credit : box.Credits)
    put("Credit", LinkLabel(credit.Caption, credit.Address, this));
  if (!box.Support.Address.empty())
    put("SupportLabel", LinkLabel(box.Support.Caption, box.Support.Address, this));
  put("WinHelpVersion", new QLabel(FromAnsi(box.WinHelpVersion), this),
      tr("WinHelp Compiler Version"));
  put("HtmlHelpVersion", new QLabel(FromAnsi(box.HtmlHelpVersion), this),
      tr("HtmlHelp Compiler Version"));
  put("HtmlHelp2Version", new QLabel(FromAnsi(box.HtmlHelp2Version), this),
      tr("HtmlHelp2 Compiler Version"));
  ok_ = new QPushButton(tr("OK"), this);
  ok_->setObjectName("OKButton");
  ok_->setDefault(true);
  grid->addWidget(ok_, row, 0, 1, 2, Qt::AlignHCenter);
  // Ends the dialog with 2, which is neither Accepted (1) nor Rejected (0); ShowModal ignores the
  // result.
  connect(ok_, &QPushButton::clicked, this, [this] { done(2); });
}

// Null when no label has the name, as for "SupportLabel" when the support address is empty.
QLabel* AboutBox::label(const char* name) const { return findChild<QLabel*>(name); }

void AboutBoxView::ShowModal(TAboutBox& box) {
  AboutBox dialog(box, parent_);
  dialog.exec();
}

}  // namespace qv
