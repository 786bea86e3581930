/*
 * Shows a table whose cells and header the engine can paint in place of Qt. ListCellModel keeps
 * the texts as UTF-8, the form the engine takes; EngineListView and EngineHeaderView each collect
 * what is visible, have the engine draw it into a kept picture and copy that to their viewport.
 * With engine painting off, or when the engine declines, Qt's own painting takes over. The same
 * switch redirects clicks, header menus and finished label edits to the engine, which knows the
 * view by its window handle.
 */
#include "app/widgets/enginelistview.h"

#include <QContextMenuEvent>
#include <QFontInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "app/widgets/widgetwindows.h"

namespace widgets {

namespace {

// cellBytes returns a reference, so a cell out of range needs an empty array that outlives the
// call.
const QByteArray& emptyBytes() {
  static const QByteArray e;
  return e;
}

int32_t engineAlign(Qt::Alignment a) {
  if (a & Qt::AlignRight) return kZelAlignRight;
  if (a & Qt::AlignHCenter) return kZelAlignCenter;
  return kZelAlignLeft;
}

constexpr int kIconSize = 16;
constexpr int kIconLeft = 1;  // inside the 18 pixels the first column leaves unfilled
constexpr int kRowPadding = 3;

}  // namespace

// --- the cells ---

ListCellModel::ListCellModel(QObject* parent) : QAbstractTableModel(parent) {}

void ListCellModel::setColumns(const QStringList& titles) {
  beginResetModel();
  columns_.clear();
  for (const QString& t : titles) columns_.push_back(Column{t});
  // Rows stay but are fitted to the new columns: going from 4 to 2 drops the last two texts of
  // each row, going back adds empty ones. Alignments set before go with the old columns, so they
  // have to be set again afterwards.
  for (Row& r : rows_) r.cells.resize(columns_.size());
  endResetModel();
}

void ListCellModel::setColumnText(int column, const QString& text) {
  if (column < 0 || column >= static_cast<int>(columns_.size())) return;
  columns_[static_cast<size_t>(column)].title = text;
  Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

void ListCellModel::setColumnAlignment(int column, Qt::Alignment align) {
  if (column < 0 || column >= static_cast<int>(columns_.size())) return;
  columns_[static_cast<size_t>(column)].align = align;
  Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

Qt::Alignment ListCellModel::columnAlignment(int column) const {
  if (column < 0 || column >= static_cast<int>(columns_.size())) return Qt::AlignLeft;
  return columns_[static_cast<size_t>(column)].align;
}

void ListCellModel::addRow(const QStringList& cells, const QIcon& icon) {
  insertRow(static_cast<int>(rows_.size()), cells, icon);
}

void ListCellModel::insertRow(int at, const QStringList& cells, const QIcon& icon) {
  // Out-of-range positions are moved to the nearest end: with 3 rows, -1 inserts at 0 and 99 at 3.
  at = std::clamp(at, 0, static_cast<int>(rows_.size()));
  Row r;
  // A row may hold more cells than there are columns, and a short list is filled up with empty
  // ones.
  r.cells.resize(std::max(columns_.size(), static_cast<size_t>(cells.size())));
  for (int i = 0; i < cells.size(); ++i) r.cells[static_cast<size_t>(i)] = cells[i].toUtf8();
  r.icon = icon;
  // The row is complete before this point, because attached views react to the begin and end calls
  // and must find the model consistent at both.
  beginInsertRows({}, at, at);
  rows_.insert(rows_.begin() + at, std::move(r));
  endInsertRows();
}

void ListCellModel::removeRowAt(int row) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  beginRemoveRows({}, row, row);
  rows_.erase(rows_.begin() + row);
  endRemoveRows();
}

void ListCellModel::setCellText(int row, int column, const QString& text) {
  if (row < 0 || row >= static_cast<int>(rows_.size()) || column < 0) return;
  Row& r = rows_[static_cast<size_t>(row)];
  if (static_cast<size_t>(column) >= r.cells.size()) r.cells.resize(static_cast<size_t>(column) + 1);
  r.cells[static_cast<size_t>(column)] = text.toUtf8();
  const QModelIndex i = index(row, column);
  Q_EMIT dataChanged(i, i);
}

QString ListCellModel::cellText(int row, int column) const { return QString::fromUtf8(cellBytes(row, column)); }

// The reference points into the row itself and holds only until rows or cells change.
const QByteArray& ListCellModel::cellBytes(int row, int column) const {
  if (row < 0 || row >= static_cast<int>(rows_.size()) || column < 0) return emptyBytes();
  const Row& r = rows_[static_cast<size_t>(row)];
  return static_cast<size_t>(column) < r.cells.size() ? r.cells[static_cast<size_t>(column)] : emptyBytes();
}

void ListCellModel::setRowIcon(int row, const QIcon& icon) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  rows_[static_cast<size_t>(row)].icon = icon;
  const QModelIndex i = index(row, 0);
  Q_EMIT dataChanged(i, i);
}

QIcon ListCellModel::rowIcon(int row) const {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return {};
  return rows_[static_cast<size_t>(row)].icon;
}

void ListCellModel::clear() {
  // A reset makes views drop their selection and current row, so an empty model skips it. The
  // columns are kept in either case.
  if (rows_.empty()) return;
  beginResetModel();
  rows_.clear();
  endResetModel();
}

int ListCellModel::rowCount(const QModelIndex& parent) const {
  // Rows of a table have no children; a valid parent has to give 0, or views and proxies would
  // take it for a tree.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ListCellModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant ListCellModel::data(const QModelIndex& i, int role) const {
  if (!i.isValid()) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return cellText(i.row(), i.column());
    case Qt::DecorationRole:
      if (i.column() == 0) {
        QIcon icon = rowIcon(i.row());
        if (!icon.isNull()) return icon;
      }
      return {};
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(static_cast<int>(columnAlignment(i.column())));
    default:
      return {};
  }
}

QVariant ListCellModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o != Qt::Horizontal || section < 0 || section >= static_cast<int>(columns_.size())) return {};
  if (role == Qt::DisplayRole) return columns_[static_cast<size_t>(section)].title;
  if (role == Qt::TextAlignmentRole) return static_cast<int>(columns_[static_cast<size_t>(section)].align);
  return {};
}

Qt::ItemFlags ListCellModel::flags(const QModelIndex& i) const {
  if (!i.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
  // Only the first column can be edited, and only while editable_ is set; the edit ends in
  // EngineListView::commitData and closeEditor.
  if (editable_ && i.column() == 0) f |= Qt::ItemIsEditable;
  return f;
}

// --- the header ---

EngineHeaderView::EngineHeaderView(EngineListView* owner)
    : QHeaderView(Qt::Horizontal, owner), owner_(owner) {
  // A header made by hand is not clickable by default, unlike the one QTableView makes for itself.
  setSectionsClickable(true);
  setHighlightSections(false);
}

void EngineHeaderView::paintEvent(QPaintEvent* e) {
  const ZelWindow h = owner_->enginePainting() ? owner_->handle() : 0;
  // Asks first: while a search runs the picture stays as it is.
  const int r = h ? zelPaintListHeader(h, &picture_, nullptr, nullptr, 0) : -1;
  // Negative means Qt paints the header, 0 that the kept picture is still good, anything else that
  // it has to be drawn anew. With no engine painting r is -1 from the start.
  if (r < 0) {
    QHeaderView::paintEvent(e);
    return;
  }
  QWidget* vp = viewport();
  if (vp->width() <= 0 || vp->height() <= 0) return;
  const bool resized = picture_.width() != vp->width() || picture_.height() != vp->height();
  if (r != 0 || resized) {
    if (!picture_.resize(vp->width(), vp->height())) return;
    picture_.fill(0);
  }
  if (r != 0) {
    std::vector<ZelHeaderItem> items;
    // The items keep bare pointers into these arrays, so texts has to live until the engine has
    // painted. Entries of hidden sections stay empty and unused.
    std::vector<QByteArray> texts(static_cast<size_t>(count()));
    const QAbstractItemModel* m = model();
    for (int visual = 0; visual < count(); ++visual) {
      // Walking by visual position lists the items from left to right even after columns were
      // moved, while each item carries its logical number.
      const int logical = logicalIndex(visual);
      if (logical < 0 || isSectionHidden(logical) || !m) continue;
      QByteArray& text = texts[static_cast<size_t>(visual)];
      text = m->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString().toUtf8();
      const int align = m->headerData(logical, Qt::Horizontal, Qt::TextAlignmentRole).toInt();
      items.push_back(ZelHeaderItem{logical, sectionViewportPosition(logical), sectionSize(logical),
                                    engineAlign(Qt::Alignment(align)), text.constData()});
    }
    const QFontInfo info(font());
    const QByteArray family = info.family().toUtf8();
    const ZelFontSpec headerFont{family.constData(), info.pixelSize(), info.bold() ? 1 : 0, info.italic() ? 1 : 0};
    zelPaintListHeader(h, &picture_, &headerFont, items.data(), static_cast<int32_t>(items.size()));
  }
  QPainter p(vp);
  p.drawImage(0, 0, picture_.image());
}

void EngineHeaderView::contextMenuEvent(QContextMenuEvent* e) {
  if (owner_->enginePainting()) {
    const int column = logicalIndexAt(e->pos());
    // A click right of the last section gives -1 and goes on to Qt's own handling.
    if (column >= 0) {
      zelListHeaderRightClick(owner_->handle(), column);
      e->accept();
      return;
    }
  }
  QHeaderView::contextMenuEvent(e);
}

// --- the view ---

EngineListView::EngineListView(QWidget* parent)
    : QTableView(parent), model_(new ListCellModel(this)), header_(new EngineHeaderView(this)) {
  setModel(model_);
  setHorizontalHeader(header_);
  // Double clicks on a divider size a column only while the view paints itself.
  // (The table view may have connected it either way.)
  disconnect(header_, &QHeaderView::sectionHandleDoubleClicked, this, &QTableView::resizeColumnToContents);
  disconnect(header_, SIGNAL(sectionHandleDoubleClicked(int)), this, SLOT(resizeColumnToContents(int)));
  connect(header_, &QHeaderView::sectionHandleDoubleClicked, this, &EngineListView::dividerDoubleClicked);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  setShowGrid(false);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setWordWrap(false);
  setTextElideMode(Qt::ElideRight);
  setIconSize(QSize(kIconSize, kIconSize));
  header_->setStretchLastSection(true);
  header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  applyRowHeight();
}

EngineListView::~EngineListView() {
  // A list view that goes is painted by the engine no more.
  if (engine_) zelRestoreListViewProc(handle());
}

ZelWindow EngineListView::handle() { return windowOf(this); }

// A font 16 pixels high makes rows of 19.
int EngineListView::rowPixels() const { return QFontMetrics(font()).height() + kRowPadding; }

void EngineListView::applyRowHeight() {
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(rowPixels());
}

void EngineListView::changeEvent(QEvent* e) {
  QTableView::changeEvent(e);
  // Row height comes from the font, so it is worked out again once the base class has taken the
  // new font in.
  if (e->type() == QEvent::FontChange) applyRowHeight();
}

void EngineListView::setEnginePainting(bool on) {
  engine_ = on;
  // The engine's lists have no sunken edge.
  setFrameShape(on ? QFrame::NoFrame : QFrame::StyledPanel);
  // Locked columns belong to engine painting; without this the user could not resize them after
  // the switch back.
  if (!on) setColumnsLocked(false);
  viewport()->update();
  // The header has a viewport of its own, which the update above does not reach.
  header_->viewport()->update();
}

void EngineListView::setColumnsLocked(bool locked) {
  locked_ = locked;
  // Fixed keeps the user from dragging dividers; code can still set widths.
  header_->setSectionResizeMode(locked ? QHeaderView::Fixed : QHeaderView::Interactive);
}

void EngineListView::dividerDoubleClicked(int section) {
  // The constructor cut Qt's direct connection, so this slot alone decides, and while the engine
  // paints the double click does nothing here.
  if (!engine_) resizeColumnToContents(section);
}

void EngineListView::setDropHighlighted(int row, bool on) {
  const bool was = dropRows_.contains(row);
  if (was == on) return;
  if (on) dropRows_.insert(row);
  else dropRows_.remove(row);
  viewport()->update();
}

void EngineListView::clearDropHighlight() {
  if (dropRows_.isEmpty()) return;
  dropRows_.clear();
  viewport()->update();
}

// Lists the cells that show at least one pixel, row by row and in visual column order, in viewport
// coordinates. The text pointers lead into the model, so the result must be used before the model
// changes.
std::vector<ZelListCell> EngineListView::visibleCells() const {
  std::vector<ZelListCell> cells;
  const QWidget* vp = viewport();
  const int rows = model_->rowCount();
  if (rows == 0 || vp->height() <= 0) return cells;
  int first = rowAt(0);
  int last = rowAt(vp->height() - 1);
  if (first < 0) first = 0;
  // rowAt gives -1 below the last row: 5 rows of 19 pixels end at 95, so in a viewport 200 high
  // rowAt(199) is -1 and last becomes 4.
  if (last < 0) last = rows - 1;
  const QItemSelectionModel* sel = selectionModel();
  for (int row = first; row <= last; ++row) {
    if (isRowHidden(row)) continue;
    const int y = rowViewportPosition(row), h = rowHeight(row);
    // State is worked out once per row and repeated in each of its cells, the icon bit included.
    int32_t state = 0;
    if (sel && sel->isRowSelected(row, QModelIndex())) state |= kZelCellSelected;
    if (dropRows_.contains(row)) state |= kZelCellDropHighlight;
    if (!model_->rowIcon(row).isNull()) state |= kZelCellHasIcon;
    for (int visual = 0; visual < header_->count(); ++visual) {
      const int column = header_->logicalIndex(visual);
      if (column < 0 || isColumnHidden(column)) continue;
      const int x = columnViewportPosition(column), w = columnWidth(column);
      // Cells cut by an edge are kept: x -30 with width 50 still shows 20 pixels, x -50 with width
      // 50 shows none and is skipped.
      if (w <= 0 || x + w <= 0 || x >= vp->width()) continue;
      cells.push_back(ZelListCell{row, column, x, y, w, h, state, model_->cellBytes(row, column).constData()});
    }
  }
  return cells;
}

void EngineListView::paintEvent(QPaintEvent* e) {
  const ZelWindow h = engine_ ? handle() : 0;
  // Asks first: while a search runs the picture stays as it is; before the engine paints (its
  // fonts are not made yet) the view paints itself.
  const int r = h ? zelPaintListCells(h, &picture_, nullptr, 0) : -1;
  // The result is read as in the header: negative leaves the work to QTableView, 0 shows the kept
  // picture again, anything else asks for new cells.
  if (r < 0) {
    QTableView::paintEvent(e);
    return;
  }
  QWidget* vp = viewport();
  if (vp->width() <= 0 || vp->height() <= 0) return;
  const bool resized = picture_.width() != vp->width() || picture_.height() != vp->height();
  if (r != 0 || resized) {
    if (!picture_.resize(vp->width(), vp->height())) return;
    // The engine's cells need not fill the viewport, so the room beside and below them gets the
    // list's base colour first.
    picture_.fill(palette().color(QPalette::Base).rgb() & 0xFFFFFFu);
  }
  if (r != 0) {
    const std::vector<ZelListCell> cells = visibleCells();
    zelPaintListCells(h, &picture_, cells.data(), static_cast<int32_t>(cells.size()));
    // The rows' icons go into the room the first column leaves for them.
    QPainter ip(&picture_.image());
    for (const ZelListCell& c : cells) {
      // The icon bit is set in all cells of the row, so the column test keeps the icon from being
      // drawn in each. In a cell at top 19 and 19 high the icon starts at 19 + (19 - 16) / 2 = 20.
      if (!(c.state & kZelCellHasIcon) || c.column != 0) continue;
      model_->rowIcon(c.row).paint(&ip, QRect(c.left + kIconLeft, c.top + (c.height - kIconSize) / 2,
                                             kIconSize, kIconSize));
    }
  }
  QPainter p(vp);
  p.drawImage(0, 0, picture_.image());
}

void EngineListView::mousePressEvent(QMouseEvent* e) {
  // Remembered until the release: a click on the empty area counts only if it both began and ended
  // off the rows, so a selection dragged out from a row does not.
  pressedOnNoRow_ = e->button() == Qt::LeftButton && !indexAt(e->position().toPoint()).isValid();
  QTableView::mousePressEvent(e);
}

void EngineListView::mouseReleaseEvent(QMouseEvent* e) {
  const bool empty = pressedOnNoRow_ && e->button() == Qt::LeftButton &&
                     !indexAt(e->position().toPoint()).isValid();
  pressedOnNoRow_ = false;
  QTableView::mouseReleaseEvent(e);
  // Reported last, after Qt has finished with the release and its own state is settled.
  if (empty && engine_) zelListEmptyClick(handle());
}

void EngineListView::startDrag(Qt::DropActions) {
  // The toolkit's own drag does nothing here: the program runs the engine's drag instead.
  Q_EMIT dragStartRequested();
}

void EngineListView::commitData(QWidget* editor) {
  if (!engine_) {
    QTableView::commitData(editor);
    return;
  }
  // The stores hold the truth: the edited text goes to the engine, never into the cell.
  auto* line = qobject_cast<QLineEdit*>(editor);
  // An editor that is not a line edit commits an empty text.
  editText_ = line ? line->text().toUtf8() : QByteArray();
  editCommitted_ = true;
}

void EngineListView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  if (!engine_) {
    QTableView::closeEditor(editor, hint);
    return;
  }
  // Qt calls commitData before closeEditor when an edit is accepted. An editor closed without that
  // call counts as cancelled, as does one closed with the revert hint, which Escape gives.
  const bool cancelled = hint == QAbstractItemDelegate::RevertModelCache || !editCommitted_;
  // The text is copied and the members are cleared before the editor closes, so the next edit
  // starts with nothing left over.
  const QByteArray text = editText_;
  editCommitted_ = false;
  editText_.clear();
  // The editor is closed first, and the end of the edit reaches the engine from the event loop:
  // what it sets off (a message box with its own event loop, the list filled anew) must find no
  // editor open, nor run inside the editor's own key or focus handling.
  QTableView::closeEditor(editor, hint);
  const bool wasCancelled = cancelled;
  // The lambda holds its own copy of the text, and Qt drops the queued call if the view is
  // destroyed first. A null pointer reports a cancelled edit; a text edited to nothing arrives as
  // an empty string, so the two stay distinct.
  QMetaObject::invokeMethod(
      this, [this, wasCancelled, text] { zelListLabelEditEnd(handle(), wasCancelled ? nullptr : text.constData()); },
      Qt::QueuedConnection);
}

}  // namespace widgets
