#include "app/helpbrowser.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

namespace qv {

namespace {

constexpr char kIndexPage[] = "index.html";

QString HelpDir() { return QString::fromStdString(HelpFolder()); }

// A page's title and plain text.
struct PageText {
  QString Title;
  QString Text;
};

PageText ReadPage(const QString& file) {
  QFile f(HelpDir() + file);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QTextDocument doc;
  doc.setHtml(QString::fromUtf8(f.readAll()));
  QString title = doc.metaInformation(QTextDocument::DocumentTitle);
  return {title.isEmpty() ? file : title, doc.toPlainText()};
}

}  // namespace

HelpBrowser::HelpBrowser(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("HelpBrowser");
  setWindowTitle(tr("Quorvel Help"));
  resize(900, 600);
  auto* split = new QSplitter(this);
  tabs_ = new QTabWidget(split);
  contents_ = new QListWidget;
  contents_->setObjectName("HelpContents");
  tabs_->addTab(contents_, tr("Contents"));
  auto* search = new QWidget;
  auto* searchLayout = new QVBoxLayout(search);
  auto* row = new QHBoxLayout;
  searchEdit_ = new QLineEdit;
  searchEdit_->setObjectName("HelpSearchEdit");
  auto* find = new QPushButton(tr("&Search"));
  row->addWidget(searchEdit_);
  row->addWidget(find);
  searchLayout->addLayout(row);
  results_ = new QListWidget;
  results_->setObjectName("HelpSearchResults");
  searchLayout->addWidget(results_);
  tabs_->addTab(search, tr("Search"));
  browser_ = new QTextBrowser(split);
  browser_->setObjectName("HelpPage");
  browser_->setOpenExternalLinks(false);
  browser_->setSearchPaths({HelpDir()});
  split->setStretchFactor(1, 3);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(split);

  // The contents: every page, by title, the contents page first.
  const QStringList pages = QDir(HelpDir()).entryList({"*.html"}, QDir::Files, QDir::Name);
  for (const QString& page : pages) {
    auto* item = new QListWidgetItem(ReadPage(page).Title);
    item->setData(Qt::UserRole, page);
    if (page == kIndexPage)
      contents_->insertItem(0, item);
    else
      contents_->addItem(item);
  }
  auto open = [this](QListWidgetItem* item) {
    if (item != nullptr) showPage(item->data(Qt::UserRole).toString().toStdString());
  };
  connect(contents_, &QListWidget::itemActivated, this, open);
  connect(contents_, &QListWidget::itemClicked, this, open);
  connect(results_, &QListWidget::itemActivated, this, open);
  connect(results_, &QListWidget::itemClicked, this, open);
  connect(find, &QPushButton::clicked, this, &HelpBrowser::runSearch);
  connect(searchEdit_, &QLineEdit::returnPressed, this, &HelpBrowser::runSearch);
}

void HelpBrowser::showPage(const std::string& page) {
  const QString text = QString::fromStdString(page);
  const qsizetype hash = text.indexOf('#');
  QUrl url = QUrl::fromLocalFile(HelpDir() + (hash < 0 ? text : text.left(hash)));
  if (hash >= 0) url.setFragment(text.mid(hash + 1));
  browser_->setSource(url);
  show();
  raise();
  activateWindow();
}

void HelpBrowser::ShowContext(int context) {
  const std::string page = HelpPageForContext(context);
  showPage(page.empty() ? kIndexPage : page);
}

void HelpBrowser::ShowContents() {
  tabs_->setCurrentIndex(0);
  showPage(kIndexPage);
}

void HelpBrowser::ShowSearch(const std::string& text) {
  tabs_->setCurrentIndex(1);
  searchEdit_->setText(QString::fromStdString(text));
  runSearch();
  showPage(kIndexPage);
  searchEdit_->setFocus();
}

void HelpBrowser::runSearch() {
  results_->clear();
  const QStringList words =
      searchEdit_->text().split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
  if (words.isEmpty()) return;
  const QStringList pages = QDir(HelpDir()).entryList({"*.html"}, QDir::Files, QDir::Name);
  for (const QString& page : pages) {
    const PageText p = ReadPage(page);
    bool all = true;
    for (const QString& w : words) all = all && p.Text.contains(w, Qt::CaseInsensitive);
    if (!all) continue;
    auto* item = new QListWidgetItem(p.Title, results_);
    item->setData(Qt::UserRole, page);
  }
}

}  // namespace qv
