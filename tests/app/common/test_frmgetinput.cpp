// The input prompt: OK follows the text, 40 characters at most, and every way out but OK gives "".
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/common/frmgetinput.h"
#include "tests/app/common/commontest.h"

using zel::app::frmGetInput;
using zel::app::GetInput;

TEST(frmGetInput, LayoutColoursAndTheOkButton) {
  commontest::ensureApp();
  frmGetInput f;
  f.begin(QStringLiteral("<b>Preset Name:</b>"), QString(), QStringLiteral("Save EQ Settings"));
  EXPECT_EQ(f.windowTitle(), QStringLiteral("Save EQ Settings"));
  EXPECT_EQ(f.size(), QSize(366, 91));
  EXPECT_EQ(f.lblPrompt()->textFormat(), Qt::PlainText);
  EXPECT_EQ(f.lblPrompt()->geometry(), QRect(8, 8, 229, 17));
  EXPECT_EQ(f.txtInput()->geometry(), QRect(56, 32, 301, 23));
  EXPECT_EQ(f.cmdCancel()->geometry(), QRect(220, 64, 65, 21));
  EXPECT_EQ(f.cmdOk()->geometry(), QRect(292, 64, 65, 21));
  EXPECT_EQ(f.palette().color(QPalette::Window).rgb() & 0xFFFFFFu, 0x202020u);
  EXPECT_EQ(f.txtInput()->palette().color(QPalette::Base), QColor(Qt::black));
  EXPECT_EQ(f.lblPrompt()->palette().color(QPalette::WindowText), QColor(Qt::white));

  // Empty: OK is off and not the default, so Enter does nothing.
  EXPECT_FALSE(f.cmdOk()->isEnabled());
  EXPECT_FALSE(f.cmdOk()->isDefault());
  f.txtInput()->setText(QStringLiteral("x"));
  EXPECT_TRUE(f.cmdOk()->isEnabled());
  EXPECT_TRUE(f.cmdOk()->isDefault());
  f.txtInput()->clear();
  EXPECT_FALSE(f.cmdOk()->isEnabled());

  // A default is selected whole, so typing replaces it; typing stops at 40.
  f.begin(QStringLiteral("Layout Name:"), QStringLiteral("My Screen Layout"), QStringLiteral("Save Screen Layout"));
  EXPECT_TRUE(f.cmdOk()->isDefault());
  EXPECT_EQ(f.txtInput()->selectedText(), QStringLiteral("My Screen Layout"));
  f.txtInput()->setText(QString(50, u'a'));
  EXPECT_EQ(f.txtInput()->text().size(), 40);
}

TEST(frmGetInput, ReturnGivesTheTextAndEveryOtherWayOutGivesNothing) {
  commontest::ensureApp();
  // Blanks are a text like any other.
  commontest::whenShown<frmGetInput>([](frmGetInput& f) {
    f.txtInput()->setText(QStringLiteral("   "));
    commontest::pressKey(f.txtInput(), Qt::Key_Return);
  });
  EXPECT_EQ(GetInput(nullptr, "Song Title", "old", "Manual Type Song Title"), QStringLiteral("   "));

  // Return on an empty box does nothing; Escape then gives "".
  commontest::whenShown<frmGetInput>([](frmGetInput& f) {
    f.txtInput()->clear();
    commontest::pressKey(f.txtInput(), Qt::Key_Return);
    EXPECT_TRUE(f.isVisible()) << "Enter with no text";
    commontest::pressKey(f.txtInput(), Qt::Key_Escape);
  });
  EXPECT_EQ(GetInput(nullptr, "New Singer Name:", "New Singer", "Add New Singer"), QString());

  commontest::whenShown<frmGetInput>([](frmGetInput& f) { f.cmdCancel()->click(); });
  EXPECT_EQ(GetInput(nullptr, "Preset Name:", "My Saved EQ", "Save EQ Settings"), QString());

  commontest::whenShown<frmGetInput>([](frmGetInput& f) { f.close(); });
  EXPECT_EQ(GetInput(nullptr, "Preset Name:", "My Saved EQ", "Save EQ Settings"), QString());

  // The next prompt starts with its own default and no result of the one before.
  commontest::whenShown<frmGetInput>([](frmGetInput& f) {
    EXPECT_EQ(f.txtInput()->text(), QStringLiteral("Second"));
    EXPECT_EQ(f.result(), QString());
    f.cmdOk()->click();
  });
  EXPECT_EQ(GetInput(nullptr, "Name:", "Second", "Two"), QStringLiteral("Second"));
}
