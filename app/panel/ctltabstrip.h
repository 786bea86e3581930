#pragma once
// The row of four tabs across the top of the list panel: it owns the current tab and reports a
// change of it, opens a tab that a drag rests on, flashes an arrow when guests' requests arrive,
// shows the request service's state on the "Request List" tab, and carries the "Sort by
// Relevance" and "Use Friendly Titles" boxes. It never touches the lists: the panel's TabClick
// handler shows them.
#include <QPoint>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>

class QCheckBox;
class QLabel;

namespace zel::app {

class ctlTabStrip : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kTabs = 4;
  static constexpr int kHeight = 21;       // 315 twips
  static constexpr int kTabWidth = 108;    // 1620 twips
  static constexpr int kOtherTabHeight = 20;
  static constexpr int kHoverMs = 100;
  static constexpr int kHoverTicks = 5;    // a drag rests this many ticks before the tab opens
  static constexpr int kFlashMs = 500;
  static constexpr int kFlashTicks = 10;
  static constexpr int kBoxWidth = 111, kBoxHeight = 13;
  static constexpr int kBoxRightGap = 2;
  // Tab colours, &HBBGGRR as the forms keep them.
  static constexpr unsigned kCurrentTabColour = 0x404040;
  static constexpr unsigned kHoverTabColour = 0xFFFF80;
  static constexpr unsigned kBandFill = 0x202020, kBandBorder = 0x404040, kLineColour = 0xC0C0C0;

  explicit ctlTabStrip(QWidget* parent = nullptr);

  // The current tab: -1 before the first selection, 0..3 afterwards (4 for the moment of a forced
  // SetCurTab). Only the strip writes it.
  int32_t CurTab = -1;

  void UpdateBM();
  // Selects the tab as a left click does; with force the tab counts as not current, so TabClick
  // comes even for the current one. NoEvent changes nothing.
  void SetCurTab(int32_t Index, bool NoEvent, bool force);
  void FlashRed(int32_t Red);
  void SetReqStatus(int32_t Status);

  // A press of `button` on tab `tab` (its body, its label, the status picture or the arrow).
  void selectTab(int32_t tab, Qt::MouseButton button);
  // A drag over tab `tab` (-1: over the strip's background) at `pos` in the strip. Returns
  // whether the drag is answered with a drop (the strip then shows it may drop; it never takes one).
  bool dragOverTab(int32_t tab, QPoint pos);
  // The drag left the strip.
  void dragLeft();
  void tmrHover_Timer();
  void tmrFlashArrow_Timer();
  // The tab body at a point of the strip, edges included; -1 for none.
  int32_t tabAt(QPoint pos) const;

  int32_t hoverTab() const { return hoverTab_; }
  int32_t hoverCount() const { return hoverCount_; }
  int32_t flashCount() const { return flashCount_; }
  bool arrowShown() const;
  // The colours ResetHilites gives a tab: its fill and its caption's.
  QColor tabFill(int32_t tab) const;
  QColor captionColour(int32_t tab) const;

  std::array<QWidget*, kTabs> iClicker{};
  std::array<QLabel*, kTabs> lTab{};
  QLabel* imgReqStat = nullptr;
  QLabel* iFlasher = nullptr;
  QCheckBox* chkBestMatch = nullptr;
  QCheckBox* chkShowTitles = nullptr;
  QTimer tmrHover, tmrFlashArrow;

 Q_SIGNALS:
  void TabClick(int32_t Index);
  void ShowTitleClick(int32_t Checked);
  void BestMatchClick(int32_t Checked);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dragLeaveEvent(QDragLeaveEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  void ResetHilites();
  void layoutTabs();
  void stopHover();

  int32_t hoverTab_ = -1;
  int32_t hoverCount_ = 0;
  int32_t flashCount_ = 0;
  int16_t updatingBM_ = 0;
  QString flashTag_ = QStringLiteral("0");
  // Where the drag was last seen (the desktop may give no pointer to poll during a drag).
  QPoint dragPos_;
  bool dragInside_ = false;
  // The tab a resting drag just opened: not timed again until the drag leaves it.
  int32_t openedByHover_ = -1;
  std::array<QPixmap, 3> imgStat_;
};

}  // namespace zel::app
