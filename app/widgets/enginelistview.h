#pragma once
// The program's report-style list views whose cells the engine paints: rows of cell texts (the
// engine's tags such as "QS", or plain text), a header, and one reused picture in which the
// engine paints every visible cell (zelPaintListCells) and the header (zelPaintListHeader). The
// view shows the picture, draws the rows' icons over it, and turns header right clicks, clicks on
// no row and label edits into the engine's calls. Until zelSetListViewProc names it, a view paints
// itself as a plain table.
#include <QAbstractTableModel>
#include <QHeaderView>
#include <QIcon>
#include <QSet>
#include <QTableView>
#include <vector>

#include "engine/zel_listview.h"
#include "platform/gfx/surface.h"

namespace widgets {

// The rows and columns of a list view, as the program fills them.
class ListCellModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit ListCellModel(QObject* parent = nullptr);

  void setColumns(const QStringList& titles);
  void setColumnText(int column, const QString& text);
  void setColumnAlignment(int column, Qt::Alignment align);
  Qt::Alignment columnAlignment(int column) const;
  // Appends a row (or inserts it at `at`); missing cells are empty.
  void addRow(const QStringList& cells, const QIcon& icon = {});
  void insertRow(int at, const QStringList& cells, const QIcon& icon = {});
  void removeRowAt(int row);
  void setCellText(int row, int column, const QString& text);
  QString cellText(int row, int column) const;
  // The cell's text as UTF-8, kept with the row (what the engine reads).
  const QByteArray& cellBytes(int row, int column) const;
  void setRowIcon(int row, const QIcon& icon);
  QIcon rowIcon(int row) const;
  void clear();
  // The first column's labels may be edited.
  void setEditable(bool on) { editable_ = on; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  struct Column {
    QString title;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
  };
  struct Row {
    std::vector<QByteArray> cells;
    QIcon icon;
  };
  std::vector<Column> columns_;
  std::vector<Row> rows_;
  bool editable_ = false;
};

class EngineListView;

// The dark header the engine paints.
class EngineHeaderView : public QHeaderView {
  Q_OBJECT
 public:
  explicit EngineHeaderView(EngineListView* owner);
  // The picture the engine painted last (null before the first time).
  const plat::Surface& picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  EngineListView* owner_;
  ZelImage picture_;
};

class EngineListView : public QTableView {
  Q_OBJECT
 public:
  explicit EngineListView(QWidget* parent = nullptr);
  ~EngineListView() override;

  ListCellModel* cells() const { return model_; }
  EngineHeaderView* header() const { return header_; }
  // The handle that names the view to the engine.
  ZelWindow handle();

  // The engine paints the cells and header (zelSetListViewProc), or the view paints a plain table.
  void setEnginePainting(bool on);
  bool enginePainting() const { return engine_; }
  // The user may not change the column widths.
  void setColumnsLocked(bool locked);
  bool columnsLocked() const { return locked_; }

  // Rows shown as the place a drag would drop on.
  void setDropHighlighted(int row, bool on);
  void clearDropHighlight();
  bool isDropHighlighted(int row) const { return dropRows_.contains(row); }

  // Rows are as high as the view's font needs.
  int rowPixels() const;
  // The picture the engine painted last (null before the first time).
  const plat::Surface& picture() const { return picture_; }
  // The cells of the rows and columns in view, as the engine is asked to paint them; their texts
  // point into the model.
  std::vector<ZelListCell> visibleCells() const;

 Q_SIGNALS:
  // The user dragged selected rows: the program starts its drag (zelStartDrag).
  void dragStartRequested();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void startDrag(Qt::DropActions supportedActions) override;
  void commitData(QWidget* editor) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  void changeEvent(QEvent* e) override;

 private:
  void applyRowHeight();
  void dividerDoubleClicked(int section);

  ListCellModel* model_;
  EngineHeaderView* header_;
  ZelImage picture_;
  QSet<int> dropRows_;
  bool engine_ = false;
  bool locked_ = false;
  bool pressedOnNoRow_ = false;
  bool editCommitted_ = false;
  QByteArray editText_;
};

}  // namespace widgets
