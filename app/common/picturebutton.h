#pragma once
// Graphical-style buttons: push, option and check buttons that carry pictures and are all drawn as
// push buttons (an option or check button stays pressed while it is on), with the caption, always
// white, below the picture.
#include <QPixmap>
#include <QPushButton>
#include <QRect>

namespace zel::app {

enum class ButtonKind { Push = 1, Option = 2, Check = 3 };

// The face of a push button, in the numbering of the visual-styles push-button states.
enum class FaceState { Normal = 1, Hot = 2, Pressed = 3, Disabled = 4, Defaulted = 5 };
enum class FacePicture { None, Picture, DownPicture, DisabledPicture };

struct FaceInputs {
  bool enabled = true;
  bool hot = false;      // the mouse is over the button
  bool pushed = false;   // held down
  bool checked = false;  // option button on, check box 1
  bool focused = false;
  bool isDefault = false;  // after the rule of the form's active control (PictureButton::showsDefault)
  bool hasPicture = false, hasDownPicture = false, hasDisabledPicture = false;
};

struct Face {
  FaceState state = FaceState::Normal;
  FacePicture picture = FacePicture::None;
  bool embossed = false;  // disabled without a picture of its own: the picture is drawn greyed
};

// The first row that applies: disabled; hot and not pushed; checked or pushed; focused or default;
// normal. A checked button is never hot. A missing down or disabled picture falls back to Picture.
Face chooseFace(const FaceInputs& in);

// Rectangles as the drawing arithmetic has them: right and bottom are exclusive.
struct EdgeRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const EdgeRect&) const = default;
  QRect toQRect() const { return QRect(left, top, right - left, bottom - top); }
};

struct CaptionLayout {
  EdgeRect text;     // where the caption is drawn, centred, from its top
  EdgeRect picture;  // what is left above it for the picture
};

// The caption block within the content rectangle. Without a picture it starts
// (content bottom - content top - text height) / 2 + 3 from the top of the button; with one it
// ends at the content's bottom and the picture goes above it.
CaptionLayout layoutCaption(const EdgeRect& content, int textHeight, bool hasPicture);
// Top-left of a picture centred in the area (integer halves, toward zero).
QPoint centredPicture(const EdgeRect& area, QSize picture);

class PictureButton : public QPushButton {
  Q_OBJECT
 public:
  // Bitmaps honour the mask colour; icons keep their own transparency.
  enum class PictureType { Bitmap = 1, Icon = 3 };

  explicit PictureButton(ButtonKind kind, const QString& caption = {}, QWidget* parent = nullptr);

  ButtonKind kind() const { return kind_; }

  void setPicture(const QPixmap& p, PictureType t = PictureType::Bitmap);
  void setDownPicture(const QPixmap& p, PictureType t = PictureType::Bitmap);
  void setDisabledPicture(const QPixmap& p, PictureType t = PictureType::Bitmap);
  void setUseMaskColor(bool on);
  void setMaskColor(const QColor& c);

  // Option button: 0 or 1. Check box: 0 unchecked, 1 checked, 2 greyed (drawn unchecked).
  int value() const;
  void setValue(int v);

  bool isHot() const { return hot_; }
  // Default face of a push button: its Default, except while the keyboard focus is elsewhere and
  // the window's active control is a push button.
  bool showsDefault() const;
  FaceInputs faceInputs() const;
  // Forgets the pointer state, as when the window's theme is taken off.
  void resetThemeState();

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void nextCheckState() override;

 private:
  struct Picture {
    QPixmap pixmap;
    PictureType type = PictureType::Bitmap;
    bool present() const { return !pixmap.isNull(); }
  };
  QPixmap facePixmap(const Face& f) const;

  ButtonKind kind_;
  Picture picture_, down_, disabled_;
  bool useMaskColor_ = false;
  QColor maskColor_ = QColor(0xC0, 0xC0, 0xC0);
  int checkValue_ = 0;
  bool hot_ = false;
};

}  // namespace zel::app
