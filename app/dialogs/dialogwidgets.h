#pragma once
// Small pieces the request and singer dialogs share: fonts and colours as the forms name them,
// labels that take clicks, outlined shapes and the forms' little pictures.
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace zel::app::dialogs {

// A font by the form's family name, through the font table (widgets::formFont).
QFont formFont(const QString& family, double points, bool bold);
// The forms' own font, for every control that names none (widgets::formsFont).
QFont defaultFont();
// A colour as the forms give it (&H00BBGGRR).
QColor colorOf(unsigned colorRef);
// Background and text colour of a window or control (its palette, filled).
void setColors(QWidget* w, unsigned back, unsigned fore);
void setTextColor(QWidget* w, unsigned fore);

// A label (or picture) that reports presses of the mouse.
class ClickLabel : public QLabel {
  Q_OBJECT
 public:
  explicit ClickLabel(QWidget* parent = nullptr);
 signals:
  void pressed(Qt::MouseButton button);

 protected:
  void mousePressEvent(QMouseEvent* e) override;
};

// A rectangle outline of some width, optionally over a hatched backdrop.
class OutlineShape : public QWidget {
  Q_OBJECT
 public:
  explicit OutlineShape(QWidget* parent = nullptr);
  void setBorder(unsigned colorRef, int width);
  void setHatched(bool on);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QColor color_ = Qt::black;
  int width_ = 1;
  bool hatched_ = false;
};

// The forms' pictures, drawn at their sizes.
QPixmap arrowPicture(int width, int height);
QPixmap helpPicture(int width, int height);
QPixmap servicePicture(int width, int height);
QPixmap emojiButtonPicture(int width, int height);
// What stands for a picture file that is missing or cannot be read.
QPixmap placeholderPicture(int width, int height);

}  // namespace zel::app::dialogs
