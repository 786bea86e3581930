// The help balloon: its size from the text and the link, the link's area, what a press does, and
// the address it opens.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>

#include "app/common/commonservices.h"
#include "app/common/frmhelp.h"
#include "tests/app/common/commontest.h"

using zel::app::frmHelp;
using zel::app::HelpLinkRect;

namespace {

QStringList& opened() {
  static QStringList o;
  return o;
}

frmHelp& balloon() {
  commontest::ensureApp();
  commontest::ensureEngine();
  zel::app::setCommonShellServices({[](const QString& a) { opened().append(a); }, [](QWidget*) {}});
  return frmHelp::instance();
}

void pressAt(frmHelp& b, QPoint global) {
  const QPoint local = b.mapFromGlobal(global);
  QMouseEvent e(QEvent::MouseButtonPress, QPointF(local), QPointF(global), Qt::LeftButton, Qt::LeftButton,
                Qt::NoModifier);
  QCoreApplication::sendEvent(&b, &e);
}

const QRect kScreen(0, 0, 1920, 1080);

}  // namespace

TEST(frmHelp, SizeFollowsTheTextAndTheLink) {
  frmHelp& b = balloon();
  commontest::setSetting(u"Help Site Address", QStringLiteral("https://help.test"));
  auto* lHelp = b.findChild<QLabel*>("lHelp");
  auto* lWeb = b.findChild<QLabel*>("lWeb");
  ASSERT_TRUE(lHelp && lWeb);
  EXPECT_EQ(lHelp->textFormat(), Qt::PlainText);
  EXPECT_EQ(b.palette().color(QPalette::Window).rgb() & 0xFFFFFFu, frmHelp::kBackColor);

  b.layoutAt(QStringLiteral("One line"), QString(), {100, 100}, kScreen);
  const QSize one = b.size();
  EXPECT_FALSE(lWeb->isVisibleTo(&b));
  EXPECT_EQ(one, QSize(lHelp->width() + 20, lHelp->height() + 16));
  EXPECT_EQ(lHelp->pos(), QPoint(8, 8));
  EXPECT_EQ(b.currentLink(), QString());

  b.layoutAt(QStringLiteral("1\r\n2\r\n3\r\nthe longest line of all five\r\n5"), QString(), {100, 100}, kScreen);
  const QFontMetrics fm(lHelp->font());
  EXPECT_NEAR(lHelp->height(), 5 * fm.lineSpacing(), 3);
  const int longest = fm.horizontalAdvance(QStringLiteral("the longest line of all five"));
  EXPECT_GE(lHelp->width(), longest);
  EXPECT_LE(lHelp->width(), longest + 4);
  EXPECT_EQ(b.width(), lHelp->width() + 20);
  EXPECT_EQ(b.height(), lHelp->height() + 16);
  EXPECT_GT(lHelp->height(), (one.height() - 16) * 4);

  // With a topic: the link below the text, and the width of the wider of the two.
  b.layoutAt(QStringLiteral("Hi"), QStringLiteral("media_keys_help"), {100, 100}, kScreen);
  EXPECT_TRUE(lWeb->isVisibleTo(&b));
  EXPECT_EQ(lWeb->pos(), QPoint(8, lHelp->y() + lHelp->height() + 8));
  EXPECT_EQ(b.width(), qMax(lWeb->width(), lHelp->width()) + 20);
  EXPECT_EQ(b.height(), lHelp->height() + 16 + lWeb->height() + 8);
  EXPECT_EQ(b.currentLink(), QStringLiteral("https://help.test/help/?topic=media_keys_help"));
  EXPECT_EQ(b.pos(), QPoint(100, 100));

  // The link's area: 2 pixels left and above it, 4 right and below, in screen pixels.
  const QRect l = lWeb->geometry().translated(b.pos());
  EXPECT_EQ(HelpLinkRect.left, l.x() - 2);
  EXPECT_EQ(HelpLinkRect.top, l.y() - 2);
  EXPECT_EQ(HelpLinkRect.right, l.x() + l.width() + 4);
  EXPECT_EQ(HelpLinkRect.bottom, l.y() + l.height() + 4);

  // The topic goes in as it is; near the screen's corner the balloon and its link stay on it.
  b.layoutAt(QStringLiteral("Hi"), QStringLiteral("a b&c"), {1915, 1075}, kScreen);
  EXPECT_EQ(b.currentLink(), QStringLiteral("https://help.test/help/?topic=a b&c"));
  EXPECT_EQ(b.geometry().right(), kScreen.right());
  EXPECT_EQ(b.geometry().bottom(), kScreen.bottom());
  EXPECT_EQ(HelpLinkRect.left, b.x() + lWeb->x() - 2);
}

TEST(frmHelp, PressesKeysAndTheLink) {
  frmHelp& b = balloon();
  commontest::setSetting(u"Help Site Address", QStringLiteral("https://help.test"));
  opened().clear();

  // A press just inside the link's margins opens the topic's page and hides the balloon.
  b.layoutAt(QStringLiteral("Keep the disks spinning"), QStringLiteral("keep_disks_spinning"), {50, 60}, kScreen);
  b.present();
  ASSERT_TRUE(b.isVisible());
  pressAt(b, {HelpLinkRect.left, HelpLinkRect.top});
  EXPECT_FALSE(b.isVisible());
  EXPECT_EQ(opened(), QStringList{"https://help.test/help/?topic=keep_disks_spinning"});
  EXPECT_TRUE(b.windowProcInstalled());

  // A press one pixel outside the area only hides it; so does any key.
  b.layoutAt(QStringLiteral("x"), QStringLiteral("t"), {50, 60}, kScreen);
  b.present();
  pressAt(b, {HelpLinkRect.left - 1, HelpLinkRect.top});
  EXPECT_FALSE(b.isVisible());
  b.present();
  pressAt(b, {HelpLinkRect.right, HelpLinkRect.bottom});
  EXPECT_FALSE(b.isVisible());
  EXPECT_EQ(opened().size(), 2);
  b.present();
  commontest::pressKey(&b, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  EXPECT_FALSE(b.isVisible());
  // Switching to another window, and the end of the wait.
  b.present();
  QEvent away(QEvent::WindowDeactivate);
  QCoreApplication::sendEvent(&b, &away);
  EXPECT_FALSE(b.isVisible());
  auto* goAway = b.findChild<QTimer*>("tmrGoAway");
  ASSERT_TRUE(goAway);
  EXPECT_EQ(goAway->interval(), 30000);
  goAway->setInterval(20);
  b.present();
  EXPECT_TRUE(commontest::processUntil([&b] { return !b.isVisible(); }));
  goAway->setInterval(30000);

  // Only a secure address leaves the program.
  commontest::setSetting(u"Help Site Address", QStringLiteral("http://help.test"));
  b.layoutAt(QStringLiteral("x"), QStringLiteral("t"), {50, 60}, kScreen);
  b.present();
  b.doLaunch();
  EXPECT_FALSE(b.isVisible());
  EXPECT_EQ(opened().size(), 2);
}

TEST(frmHelp, ShowHelpReturnsOnceHidden) {
  frmHelp& b = balloon();
  // ShowHelp waits; a key press hides the balloon and lets it return with the new text shown.
  QTimer::singleShot(50, &b, [&b] {
    EXPECT_TRUE(b.isVisible());
    EXPECT_EQ(b.findChild<QLabel*>("lHelp")->text(), QStringLiteral("second"));
    commontest::pressKey(&b, Qt::Key_Escape);
  });
  b.ShowHelp(QStringLiteral("second"), QString());
  EXPECT_FALSE(b.isVisible());
}
