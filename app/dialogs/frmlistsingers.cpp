/*
 * Lists the saved singers with tick boxes, a picture preview and sort choices, and deletes the
 * ticked ones. LoadList rebuilds the rows from the store; from then on sorting, ticking and
 * preview work from the rows, while deletion turns names back into store indexes and ends by
 * rebuilding the list. While loading_ is set the row handlers do nothing, so a half-filled list
 * triggers no picture loads or button changes.
 */
#include "app/dialogs/frmlistsingers.h"

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <algorithm>
#include <ctime>

#include "app/common/visualstyles.h"
#include "app/dialogs/dialogwidgets.h"
#include "app/dialogs/singerlookup.h"
#include "app/shell/formwindow.h"
#include "app/shell/mdlapi.h"
#include "engine/zel.h"
#include "platform/gfx/handover.h"
#include "app/widgets/surfacewidget.h"
#include "app/widgets/formlabels.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

constexpr int kKeyRole = Qt::UserRole;  // the hidden columns' numbers

// A row sorts the hidden columns by their numbers and the names without regard to case, as the
// list's own sorting does.
class SingerRow : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  // As text, 10 would sort before 9, so the two hidden columns compare the number kept under
  // kKeyRole. A row outside a tree has no sort column and falls back to column 0.
  bool operator<(const QTreeWidgetItem& other) const override {
    const int c = treeWidget() ? treeWidget()->sortColumn() : 0;
    if (c == frmListSingers::kCreated || c == frmListSingers::kSongKey)
      return data(c, kKeyRole).toLongLong() < other.data(c, kKeyRole).toLongLong();
    return text(c).compare(other.text(c), Qt::CaseInsensitive) < 0;
  }
};

}  // namespace

frmListSingers::frmListSingers(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmListSingers"));
  setWindowTitle(QStringLiteral("Manage Singers"));
  setAccessibleName(windowTitle());
  setModal(true);
  // Set before the controls are built: buildControls copies Label1's inherited font to make it
  // bold.
  setFont(dialogs::formFont(QStringLiteral("Calibri"), 9.75, false));
  // Must exist before Form_Load, which passes its handle on for the dark mode.
  handle_ = std::make_unique<FormHandle>(this);
  // cmdSelect_Click reads the time through this member, in the unit it compares with the singers'
  // creation dates.
  now = [] { return static_cast<int64_t>(std::time(nullptr)); };
  buildControls();
  Form_Load();
}

frmListSingers::~frmListSingers() {
  if (themed_) VisualStyles::RemoveFormTheme(this);
}

void frmListSingers::showFor(QWidget* owner) {
  frmListSingers f(owner);
  f.exec();
}

void frmListSingers::buildControls() {
  setFixedSize(kWidth, kHeight);
  Label1 = new QLabel(QStringLiteral("Manage Saved Singers:"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(4, 4, 145, 17);
  QFont bold = Label1->font();
  bold.setBold(true);
  Label1->setFont(bold);
  Label2 = new QLabel(QStringLiteral("Sort By:"), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setAlignment(Qt::AlignRight | Qt::AlignTop);
  Label2->setGeometry(208, 4, 45, 13);

  const QString sorts[3] = {QStringLiteral("Name"), QStringLiteral("Date (Newest First)"),
                            QStringLiteral("Number of Songs")};
  const int optionX[3] = {260, 320, 448}, labelWidth[3] = {41, 109, 97};
  // A choice is built from two widgets: a radio button without text, hence the accessible name,
  // and a label 16 pixels to its right that passes presses on. The index must match the cases in
  // sortBy.
  for (int i = 0; i < 3; ++i) {
    opSort[i] = new QRadioButton(this);
    opSort[i]->setObjectName(QStringLiteral("opSort_%1").arg(i));
    opSort[i]->setGeometry(optionX[i], 4, 16, 14);
    opSort[i]->setAccessibleName(QStringLiteral("Sort by ") + sorts[i]);
    lblSort[i] = new dialogs::ClickLabel(this);
    lblSort[i]->setObjectName(QStringLiteral("lblSort_%1").arg(i));
    lblSort[i]->setText(sorts[i]);
    lblSort[i]->setGeometry(optionX[i] + 16, 3, labelWidth[i], 15);
    connect(opSort[i], &QRadioButton::clicked, this, [this, i] { opSort_Click(i); });
    connect(lblSort[i], &dialogs::ClickLabel::pressed, this, [this, i] { lblSort_Click(i); });
  }
  opSort[0]->setChecked(true);

  lstSingers = new QTreeWidget(this);
  lstSingers->setObjectName(QStringLiteral("lstSingers"));
  lstSingers->setAccessibleName(QStringLiteral("Saved singers"));
  lstSingers->setGeometry(4, 20, 429, 277);
  lstSingers->setColumnCount(6);
  lstSingers->setHeaderLabels({QStringLiteral("Singer Name"), QStringLiteral("Date Added"), QStringLiteral("# Songs"),
                               QString(), QStringLiteral("Pic?"), QString()});
  lstSingers->setRootIsDecorated(false);
  lstSingers->setUniformRowHeights(true);
  // Header clicks do not sort; the order comes from sortBy.
  lstSingers->setSortingEnabled(false);
  lstSingers->setSelectionMode(QAbstractItemView::SingleSelection);
  const int widths[6] = {142, 136, 53, 0, 53, 0};
  for (int c = 0; c < 6; ++c) lstSingers->setColumnWidth(c, widths[c]);
  lstSingers->header()->setSectionHidden(kCreated, true);
  lstSingers->header()->setSectionHidden(kSongKey, true);
  lstSingers->headerItem()->setTextAlignment(kSongs, Qt::AlignRight | Qt::AlignVCenter);
  connect(lstSingers, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* row) { lstSingers_ItemClick(row); });
  // Covers moves by keyboard, while itemClicked covers a click on the row already current. The row
  // is null when the list is emptied.
  connect(lstSingers, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* row) {
    if (row) lstSingers_ItemClick(row);
  });
  connect(lstSingers, &QTreeWidget::itemChanged, this, [this] { lstSingers_ItemCheck(); });

  pThumb = singers::pictureBox(this, "pThumb", QRect(437, 20, 221, 161), QStringLiteral("Singer's picture"));
  cmdDelete = singers::button(this, "cmdDelete", QStringLiteral("Delete All Selected Singers"), QRect(436, 188, 225, 25));
  cmdDelete->setEnabled(false);
  connect(cmdDelete, &QPushButton::clicked, this, &frmListSingers::cmdDelete_Click);
  Label3 = new QLabel(QStringLiteral("Use this tool to remove singers to clean up your Singer's List, and to quickly "
                                     "remove the most recent entries (for example, singers you do not expect to see "
                                     "again after a one-time event)."),
                      this);
  Label3->setObjectName(QStringLiteral("Label3"));
  Label3->setGeometry(440, 220, 217, 77);
  Label3->setWordWrap(true);
  Label3->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Label3->setEnabled(false);

  const QString selects[3] = {QStringLiteral("Select &All"), QStringLiteral("Select &None"),
                              QStringLiteral("Select New Singers (Last 24 Hours)")};
  const QRect selectAt[3] = {QRect(4, 304, 93, 25), QRect(100, 304, 93, 25), QRect(208, 304, 225, 25)};
  for (int i = 0; i < 3; ++i) {
    // Kept in a variable because the pointer from constData is valid just as long as the array
    // lives.
    const QByteArray name = QStringLiteral("cmdSelect_%1").arg(i).toLatin1();
    cmdSelect[i] = singers::button(this, name.constData(), selects[i], selectAt[i]);
    cmdSelect[i]->setEnabled(false);
    connect(cmdSelect[i], &QPushButton::clicked, this, [this, i] { cmdSelect_Click(i); });
  }
  Line1 = new QFrame(this);
  Line1->setObjectName(QStringLiteral("Line1"));
  Line1->setFrameShape(QFrame::VLine);
  Line1->setFrameShadow(QFrame::Sunken);
  Line1->setGeometry(199, 308, 3, 17);
  cmdClose = singers::button(this, "cmdClose", QStringLiteral("&Close"), QRect(584, 304, 77, 25));
  connect(cmdClose, &QPushButton::clicked, this, &frmListSingers::cmdClose_Click);

  tmrOnScreen.setObjectName(QStringLiteral("tmrOnScreen"));
  tmrOnScreen.setSingleShot(true);
  tmrOnScreen.setInterval(200);
  connect(&tmrOnScreen, &QTimer::timeout, this, [this] { m::KeepFormOnScreen(this); });
}

void frmListSingers::Form_Load() {
  m::GuardedStep({}, [this] {
    VisualStyles::ApplyFormTheme(this);
    themed_ = true;
    widgets::drawLabelsAtFontHeight(this);  // its captions in Calibri, lines as the form spaces them
    // Comes after the theme, so the list keeps these colours.
    dialogs::setColors(lstSingers, 0x404040, 0xFFFFFF);
    zelSetDarkMode(handle_->handle());
  });
  LoadList();
  tmrOnScreen.start();
}

// The select buttons are off during the load and come back if there are rows; the delete button
// stays off because new rows start unticked.
void frmListSingers::LoadList() {
  loading_ = true;
  lstSingers->clear();
  cmdDelete->setEnabled(false);
  for (QPushButton* b : cmdSelect) b->setEnabled(false);
  m::GuardedStep({}, [this] {
    const int32_t count = sngGetSingerCount();
    QList<QTreeWidgetItem*> rows;
    // A negative count reserves nothing and also skips the loop.
    rows.reserve(std::max(count, 0));
    for (int32_t i = 0; i < count; ++i) {
      const QString name = singers::nameAt(i);
      // Nameless entries are left out, so a row's position need not equal the store's index, even
      // before sorting; deletion therefore goes by name.
      if (name.isEmpty()) continue;
      const int64_t created = sngGetSingerDate(i);
      const int32_t songs = std::max(sngGetSongCount(i), 0);
      auto* row = new SingerRow;
      row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
      row->setText(kName, name);
      row->setCheckState(kName, Qt::Unchecked);
      row->setText(kDate, m::FormatUnixTime(created));
      row->setText(kSongs, QString::number(songs));
      row->setTextAlignment(kSongs, Qt::AlignRight | Qt::AlignVCenter);
      row->setText(kCreated, QString::number(created));
      row->setData(kCreated, kKeyRole, static_cast<qlonglong>(created));
      row->setText(kPicture, sngIsSingerPic(i, 0) == 1 ? QStringLiteral("YES") : QStringLiteral("-"));
      // Padded to five digits, so 42 reads 00042; sorting uses the number stored on the next line
      // instead, which also copes with longer counts.
      row->setText(kSongKey, QStringLiteral("%1").arg(songs, 5, 10, QLatin1Char('0')));
      row->setData(kSongKey, kKeyRole, static_cast<qlonglong>(songs));
      rows.push_back(row);
    }
    const QSignalBlocker block(lstSingers);
    lstSingers->addTopLevelItems(rows);
    // Rows arrive in store order, so the chosen sort has to be applied again after a load.
    sortBy(sortOption());
  });
  clearThumb();
  const bool any = lstSingers->topLevelItemCount() > 0;
  for (QPushButton* b : cmdSelect) b->setEnabled(any);
  loading_ = false;
}

// Falls back to 0, sorting by name, if no button is checked.
int frmListSingers::sortOption() const {
  for (int i = 0; i < 3; ++i)
    if (opSort[i]->isChecked()) return i;
  return 0;
}

// Option 1 is descending so that the latest creation time comes first; option 2 puts the fewest
// songs first. Dates and counts are sorted through the hidden columns, because the visible ones
// hold display text.
void frmListSingers::sortBy(int option) {
  switch (option) {
    case 1: lstSingers->sortItems(kCreated, Qt::DescendingOrder); break;
    case 2: lstSingers->sortItems(kSongKey, Qt::AscendingOrder); break;
    default: lstSingers->sortItems(kName, Qt::AscendingOrder); break;
  }
}

// setChecked does not emit clicked, so the sort has to be called here as well.
void frmListSingers::lblSort_Click(int index) {
  opSort[index]->setChecked(true);
  opSort_Click(index);
}

void frmListSingers::opSort_Click(int index) { sortBy(index); }

void frmListSingers::clearThumb() {
  plat::Surface blank(pThumb->width(), pThumb->height());
  blank.fill(0x000000);
  plat::presentSurface(pThumb->drawTarget(), blank);
  pThumb->update();
}

// The picture is found by the singer's name: a row named Duo leads to Profiles/Duo.bmp under the
// data folder. The path is held in a local so that the pointer passed to zelGetPic stays valid for
// the call.
void frmListSingers::lstSingers_ItemClick(QTreeWidgetItem* row) {
  if (loading_ || !row) return;
  const std::u16string file =
      (m::DataFolder + QStringLiteral("/Profiles/") + row->text(kName) + QStringLiteral(".bmp")).toStdU16String();
  zelGetPic(pThumb->drawTarget(), file.c_str());
  pThumb->update();
}

bool frmListSingers::anyChecked() const {
  for (int i = 0; i < lstSingers->topLevelItemCount(); ++i)
    if (lstSingers->topLevelItem(i)->checkState(kName) == Qt::Checked) return true;
  return false;
}

void frmListSingers::lstSingers_ItemCheck() {
  if (loading_) return;
  cmdDelete->setEnabled(anyChecked());
}

// Index 0 ticks all rows, 1 none, 2 those created strictly after the cut-off; earlier ticks are
// replaced, not added to.
void frmListSingers::cmdSelect_Click(int index) {
  const int64_t cutOff = now() - kNewSingerSeconds;
  {
    // Without the block each changed tick would scan the list again through lstSingers_ItemCheck;
    // the button is set once at the end instead.
    const QSignalBlocker block(lstSingers);
    for (int i = 0; i < lstSingers->topLevelItemCount(); ++i) {
      QTreeWidgetItem* row = lstSingers->topLevelItem(i);
      bool on = index == 0;
      if (index == 2) on = row->data(kCreated, kKeyRole).toLongLong() > cutOff;
      row->setCheckState(kName, on ? Qt::Checked : Qt::Unchecked);
    }
  }
  lstSingers->viewport()->update();
  cmdDelete->setEnabled(anyChecked());
}

void frmListSingers::cmdDelete_Click() {
  const int32_t yes = zelMessage(handle_->handle(),
                                 "Are you SURE you want to delete ALL Checked Singers, ALL of their saved songs and "
                                 "their Profile Picture?\r\n\r\nThis action CANNOT be undone!",
                                 "Confirm Singer Delete", 1, "", "", 1, "", 0);
  // Any answer but 1 leaves the store and the ticks untouched.
  if (yes != 1) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  m::GuardedStep({}, [this] {
    // The rows name the singers; their indexes now, highest first, so that no deletion moves
    // one still to come.
    std::vector<int32_t> indexes;
    // Names that no longer resolve give a negative index and are skipped.
    for (const QString& name : checkedNames()) {
      const int32_t i = singers::lookUp(name, QStringLiteral("frmListSingers"));
      if (i >= 0) indexes.push_back(i);
    }
    std::sort(indexes.begin(), indexes.end());  // SortLongs keeps the 1-based arrays' element 0
    // A repeated index would delete whichever singer moved into the freed place. Indexes 5, 2, 5
    // become 2, 5 and are then deleted as 5, 2.
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    // A deletion that fails is logged and the rest still go ahead.
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it)
      if (sngDeleteSinger(*it) != 0) m::LogInfo(QStringLiteral("frmListSingers: singer ") + QString::number(*it) +
                                                QStringLiteral(" was not deleted"));
  });
  // Reads the store afresh, so singers whose deletion failed show up again, unticked. The wait
  // cursor covers this step too.
  LoadList();
  QApplication::restoreOverrideCursor();
}

void frmListSingers::cmdClose_Click() { reject(); }

// Names come in the order shown, which follows the current sort.
QStringList frmListSingers::rowNames() const {
  QStringList r;
  for (int i = 0; i < lstSingers->topLevelItemCount(); ++i) r << lstSingers->topLevelItem(i)->text(kName);
  return r;
}

QStringList frmListSingers::checkedNames() const {
  QStringList r;
  for (int i = 0; i < lstSingers->topLevelItemCount(); ++i)
    if (lstSingers->topLevelItem(i)->checkState(kName) == Qt::Checked) r << lstSingers->topLevelItem(i)->text(kName);
  return r;
}

// Signals stay on here, so a changed tick reaches lstSingers_ItemCheck and updates the delete
// button. Rows sharing the name are all set; a name not listed changes nothing.
void frmListSingers::setChecked(const QString& name, bool on) {
  for (int i = 0; i < lstSingers->topLevelItemCount(); ++i)
    if (lstSingers->topLevelItem(i)->text(kName) == name)
      lstSingers->topLevelItem(i)->setCheckState(kName, on ? Qt::Checked : Qt::Unchecked);
}

}  // namespace zel::app
