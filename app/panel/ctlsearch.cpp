// The list panel's controls, their hook-up to the handlers, and the helpers its other files share.
#include "app/panel/ctlsearch.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>

#include "app/common/picturebutton.h"
#include "app/common/visualstyles.h"
#include "app/panel/ctltabstrip.h"
#include "app/panel/frmsearchoptions.h"
#include "app/panel/panelrules.h"
#include "app/shell/frmmain.h"
#include "app/shell/mdlapi.h"
#include "app/widgets/captions.h"
#include "app/widgets/enginelistview.h"
#include "app/widgets/markedclick.h"
#include "app/widgets/formfonts.h"
#include "app/widgets/plaintextbox.h"
#include "app/widgets/surfacewidget.h"

namespace zel::app {

namespace m = mdlAPI;
using panel::fromBgr;

// One status block serves the whole program. It is made on the first call, and C++ runs that
// initialisation once even when two threads arrive together.
IndexStatus& ProgramIndexStatus() {
  // Never freed: the indexer thread may write it until the process ends.
  static IndexStatus* status = new IndexStatus{};
  return *status;
}

// --- shapes ---

ShapeWidget::ShapeWidget(QWidget* parent, QColor border, QColor fill, int borderWidth)
    : QWidget(parent), border_(border), fill_(fill), borderWidth_(borderWidth) {
  // Shapes are decoration that can lie over or around controls, so the mouse acts as if they were
  // not there and reaches the widget beneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ShapeWidget::setFill(QColor c) {
  fill_ = c;
  update();
}

void ShapeWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // A fully transparent fill is skipped, which leaves whatever lies behind the shape visible
  // inside its border.
  if (fill_.alpha() > 0) p.fillRect(rect(), fill_);
  if (borderWidth_ > 0 && border_.alpha() > 0) {
    p.setPen(Qt::NoPen);
    p.setBrush(border_);
    // The border is four filled strips. The top and bottom ones take the full width and the side
    // ones only the height between them, so no corner is painted twice; with b = 2 and a height of
    // 10, the sides start at 2 and are 6 high.
    const int b = borderWidth_;
    p.drawRect(0, 0, width(), b);
    p.drawRect(0, height() - b, width(), b);
    p.drawRect(0, b, b, height() - 2 * b);
    p.drawRect(width() - b, b, b, height() - 2 * b);
  }
}

namespace {

// The small icons of the file types (TypeToIcon's numbers): audio, video, MP3 with graphics, an
// archive.
QIcon typeIcon(int index) {
  // Index 0 means no icon. The colour table has five entries, so callers must keep the index at 4
  // or below; the constructor asks for 0 to 4.
  if (index <= 0) return {};
  QPixmap p(16, 16);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  const QColor colours[5] = {{}, QColor(0x80, 0xB9, 0xFF), QColor(0xFF, 0x90, 0x60), QColor(0xEE, 0xEE, 0x60),
                             QColor(0x60, 0xD0, 0x80)};
  g.setPen(QPen(colours[index], 1.5));
  g.setBrush(Qt::NoBrush);
  switch (index) {
    case 1:  // a note
      g.setBrush(colours[index]);
      g.drawEllipse(QRectF(3, 10, 5, 4));
      g.drawLine(QPointF(7.5, 12), QPointF(7.5, 2));
      g.drawLine(QPointF(7.5, 2), QPointF(12.5, 4));
      break;
    case 2:  // a film frame
      g.drawRect(QRectF(2, 3, 12, 10));
      g.drawLine(QPointF(5, 3), QPointF(5, 13));
      g.drawLine(QPointF(11, 3), QPointF(11, 13));
      break;
    case 3:  // a disc
      g.drawEllipse(QRectF(2, 2, 12, 12));
      g.drawEllipse(QRectF(6.5, 6.5, 3, 3));
      break;
    case 4:  // an archive
      g.drawRect(QRectF(3, 2, 10, 12));
      g.drawLine(QPointF(8, 2), QPointF(8, 9));
      break;
    default:
      break;
  }
  return QIcon(p);
}

QPixmap previewPicture(bool playing) {
  QPixmap p(16, 16);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(Qt::NoPen);
  g.setBrush(playing ? QColor(0xFF, 0x60, 0x60) : QColor(0x80, 0xE0, 0x80));
  if (playing) {
    g.drawRect(QRectF(4, 4, 8, 8));
  } else {
    QPainterPath t;
    t.moveTo(4, 3);
    t.lineTo(13, 8);
    t.lineTo(4, 13);
    t.closeSubpath();
    g.drawPath(t);
  }
  return p;
}

QPixmap spinnerPicture(int frame) {
  QPixmap p(32, 32);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < ctlSearch::kSpinnerFrames; ++i) {
    // The age tells how many steps ago spoke i was the brightest one. In frame 2, spoke 2 has age
    // 0 and spoke 1 has age 1. The frame count is added before the remainder so that a spoke ahead
    // of the frame does not give a negative age.
    const int age = (frame - i + ctlSearch::kSpinnerFrames) % ctlSearch::kSpinnerFrames;
    QColor c(0xC0, 0xC0, 0x00);
    // Age 0 is opaque and age 1 has alpha 237. The result stays at or above 0 up to age 14, so a
    // spinner of more than 15 frames needs a smaller step.
    c.setAlpha(255 - age * 18);
    // Saved and restored around each spoke, because translate and rotate add to the transform
    // already set; without it the centre would wander and the angles would pile up.
    g.save();
    g.translate(16, 16);
    // The spoke is drawn pointing up and turned clockwise, so i = 3 stands at 90 degrees, on the
    // right. Steps of 30 degrees need twelve spokes for a full circle.
    g.rotate(i * 30.0);
    g.setPen(Qt::NoPen);
    g.setBrush(c);
    g.drawRoundedRect(QRectF(-1.5, -14, 3, 7), 1.5, 1.5);
    g.restore();
  }
  return p;
}

QLabel* label(QWidget* parent, const char* name, const QString& text) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromUtf8(name));
  // QLabel would otherwise guess the format, and a text that looks like markup would be shown as
  // rich text.
  l->setTextFormat(Qt::PlainText);
  // Labels made without a text get no name here; their callers set one where it is wanted.
  if (!text.isEmpty()) l->setAccessibleName(text);
  return l;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromUtf8(name));
  b->setAccessibleName(widgets::shownCaption(caption));
  // Reached with Tab but not focused by a click, so pressing a button with the mouse leaves the
  // focus in the list or text box where it was.
  b->setFocusPolicy(Qt::TabFocus);
  return b;
}

widgets::EngineListView* listView(QWidget* parent, const char* name, const QString& accessible,
                                   const QStringList& columns) {
  auto* v = new widgets::EngineListView(parent);
  v->setObjectName(QString::fromUtf8(name));
  v->setAccessibleName(accessible);
  v->cells()->setColumns(columns);
  // With this off the last column keeps its own width instead of growing to fill the view.
  v->header()->setStretchLastSection(false);
  return v;
}

widgets::SurfaceWidget* statusBox(QWidget* parent, const char* name, const QString& accessible) {
  auto* s = new widgets::SurfaceWidget(parent);
  s->setObjectName(QString::fromUtf8(name));
  s->setAccessibleName(accessible);
  return s;
}

QWidget* box(QWidget* parent, const char* name, const QString& accessible = {}) {
  auto* w = new QWidget(parent);
  w->setObjectName(QString::fromUtf8(name));
  if (!accessible.isEmpty()) w->setAccessibleName(accessible);
  return w;
}

}  // namespace

// --- construction ---

ctlSearch::ctlSearch(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ctlSearch"));
  setAccessibleName(QStringLiteral("Search and requests"));
  VisualStyles::markUserControl(this);
  setAutoFillBackground(true);
  // The pictures are drawn once and kept. This has to come before buildControls, which already
  // puts iSpinner_[0] on a label.
  for (int i = 0; i < kSpinnerFrames; ++i) iSpinner_[static_cast<size_t>(i)] = spinnerPicture(i);
  for (int i = 0; i < 5; ++i) typeIcons_[static_cast<size_t>(i)] = typeIcon(i);
  // Entry 0 is the triangle for a stopped preview and entry 1 the square for a playing one.
  iPreview_ = {previewPicture(false), previewPicture(true)};

  // Calls into the rest of the program go through these function members, so the handlers depend
  // on the member and not on the form or engine call behind it.
  showSearchOptions = [] { ShowSearchOptions(m::SearchHost); };
  stopIndexer = [] { return zelStopStage2(); };
  // exec runs its own event loop and returns when the menu has closed, so the code after a
  // popupMenu call runs after the user's choice, and other events may have been handled meanwhile.
  popupMenu = [](QMenu* menu) { menu->exec(QCursor::pos()); };
  openPreview = [](LineRecord* line, const QString& path) { m::OpenOnLine(line, path, 0, 0); };
  mainWindowLoading = [] {
    frmMain* main = frmMain::instance();
    // Without a main form the answer is false, so the panel does not wait for a window that does
    // not exist.
    return main && main->meLoading != 0;
  };
  stopPlaylistPreview = &frmMain::stopPlaylistPreview;

  // The controls come first, because connectControls below uses the tab strip, the search box, the
  // buttons and the results list that this call makes.
  buildControls();
  buildMenus();
  connectControls();
  buildSingers();
  buildQueue();
  buildTitles();
  buildRequests();
  buildItemMenu();
  buildAdd();
  buildMessages();
  buildLinkStatus();
  buildPictures();
  buildEditSinger();
  // Until this is set, eventFilter, previewKey and resizeEvent hold back, since they use controls
  // that may not have been made yet. It is set before the resize so that its event can already lay
  // out the panel.
  built_ = true;
  resize(600, 300);
}

ctlSearch::~ctlSearch() {
  if (keyPreview_) qApp->removeEventFilter(keyPreview_);
  // The widget's own teardown moves the focus; the editor's focus check must not hear it once
  // the panel part is gone.
  if (qApp) disconnect(qApp, &QApplication::focusChanged, this, nullptr);
  // Waits for the thread to finish, which can hold up the destructor for that long. A std::thread
  // destroyed while still joinable would end the whole program.
  if (stopThread_.joinable()) stopThread_.join();
  // The engine forgets the record before it goes.
  if (initDone) {
    // Stopped first, so that no further check of the preview line follows its clean-up.
    tmrCheckPreview.stop();
    // The state is read atomically as it can change on another thread. A line already torn down is
    // left alone, so it is not cleaned up a second time.
    if (std::atomic_ref<int32_t>(previewLine.state).load() != kZelLineTornDown) zelCleanUp(&previewLine);
  }
  // Cleared only while it still points here. If another copy of the panel has registered itself
  // since, its pointer must survive the end of this one.
  if (m::SearchPanel == this) m::SearchPanel = nullptr;
}

void ctlSearch::buildControls() {
  ctlTabStrip1 = new ctlTabStrip(this);
  shBorder = new ShapeWidget(this, QColor(0x80, 0x80, 0x80));
  shBorder->setObjectName(QStringLiteral("shBorder"));
  static const char* const kPages[4] = {"Music Database", "Karaoke Queue", "Saved Singers", "Request List"};
  for (int i = 0; i < 4; ++i) {
    // The bytes behind constData belong to a temporary that lives until the end of the full
    // expression; box has copied them into a QString by then. The same holds for the other
    // numbered names in these build methods.
    pTabs[i] = box(this, QStringLiteral("pTabs_%1").arg(i).toUtf8().constData(), QString::fromUtf8(kPages[i]));
    pTabs[i]->setAutoFillBackground(true);
    // A click on an empty part of a page gives that page the focus. Both the press and the focus
    // reach eventFilter, which answers with FlashRed(0).
    pTabs[i]->setFocusPolicy(Qt::ClickFocus);
    pTabs[i]->installEventFilter(this);
    pContainer[i] = box(pTabs[i], QStringLiteral("pContainer_%1").arg(i).toUtf8().constData());
    // Page 0 is the one left showing at the start.
    if (i != 0) pTabs[i]->hide();
  }
  // The pages and containers have to exist before this call and the two after it, which use them
  // as parents.
  buildSearchPage();
  buildShowPages();
  buildButtons();

  // Made after the pages and buttons, because a later sibling is stacked above the earlier ones
  // and the popup has to appear over the lists.
  pFontSize = box(this, "pFontSize", QStringLiteral("Font size"));
  pFontSize->setAutoFillBackground(true);
  // It never takes a click. Not disabled: that would grey its texts, which keep their colour.
  pFontSize->setAttribute(Qt::WA_TransparentForMouseEvents);
  pFontSize->resize(kFontPopupWidth, kFontPopupHeight);
  // The frame is a child with a transparent fill and a border 5 pixels wide, so the popup's
  // background shows through its middle. It is made before the two labels and so lies beneath
  // them.
  auto* frame = new ShapeWidget(pFontSize, fromBgr(0xFFDD99), Qt::transparent, 5);
  frame->setGeometry(0, 0, kFontPopupWidth, kFontPopupHeight);
  lFontSize = label(pFontSize, "lFontSize", QStringLiteral("Font Size: 10pt"));
  QFont big(QStringLiteral("Calibri"), 30, QFont::Bold);
  lFontSize->setFont(big);
  lFontSize->setAlignment(Qt::AlignCenter);
  lFontSize->setGeometry(8, 12, kFontPopupWidth - 16, 66);
  lFontSize2 = label(pFontSize, "lFontSize2", QStringLiteral("CTRL + Mouse Wheel"));
  lFontSize2->setFont(widgets::formFont(QStringLiteral("Calibri"), 13, true));
  lFontSize2->setAlignment(Qt::AlignCenter);
  lFontSize2->setGeometry(8, 84, kFontPopupWidth - 16, 30);
  pFontSize->hide();

  pEvent = box(this, "pEvent");
  pEvent->hide();

}

void ctlSearch::buildSearchPage() {
  QWidget* c = pContainer[0];
  txtSearch = new widgets::PlainTextBox(c);
  txtSearch->setObjectName(QStringLiteral("txtSearch"));
  txtSearch->setAccessibleName(QStringLiteral("Search"));
  // A multi-line editor made to act as a single line: no wrapping, no scroll bars, and the Enter
  // keys are caught in eventFilter.
  txtSearch->setLineWrapMode(QPlainTextEdit::NoWrap);
  txtSearch->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  txtSearch->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  txtSearch->setFrameShape(QFrame::NoFrame);
  // Tab moves on to the next control; by default a plain text edit would insert a tab character.
  txtSearch->setTabChangesFocus(true);
  txtSearch->document()->setDocumentMargin(1);
  txtSearch->installEventFilter(this);
  // In a scroll area the mouse events go to the viewport while keys and focus go to the widget
  // itself, so eventFilter has to watch both.
  txtSearch->viewport()->installEventFilter(this);
  txtSearch->hide();  // until the start has run
  shSearchText = new ShapeWidget(c, QColor(0x80, 0x80, 0x80));
  shSearchText->setObjectName(QStringLiteral("shSearchText"));
  cmbSearchType = new QComboBox(c);
  cmbSearchType->setObjectName(QStringLiteral("cmbSearchType"));
  cmbSearchType->setAccessibleName(QStringLiteral("Search type"));
  cmdSearch = button(c, "cmdSearch", QStringLiteral("Search"));
  cmdClear = button(c, "cmdClear", QStringLiteral("Clear"));
  cmdOptions = button(c, "cmdOptions", QStringLiteral("Options..."));
  lArrow = label(c, "lArrow", {});
  // The label shows only a picture, so this name is the one text a screen reader gets.
  lArrow->setAccessibleName(QStringLiteral("Choose folders with Options"));
  {
    QPixmap a(24, 24);
    a.fill(Qt::transparent);
    QPainter g(&a);
    g.setRenderHint(QPainter::Antialiasing);
    QPainterPath up;
    up.moveTo(12, 1);
    up.lineTo(22, 12);
    up.lineTo(16, 12);
    up.lineTo(16, 23);
    up.lineTo(8, 23);
    up.lineTo(8, 12);
    up.lineTo(2, 12);
    up.closeSubpath();
    g.fillPath(up, QColor(0xFF, 0xCC, 0x40));
    lArrow->setPixmap(a);
  }
  lArrow->hide();

  lstSearch = listView(c, "lstSearch", QStringLiteral("Search results"),
                       {QStringLiteral("Filename"), QStringLiteral("Path"), QStringLiteral("Dur")});
  // Column 2 is the duration, set to the right so that the digits line up.
  lstSearch->cells()->setColumnAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
  lstSearch->viewport()->installEventFilter(this);
  lstSearch->installEventFilter(this);
  // The icons are remembered beside the model. A reset throws the rows away, and icons kept past
  // it would turn up on rows they do not belong to.
  connect(lstSearch->cells(), &QAbstractItemModel::modelReset, this, [this] { searchIcons.clear(); });

  Label2 = label(c, "Label2", QStringLiteral("Zel Is Indexing your Music - Please Wait..."));
  Label2->hide();
  lblLooking = new widgets::PlainTextBox(c);
  lblLooking->setObjectName(QStringLiteral("lblLooking"));
  // The box is read-only and takes no focus, as it serves as a display. It is the same kind of
  // text box as the search field, so both show text the same way.
  lblLooking->setAccessibleName(QStringLiteral("Indexer status"));
  lblLooking->setReadOnly(true);
  lblLooking->setFocusPolicy(Qt::NoFocus);
  lblLooking->setLineWrapMode(QPlainTextEdit::NoWrap);
  lblLooking->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lblLooking->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lblLooking->setFrameShape(QFrame::NoFrame);
  lFeelFree = label(c, "lFeelFree",
                    QStringLiteral("Feel Free to continue using Zel and the other tabs while the Index completes"));
  lFeelFree->hide();

  pIndexing = box(c, "pIndexing", QStringLiteral("Indexer status"));
  pIndexing->setAutoFillBackground(true);
  Label5 = label(pIndexing, "Label5", QStringLiteral("Indexer Status:"));
  // Rows are 18 pixels apart below this heading: row 0 starts at 28 and row 3 at 28 + 54 = 82.
  // Each caption stands at the left with its number to the right of it.
  Label5->setGeometry(8, 6, 200, 18);
  static const char* const kCounts[4] = {"Indexed Music Files:", "Indexed Karaoke Files:", "Indexed Video Files:",
                                         "Total Files Indexed:"};
  for (int i = 0; i < 4; ++i) {
    Label4[i] = label(pIndexing, QStringLiteral("Label4_%1").arg(i).toUtf8().constData(), QString::fromUtf8(kCounts[i]));
    Label4[i]->setGeometry(8, 28 + 18 * i, 150, 16);
    lFNum[i] = label(pIndexing, QStringLiteral("lFNum_%1").arg(i).toUtf8().constData(), QStringLiteral("0"));
    // The number takes its caption as name without the colon at the end: "Indexed Music Files:"
    // becomes "Indexed Music Files".
    lFNum[i]->setAccessibleName(QString::fromUtf8(kCounts[i]).chopped(1));
    lFNum[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lFNum[i]->setGeometry(160, 28 + 18 * i, 90, 16);
  }
  imgSpinner = label(pIndexing, "imgSpinner", {});
  imgSpinner->setAccessibleName(QStringLiteral("Indexing"));
  // Depends on the constructor having drawn the spinner frames before the controls are built.
  imgSpinner->setPixmap(iSpinner_[0]);
  imgSpinner->setGeometry(266, 34, 32, 32);
  cmdCancel = button(pIndexing, "cmdCancel", QStringLiteral("Cancel Index"));
  cmdCancel->setEnabled(false);
  cmdCancel->hide();
  pIndexing->hide();
  // The indexer's notices stand where the results list does while it is hidden: below it, so a
  // notice left showing never covers the results. The arrow stays above the other notices.
  for (QWidget* w : {static_cast<QWidget*>(pIndexing), static_cast<QWidget*>(Label2),
                     static_cast<QWidget*>(lblLooking), static_cast<QWidget*>(lFeelFree),
                     static_cast<QWidget*>(lArrow)})
    w->stackUnder(lstSearch);

  lStatus2 = statusBox(pTabs[0], "lStatus2", QStringLiteral("Search status"));
  lStatus2->installEventFilter(this);
  // With no border only the fill is painted, so the width of the widget alone makes the bar.
  s2PB = new ShapeWidget(pTabs[0], Qt::transparent, fromBgr(0xD7C15B), 0);
  s2PB->setObjectName(QStringLiteral("s2PB"));
  s2PB->hide();
  s2Perc = label(pTabs[0], "s2Perc", QStringLiteral("0.0%"));
  s2Perc->setAccessibleName(QStringLiteral("Background indexing progress"));
  s2Perc->setAlignment(Qt::AlignCenter);
  s2Perc->setFrameShape(QFrame::Box);
  // The label is made after s2PB and so lies above it; its background stays see-through to let the
  // bar show behind the percentage.
  s2Perc->setAttribute(Qt::WA_TranslucentBackground);
  s2Perc->hide();

  pSearchButtons = box(pTabs[0], "pSearchButtons");
  chkNoSwitchonAdd = new QCheckBox(QStringLiteral("Stay in This Tab"), pSearchButtons);
  chkNoSwitchonAdd->setObjectName(QStringLiteral("chkNoSwitchonAdd"));
  chkNoSwitchonAdd->setAccessibleName(QStringLiteral("Stay in This Tab"));
  // The box, its second line "On Add to Lists" (lblNoSwitchonAdd) and the button fill the 48 pixels.
  chkNoSwitchonAdd->setGeometry(2, 0, kButtonsWidth - 4, 14);
  cmdOpenInFolder = button(pSearchButtons, "cmdOpenInFolder", QStringLiteral("Open in Folder"));
  // Starting at 25 leaves the space from 14 to 25 for the text line between, and 25 + 23 ends
  // exactly at 48.
  cmdOpenInFolder->setGeometry(1, 25, kButtonsWidth, 23);
  cmdOpenInFolder->setEnabled(false);
}

void ctlSearch::buildShowPages() {
  lstQueue = listView(pContainer[1], "lstQueue", QStringLiteral("Karaoke queue"),
                      {QStringLiteral("Singer"), QStringLiteral("Filename"), QStringLiteral("Dur"),
                       QStringLiteral("Key"), QStringLiteral("Added")});
  lStatusQ = statusBox(pTabs[1], "lStatusQ", QStringLiteral("Karaoke queue status"));
  // In both message arrays index 0 belongs to the queue tab and index 1 to the request tab.
  cmdReplyMessage[0] = button(pTabs[1], "cmdReplyMessage_0", QStringLiteral("View / Reply Msg"));
  // Border and fill have the same colour, so the shape is one solid block. It stays hidden until
  // something shows it.
  shMessage[0] = new ShapeWidget(pTabs[1], fromBgr(0xFFCC40), fromBgr(0xFFCC40));
  shMessage[0]->setObjectName(QStringLiteral("shMessage_0"));
  shMessage[0]->hide();

  // Singers and songs each get a box of their own, so either half of the page can be sized without
  // touching the controls of the other.
  pSingers = box(pContainer[2], "pSingers");
  pSongs = box(pContainer[2], "pSongs");
  lstSingers = listView(pSingers, "lstSingers", QStringLiteral("Saved singers"), {QStringLiteral("Singer")});
  lstSongs = listView(pSongs, "lstSongs", QStringLiteral("Songs of the saved singer"),
                      {QStringLiteral("Song Title"), QStringLiteral("Dur"), QStringLiteral("Key"),
                       QStringLiteral("Added"), QStringLiteral("Sung"), QStringLiteral("#")});
  lstSingers->header()->setStretchLastSection(false);
  lblSavedSingers = label(pContainer[2], "lblSavedSingers", QStringLiteral("Saved Singers:"));
  lSingerLabel = label(pContainer[2], "lSingerLabel", QStringLiteral("Songs:"));
  txtSearchSaved = new widgets::PlainTextBox(pContainer[2]);
  txtSearchSaved->setObjectName(QStringLiteral("txtSearchSaved"));
  txtSearchSaved->setAccessibleName(QStringLiteral("Filter the songs"));
  txtSearchSaved->setLineWrapMode(QPlainTextEdit::NoWrap);
  txtSearchSaved->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  txtSearchSaved->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  txtSearchSaved->setFrameShape(QFrame::NoFrame);
  shSearch = new ShapeWidget(pContainer[2], QColor(0x80, 0x80, 0x80));
  shSearch->setObjectName(QStringLiteral("shSearch"));
  lStatusS = statusBox(pTabs[2], "lStatusS", QStringLiteral("Saved singers status"));
  cmdFixPaths = button(pTabs[2], "cmdFixPaths", QStringLiteral("Fix Bad / Missing Files..."));

  lstRequests = listView(pContainer[3], "lstRequests", QStringLiteral("Request list"),
                         {QStringLiteral("Customer"), QStringLiteral("Filename"), QStringLiteral("Dur"),
                          QStringLiteral("Key"), QStringLiteral("Added")});
  lStatusR = statusBox(pTabs[3], "lStatusR", QStringLiteral("Request list status"));
  lStatus3 = statusBox(pTabs[3], "lStatus3", QStringLiteral("Request service status"));
  cmdNewPics = button(pTabs[3], "cmdNewPics", QStringLiteral("New Singer Pics"));
  shNewPics = new ShapeWidget(pTabs[3], fromBgr(0x00E0E0));
  shNewPics->setObjectName(QStringLiteral("shNewPics"));
  shNewPics->hide();
  cmdNewPics->hide();
  cmdReplyMessage[1] = button(pTabs[3], "cmdReplyMessage_1", QStringLiteral("View / Reply Msg"));
  shMessage[1] = new ShapeWidget(pTabs[3], fromBgr(0xFFCC40), fromBgr(0xFFCC40));
  shMessage[1]->setObjectName(QStringLiteral("shMessage_1"));
  shMessage[1]->hide();
  for (QPushButton* b : cmdReplyMessage) b->hide();
  cmdServer = button(pTabs[3], "cmdServer", QStringLiteral("Account"));
  cmdReconnect = button(pTabs[3], "cmdReconnect", QStringLiteral("Connect"));
  cmdServer->hide();
  cmdReconnect->hide();
  for (widgets::EngineListView* v : {lstQueue, lstRequests, lstSingers, lstSongs}) {
    // Marked clicks arrive at the viewport and keys at the list itself, so both are watched. The
    // results list got its two filters in buildSearchPage.
    v->viewport()->installEventFilter(this);
    v->installEventFilter(this);
  }
}

void ctlSearch::buildButtons() {
  // A child of the panel and not of a page, so hiding a page leaves these buttons in place and
  // several tabs can share them.
  pMainButtons = box(this, "pMainButtons");
  pMainButtons->resize(kButtonsWidth, kMainButtonsHeight);
  cmdAddQueue = button(pMainButtons, "cmdAddQueue", QStringLiteral("Add to Queue"));
  cmdAddPlaylist = button(pMainButtons, "cmdAddPlaylist", QStringLiteral("Add to Playlist"));
  cmdOpenInPlayer = button(pMainButtons, "cmdOpenInPlayer", QStringLiteral("Open in Line"));
  cmdDelete = button(pMainButtons, "cmdDelete", QStringLiteral("Delete"));
  // One under the other, so that the search tab's 69 pixels hold the first three.
  int y = 0;
  for (QPushButton* b : {cmdAddQueue, cmdAddPlaylist, cmdOpenInPlayer, cmdDelete}) {
    b->setGeometry(0, y, kButtonsWidth, kMainButtonHeight);
    y += kMainButtonHeight;
  }
  Line3 = new ShapeWidget(pMainButtons, fromBgr(0x808080));
  Line3->setObjectName(QStringLiteral("Line3"));
  // One pixel high on the last row of the box, below the buttons, as a dividing line.
  Line3->setGeometry(0, kMainButtonsHeight - 1, kButtonsWidth, 1);

  pExtraButtons = box(this, "pExtraButtons");
  pExtraButtons->resize(kButtonsWidth, kExtraButtonsHeight);
  // The number in the object name gives the direction: 0 is down and 1 is up.
  cmdDown = button(pExtraButtons, "cmdMove_0", QStringLiteral("Down"));
  cmdUp = button(pExtraButtons, "cmdMove_1", QStringLiteral("Up"));
  cmdDown->setGeometry(0, 2, 51, 23);
  cmdUp->setGeometry(54, 2, 51, 23);
  chkRemove = new QCheckBox(QStringLiteral("Remove on Use"), pExtraButtons);
  chkRemove->setObjectName(QStringLiteral("chkRemove"));
  chkRemove->setAccessibleName(QStringLiteral("Remove on Use"));
  chkRemove->setGeometry(2, 27, kButtonsWidth - 4, 18);
  cmdSaveSinger = button(pExtraButtons, "cmdSaveSinger", QStringLiteral("Save Singer/Song"));
  cmdSaveSinger->setGeometry(0, 47, kButtonsWidth, 23);
  pExtraButtons->hide();

  // On the singers tab it lies over the lower half of pExtraButtons and hides it.
  pSingerExtra = box(this, "pSingerExtra");
  pSingerExtra->resize(kButtonsWidth, kExtraButtonsHeight);
  // It has to paint its own background, or the buttons it lies over would show through.
  pSingerExtra->setAutoFillBackground(true);
  pThumbnail = label(pSingerExtra, "pThumbnail", {});
  pThumbnail->setAccessibleName(QStringLiteral("Singer's picture"));
  pThumbnail->setGeometry(0, 0, kThumbnailWidth, kThumbnailHeight);
  // The ampersand makes Alt+P press this button; Qt underlines the P or hides the mark, depending
  // on the style.
  cmdSingerProp = button(pSingerExtra, "cmdSingerProp", QStringLiteral("&Properties"));
  cmdSingerProp->setFont(widgets::formFont(QStringLiteral("Calibri"), 9.75));
  // Takes the height the picture leaves, so the two together fill the box exactly.
  cmdSingerProp->setGeometry(0, kThumbnailHeight, kButtonsWidth, kExtraButtonsHeight - kThumbnailHeight);
  pSingerExtra->hide();

  cmdPreview = new PictureButton(ButtonKind::Push, QStringLiteral("Preview"), this);
  cmdPreview->setObjectName(QStringLiteral("cmdPreview"));
  cmdPreview->setAccessibleName(QStringLiteral("Preview"));
  cmdPreview->setFont(widgets::formFont(QStringLiteral("Arial"), 9));
  cmdPreview->setFocusPolicy(Qt::TabFocus);
  cmdPreview->resize(kButtonsWidth, kPreviewButtonHeight);
  // A still picture the size of the preview button, for the times when previewing is not possible.
  // As it is made later, it lies above cmdPreview where the two overlap.
  iPreviewDisabled = label(this, "iPreviewDisabled", {});
  iPreviewDisabled->setAccessibleName(QStringLiteral("Preview not available"));
  {
    QPixmap off(kButtonsWidth, kPreviewButtonHeight);
    off.fill(fromBgr(0x303030));
    QPainter g(&off);
    g.setPen(QColor(0x70, 0x70, 0x70));
    // The caption is painted into the picture, because a label shows either a pixmap or a text and
    // not both.
    g.drawText(off.rect(), Qt::AlignCenter, QStringLiteral("Preview"));
    iPreviewDisabled->setPixmap(off);
  }
  cmdAddToRequests = button(this, "cmdAddToRequests", QStringLiteral("Add to Requests"));
  cmdAddToRequests->hide();
  lblUID1 = label(this, "lblUID1", {});
  lblUID2 = label(this, "lblUID2", {});
  lblUID1->setAccessibleName(QStringLiteral("Submitter"));
  lblUID2->setAccessibleName(QStringLiteral("Submitter name"));
  lblUID1->hide();
  lblUID2->hide();
}

void ctlSearch::buildMenus() {
  // The panel is the parent, so the menu and the submenus below it are destroyed with the panel.
  mnuRRPopup = new QMenu(this);
  mnuRRPopup->setObjectName(QStringLiteral("mnuRRPopup"));
  // Adds an entry and gives it an object name, by which it can be found whatever its caption says.
  // The menu owns the action.
  auto item = [this](QMenu* menu, const char* name, const QString& caption) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromUtf8(name));
    return a;
  };
  mnuRR[0] = item(mnuRRPopup, "mnuRR_0", QStringLiteral("Fixed Columns and Font Size"));
  auto* sizes = new QMenu(QStringLiteral("Adjustable Columns with Font..."), mnuRRPopup);
  // addMenu returns the action that stands for the submenu in its parent, so this entry can be
  // handled like the other entries of mnuRR.
  mnuRR[1] = mnuRRPopup->addMenu(sizes);
  mnuRR[1]->setObjectName(QStringLiteral("mnuRR_1"));
  static const char* const kSizes[6] = {"Size: 8pt", "Size: 10pt", "Size: 12pt (Default)", "Size: 14pt", "Size: 16pt",
                                        "Size: 18pt"};
  for (int i = 0; i < 6; ++i) {
    mnuFSize[i] = item(sizes, QStringLiteral("mnuFSize_%1").arg(i).toUtf8().constData(), QString::fromUtf8(kSizes[i]));
    mnuFSize[i]->setCheckable(true);
    // The index is captured by value, since the lambda runs long after the loop variable is gone.
    // It is a position, not a point size: index 2 is "Size: 12pt (Default)".
    connect(mnuFSize[i], &QAction::triggered, this, [this, i] { mnuFSize_Click(i); });
  }
  // The separator takes a place in the array as well, so that the array index, the object name and
  // the position in the menu agree.
  mnuRR[2] = mnuRRPopup->addSeparator();
  mnuRR[2]->setObjectName(QStringLiteral("mnuRR_2"));
  auto* placement = new QMenu(QStringLiteral("New Requests Placement..."), mnuRRPopup);
  mnuRR[3] = mnuRRPopup->addMenu(placement);
  mnuRR[3]->setObjectName(QStringLiteral("mnuRR_3"));
  mnuRRSort[0] = item(placement, "mnuRRSort_0", QStringLiteral("End of List (Oldest First)"));
  mnuRRSort[1] = item(placement, "mnuRRSort_1", QStringLiteral("Top of List (Newest First)"));
  mnuRRSort[2] = placement->addSeparator();
  mnuRRSort[2]->setObjectName(QStringLiteral("mnuRRSort_2"));
  mnuRRSort[3] = item(placement, "mnuRRSort_3", QString());
  mnuRRSort[0]->setCheckable(true);
  mnuRRSort[1]->setCheckable(true);
  mnuRR[4] = item(mnuRRPopup, "mnuRR_4", QStringLiteral("Show Numbers Next to Singer Names"));
  mnuRR[0]->setCheckable(true);
  mnuRR[4]->setCheckable(true);
  // Entries 1 and 3 open submenus and entry 2 is a separator, so only 0 and 4 have a click to
  // handle here.
  for (int i : {0, 4}) connect(mnuRR[i], &QAction::triggered, this, [this, i] { mnuRR_Click(i); });

  // Items of the lists' own menus, which the show lists put together.
  nmResetColumns = new QAction(QStringLiteral("Reset Column Widths"), this);
  nmResetColumns->setObjectName(QStringLiteral("nmResetColumns"));
  connect(nmResetColumns, &QAction::triggered, this, [this] { nmResetColumns_Click(); });
  nmFindSimilar = new QAction(QStringLiteral("Find Similar Song in Search..."), this);
  nmFindSimilar->setObjectName(QStringLiteral("nmFindSimilar"));
  connect(nmFindSimilar, &QAction::triggered, this, [this] { nmFindSimilar_Click(); });
  nmSearchTerms = new QAction(this);
  nmSearchTerms->setObjectName(QStringLiteral("nmSearchTerms"));
  connect(nmSearchTerms, &QAction::triggered, this, [this] { nmSearchTerms_Click(); });
  nmSingerProps = new QAction(QStringLiteral("Singer Properties..."), this);
  nmSingerProps->setObjectName(QStringLiteral("nmSingerProps"));
  static const char* const kClean[3] = {"Use Display Title", "Use Cleaned-Up Filename", "Use Raw Filename"};
  for (int i = 0; i < 3; ++i) {
    nmQueAutoClean[i] = new QAction(QString::fromUtf8(kClean[i]), this);
    nmQueAutoClean[i]->setObjectName(QStringLiteral("nmQueAutoClean_%1").arg(i));
    nmQueAutoClean[i]->setCheckable(true);
  }
}

void ctlSearch::connectControls() {
  // Sets a timer up without starting it. The timer's name, interval and slot are fixed here, and
  // it first ticks after a start() somewhere else.
  auto timer = [this](QTimer& t, const char* name, int ms, bool singleShot, void (ctlSearch::*fn)()) {
    t.setObjectName(QString::fromUtf8(name));
    t.setInterval(ms);
    t.setSingleShot(singleShot);
    connect(&t, &QTimer::timeout, this, fn);
  };
  timer(tmrSetTab, "tmrSetTab", kSetTabMs, false, &ctlSearch::tmrSetTab_Timer);
  timer(tmrChecknewPic, "tmrChecknewPic", kCheckNewPicMs, false, &ctlSearch::tmrChecknewPic_Timer);
  timer(tmrCheckFocus, "tmrCheckFocus", kCheckFocusMs, false, &ctlSearch::tmrCheckFocus_Timer);
  timer(tmrSearch, "tmrSearch", kSearchMs, false, &ctlSearch::tmrSearch_Timer);
  timer(tmrCheckDB, "tmrCheckDB", kCheckDBMs, false, &ctlSearch::tmrCheckDB_Timer);
  timer(tmrDoIndex, "tmrDoIndex", kDoIndexMs, false, &ctlSearch::tmrDoIndex_Timer);
  timer(tmrCheckPreview, "tmrCheckPreview", kCheckPreviewMs, false, &ctlSearch::tmrCheckPreview_Timer);
  // The one timer here that fires once for each start. Starting it again before it has run out
  // begins the wait anew, so a burst of changes ends in a single tick.
  timer(tmrColSize, "tmrColSize", kColSizeMs, true, &ctlSearch::tmrColSize_Timer);
  timer(tmrFontSize, "tmrFontSize", kFontSizeMs, false, &ctlSearch::tmrFontSize_Timer);

  connectDnD();
  connect(ctlTabStrip1, &ctlTabStrip::TabClick, this, [this](int32_t i) { ctlTabStrip1_TabClick(i); });
  connect(ctlTabStrip1, &ctlTabStrip::ShowTitleClick, this, [this](int32_t v) { ctlTabStrip1_ShowTitleClick(v); });
  connect(ctlTabStrip1, &ctlTabStrip::BestMatchClick, this, [this](int32_t v) { ctlTabStrip1_BestMatchClick(v); });

  // Fires for changes made by the program as well as for typing, so setting the text from code
  // runs the handler too.
  connect(txtSearch, &QPlainTextEdit::textChanged, this, [this] { txtSearch_Change(); });
  connect(cmdSearch, &QPushButton::clicked, this, [this] { cmdSearch_Click(); });
  connect(cmdClear, &QPushButton::clicked, this, [this] { cmdClear_Click(); });
  connect(cmdOptions, &QPushButton::clicked, this, [this] { cmdOptions_Click(); });
  // activated comes when the user picks an entry, even the one already chosen, and not when code
  // sets the index, so filling the box does not set off the handler.
  connect(cmbSearchType, &QComboBox::activated, this, [this](int) { cmbSearchType_Click(); });
  connect(cmdPreview, &QPushButton::clicked, this, [this] { cmdPreview_Click(); });
  connect(lstSearch->header(), &QHeaderView::sectionClicked, this, [this](int c) { lstSearch_ColumnClick(c); });
  // A selection moved by the keyboard is an item click too; the mouse's comes with its release.
  connect(lstSearch->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
    // The flag is set at the press and cleared after the deferred release handler, so a row chosen
    // with the mouse is not reported here as well. The connection belongs to the selection model
    // the list has now; a new model on the view would bring another one without it.
    if (!mouseOnSearchList_) lstSearch_ItemClick();
  });
}

// --- helpers ---

QColor ctlSearch::colourOf(unsigned bgr) const { return fromBgr(bgr); }

// Gives a widget one background colour in all its states, since setColor without a group sets
// active, inactive and disabled alike.
void ctlSearch::setBackground(QWidget* w, unsigned bgr) {
  if (!w) return;
  QPalette p = w->palette();
  // Widgets differ in the role they paint with: plain boxes and labels use Window, lists and text
  // fields Base, and buttons Button. Setting all three lets one helper serve them all.
  for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) p.setColor(role, fromBgr(bgr));
  w->setPalette(p);
  // A plain child widget does not paint its Window colour unless this is on.
  w->setAutoFillBackground(true);
}

// Only the active and inactive groups are changed, so a disabled control keeps its own greyed text
// and can still be told apart. The three roles cover labels, text fields and buttons.
void ctlSearch::setTextColour(QWidget* w, unsigned bgr) {
  if (!w) return;
  QPalette p = w->palette();
  for (auto g : {QPalette::Active, QPalette::Inactive})
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) p.setColor(g, role, fromBgr(bgr));
  w->setPalette(p);
}

// Shows a status line by letting the engine paint it into the box. The text is also kept in
// properties, because painted pixels cannot be read back as words. A null box is ignored.
void ctlSearch::drawStatus(widgets::SurfaceWidget* box, const QString& text, uint32_t rgb, const QString& label) {
  if (!box) return;
  box->setProperty("StatusText", text);
  box->setProperty("StatusLabel", label);
  // What the check aid's map shows of it.
  box->setProperty("uiValue", label.isEmpty() ? text : label + u' ' + text);
  box->setProperty("StatusColour", static_cast<uint>(rgb));
  // Held in named strings so that the buffers stay alive for the whole engine call, which receives
  // bare pointers.
  const std::u16string t = text.toStdU16String(), l = label.toStdU16String();
  zelDrawStatusText(box->drawTarget(), t.c_str(), l.c_str(), static_cast<int32_t>(rgb), 0, 0);
}

// Reads one number that the indexer thread may be changing. Relaxed order is enough for a single
// counter, but two fields read one after the other need not belong to the same moment. The cast is
// there because atomic_ref is built on a non-const object; nothing is written.
int32_t ctlSearch::indexField(const int32_t& field) const {
  return std::atomic_ref<int32_t>(const_cast<int32_t&>(field)).load(std::memory_order_relaxed);
}

// The matching write: other threads see either the old or the new value whole, but it gives no
// order to writes of other fields.
void ctlSearch::setIndexField(int32_t& field, int32_t value) {
  std::atomic_ref<int32_t>(field).store(value, std::memory_order_relaxed);
}

QString ctlSearch::currentIndexFolder() const {
  // The pointer itself is loaded atomically and only once, so the null check and the loop use the
  // same buffer.
  char16_t* buffer = std::atomic_ref<char16_t*>(indexStatus->currentFolder).load();
  if (!buffer) return {};
  std::u16string s;
  // Unit by unit up to the NUL: the indexer may rewrite the buffer while it is read.
  for (int i = 0; i < kZelIndexFolderUnits; ++i) {
    const char16_t c = std::atomic_ref<char16_t>(buffer[i]).load(std::memory_order_relaxed);
    // The loop also ends after kZelIndexFolderUnits units, in case no NUL is seen. If the indexer
    // writes meanwhile, the result can mix the old folder with the new one, so it suits a status
    // text and not the opening of a path.
    if (c == u'\0') break;
    s.push_back(c);
  }
  return QString::fromStdU16String(s);
}

// Runs one step and logs an exception instead of passing it on, so the caller carries on with its
// next step. Qt does not support exceptions leaving an event handler. The line number is whatever
// the caller passes in and serves only to find the step in the log.
void ctlSearch::trapStep(const char* procedure, int line, const std::function<void()>& step) {
  try {
    step();
  } catch (const std::exception& e) {
    m::LogInfo(QStringLiteral("Error 0 (") + QString::fromUtf8(e.what()) + QStringLiteral(") line ") +
               QString::number(line) + QStringLiteral(" in procedure ") + QString::fromUtf8(procedure) +
               QStringLiteral(" of User Control ctlSearch"));
  } catch (...) {
    // Reached by exceptions not derived from std::exception, which have no message to log.
    m::LogInfo(QStringLiteral("Error 0 (unknown error) line ") + QString::number(line) + QStringLiteral(" in procedure ") +
               QString::fromUtf8(procedure) + QStringLiteral(" of User Control ctlSearch"));
  }
}

// Returns a copy, so changing it does not change the stored tags; setColumnTag does that. A list
// with no tags yet gives an empty list, so callers must check the size before they index it.
QStringList ctlSearch::columnTags(widgets::EngineListView* list) const {
  for (const auto& [v, tags] : tags_)
    if (v == list) return tags;
  return {};
}

// Stores a tag for one column and fills skipped columns with empty strings. Setting column 2 of a
// list without tags leaves two empty entries and then the tag. The column must not be negative.
void ctlSearch::setColumnTag(widgets::EngineListView* list, int column, const QString& tag) {
  for (auto& [v, tags] : tags_)
    if (v == list) {
      while (tags.size() <= column) tags << QString();
      tags[column] = tag;
      return;
    }
  // The list has no entry yet, so one is made with the same filling-up and added at the end.
  QStringList tags;
  while (tags.size() <= column) tags << QString();
  tags[column] = tag;
  tags_.emplace_back(list, tags);
}

int32_t ctlSearch::currentTab() const { return ctlTabStrip1->CurTab; }

// With separate windows on, a panel that sits inside the main window is the copy not in use.
// window() gives the top-level widget, so the answer changes by itself when the panel is moved to
// another window.
bool ctlSearch::isIdleCopy() const { return m::SeparateWindows == 1 && m::MainForm && window() == m::MainForm; }

void ctlSearch::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The idle copy on the main window keeps its design; the copy in use lays itself out.
  if (!built_ || isIdleCopy()) return;
  Form_Resize(1);
}

// --- events ---

void ctlSearch::wheelScroll(widgets::EngineListView* list, int mark) {
  // The wheel comes as marked clicks; without Ctrl it still scrolls the list.
  if (mark != widgets::MarkedClickEvent::kWheelForward && mark != widgets::MarkedClickEvent::kWheelBack) return;
  // Forward scrolls up by three single steps: from 10 with a step of 1 it goes to 7, and back goes
  // to 13. The scroll bar keeps the value within its range, so the ends need no check.
  QScrollBar* bar = list->verticalScrollBar();
  bar->setValue(bar->value() + (mark == widgets::MarkedClickEvent::kWheelForward ? -3 : 3) * bar->singleStep());
}

// Handles the wheel for the queue, request, singer and song lists. Without Ctrl it scrolls the
// list; with Ctrl it changes listFontSize, a single size for the panel and not one for each list.
void ctlSearch::listWheel(widgets::EngineListView* v, int mark, Qt::KeyboardModifiers mods) {
  if (mark != widgets::MarkedClickEvent::kWheelForward && mark != widgets::MarkedClickEvent::kWheelBack) return;
  if (!(mods & Qt::ControlModifier)) {
    wheelScroll(v, mark);
    return;
  }
  const int32_t size = panel::steppedFontSize(listFontSize, mark, true);
  // The size is unchanged when there is no further step to take, and then neither the popup nor
  // the recolouring is needed.
  if (size == listFontSize) return;
  // Stored before the popup and UpdateColors run, so both work with the new size.
  listFontSize = size;
  // Over the singers the popup goes over their songs.
  ShowFontSizePopup(v == lstSingers ? lstSongs : v);
  UpdateColors();
}

// Gives the panel first go at a key, provided the focus is inside it and its start has run. Only
// the delivery to the focus widget itself counts: a key that widget ignores is sent on to each
// parent in turn, and would otherwise be handled again at every stop.
bool ctlSearch::previewKey(QObject* watched, QEvent* e) {
  // The panel sees every key first, whichever of its controls has the focus.
  if (!built_ || e->type() != QEvent::KeyPress || !watched->isWidgetType() || watched != QApplication::focusWidget() ||
      !isAncestorOf(static_cast<QWidget*>(watched)) || !initDone)
    return false;
  auto* k = static_cast<QKeyEvent*>(e);
  // A true answer means the key was used up, so the control with the focus does not get it.
  return UserControl_KeyDown(k->key(), k->modifiers());
}

// Sorts the events of the watched controls to their handlers. The search box, the results list and
// the search status come first, then the handlers of the other tabs in a fixed order, where the
// first to return true ends the search. Returning true keeps the event from the control; false
// lets the control handle it as usual.
bool ctlSearch::eventFilter(QObject* watched, QEvent* e) {
  // The pages get their filter before the search box exists, so an event during construction would
  // meet pointers not yet set in the tests below.
  if (!built_) return QWidget::eventFilter(watched, e);
  const QEvent::Type type = e->type();

  if (watched == txtSearch) {
    if (type == QEvent::FocusIn) txtSearch_GotFocus();
    else if (type == QEvent::FocusOut) txtSearch_LostFocus();
    else if (type == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(e);
      if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        // The keypad's Enter is passed on as Return too, so the handler has one key to test for.
        txtSearch_KeyDown(Qt::Key_Return);
        return true;  // a one-line box: no line break
      }
    }
    // Other keys and the focus events go on to the box, which needs them for typing and for its
    // cursor.
    return false;
  }
  if (watched == txtSearch->viewport() && type == QEvent::MouseButtonRelease) {
    txtSearch_MouseUp(static_cast<QMouseEvent*>(e)->button());
    return false;
  }
  if (watched == lstSearch->viewport()) {
    if (type == QEvent::MouseButtonPress) {
      // The event object is gone by the time the deferred call runs, so the button and the
      // position are copied out of it now. The position is in viewport coordinates.
      auto* me = static_cast<QMouseEvent*>(e);
      // Set at once and not in the deferred call, because the view changes its current row in
      // between, and the row-change handler must already see the flag.
      mouseOnSearchList_ = true;
      // After the view has taken the press, as the list's own handlers come after its selection.
      QTimer::singleShot(0, this, [this, b = me->button(), at = me->position().toPoint()] { lstSearch_MouseDown(b, at); });
    } else if (type == QEvent::MouseButtonRelease) {
      auto* me = static_cast<QMouseEvent*>(e);
      // The view takes the release first, so the selection is the one the click made.
      QTimer::singleShot(0, this, [this, b = me->button()] {
        lstSearch_MouseUp(b);
        // Cleared last, so that a row change made while the release is handled is still counted as
        // the mouse's.
        mouseOnSearchList_ = false;
      });
    } else if (type == widgets::MarkedClickEvent::eventType()) {
      auto* mc = static_cast<widgets::MarkedClickEvent*>(e);
      // Read from the application at this moment, and once, so that the handler and the scroll
      // test below go by the same keys.
      const Qt::KeyboardModifiers mods = QApplication::keyboardModifiers();
      lstSearch_DblClick(mc->mark(), mods);
      // The handler above gets every mark, wheel marks included. wheelScroll ignores marks that
      // are not the wheel's, so a double click does not move the list.
      if (!(mods & Qt::ControlModifier)) wheelScroll(lstSearch, mc->mark());
      e->accept();
      return true;
    }
    return false;
  }
  if (watched == lstSearch && type == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    // The handler's answer decides whether the list still gets the key for its own navigation.
    return lstSearch_KeyDown(k->key(), k->modifiers());
  }
  if (watched == lStatus2 && type == QEvent::MouseButtonRelease) {
    lStatus2_MouseUp(static_cast<QMouseEvent*>(e)->button());
    return false;
  }
  // The handlers of the tabs come before the shared wheel code below, so a tab can take a marked
  // click for itself and keep it from scrolling or changing the font size.
  if (singersEvent(watched, e)) return true;
  if (queueEvent(watched, e)) return true;
  if (requestsEvent(watched, e)) return true;
  if (linkStatusEvent(watched, e)) return true;
  for (widgets::EngineListView* v : {lstQueue, lstRequests, lstSingers, lstSongs}) {
    if (watched != v->viewport() || type != widgets::MarkedClickEvent::eventType()) continue;
    // Reached by double-click marks as well, which listWheel drops; the event is still accepted
    // and goes no further.
    listWheel(v, static_cast<widgets::MarkedClickEvent*>(e)->mark(), QApplication::keyboardModifiers());
    e->accept();
    return true;
  }
  for (int i = 0; i < 4; ++i)
    if (watched == pTabs[i] && (type == QEvent::MouseButtonPress || type == QEvent::FocusIn)) {
      // The answer stays false, so the page still receives the press or the focus it came with.
      ctlTabStrip1->FlashRed(0);
      return false;
    }
  return QWidget::eventFilter(watched, e);
}

}  // namespace zel::app
