#include "app/treemodel.h"

#include "platform/codepage.h"
#include "platform/files.h"

#include <algorithm>

#include <QFile>
#include <QHash>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>

#include <utility>

namespace qv {

namespace {

// One picture of "treeimages/" beside the program ("glyph<n>.png" of the
// image list, "state<n>.png" of the state images); null when there is none.
QPixmap TreeImageFile(const char* kind, int index) {
  for (const std::string& folder : {DataFolder(), ProgramFolder()}) {
    const QString file = QFile::decodeName(QByteArray::fromStdString(folder)) +
                         QStringLiteral("treeimages/%1%2.png").arg(QLatin1String(kind)).arg(index);
    if (QFile::exists(file)) return QPixmap(file);
  }
  return {};
}

}  // namespace

QPixmap TreeModel::decoration(int image, int state) {
  // Made once per pair: thousands of rows share a handful of pictures.
  // Kept to the end of the run (never destroyed after the application).
  static auto* made = new QHash<qint64, QPixmap>;
  const qint64 key = (static_cast<qint64>(image) << 32) ^ static_cast<quint32>(state);
  if (auto it = made->constFind(key); it != made->constEnd()) return *it;
  const QPixmap stateImage = state > 0 ? TreeImageFile("state", state) : QPixmap();
  const QPixmap glyph = image > 0 ? TreeImageFile("glyph", image) : QPixmap();
  QPixmap result;
  if (!stateImage.isNull() || !glyph.isNull()) {
    const int width = stateImage.width() + glyph.width();
    const int height = std::max(stateImage.height(), glyph.height());
    result = QPixmap(width, height);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.drawPixmap(0, 0, stateImage);
    painter.drawPixmap(stateImage.width(), 0, glyph);
  }
  made->insert(key, result);
  return result;
}

TreeModel::TreeModel(TTreeView* tree, QObject* parent) : QAbstractItemModel(parent), tree_(tree) {
  if (tree_) tree_->AddObserver(this);
}

TreeModel::~TreeModel() {
  if (tree_) tree_->RemoveObserver(this);
}

TTreeNode* TreeModel::nodeOf(const QModelIndex& index) {
  return index.isValid() ? static_cast<TTreeNode*>(index.internalPointer()) : nullptr;
}

QModelIndex TreeModel::indexOf(TTreeNode* node) const {
  if (!node || !readable() || node->TreeView() != tree_) return {};
  return createIndex(node->Index(), 0, node);
}

QModelIndex TreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (!readable() || column != 0 || row < 0) return {};
  TTreeNode* p = nodeOf(parent);
  TTreeNode* node = p ? p->Item(row) : tree_->Items.TopLevelItem(row);
  return node ? createIndex(row, 0, node) : QModelIndex();
}

QModelIndex TreeModel::parent(const QModelIndex& child) const {
  TTreeNode* node = readable() ? nodeOf(child) : nullptr;
  TTreeNode* p = node ? node->Parent() : nullptr;
  return p ? createIndex(p->Index(), 0, p) : QModelIndex();
}

int TreeModel::rowCount(const QModelIndex& parent) const {
  if (!readable() || parent.column() > 0) return 0;
  TTreeNode* p = nodeOf(parent);
  return p ? p->Count() : tree_->Items.TopLevelCount();
}

int TreeModel::columnCount(const QModelIndex& parent) const { return parent.column() > 0 ? 0 : 1; }

bool TreeModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

QVariant TreeModel::data(const QModelIndex& index, int role) const {
  TTreeNode* node = readable() ? nodeOf(index) : nullptr;
  if (!node) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return QString::fromUtf8(Win1252ToUtf8(node->Text()));
    case ImageIndexRole:
      return node->ImageIndex();
    case SelectedIndexRole:
      return node->SelectedIndex();
    case StateIndexRole:
      return node->StateIndex();
    case Qt::DecorationRole: {
      const QPixmap picture = decoration(node->ImageIndex(), node->StateIndex());
      if (picture.isNull()) return {};
      return picture;
    }
    case Qt::ForegroundRole:
      if (foreground) {
        const QColor colour = foreground(node);
        if (colour.isValid()) return colour;
      }
      return {};
    default:
      return {};
  }
}

Qt::ItemFlags TreeModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return dropOn ? Qt::ItemIsDropEnabled : Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (canEdit && commitEdit && canEdit(nodeOf(index))) f |= Qt::ItemIsEditable;
  if (dropOn) f |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
  return f;
}

namespace {
// The drag carries no data of its own: a drop acts on the tree's selection.
}  // namespace

bool TreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  TTreeNode* node = nodeOf(index);
  if (node == nullptr || role != Qt::EditRole || !commitEdit) return false;
  return commitEdit(node, Utf8ToWin1252(value.toString().toStdString()));
}

Qt::DropActions TreeModel::supportedDropActions() const {
  return dropOn ? Qt::MoveAction : Qt::IgnoreAction;
}

QStringList TreeModel::mimeTypes() const { return {QString(kNodeDragMime)}; }

QMimeData* TreeModel::mimeData(const QModelIndexList& indexes) const {
  if (indexes.isEmpty() || !dropOn) return nullptr;
  auto* data = new QMimeData;
  data->setData(kNodeDragMime, QByteArray::number(reinterpret_cast<quintptr>(tree_)));
  return data;
}

bool TreeModel::dropMimeData(const QMimeData* data, Qt::DropAction, int row, int,
                             const QModelIndex& parent) {
  // Only this tree's own drags; the tree changes through the command.
  if (!dropOn || data == nullptr ||
      data->data(kNodeDragMime) != QByteArray::number(reinterpret_cast<quintptr>(tree_)))
    return false;
  TTreeNode* target = nodeOf(parent);
  if (row >= 0) {
    // Between rows: the node the pointer is nearest to.
    const int count = rowCount(parent);
    if (count > 0) target = nodeOf(index(row < count ? row : count - 1, 0, parent));
  }
  dropOn(target);
  return false;
}

// --- following the tree -----------------------------------------------------

void TreeModel::End() {
  changing_ = false;
  emit changeFinished();
}

void TreeModel::NodeAboutToBeInserted(TTreeNode* parent, int row) {
  Begin();
  beginInsertRows(indexOf(parent), row, row);
}

void TreeModel::NodeInserted(TTreeNode*) {
  endInsertRows();
  End();
}

void TreeModel::NodeAboutToBeRemoved(TTreeNode* node) {
  Begin();
  const int row = node->Index();
  beginRemoveRows(indexOf(node->Parent()), row, row);
}

void TreeModel::NodeRemoved(TTreeNode*, int) {
  endRemoveRows();
  End();
}

void TreeModel::NodeAboutToBeMoved(TTreeNode* node, TTreeNode* newParent, int newRow) {
  Begin();
  const int row = node->Index();
  moving_ = beginMoveRows(indexOf(node->Parent()), row, row, indexOf(newParent), newRow);
  // Qt refuses moves it considers empty; the tree announces none, but stay
  // correct anyway: start a reset that NodeMoved ends.
  if (!moving_) beginResetModel();
}

void TreeModel::NodeMoved(TTreeNode*) {
  if (moving_)
    endMoveRows();
  else
    endResetModel();
  moving_ = false;
  End();
}

void TreeModel::NodeChanged(TTreeNode* node) {
  const QModelIndex i = indexOf(node);
  if (i.isValid()) emit dataChanged(i, i);
}

void TreeModel::LayoutAboutToBeChanged() {
  Begin();
  emit layoutAboutToBeChanged();
  // Sorting keeps every node under its parent: remember the node of each
  // persistent index and ask it for its new row afterwards.
  layoutBefore_ = persistentIndexList();
  layoutNodes_.clear();
  layoutNodes_.reserve(layoutBefore_.size());
  for (const QModelIndex& i : layoutBefore_) layoutNodes_.append(nodeOf(i));
}

void TreeModel::LayoutChanged() {
  QModelIndexList after;
  after.reserve(layoutNodes_.size());
  for (int k = 0; k < layoutNodes_.size(); ++k) {
    TTreeNode* node = layoutNodes_[k];
    after.append(node ? createIndex(node->Index(), layoutBefore_[k].column(), node)
                      : QModelIndex());
  }
  changePersistentIndexList(layoutBefore_, after);
  layoutBefore_.clear();
  layoutNodes_.clear();
  emit layoutChanged();
  End();
}

void TreeModel::TreeAboutToBeReset() {
  Begin();
  resetting_ = true;
  beginResetModel();
}

void TreeModel::TreeReset() {
  if (!resetting_) return;
  resetting_ = false;
  detached_ = false;
  endResetModel();
  End();
  emit treeReset();
  if (std::exchange(selectionPending_, false) && tree_)
    emit treeSelectionChanged(indexOf(tree_->Selected()));
}

void TreeModel::SelectionChanged(TTreeNode* node) {
  // During a reset the views still hold indexes of nodes that may be gone:
  // they hear of the selection once the reset is over.
  if (resetting_) {
    selectionPending_ = true;
    return;
  }
  emit treeSelectionChanged(indexOf(node));
}

void TreeModel::TreeDetached() {
  // The views drop their rows now, on the GUI thread, before the tree changes
  // hands; the reset that attaches the model again brings them back.
  Begin();
  beginResetModel();
  detached_ = true;
  selectionPending_ = false;
  endResetModel();
  End();
}

void TreeModel::TreeDestroyed() {
  Begin();
  if (!resetting_) beginResetModel();
  resetting_ = false;
  selectionPending_ = false;
  tree_ = nullptr;
  endResetModel();
  End();
}

}  // namespace qv
