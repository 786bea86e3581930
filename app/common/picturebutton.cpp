/*
 * Draws push, option and check buttons alike as push buttons with a picture and a caption. At each
 * paint, faceInputs gathers the live state, chooseFace reduces it to one style state and one
 * picture, and facePixmap prepares that picture. layoutCaption and centredPicture then divide the
 * style's content rectangle between caption and picture. chooseFace and the two layout functions
 * depend on their arguments alone, so they can be checked without a widget. A check button keeps
 * its three-way value beside Qt's checked flag, and the two have to change together.
 */
#include "app/common/picturebutton.h"

#include <QBitmap>
#include <QEnterEvent>
#include <QPainter>
#include <QStyleOptionButton>

namespace zel::app {

Face chooseFace(const FaceInputs& in) {
  const bool hot = in.hot && !in.checked;
  Face f;
  FacePicture own = FacePicture::Picture;
  if (!in.enabled) {
    f.state = FaceState::Disabled;
    own = in.hasDisabledPicture ? FacePicture::DisabledPicture : FacePicture::Picture;
    f.embossed = !in.hasDisabledPicture;
  } else if (hot && !in.pushed) {
    // A button held down under the mouse is hot as well; the test for pushed lets it go on to the
    // pressed face.
    f.state = FaceState::Hot;
  } else if (in.checked || in.pushed) {
    f.state = FaceState::Pressed;
    if (in.hasDownPicture) own = FacePicture::DownPicture;
  } else if (in.focused || in.isDefault) {
    f.state = FaceState::Defaulted;
  }
  // A fallback to Picture when there is none at all leaves the face without a picture.
  if (own == FacePicture::Picture && !in.hasPicture) own = FacePicture::None;
  f.picture = own;
  // A disabled button with only a down picture arrives here with Picture chosen and embossing on;
  // as there is no Picture, both are withdrawn.
  if (own == FacePicture::None) f.embossed = false;
  return f;
}

// For a content from 4 to 60 and a text height of 14, measuredBottom is 18. Without a picture the
// offset is (60 - 18) / 2 + 3 = 24, so the text runs from 24 to 42. With one, the text runs from
// 60 - 18 + 1 = 43 to 60, and the picture gets 4 to 43.
CaptionLayout layoutCaption(const EdgeRect& content, int textHeight, bool hasPicture) {
  CaptionLayout l;
  l.text.left = content.left;
  l.text.right = content.right;
  const int measuredBottom = content.top + textHeight;
  if (!hasPicture) {
    const int offset = (content.bottom - measuredBottom) / 2 + 3;
    l.text.top = offset;
    l.text.bottom = measuredBottom + offset;
  } else {
    l.text.top = content.bottom - measuredBottom + 1;
    l.text.bottom = content.bottom;
  }
  l.picture = content;
  l.picture.bottom = l.text.top;
  return l;
}

QPoint centredPicture(const EdgeRect& a, QSize p) {
  // A picture larger than the area gets a negative offset and overhangs on both sides: 45 in a
  // width of 40 starts at -5 / 2 = -2.
  return {a.left + (a.right - a.left - p.width()) / 2, a.top + (a.bottom - a.top - p.height()) / 2};
}

PictureButton::PictureButton(ButtonKind kind, const QString& caption, QWidget* parent)
    : QPushButton(caption, parent), kind_(kind) {
  if (kind_ != ButtonKind::Push) {
    setCheckable(true);
    // Qt then switches off the other auto-exclusive buttons of the same parent when one is turned
    // on.
    setAutoExclusive(kind_ == ButtonKind::Option);
  }
  setAttribute(Qt::WA_Hover);
}

void PictureButton::setPicture(const QPixmap& p, PictureType t) {
  picture_ = {p, t};
  update();
}
void PictureButton::setDownPicture(const QPixmap& p, PictureType t) {
  down_ = {p, t};
  update();
}
void PictureButton::setDisabledPicture(const QPixmap& p, PictureType t) {
  disabled_ = {p, t};
  update();
}
void PictureButton::setUseMaskColor(bool on) {
  useMaskColor_ = on;
  update();
}
void PictureButton::setMaskColor(const QColor& c) {
  maskColor_ = c;
  update();
}

int PictureButton::value() const {
  // Qt's checked flag cannot tell greyed from unchecked, so a check button answers from its own
  // field. Change it through setValue or a click; setChecked alone would leave this value and the
  // drawn face behind.
  if (kind_ == ButtonKind::Check) return checkValue_;
  return isChecked() ? 1 : 0;
}

void PictureButton::setValue(int v) {
  if (kind_ == ButtonKind::Push) return;
  // Stored before setChecked, which emits toggled at once, so that a slot reading value() sees the
  // new number. Values other than 1 and 2 become 0. Going from 0 to 2 leaves the checked flag
  // false and emits nothing.
  if (kind_ == ButtonKind::Check) checkValue_ = (v == 1 || v == 2) ? v : 0;
  setChecked(kind_ == ButtonKind::Check ? checkValue_ == 1 : v != 0);
  update();
}

void PictureButton::nextCheckState() {
  if (kind_ == ButtonKind::Check) {
    checkValue_ = checkValue_ == 1 ? 0 : 1;  // a greyed box turns checked, as a click on it does
    setChecked(checkValue_ == 1);
  } else {
    QPushButton::nextCheckState();
  }
}

bool PictureButton::showsDefault() const {
  if (kind_ != ButtonKind::Push) return false;
  bool d = isDefault();
  if (!hasFocus()) {
    // While another push button (or this one, in an inactive window) is the active control, that
    // one would answer Enter.
    if (auto* pb = qobject_cast<QPushButton*>(window()->focusWidget())) {
      auto* picture = qobject_cast<PictureButton*>(pb);
      // Option and check buttons of this class are QPushButtons to the cast above, but they do not
      // take the default face away from a push button.
      if (!picture || picture->kind() == ButtonKind::Push) d = false;
    }
  }
  return d;
}

FaceInputs PictureButton::faceInputs() const {
  FaceInputs in;
  in.enabled = isEnabled();
  in.hot = hot_;
  in.pushed = isDown();
  // A greyed check button counts as unchecked, and a push button is not checked whatever Qt's flag
  // says.
  in.checked = kind_ == ButtonKind::Check ? checkValue_ == 1 : (kind_ == ButtonKind::Option && isChecked());
  in.focused = hasFocus();
  in.isDefault = showsDefault();
  in.hasPicture = picture_.present();
  in.hasDownPicture = down_.present();
  in.hasDisabledPicture = disabled_.present();
  return in;
}

void PictureButton::resetThemeState() {
  // The button stays cold until the next enterEvent, even with the pointer still over it.
  hot_ = false;
  update();
}

void PictureButton::enterEvent(QEnterEvent* e) {
  hot_ = true;
  update();
  QPushButton::enterEvent(e);
}

void PictureButton::leaveEvent(QEvent* e) {
  hot_ = false;
  update();
  QPushButton::leaveEvent(e);
}

QPixmap PictureButton::facePixmap(const Face& f) const {
  const Picture* pic = nullptr;
  switch (f.picture) {
    case FacePicture::None: return {};
    case FacePicture::Picture: pic = &picture_; break;
    case FacePicture::DownPicture: pic = &down_; break;
    case FacePicture::DisabledPicture: pic = &disabled_; break;
  }
  // A copy, so the mask set below does not alter the stored picture.
  QPixmap pm = pic->pixmap;
  if (f.embossed) {
    if (pic->type == PictureType::Bitmap) {
      // A bitmap is greyed as it stands on white, its mask colour included.
      QPixmap flat(pm.size());
      // Set before painting, so that the picture, drawn at its logical size, fills the white
      // ground exactly on a high-density screen too.
      flat.setDevicePixelRatio(pm.devicePixelRatio());
      flat.fill(Qt::white);
      QPainter fp(&flat);
      fp.drawPixmap(0, 0, pm);
      fp.end();
      pm = flat;
    }
    QStyleOption opt;
    opt.initFrom(this);
    return style()->generatedIconPixmap(QIcon::Disabled, pm, &opt);
  }
  if (useMaskColor_ && pic->type == PictureType::Bitmap)
    pm.setMask(pm.createMaskFromColor(maskColor_, Qt::MaskInColor));
  return pm;
}

void PictureButton::paintEvent(QPaintEvent*) {
  const Face face = chooseFace(faceInputs());
  QPainter p(this);
  // The corners outside the button's shape take the control's background.
  p.fillRect(rect(), palette().color(backgroundRole()));

  QStyleOptionButton opt;
  opt.initFrom(this);
  opt.rect = rect();
  // Clears what initFrom took from the widget, so that the chosen face alone decides the look;
  // Disabled adds nothing back and so stays without State_Enabled.
  opt.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver | QStyle::State_Sunken |
                 QStyle::State_On | QStyle::State_Raised | QStyle::State_Enabled);
  opt.features = QStyleOptionButton::None;
  switch (face.state) {
    case FaceState::Disabled: break;
    case FaceState::Hot: opt.state |= QStyle::State_Enabled | QStyle::State_MouseOver | QStyle::State_Raised; break;
    case FaceState::Pressed: opt.state |= QStyle::State_Enabled | QStyle::State_Sunken; break;
    case FaceState::Defaulted:
      opt.state |= QStyle::State_Enabled | QStyle::State_Raised;
      opt.features |= QStyleOptionButton::DefaultButton;
      break;
    case FaceState::Normal: opt.state |= QStyle::State_Enabled | QStyle::State_Raised; break;
  }
  style()->drawControl(QStyle::CE_PushButtonBevel, &opt, &p, this);

  const QRect c = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this);
  // QRect::right() is left + width - 1; adding the width instead gives the exclusive edges that
  // the layout functions expect.
  EdgeRect content{c.left(), c.top(), c.left() + c.width(), c.top() + c.height()};
  const QPixmap pm = facePixmap(face);
  EdgeRect pictureArea = content;
  if (!text().isEmpty()) {
    const int mnemonic =
        style()->styleHint(QStyle::SH_UnderlineShortcut, &opt, this) ? Qt::TextShowMnemonic : Qt::TextHideMnemonic;
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap | mnemonic;
    // The height is practically unlimited, so a wrapped caption is measured in full rather than
    // against the button's height.
    const int h = fontMetrics().boundingRect(QRect(c.left(), c.top(), c.width(), 1 << 20), flags, text()).height();
    const CaptionLayout l = layoutCaption(content, h, !pm.isNull());
    p.setPen(Qt::white);  // the caption is white in every state
    p.drawText(l.text.toQRect(), flags, text());
    pictureArea = l.picture;
  }
  if (!pm.isNull()) {
    // The logical size, since a high-density pixmap has more pixels than the space it should take.
    const QSize size = pm.deviceIndependentSize().toSize();
    p.drawPixmap(QRect(centredPicture(pictureArea, size), size), pm);
  }
}

}  // namespace zel::app
