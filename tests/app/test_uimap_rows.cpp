// The map's row and header lines: only what is in view, each placed where it is drawn, so that a
// script's click on a line's centre lands on that row or section.
#include <QHeaderView>
#include <QListWidget>
#include <QScrollBar>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <map>
#include <set>

#include "app/widgets/enginelistview.h"
#include "app/widgets/uimap.h"
#include "tests/app/shell_fixture.h"

namespace {

struct MapLine {
  QRect place;
  QString flags;
  QString value;
};

// The map's lines under PATH that name a row ("#N") or a header section ("/header#N"), by N.
std::map<int, MapLine> linesOf(const QString& map, const QString& prefix) {
  std::map<int, MapLine> out;
  for (const QString& l : map.split(u'\n')) {
    if (!l.startsWith(prefix)) continue;
    const QStringList f = l.split(u'\t');
    if (f.size() != 7) {
      ADD_FAILURE() << "not 7 fields: " << l.toStdString();
      continue;
    }
    bool number = false;
    const int n = f[0].mid(prefix.size()).toInt(&number);
    if (!number) continue;
    out[n] = MapLine{QRect(f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4].toInt()), f[5], f[6]};
  }
  return out;
}

QRect onScreen(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

// Every row the view shows (a part of it in its viewport) has a line, and no other row; a line's
// place lies inside the viewport and its centre hits that row.
void expectRowsInView(const QString& map, const QString& path, QAbstractItemView* v) {
  SCOPED_TRACE(path.toStdString());
  const std::map<int, MapLine> rows = linesOf(map, path + u'#');
  const QRect viewport = onScreen(v->viewport());
  std::set<int> want, got;
  for (int r = 0; r < v->model()->rowCount(); ++r)
    for (int c = 0; c < v->model()->columnCount(); ++c)
      if (v->visualRect(v->model()->index(r, c)).intersects(v->viewport()->rect())) want.insert(r);
  for (const auto& [r, l] : rows) {
    got.insert(r);
    EXPECT_TRUE(viewport.contains(l.place)) << "row " << r;
    const QPoint centre = v->viewport()->mapFromGlobal(l.place.center());
    EXPECT_EQ(v->indexAt(centre).row(), r) << "the centre of row " << r << "'s line";
    const int top = v->viewport()->mapToGlobal(v->visualRect(v->model()->index(r, 0)).topLeft()).y();
    EXPECT_EQ(l.place.top(), std::max(viewport.top(), top)) << "row " << r;
  }
  EXPECT_EQ(got, want);
  EXPECT_FALSE(got.count(0)) << "row 0 is scrolled away";
  EXPECT_GT(got.size(), 3u);
}

TEST(UiMapRows, OnlyRowsInViewWithTheirPlacesFlagsAndTexts) {
  shelltest::ensureApp();
  QWidget win;
  win.setObjectName(QStringLiteral("frmTest"));
  win.resize(700, 300);

  // The program's engine-painted list (here painting itself): 3 wide columns in a narrower view,
  // scrolled down and to the right.
  auto* table = new widgets::EngineListView(&win);
  table->setObjectName(QStringLiteral("lstSongs"));
  table->setGeometry(0, 0, 260, 220);
  table->cells()->setColumns({QStringLiteral("Title"), QStringLiteral("Artist"), QStringLiteral("Dur")});
  for (int r = 0; r < 60; ++r)
    table->cells()->addRow({QStringLiteral("Song %1").arg(r), QStringLiteral("Band %1").arg(r), QStringLiteral("3:%1").arg(r)});
  table->header()->setStretchLastSection(false);
  for (int c = 0; c < 3; ++c) table->setColumnWidth(c, 150);
  table->setRowHidden(22, true);

  auto* tree = new QTreeWidget(&win);
  tree->setObjectName(QStringLiteral("lstSingers"));
  tree->setGeometry(270, 0, 200, 200);
  tree->setHeaderLabels({QStringLiteral("Singer")});
  for (int r = 0; r < 40; ++r) {
    auto* item = new QTreeWidgetItem(tree, {QStringLiteral("Singer %1").arg(r)});
    item->setCheckState(0, r == 15 ? Qt::Checked : Qt::Unchecked);
  }

  auto* list = new QListWidget(&win);
  list->setObjectName(QStringLiteral("lstLayouts"));
  list->setGeometry(480, 0, 200, 150);
  for (int r = 0; r < 40; ++r) list->addItem(QStringLiteral("Layout %1").arg(r));

  win.show();
  shelltest::processUntil([] { return false; }, 50);
  table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum() / 3);
  tree->verticalScrollBar()->setValue(tree->verticalScrollBar()->maximum() / 2);
  list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
  const int firstInView = table->rowAt(0);
  table->selectRow(firstInView + 2);
  tree->setCurrentItem(tree->topLevelItem(tree->indexAt(QPoint(5, 5)).row() + 1));
  shelltest::processUntil([] { return false; }, 50);
  // (Its range is known once the rows are laid out.)
  table->horizontalScrollBar()->setValue(200);
  shelltest::processUntil([] { return false; }, 20);
  ASSERT_EQ(table->horizontalHeader()->offset(), 200);
  const QString map = widgets::uiMapText();

  expectRowsInView(map, QStringLiteral("frmTest/lstSongs"), table);
  expectRowsInView(map, QStringLiteral("frmTest/lstSingers"), tree);
  expectRowsInView(map, QStringLiteral("frmTest/lstLayouts"), list);

  const std::map<int, MapLine> rows = linesOf(map, QStringLiteral("frmTest/lstSongs#"));
  EXPECT_FALSE(rows.count(22)) << "a hidden row has no line";
  ASSERT_TRUE(rows.count(firstInView + 2));
  const MapLine& picked = rows.at(firstInView + 2);
  EXPECT_EQ(picked.flags, QStringLiteral("es"));
  EXPECT_EQ(picked.value, QStringLiteral("Song %1 | Band %1 | 3:%1").arg(firstInView + 2));
  EXPECT_EQ(picked.place.height(), table->rowHeight(firstInView + 2));
  // Scrolled to the right, the row's place is the viewport's width.
  EXPECT_EQ(picked.place.left(), onScreen(table->viewport()).left());
  EXPECT_EQ(picked.place.width(), table->viewport()->width());
  EXPECT_EQ(rows.at(firstInView + 1).flags, QStringLiteral("e"));

  const std::map<int, MapLine> singers = linesOf(map, QStringLiteral("frmTest/lstSingers#"));
  ASSERT_TRUE(singers.count(15));
  EXPECT_TRUE(singers.at(15).flags.contains(u'c'));
  EXPECT_EQ(singers.at(15).value, QStringLiteral("Singer 15"));
  for (const auto& [r, l] : singers)
    if (r != 15) EXPECT_FALSE(l.flags.contains(u'c')) << r;

  // The header: "Title" is scrolled out of view, "Artist" is cut at the left, "Dur" is whole.
  const std::map<int, MapLine> sections = linesOf(map, QStringLiteral("frmTest/lstSongs/header#"));
  const QHeaderView* h = table->horizontalHeader();
  EXPECT_FALSE(sections.count(0));
  ASSERT_TRUE(sections.count(1));
  ASSERT_TRUE(sections.count(2));
  EXPECT_EQ(sections.at(1).value, QStringLiteral("Artist"));
  EXPECT_EQ(sections.at(2).value, QStringLiteral("Dur"));
  EXPECT_EQ(sections.at(1).flags, QStringLiteral("e"));
  EXPECT_EQ(sections.at(1).place.left(), onScreen(h->viewport()).left());
  EXPECT_EQ(sections.at(1).place.width(), 100);
  EXPECT_EQ(sections.at(2).place.width(), std::min(150, h->viewport()->width() - 100));
  EXPECT_EQ(sections.at(2).place.height(), h->height());
  for (const auto& [s, l] : sections)
    EXPECT_EQ(h->logicalIndexAt(h->viewport()->mapFromGlobal(l.place.center())), s) << "section " << s;
  EXPECT_EQ(linesOf(map, QStringLiteral("frmTest/lstSingers/header#")).size(), 1u);

  // The header hidden: no section lines.
  table->horizontalHeader()->hide();
  EXPECT_TRUE(linesOf(widgets::uiMapText(), QStringLiteral("frmTest/lstSongs/header#")).empty());
}

}  // namespace
