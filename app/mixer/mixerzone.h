#pragma once
// One part of the mixer section's drawn surface: a hot zone (nothing of its own on the picture
// behind it) or a picture box that shows its face. It only hands its mouse input to the panel:
// presses, moves and releases with the pointer in the zone's own coordinates, a real double click
// as mark 0, and the frame's marked clicks (1 and 2 the wheel, 3 the program's own click).
#include <QPixmap>
#include <QWidget>
#include <functional>

class QMenu;

namespace zel::app {

class MixerZone : public QWidget {
 public:
  MixerZone(QWidget* parent, const QString& name, const QString& accessibleName, const QRect& geometry);

  void setFace(const QPixmap& face);  // a null picture leaves the zone transparent
  const QPixmap& face() const { return face_; }

  std::function<void(QMouseEvent*)> onPress, onMove, onRelease;
  // A double click (mark 0) or a marked click; true when the zone took it (else it goes on to
  // the panel behind it).
  std::function<bool(int mark, QPointF pos)> onClickMark;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  bool event(QEvent* e) override;

 private:
  QPixmap face_;
};

// A picture holder a form keeps outside its visible area: a hidden label with one face.
QWidget* makePictureHolder(QWidget* parent, const QString& name, const QPixmap& face);
QPixmap holderFace(const QWidget* holder);

// The frame's menu guard: the menu-open flag is 1 while the menu shows and for a moment after it
// closes, so that the press that closed it opens nothing.
void guardMenu(QMenu* menu);

}  // namespace zel::app
