#include "app/helpbrowser.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace qv {

namespace {

constexpr char kIndexPage[] = "index.html";
// The window's size when there is room for it, the least width a page reads
// well in beside a dialog, and the gap it keeps from the dialog.
constexpr int kWidth = 900;
constexpr int kHeight = 600;
constexpr int kLeastWidth = 420;
constexpr int kGap = 8;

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
  resize(kWidth, kHeight);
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
  connect(browser_, &QTextBrowser::sourceChanged, this, &HelpBrowser::markContents);
  connect(find, &QPushButton::clicked, this, &HelpBrowser::runSearch);
  connect(searchEdit_, &QLineEdit::returnPressed, this, &HelpBrowser::runSearch);
}

void HelpBrowser::showPage(const std::string& page) {
  const QString text = QString::fromStdString(page);
  const qsizetype hash = text.indexOf('#');
  QUrl url = QUrl::fromLocalFile(HelpDir() + (hash < 0 ? text : text.left(hash)));
  if (hash >= 0) url.setFragment(text.mid(hash + 1));
  browser_->setSource(url);
  markContents(browser_->source());
  if (const QWidget* dialog = attachToModal()) {
    placeBeside(dialog);
  } else if (!isVisible()) {
    // Never larger than the screen it opens on.
    const QRect room = screen()->availableGeometry();
    resize(std::min(width(), room.width()), std::min(height(), room.height()));
  }
  show();
  raise();
  activateWindow();
}

const QWidget* HelpBrowser::attachToModal() {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == this) modal = nullptr;
  const QWidget* owner = modal != nullptr            ? modal->window()
                         : parentWidget() != nullptr ? parentWidget()->window()
                                                     : nullptr;
  winId();  // the native window, whose owner is set here
  QWindow* handle = windowHandle();
  QWindow* ownerHandle = owner != nullptr ? owner->windowHandle() : nullptr;
  if (handle != nullptr && handle->transientParent() != ownerHandle)
    handle->setTransientParent(ownerHandle);
  if (modal != attached_) {
    if (attached_ != nullptr) attached_->removeEventFilter(this);
    attached_ = modal;
    if (modal != nullptr) modal->installEventFilter(this);
  }
  return modal;
}

bool HelpBrowser::eventFilter(QObject* watched, QEvent* event) {
  // The dialog it went with is closed: the window goes with what is in front
  // now (another dialog, or the main window).
  if (watched == attached_ && event->type() == QEvent::Hide)
    QTimer::singleShot(0, this, [this] { attachToModal(); });
  return QWidget::eventFilter(watched, event);
}

bool HelpBrowser::event(QEvent* event) {
  // A modal dialog opened while the window is shown (a question asked again
  // after its Help, say): the window stays usable beside it.
  if (event->type() == QEvent::WindowBlocked)
    QTimer::singleShot(0, this, [this] {
      if (isVisible()) attachToModal();
    });
  return QWidget::event(event);
}

void HelpBrowser::placeBeside(const QWidget* dialog) {
  const QRect room = dialog->screen()->availableGeometry();
  const QRect box = dialog->frameGeometry();
  // Where the author put it already, clear of the dialog, it stays.
  if (isVisible() && !frameGeometry().intersects(box) && room.contains(frameGeometry())) return;
  // The window frame, as the dialog has one.
  const QRect inner = dialog->geometry();
  const int frameWidth = box.width() - inner.width();
  const int frameHeight = box.height() - inner.height();
  const int right = room.right() - box.right() - kGap;
  const int left = box.left() - room.left() - kGap;
  // Right of the dialog when a page fits there, else left of it; with no
  // room on either side it covers the dialog's left part, away from the
  // buttons on its right.
  const bool onRight = right >= kLeastWidth;
  const int width = std::min({std::max(onRight ? right : left, kLeastWidth), kWidth, room.width()});
  const int height = std::min(kHeight, room.height());
  int x = onRight ? box.right() + 1 + kGap : box.left() - kGap - width;
  x = std::clamp(x, room.left(), room.right() + 1 - width);
  const int y = std::clamp(box.top(), room.top(), room.bottom() + 1 - height);
  resize(std::max(width - frameWidth, 1), std::max(height - frameHeight, 1));
  move(x, y);
}

void HelpBrowser::markContents(const QUrl& source) {
  const QString page = source.fileName();
  for (int i = 0; i < contents_->count(); ++i) {
    if (contents_->item(i)->data(Qt::UserRole).toString() != page) continue;
    contents_->setCurrentRow(i);
    return;
  }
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
