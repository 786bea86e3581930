/*
 * Lets the host go through pictures that guests sent in, each a .jpg in the WebTemp folder named
 * after its guest. FillList turns the files into rows, and lstPics_ItemClick looks the name up
 * among the saved singers to decide which controls appear: a choice between old and new picture
 * for a saved singer, or saving, renaming and discarding for an unknown one. OK, Save Singer and
 * Discard act on the current row's file and then call RemoveReviewedPicture, which drops the row
 * and selects the top one. The static pName carries the selected name between handlers and from
 * one opening of the dialog to the next.
 */
#include "app/dialogs/frmnewpic.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <algorithm>

#include "app/common/visualstyles.h"
#include "app/dialogs/dialogwidgets.h"
#include "app/dialogs/frmpicksinger.h"
#include "app/dialogs/listpanelcalls.h"
#include "app/shell/formwindow.h"
#include "app/shell/mdlapi.h"
#include "app/widgets/captions.h"
#include "engine/zel.h"
#include "app/widgets/formlabels.h"

namespace zel::app {

namespace m = mdlAPI;

// Outlives the dialog, so FillList can select the same guest at the next opening. The Close button
// and Escape clear it; closing by the title bar keeps it.
QString frmNewPic::pName;

namespace {

// Holds the open dialog for isVisibleNow(), so that showFor does not open a second one over it.
frmNewPic*& shown() {
  static frmNewPic* f = nullptr;
  return f;
}

std::u16string wide(const QString& s) { return s.toStdU16String(); }

QString webTempFolder() { return m::DataFolder + QStringLiteral("/Profiles/WebTemp"); }

// The saved singer's name as the store spells it; "" when there is none.
QString storeName(int32_t index) {
  if (index < 0) return {};
  char16_t buf[kZelSingerNameUnits] = {};
  // A negative result is treated like a missing singer and gives an empty name.
  if (sngGetSinger(index, buf, nullptr, 0) < 0) return {};
  // The search for the terminator ends with the buffer, so a name that fills it completely is
  // still read within bounds.
  return m::TrimBlanks(QString::fromUtf16(buf, std::find(buf, buf + kZelSingerNameUnits, u'\0') - buf));
}

// Gives a negative index when no saved singer has the name; an empty name is answered without
// asking the store.
int32_t singerIndex(const QString& name) {
  if (name.isEmpty()) return -1;
  const std::u16string n = wide(name);
  return sngGetSingerID(n.c_str());
}

void deleteFile(const QString& path) {
  // selectedFile() gives an empty path when no row is current, and nothing is deleted then.
  if (path.isEmpty()) return;
  const std::u16string p = wide(path);
  zelDeleteFile(p.c_str());
}

QPushButton* button(QWidget* parent, const QString& text, const QRect& r, const char* name) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QLatin1String(name));
  b->setGeometry(r);
  b->setAccessibleName(widgets::shownCaption(text));
  // Keeps these buttons from becoming the default one when they get the focus; cmdOK is made the
  // default explicitly.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

frmNewPic::frmNewPic(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmNewPic"));
  setWindowTitle(QStringLiteral("New Web-Submitted Pictures"));
  setAccessibleName(windowTitle());
  setModal(true);
  setFont(dialogs::formFont(QStringLiteral("Calibri"), 9.75, false));
  handle_ = std::make_unique<FormHandle>(this);
  // Kept as a replaceable function so that cmdChangeName_Click does not depend on a real picker
  // window; left empty, it counts as nothing chosen.
  pickSinger = [](QWidget* o, const QString& hint) { return frmPickSinger::pick(o, hint); };
  buildControls();
  Form_Load();
}

frmNewPic::~frmNewPic() {
  // Cleared before the object is gone, or isVisibleNow() would follow a dangling pointer.
  if (shown() == this) shown() = nullptr;
  if (themed_) VisualStyles::RemoveFormTheme(this);
}

bool frmNewPic::isVisibleNow() { return shown() && shown()->isVisible(); }

void frmNewPic::showFor(QWidget* owner) {
  if (isVisibleNow()) return;
  frmNewPic f(owner);
  f.exec();
}

void frmNewPic::buildControls() {
  setFixedSize(kWidth, kHeight);

  lstPics = new QTreeWidget(this);
  lstPics->setObjectName(QStringLiteral("lstPics"));
  lstPics->setGeometry(4, 4, 201, 221);
  lstPics->setColumnCount(1);
  lstPics->setHeaderLabels({QStringLiteral("Customer Name:")});
  lstPics->setRootIsDecorated(false);
  // The rows keep the order FillList gives them.
  lstPics->setSortingEnabled(false);
  lstPics->setAccessibleName(QStringLiteral("Customer Name"));
  connect(lstPics, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* row) { lstPics_ItemClick(row); });

  Frame1 = new QGroupBox(this);
  Frame1->setObjectName(QStringLiteral("Frame1"));
  Frame1->setGeometry(216, 4, 289, 221);
  Label2 = new QLabel(QStringLiteral(" Username's Submitted Picture "), Frame1);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setTextFormat(Qt::PlainText);  // a guest's name: never markup
  Label2->setGeometry(8, 0, 273, 15);
  Label2->setAutoFillBackground(true);

  Picture1 = new QWidget(Frame1);
  Picture1->setObjectName(QStringLiteral("Picture1"));
  Picture1->setGeometry(4, 16, 277, 201);

  // Lies at the same place as imgOldPic and is created before it, so it is beneath: the hatching
  // shows when that picture is hidden for a name that is not saved.
  Shape2 = new dialogs::OutlineShape(Picture1);
  Shape2->setObjectName(QStringLiteral("Shape2"));
  Shape2->setGeometry(6, 4, 129, 97);
  Shape2->setHatched(true);
  Shape2->setBorder(0x808080, 1);
  auto picture = [this](const char* name, int left, const QString& accessible) {
    auto* l = new dialogs::ClickLabel(Picture1);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(left, 4, 129, 97);
    l->setFrameShape(QFrame::Box);
    // Pictures of any size are stretched to fill the 129 x 97 box.
    l->setScaledContents(true);
    l->setAccessibleName(accessible);
    return l;
  };
  imgOldPic = picture("imgOldPic", 6, QStringLiteral("Current Picture"));
  imgNewPic = picture("imgNewPic", 142, QStringLiteral("New Picture"));
  // Created after the two pictures, and so stacked above them: the green frame marks the chosen
  // one and is moved by opUseWhich_Click.
  Shape1 = new dialogs::OutlineShape(Picture1);
  Shape1->setObjectName(QStringLiteral("Shape1"));
  Shape1->setBorder(0x0000FF00, 7);
  Shape1->setGeometry(kChosenNew, 4, 129, 97);

  auto caption = [this](const char* name, const QString& text, int left) {
    auto* l = new dialogs::ClickLabel(Picture1);
    l->setObjectName(QLatin1String(name));
    l->setText(text);
    l->setAlignment(Qt::AlignCenter);
    l->setGeometry(left, 108, 129, 13);
    return l;
  };
  lblOldPic = caption("lblOldPic", QStringLiteral("Current Picture"), 4);
  lblNewPic = caption("lblNewPic", QStringLiteral("New Picture"), 140);

  const QString which[2] = {QStringLiteral("Keep Current Picture (Delete New Upload)"),
                            QStringLiteral("Use New Picture (Delete Current Picture)")};
  // The radio buttons carry no text of their own; a separate label beside each holds it. The two
  // rows lie 20 pixels apart, at 132 and 152.
  for (int i = 0; i < 2; ++i) {
    opUseWhich[i] = new QRadioButton(Picture1);
    opUseWhich[i]->setObjectName(QStringLiteral("opUseWhich_%1").arg(i));
    opUseWhich[i]->setGeometry(8, 132 + 20 * i, 16, 16);
    opUseWhich[i]->setAccessibleName(which[i]);
    lblWhich[i] = new dialogs::ClickLabel(Picture1);
    lblWhich[i]->setObjectName(QStringLiteral("lblWhich_%1").arg(i));
    lblWhich[i]->setText(which[i]);
    lblWhich[i]->setGeometry(26, 132 + 20 * i, 249, 16);
    connect(opUseWhich[i], &QRadioButton::clicked, this, [this, i] { opUseWhich_Click(i); });
    connect(lblWhich[i], &dialogs::ClickLabel::pressed, this, [this, i] {
      // setChecked does not emit clicked, so the handler has to be called by hand here.
      opUseWhich[i]->setChecked(true);
      opUseWhich_Click(i);
    });
  }
  // No clicked signal comes from this, so the handler does not run; the green frame was already
  // placed over the new picture above.
  opUseWhich[1]->setChecked(true);
  // A press on either picture or its caption acts like its radio button: 0 keeps the current
  // picture, 1 takes the new one.
  auto choose = [this](int i) {
    opUseWhich[i]->setChecked(true);
    opUseWhich_Click(i);
  };
  connect(imgOldPic, &dialogs::ClickLabel::pressed, this, [choose] { choose(0); });
  connect(lblOldPic, &dialogs::ClickLabel::pressed, this, [choose] { choose(0); });
  connect(imgNewPic, &dialogs::ClickLabel::pressed, this, [choose] { choose(1); });
  connect(lblNewPic, &dialogs::ClickLabel::pressed, this, [choose] { choose(1); });

  lNoSinger = new QLabel(QStringLiteral("This Username Does Not Belong to a Saved Singer."), Picture1);
  lNoSinger->setObjectName(QStringLiteral("lNoSinger"));
  lNoSinger->setGeometry(32, 136, 217, 29);
  lNoSinger->setAlignment(Qt::AlignCenter);
  lNoSinger->setWordWrap(true);

  cmdSaveSinger = button(Picture1, QStringLiteral("Save Singer"), QRect(4, 176, 85, 21), "cmdSaveSinger");
  cmdChangeName = button(Picture1, QStringLiteral("Change Name"), QRect(92, 176, 89, 21), "cmdChangeName");
  cmdDiscard = button(Picture1, QStringLiteral("Discard Picture"), QRect(184, 176, 93, 21), "cmdDiscard");
  // Sits in the same spot as cmdDiscard, just as lNoSinger overlaps the radio buttons.
  // lstPics_ItemClick shows one group or the other, so anyone adding a control must keep the two
  // apart.
  cmdOK = button(Picture1, QStringLiteral("OK"), QRect(184, 176, 85, 21), "cmdOK");
  cmdOK->setDefault(true);
  connect(cmdSaveSinger, &QPushButton::clicked, this, &frmNewPic::cmdSaveSinger_Click);
  connect(cmdChangeName, &QPushButton::clicked, this, &frmNewPic::cmdChangeName_Click);
  connect(cmdDiscard, &QPushButton::clicked, this, &frmNewPic::cmdDiscard_Click);
  connect(cmdOK, &QPushButton::clicked, this, &frmNewPic::cmdOK_Click);

  chkAutoAdd = new QCheckBox(QStringLiteral("Automatically Save New Singers && Songs when Performed"), this);
  chkAutoAdd->setObjectName(QStringLiteral("chkAutoAdd"));
  chkAutoAdd->setGeometry(4, 236, 349, 17);
  // The doubled ampersand in the caption draws a single one instead of marking a shortcut key; the
  // accessible name is read as it stands and has just one.
  chkAutoAdd->setAccessibleName(QStringLiteral("Automatically Save New Singers & Songs when Performed"));
  chkNoVerify = new QCheckBox(QStringLiteral("Automatically Update User-Submitted  Pictures (No DJ Verify)"), this);
  chkNoVerify->setObjectName(QStringLiteral("chkNoVerify"));
  chkNoVerify->setGeometry(4, 258, 353, 17);
  chkNoVerify->setAccessibleName(QStringLiteral("Automatically Update User-Submitted Pictures (No DJ Verify)"));
  connect(chkAutoAdd, &QCheckBox::clicked, this, &frmNewPic::chkAutoAdd_Click);
  connect(chkNoVerify, &QCheckBox::clicked, this, &frmNewPic::chkNoVerify_Click);

  cmdCancel = button(this, QStringLiteral("Close"), QRect(420, 248, 81, 25), "cmdCancel");
  connect(cmdCancel, &QPushButton::clicked, this, &frmNewPic::cmdCancel_Click);

  // Covers the area of the list and the frame, and takes their place when no picture is waiting.
  shBox = new dialogs::OutlineShape(this);
  shBox->setObjectName(QStringLiteral("shBox"));
  shBox->setGeometry(4, 4, 497, 221);
  shBox->setBorder(0x808080, 1);
  shBox->hide();
  Label1 = new QLabel(QStringLiteral("No New Pictures Submitted"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(4, 104, 497, 17);
  Label1->setAlignment(Qt::AlignCenter);
  QFont bold = Label1->font();
  bold.setBold(true);
  Label1->setFont(bold);
  Label1->hide();
  // Serves as a store for the placeholder that showPicture falls back to: it is hidden and lies
  // outside the window.
  imgNoPic = new QLabel(this);
  imgNoPic->setObjectName(QStringLiteral("imgNoPic"));
  imgNoPic->setGeometry(-200, -200, 129, 97);
  imgNoPic->setPixmap(dialogs::placeholderPicture(129, 97));
  imgNoPic->hide();

  // These depend on whether the name belongs to a saved singer, so they wait hidden until
  // lstPics_ItemClick has looked.
  for (QWidget* w : std::initializer_list<QWidget*>{lblOldPic, imgOldPic, lNoSinger, cmdSaveSinger, cmdChangeName,
                                                    cmdDiscard, cmdOK, opUseWhich[0], opUseWhich[1], lblWhich[0],
                                                    lblWhich[1]})
    w->hide();

  tmrOnScreen.setObjectName(QStringLiteral("tmrOnScreen"));
  tmrOnScreen.setSingleShot(true);
  tmrOnScreen.setInterval(200);
  connect(&tmrOnScreen, &QTimer::timeout, this, [this] { m::KeepFormOnScreen(this); });
}

void frmNewPic::Form_Load() {
  shown() = this;
  m::GuardedStep(QStringLiteral("frmNewPic.Load(): "), [this] {
    VisualStyles::ApplyFormTheme(this);
    themed_ = true;
    widgets::drawLabelsAtFontHeight(this);  // its captions in Calibri, lines as the form spaces them
    FillList();
    // setChecked emits no clicked signal, so filling the boxes does not save the options again.
    chkNoVerify->setChecked(m::Options.RequestAppNoVerify != 0);
    // An odd value ticks the box: 1 and 3 do, 0 and 2 do not.
    chkAutoAdd->setChecked(m::Options.AutoSaveSingers % 2 != 0);
  });
  tmrOnScreen.start();
}

void frmNewPic::FillList() {
  lstPics->clear();
  const QDir dir(webTempFolder());
  // Files marked hidden are listed as well.
  QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden);
  // The folder listing has no order of its own here: by name, ignoring case.
  std::stable_sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
    return a.fileName().compare(b.fileName(), Qt::CaseInsensitive) < 0;
  });
  QTreeWidgetItem* selected = nullptr;
  for (const QFileInfo& f : files) {
    const QString file = f.fileName();
    // Other file types are passed over, and so is a file called just ".jpg", whose four characters
    // leave no name.
    if (file.size() <= 4 || !file.endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive)) continue;
    // The name is the file name without its last four characters: "Anna.jpg" gives "Anna". The
    // full path is kept with the row, so later steps need not rebuild it.
    auto* row = new QTreeWidgetItem(lstPics, {file.left(file.size() - 4)});
    row->setData(0, kPathRole, f.absoluteFilePath());
    // The first row matching the remembered name wins, whatever its case.
    if (!selected && !pName.isEmpty() && row->text(0).compare(pName, Qt::CaseInsensitive) == 0) selected = row;
  }
  if (lstPics->topLevelItemCount() == 0) {
    showEmptyState(true);
    return;
  }
  // Without a remembered name, or when its picture is gone, the top row is taken.
  if (!selected) selected = lstPics->topLevelItem(0);
  lstPics->setCurrentItem(selected);
  showEmptyState(false);
  // setCurrentItem does not emit itemClicked, so the details are filled by a direct call.
  lstPics_ItemClick(selected);
}

// Switches between the list with its frame and the notice that nothing is waiting; exactly one of
// the two is visible.
void frmNewPic::showEmptyState(bool empty) {
  lstPics->setVisible(!empty);
  Frame1->setVisible(!empty);
  shBox->setVisible(empty);
  Label1->setVisible(empty);
  if (empty) Label1->raise();
}

void frmNewPic::showPicture(QLabel* box, const QString& path) {
  QImage img;
  if (!path.isEmpty()) {
    // The picture is read into memory and the reader ends with this block, so showing an upload
    // leaves no open file in the way of a later move or delete.
    QImageReader reader(path);
    // Applies the orientation stored in the file, so that photos taken with a turned camera appear
    // upright.
    reader.setAutoTransform(true);
    img = reader.read();
  }
  // An empty path and an unreadable file both end in the placeholder.
  box->setPixmap(img.isNull() ? imgNoPic->pixmap() : QPixmap::fromImage(img));
}

QString frmNewPic::selectedFile() const {
  const QTreeWidgetItem* row = lstPics->currentItem();
  return row ? row->data(0, kPathRole).toString() : QString();
}

// Makes the row current, stores its name in pName for the other handlers, and rebuilds the
// right-hand side. Both groups of controls are hidden first and then one is shown, so nothing is
// left over from the row before.
void frmNewPic::lstPics_ItemClick(QTreeWidgetItem* row) {
  if (!row) return;
  m::GuardedStep(QStringLiteral("frmNewPic.lstPics_ItemClick(): "), [&] {
    if (lstPics->currentItem() != row) lstPics->setCurrentItem(row);
    pName = row->text(0);
    Label2->setText(pName + QStringLiteral("'s Submitted Picture"));
    for (QWidget* w : std::initializer_list<QWidget*>{cmdDiscard, cmdSaveSinger, cmdChangeName, lNoSinger, cmdOK,
                                                      opUseWhich[0], opUseWhich[1], lblWhich[0], lblWhich[1],
                                                      imgOldPic, lblOldPic})
      w->hide();
    Shape1->move(kChosenNew, Shape1->y());
    const int32_t index = singerIndex(pName);
    // The name is unknown to the store: the host can save it as a new singer, give the picture to
    // another name or discard it.
    if (index < 0) {
      for (QWidget* w : std::initializer_list<QWidget*>{cmdDiscard, cmdSaveSinger, cmdChangeName, lNoSinger}) w->show();
    } else {
      // The current picture by the store's spelling of the name, never the guest's.
      QString current;
      const std::u16string n = wide(storeName(index));
      char16_t path[kZelPicturePathUnits] = {};
      // Any result but 0 leaves the path empty, and the placeholder stands for the current
      // picture.
      if (sngGetSingerPic(n.c_str(), path) == 0)
        current = QString::fromUtf16(path, std::find(path, path + kZelPicturePathUnits, u'\0') - path);
      showPicture(imgOldPic, current);
      for (QWidget* w : std::initializer_list<QWidget*>{cmdChangeName, cmdOK, opUseWhich[0], opUseWhich[1],
                                                        lblWhich[0], lblWhich[1], imgOldPic, lblOldPic})
        w->show();
    }
    // The upload is shown in both cases, from the path kept with the row.
    showPicture(imgNewPic, row->data(0, kPathRole).toString());
  });
}

void frmNewPic::opUseWhich_Click(int index) {
  // Moves the green frame sideways and nothing more; cmdOK_Click reads the choice from the radio
  // buttons.
  Shape1->move(index == 0 ? kChosenOld : kChosenNew, Shape1->y());
}

void frmNewPic::cmdOK_Click() {
  m::GuardedStep({}, [this] {
    const QString upload = selectedFile();
    const int32_t index = singerIndex(pName);
    if (opUseWhich[1]->isChecked()) {
      // The new picture replaces the current one only once it was read: an upload the engine
      // cannot read leaves both pictures as they are.
      const std::u16string p = wide(upload);
      if (index >= 0 && !upload.isEmpty() && zelCreateProfilePic(index, p.c_str()) == 0)
        deleteFile(upload);
      else
        m::LogInfo(QStringLiteral("frmNewPic: the new picture could not be used; it stays for review"));
    } else if (opUseWhich[0]->isChecked()) {
      // Keeping the current picture means deleting the upload; the saved one is not touched.
      deleteFile(upload);
    }
  });
  // The row leaves the list even when the upload was kept because it could not be used. Its file
  // is still in the folder, so FillList lists it again at the next opening.
  RemoveReviewedPicture();
}

void frmNewPic::cmdSaveSinger_Click() {
  m::GuardedStep({}, [this] {
    const QString upload = selectedFile();
    const std::u16string n = wide(pName);
    // The new singer's index comes straight from the store. If it is negative, no picture is made
    // and the upload stays on disk.
    const int32_t index = sngAddSinger(n.c_str());
    if (index >= 0 && !upload.isEmpty()) {
      const std::u16string p = wide(upload);
      // The upload is deleted only after the profile picture was made from it, so a failure does
      // not lose the guest's file.
      if (zelCreateProfilePic(index, p.c_str()) == 0) deleteFile(upload);
    }
  });
  RemoveReviewedPicture();
}

// Compares the exact spelling, case included, and passes over the given row; null when no other
// row has the name.
QTreeWidgetItem* frmNewPic::rowNamed(const QString& name, const QTreeWidgetItem* except) const {
  for (int i = 0; i < lstPics->topLevelItemCount(); ++i) {
    QTreeWidgetItem* r = lstPics->topLevelItem(i);
    if (r != except && r->text(0) == name) return r;
  }
  return nullptr;
}

// Gives the upload to another name by renaming its file to that name. Until the host has chosen a
// name and agreed to any replacement, each early return leaves the file and the rows as they were.
void frmNewPic::cmdChangeName_Click() {
  m::GuardedStep({}, [this] {
    QTreeWidgetItem* row = lstPics->currentItem();
    if (!row) return;
    if (frmPickSinger::isVisibleNow()) return;
    const QString chosen = pickSinger ? pickSinger(this, pName) : QString();
    if (chosen.isEmpty()) return;
    const QString from = row->data(0, kPathRole).toString();
    const QString to = webTempFolder() + u'/' + chosen + QStringLiteral(".jpg");
    if (from != to) {
      if (QFileInfo::exists(to)) {
        // Another picture of that singer waits already: replaced only when the host says so.
        const QString text = QStringLiteral("A picture from %1 is waiting already. Replace it with this one?").arg(chosen);
        // The answer 1 means yes; with any other, both pictures keep waiting under their own
        // names.
        if (zelMessage(handle_->handle(), text.toUtf8().constData(), "Replace Picture", 0, "", "", 1, "", 0) != 1)
          return;
        // The other row goes because its picture is being replaced. Deleting an item also takes it
        // out of the tree, and deleting null does nothing when there is no such row.
        delete rowNamed(chosen, row);
      }
      const std::u16string f = wide(from), t = wide(to);
      zelMoveFile(f.c_str(), t.c_str());
    }
    // The row keeps its place in the list: "Bob" renamed to "Anna" stays where Bob stood until the
    // list is filled again.
    row->setText(0, chosen);
    row->setData(0, kPathRole, to);
    pName = chosen;
    // Runs the lookup again under the new name, so the controls change to the old-or-new choice if
    // it belongs to a saved singer.
    lstPics_ItemClick(row);
  });
}

void frmNewPic::cmdDiscard_Click() {
  const int32_t yes = zelMessage(handle_->handle(),
                                 "Do you wish to delete This Picture?\r\n\r\nNOTE: It is possible that a new customer "
                                 "submitted a photo before they submitted a song...",
                                 "Confirm Picture Delete", 0, "", "", 1, "", 0);
  // Anything but a yes leaves the file and its row alone.
  if (yes != 1) return;
  m::GuardedStep({}, [this] { deleteFile(selectedFile()); });
  RemoveReviewedPicture();
}

// The common end of OK, Save Singer and Discard: reports the name as done, drops its row and moves
// on to the top row, or to the empty notice after the last one.
void frmNewPic::RemoveReviewedPicture() {
  m::GuardedStep({}, [this] {
    // Has to come before the next row is selected, because lstPics_ItemClick overwrites pName with
    // that row's name.
    listpanel::newWebPic(pName, false);
    // Deleting the item removes it from the tree, so the count tested next is already the new one.
    if (lstPics->topLevelItemCount() > 0) delete lstPics->currentItem();
    if (lstPics->topLevelItemCount() == 0) {
      showEmptyState(true);
    } else {
      QTreeWidgetItem* first = lstPics->topLevelItem(0);
      lstPics->setCurrentItem(first);
      lstPics_ItemClick(first);
    }
    listpanel::UpdateList(1);
  });
}

void frmNewPic::chkAutoAdd_Click() {
  const int32_t v = chkAutoAdd->isChecked() ? 1 : 0;
  // Saves the options only when the value really changes.
  if (v == m::Options.AutoSaveSingers) return;
  m::Options.AutoSaveSingers = v;
  saveProgramOptions(m::Options);
}

void frmNewPic::chkNoVerify_Click() {
  const int32_t v = chkNoVerify->isChecked() ? 1 : 0;
  if (v == m::Options.RequestAppNoVerify) return;
  m::Options.RequestAppNoVerify = v;
  saveProgramOptions(m::Options);
}

void frmNewPic::cmdCancel_Click() {
  pName.clear();
  // Calls the base class directly, since pName is already cleared and the override below has
  // nothing to add.
  QDialog::reject();
}

// Reached by Escape and also, through QDialog::closeEvent, by the title bar's close box;
// closingByBox_ tells the two apart, and the remembered name is kept for the box.
void frmNewPic::reject() {
  if (!closingByBox_) pName.clear();
  QDialog::reject();
}

void frmNewPic::closeEvent(QCloseEvent* e) {
  // The base handler calls reject() while this is set. It is reset right after, so a later Escape
  // would clear the name again.
  closingByBox_ = true;
  QDialog::closeEvent(e);
  closingByBox_ = false;
}

}  // namespace zel::app
