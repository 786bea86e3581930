/*
 * Shows a camera's live picture in a modal dialog and turns a still from it into a singer's
 * picture or a bitmap file. The constructor already starts the camera, so showFor checks loaded()
 * before it runs the dialog, and the destructor stops the camera again. Capture writes the still
 * to the path from captureFile() and shows it in the preview; Save and Save As both work from that
 * file, not from the live picture. The singer is remembered by name and looked up again when the
 * picture is saved.
 */
#include "app/dialogs/frmnewcapture.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>

#include "app/common/visualstyles.h"
#include "app/dialogs/dialogwidgets.h"
#include "app/dialogs/listpanelcalls.h"
#include "app/dialogs/singerlookup.h"
#include "app/shell/formwindow.h"
#include "app/shell/mdlapi.h"
#include "engine/zel.h"
#include "app/widgets/surfacewidget.h"
#include "app/widgets/formlabels.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

// Set by Form_Load before the dialog is visible, which is why isVisibleNow() tests visibility as
// well as the pointer.
frmNewCapture*& shown() {
  static frmNewCapture* f = nullptr;
  return f;
}

// The pointer shows the hourglass for as long as the object lives.
struct BusyCursor {
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

frmNewCapture::frmNewCapture(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmNewCapture"));
  setWindowTitle(QStringLiteral("Capture Image"));
  setAccessibleName(windowTitle());
  setModal(true);
  setFont(dialogs::formFont(QStringLiteral("Calibri"), 9.75, false));
  // Needed before Form_Load runs below, which uses this handle for its error message when the
  // dialog has no parent.
  handle_ = std::make_unique<FormHandle>(this);
  chooseSaveFile = [](QWidget* o, const QString& filter, const QString& title, const QString& start,
                      const QString& ext) { return m::SaveFileDialog(o, filter, title, 0, start, ext); };
  buildControls();
  Form_Load();
}

// The picture boxes are child widgets, deleted later by the base class, so the camera is stopped
// while the box it draws into still exists.
frmNewCapture::~frmNewCapture() {
  Form_Unload();
  if (shown() == this) shown() = nullptr;
}

bool frmNewCapture::isVisibleNow() { return shown() && shown()->isVisible(); }

void frmNewCapture::showFor(QWidget* owner) {
  if (isVisibleNow()) return;
  frmNewCapture f(owner);
  // When the camera failed, Form_Load has already told the user, and leaving the scope cleans up.
  if (f.loaded()) f.exec();
}

QString frmNewCapture::captureFile() { return m::DataFolder + QStringLiteral("/Profiles/.captemp.tmp"); }

void frmNewCapture::buildControls() {
  setFixedSize(kWidth, kHeight);
  Picture1 = singers::pictureBox(this, "Picture1", QRect(4, 4, 324, 244), QStringLiteral("Live picture"));
  Label1 = new QLabel(QStringLiteral("Captured Image Preview:"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Label1->setGeometry(336, 4, 153, 13);
  Picture2 = singers::pictureBox(this, "Picture2", QRect(332, 20, 161, 117), QStringLiteral("Captured picture"));
  cmdCapture = singers::button(this, "cmdCapture", QStringLiteral("Capture"), QRect(332, 140, 161, 41));
  cmdCapture->setFont(dialogs::formFont(QStringLiteral("Calibri"), 12, true));
  cmdSaveAs = singers::button(this, "cmdSaveAs", QStringLiteral("Save to &File..."), QRect(364, 188, 97, 25));
  // Both save buttons stay off until cmdCapture_Click has written a still for them to use.
  cmdSaveAs->setEnabled(false);
  cmdCancel = singers::button(this, "cmdCancel", QStringLiteral("&Cancel"), QRect(332, 220, 77, 25));
  cmdSave = singers::button(this, "cmdSave", QStringLiteral("&Save"), QRect(416, 220, 77, 25));
  cmdSave->setEnabled(false);
  cmdSave->setDefault(true);
  connect(cmdCapture, &QPushButton::clicked, this, &frmNewCapture::cmdCapture_Click);
  connect(cmdSaveAs, &QPushButton::clicked, this, &frmNewCapture::cmdSaveAs_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmNewCapture::cmdCancel_Click);
  connect(cmdSave, &QPushButton::clicked, this, &frmNewCapture::cmdSave_Click);
  tmrOnScreen.setObjectName(QStringLiteral("tmrOnScreen"));
  tmrOnScreen.setSingleShot(true);
  tmrOnScreen.setInterval(200);
  connect(&tmrOnScreen, &QTimer::timeout, this, [this] { m::KeepFormOnScreen(this); });
}

void frmNewCapture::Form_Load() {
  shown() = this;
  BusyCursor busy;
  setEnabled(false);
  m::GuardedStep({}, [this] {
    VisualStyles::ApplyFormTheme(this);
    themed_ = true;
    widgets::drawLabelsAtFontHeight(this);  // its captions in Calibri, lines as the form spaces them
  });
  // The singer the properties dialog shows; without one, the list panel's.
  name_ = m::CurrentSinger.valid ? m::CurrentSinger.name : singers::nameAt(m::SelectedSingerIndex);
  // The still is written into this folder, so it has to exist before the first capture. An
  // existing folder is left as it is.
  QDir().mkpath(m::DataFolder + QStringLiteral("/Profiles"));
  // Zero means the camera started. Form_Unload reads this flag, so a start that failed is not
  // followed by a stop.
  capturing_ = zelStartCap(Picture1->drawTarget(), 0) == 0;
  if (!capturing_) {
    // Reported over the opener: this dialog is never shown.
    const ZelWindow owner = parentWidget() ? FormHandle::of(parentWidget()) : handle_->handle();
    zelMessage(owner,
               "Zel could not connect to any video device. Make sure you have a WebCam or other "
               "video device connected and try again.",
               "Error Connecting to Camera", 1, "", "", 0, "", 0);
    return;
  }
  // Reached only with a running camera; the early return above leaves the dialog disabled and not
  // loaded.
  loaded_ = true;
  setEnabled(true);
  tmrOnScreen.start();
}

// Each flag is cleared after its step, so a second call would do nothing.
void frmNewCapture::Form_Unload() {
  if (capturing_) zelStopCap();
  capturing_ = false;
  if (themed_) VisualStyles::RemoveFormTheme(this);
  themed_ = false;
}

void frmNewCapture::cmdCapture_Click() {
  BusyCursor busy;
  // The dialog takes no input while the still is written. The return inside the guarded step
  // leaves just that step, so the dialog is enabled again after a failure too.
  setEnabled(false);
  m::GuardedStep({}, [this] {
    // The camera's own frame, as shown in the live box: never the screen's pixels.
    const std::u16string file = captureFile().toStdU16String();
    if (zelSavePic(Picture1->drawTarget(), file.c_str(), kFrameWidth, kFrameHeight, 0, 0) != 0) {
      m::LogInfo(QStringLiteral("frmNewCapture: the still could not be written to ") + captureFile());
      return;
    }
    // The preview is read back from the file, so the host sees what Save and Save As will use.
    zelGetPic(Picture2->drawTarget(), file.c_str());
    Picture2->update();
    cmdSave->setEnabled(true);
    cmdSaveAs->setEnabled(true);
  });
  setEnabled(true);
}

void frmNewCapture::cmdSave_Click() {
  {
    BusyCursor busy;
    m::GuardedStep({}, [this] {
      // The index is looked up now instead of being kept from loading, since the name is what
      // identifies the singer. A negative result means there is no one to give the picture to, and
      // the dialog still closes.
      const int32_t i = singers::lookUp(name_, QStringLiteral("frmNewCapture"));
      if (i < 0) return;
      const std::u16string file = captureFile().toStdU16String();
      zelCreateProfilePic(i, file.c_str());
      listpanel::UpdateList(0);
    });
  }
  accept();
}

void frmNewCapture::cmdSaveAs_Click() {
  m::GuardedStep({}, [this] {
    // Falls back to the Profiles folder when no directory has been stored in the settings.
    const QString start = m::GetSetting(QStringLiteral("Settings"), QStringLiteral("Karaoke Save To Dir"),
                                        m::DataFolder + QStringLiteral("/Profiles/"));
    const QString target = chooseSaveFile ? chooseSaveFile(this, QStringLiteral("Bitmap File|*.bmp"),
                                                           QStringLiteral("Save to Bitmap"), start, QStringLiteral("bmp"))
                                          : QString();
    if (target.isEmpty()) {
      cmdSaveAs->setEnabled(false);
      return;
    }
    const std::u16string from = captureFile().toStdU16String(), to = target.toStdU16String();
    // Zero means the still was moved away, so there is nothing left for Save As until another
    // capture writes a new one.
    if (zelMoveFile(from.c_str(), to.c_str()) == 0) {
      cmdSaveAs->setEnabled(false);
      return;
    }
    // The still is kept, and the button with it, so the host can pick another place.
    const QByteArray text = QStringLiteral("The picture could not be saved to %1.").arg(target).toUtf8();
    // The bytes are held in a local variable because the message call receives a bare pointer into
    // them.
    zelMessage(handle_->handle(), text.constData(), "Save to Bitmap", 1, "", "", 0, "", 0);
  });
}

// The camera stops in the destructor; a still already taken remains in its file.
void frmNewCapture::cmdCancel_Click() { reject(); }

}  // namespace zel::app
