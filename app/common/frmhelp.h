#pragma once
// The help balloon: a light-yellow box at the mouse pointer with a few lines of explanation and,
// for a topic, the link "More on the Web..." to the help page of that topic (helpsite.h). Any
// press, key or switch to another window hides it, and so do 30 seconds without input.
#include <QString>
#include <QWidget>
#include <functional>

class QEventLoop;
class QLabel;
class QTimer;

namespace zel::app {

// The link's hit rectangle in screen pixels, edges included; empty while the balloon has no link.
struct LinkRect {
  int left = 0, top = 0, right = -1, bottom = -1;
  bool contains(QPoint p) const { return p.x() >= left && p.x() <= right && p.y() >= top && p.y() <= bottom; }
};
extern LinkRect HelpLinkRect;

class frmHelp : public QWidget {
  Q_OBJECT
 public:
  static constexpr unsigned kBackColor = 0xF9F8D5;  // red 249, green 248, blue 213
  static constexpr unsigned kLinkColor = 0x3298EB;  // red 50, green 152, blue 235
  static constexpr int kGoAwayMs = 30000;
  static constexpr int kOnScreenMs = 200;

  // The one balloon of the program, created on first use and only hidden afterwards.
  static frmHelp& instance();

  // The press handler put on the balloon's window at its first showing: true when it took the
  // press (a press on the link). The application shell installs its own; the default one opens
  // the link for a press inside HelpLinkRect.
  using WindowProc = std::function<bool(frmHelp& balloon, QPoint globalPos)>;
  static void setWindowProc(WindowProc proc);
  static bool defaultWindowProc(frmHelp& balloon, QPoint globalPos);

  // Shows the balloon with the text (lines separated by CR LF) and, for a non-empty topic, the link
  // to its page; returns once the balloon is hidden again.
  void ShowHelp(const QString& HelpText, const QString& HelpTopic);
  // Hides the balloon and opens the current link, if any (a box says so when there is no page).
  void doLaunch();

  // ShowHelp's layout without the modal display: sizes, the place at `pointer` kept inside
  // `workArea`, and HelpLinkRect.
  void layoutAt(const QString& HelpText, const QString& HelpTopic, QPoint pointer, const QRect& workArea);
  // Shows the laid-out balloon without waiting.
  void present();
  QString currentLink() const { return link_; }
  bool windowProcInstalled() const { return procInstalled_; }

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  bool event(QEvent* e) override;

 private:
  explicit frmHelp(QWidget* parent = nullptr);
  void hideBalloon();

  QLabel* lHelp_;
  QLabel* lWeb_;
  QLabel* lblX_;
  QWidget* shBox_;
  QTimer* tmrGoAway_;
  QTimer* tmrOnScreen_;
  QString link_;
  bool hasLink_ = false;  // a topic was given: the link shows, even when no page can be opened
  bool procInstalled_ = false;
  QEventLoop* loop_ = nullptr;
};

}  // namespace zel::app
