#pragma once
// The pieces a deck is built of: pictures (buttons, fader and pitch knobs, tracks, the position
// marker) and engine-painted surfaces (title box, time display, line number, meter). Each hands
// its mouse to the deck's handlers; the deck decides what the pieces show.
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <functional>

#include "app/widgets/surfacewidget.h"

namespace zel::app {

// Mouse handlers in the decks' terms: button 1 left, 2 right, 4 middle (on a move: the buttons
// held), shift 1 Shift, 2 Ctrl, 4 Alt, the position in the piece's own pixels. A double click
// carries its mark: 0 a real one, 1 and 2 wheel notches, 3 the program's click.
struct PartMouse {
  std::function<void(int button, int shift, double x, double y)> down, move, up;
  std::function<void(int mark)> dblClick;
  bool handle(QWidget* w, QEvent* e);  // true when the event was one of these
};

class DeckPart : public QWidget {
 public:
  DeckPart(QWidget* parent, const QString& name, const QString& accessibleName);
  void setPicture(const QPixmap& p, const QString& pictureName = {});
  const QPixmap& picture() const { return picture_; }
  QString pictureName() const { return pictureName_; }
  // The look of a two-look button: 1 released, 2 pressed or lit.
  int look() const { return look_; }
  void setLook(int look) { look_ = look; }
  void setFill(const QColor& c) { fill_ = c; }
  PartMouse mouse;

 protected:
  void paintEvent(QPaintEvent*) override;
  bool event(QEvent* e) override;

 private:
  QPixmap picture_;
  QString pictureName_;
  QColor fill_ = Qt::black;
  int look_ = 1;
};

class DeckSurface : public widgets::SurfaceWidget {
 public:
  DeckSurface(QWidget* parent, const QString& name, const QString& accessibleName);
  PartMouse mouse;

 protected:
  bool event(QEvent* e) override;
};

}  // namespace zel::app
