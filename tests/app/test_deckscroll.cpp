// The deck area's scroll bar and caption boxes with the engine's hooks, on Qt's offscreen
// platform: wheel notches and a thumb drag become ZM_HSCROLL messages, the trough is dark, and
// the boxes show their captions.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>
#include <QWidget>
#include <memory>
#include <vector>

#include "engine/zel.h"
#include "app/widgets/deckscrollhooks.h"
#include "app/widgets/qtuiqueue.h"
#include "app/widgets/widgetwindows.h"
#include "platform/window/window.h"

namespace {

// Sends wheel and mouse events to a real scroll bar and reads back what the engine's hooks make of
// them: messages collected in got, or pixels grabbed from the widgets. The fixture registers a
// message window, hands it to the engine, builds the bar and two caption boxes, and only then
// attaches the hooks to them. Each simulated input is followed by a short run of the event loop,
// so posted messages arrive before a test checks them. The application object is made once and
// shared by the tests in this process.
void ensureApp() {
  if (qApp) return;
  // Static because QApplication keeps references to argc and argv for as long as it lives.
  static int argc = 1;
  static char name[] = "test_app";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  widgets::installQtUiQueue();
}

// Runs for the full time rather than until a condition holds, so a test can also show that nothing
// arrived.
void processFor(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The deck area as the main window lays it out, with a message window that keeps what arrives.
class DeckArea : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureApp();
    widgets::installDeckScrollHooks();
    // Registered before zelLoadOptions, which takes this handle as the target of the messages.
    messages = plat::registerWindow([this](const plat::WindowEvent& ev) -> intptr_t {
      if (ev.msg == ZM_HSCROLL) got.emplace_back(ev.wParam, ev.lParam);
      return 0;
    });
    zelLoadOptions(nullptr, messages);
    window = std::make_unique<QWidget>();
    window->resize(1000, 365);
    for (int i = 0; i < 2; ++i) {
      box[i] = new QWidget(window.get());
      // The boxes take the left and right 16 pixels (984 + 16 = 1000); their 348 rows and the
      // bar's 17 fill the window's 365.
      box[i]->setGeometry(i == 0 ? 0 : 984, 0, 16, 348);
      QPalette p = box[i]->palette();
      // Black behind the text lets caption() count every other colour as ink.
      p.setColor(QPalette::Window, Qt::black);
      box[i]->setPalette(p);
      box[i]->setAutoFillBackground(true);
    }
    bar = new QScrollBar(Qt::Horizontal, window.get());
    bar->setGeometry(0, 348, 1000, 17);
    bar->setRange(-16, 1000);
    bar->setPageStep(326);
    bar->setSingleStep(163);
    window->show();
    ASSERT_EQ(zelSetHScrollProc(widgets::windowOf(bar)), 0);
    ASSERT_EQ(zelSetSBProc(widgets::windowOf(box[0]), 0), 0);
    ASSERT_EQ(zelSetSBProc(widgets::windowOf(box[1]), 1), 0);
    processFor(20);
  }
  void TearDown() override {
    // The counts go back to zero first, so the next test starts without captions. The message
    // window goes last; its handler captures this fixture and must not outlive it.
    zelSetNumLines(0, 0);
    window.reset();
    zelSetScrollHooks(nullptr);
    plat::unregisterWindow(messages);
  }

  void wheel(QWidget* w, QPoint angle) {
    QWheelEvent e(QPointF(50, 8), w->mapToGlobal(QPointF(50, 8)), QPoint(), angle, Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
    processFor(20);
  }
  // Positions are local to the bar. The buttons argument is what is held after the event, so a
  // release passes NoButton.
  void mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(at), bar->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(bar, &e);
    processFor(10);
  }
  // Asks the style for the thumb's place from the bar's present values, so the tests depend on no
  // fixed pixel position.
  QRect thumb() const {
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.orientation = Qt::Horizontal;
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.pageStep = bar->pageStep();
    opt.singleStep = bar->singleStep();
    opt.state |= QStyle::State_Horizontal;
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar);
  }
  // Grey caption pixels of a box, and the rows they span.
  struct Caption {
    // Starting values lie outside the box, so the first ink pixel sets both; a box without ink
    // keeps top above bottom.
    int grey = 0, top = 348, bottom = -1;
  };
  Caption caption(int i) {
    const QImage img = box[i]->grab().toImage().convertToFormat(QImage::Format_RGB32);
    Caption c;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QRgb p = img.pixel(x, y) & 0xFFFFFF;
        if (p == 0) continue;
        // Only the pure grey is counted, but blended edge pixels still widen the span of rows.
        c.grey += p == 0x808080;
        c.top = std::min(c.top, y);
        c.bottom = std::max(c.bottom, y);
      }
    return c;
  }

  plat::WindowHandle messages = 0;
  std::vector<std::pair<intptr_t, intptr_t>> got;
  std::unique_ptr<QWidget> window;
  QWidget* box[2] = {};
  QScrollBar* bar = nullptr;
};

TEST_F(DeckArea, HorizontalWheelNotchesPostTheirDeltaPositiveToTheRight) {
  const int value = bar->value();
  wheel(bar, QPoint(-120, 0));  // Qt's sign: a notch to the right
  wheel(bar, QPoint(120, 0));
  wheel(window.get(), QPoint(-120, 0));  // over the scroll bar's parent too
  EXPECT_EQ(bar->value(), value) << "the bar does not move by itself: the program scrolls it";
  wheel(bar, QPoint(0, 120));  // an upright wheel is not the engine's
  // Four wheel events give three messages: the sign is turned round, so Qt's -120 arrives as 120,
  // and the upright notch adds nothing.
  const std::vector<std::pair<intptr_t, intptr_t>> expected = {{120, 0}, {-120, 0}, {120, 0}};
  EXPECT_EQ(got, expected);
}

TEST_F(DeckArea, ADraggedThumbPostsOnlyOnRelease) {
  const QRect t = thumb();
  ASSERT_FALSE(t.isEmpty());
  const QPoint start = t.center();
  mouse(QEvent::MouseButtonPress, start, Qt::LeftButton);
  mouse(QEvent::MouseMove, start + QPoint(100, 0), Qt::LeftButton);
  mouse(QEvent::MouseMove, start + QPoint(200, 0), Qt::LeftButton);
  EXPECT_TRUE(got.empty()) << "nothing while the thumb moves";
  EXPECT_GT(bar->value(), -16);
  mouse(QEvent::MouseButtonRelease, start + QPoint(200, 0), Qt::NoButton);
  // The second value is 1 for a drag and 0 for a wheel notch, which tells the two apart.
  const std::vector<std::pair<intptr_t, intptr_t>> expected = {{0, 1}};
  EXPECT_EQ(got, expected);
}

TEST_F(DeckArea, TheTroughIsDark) {
  const QImage img = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRect t = thumb();
  // Right of the thumb lies bare trough; the check below keeps the probe at least 30 pixels from
  // the bar's end.
  const int x = t.right() + 100;
  ASSERT_LT(x, img.width() - 30);
  EXPECT_EQ(img.pixel(x, 8) & 0xFFFFFF, 0x161616u);
  EXPECT_NE(img.pixel(t.center()) & 0xFFFFFF, 0x161616u) << "the thumb is the style's";
}

TEST_F(DeckArea, CaptionsForNoneOneAndTwoHiddenLines) {
  EXPECT_EQ(caption(0).grey, 0);
  // The first count belongs to the left box, the second to the right one.
  zelSetNumLines(1, 2);
  processFor(20);
  const Caption one = caption(0), two = caption(1);
  EXPECT_GT(one.grey, 20);
  EXPECT_GT(two.grey, 20);
  // The middle of a box 348 high is row 174; three rows of slack allow for the shapes of the
  // letters.
  EXPECT_NEAR((one.top + one.bottom) / 2.0, 174.0, 3.0);
  EXPECT_NEAR((two.top + two.bottom) / 2.0, 174.0, 3.0);
  EXPECT_GT(two.bottom - two.top, one.bottom - one.top) << "\"Lines\" is longer than \"Line\"";
  zelSetNumLines(2, 0);
  processFor(20);
  EXPECT_GT(caption(0).grey, 20);
  EXPECT_EQ(caption(1).grey, 0) << "no hidden lines to the right: no caption";
}

}  // namespace
