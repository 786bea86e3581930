// Captions as the forms write them: "&" marks the access key, "&&" is one "&". The shown text
// and the access key of a table of captions, a label's access key moving the focus to its buddy,
// and texts that are no captions shown with every "&".
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "app/widgets/captions.h"
#include "tests/app/shell_fixture.h"

namespace {

TEST(Captions, ShownTextAndAccessKey) {
  struct Case {
    const char* caption;
    const char* shown;
    char key;  // 0: none
  } cases[] = {
      {"&Element:", "Element:", 'E'},
      {"Adjust &by:", "Adjust by:", 'b'},
      {"Thre&shold:", "Threshold:", 's'},
      {"Auto-Fade &Speed:", "Auto-Fade Speed:", 'S'},
      {"Header && Footer Color", "Header & Footer Color", 0},
      {" Playlist Crossfade && Auto-Trigger Settings: ", " Playlist Crossfade & Auto-Trigger Settings: ", 0},
      {"Save && Re-&Index", "Save & Re-Index", 'I'},
      {"&&&Open", "&Open", 'O'},
      {"No key", "No key", 0},
      {"A & B", "A  B", 0},  // a mark before a space gives no key
      {"Trailing &", "Trailing ", 0},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    const QString caption = QString::fromUtf8(c.caption);
    EXPECT_EQ(widgets::shownCaption(caption), QString::fromUtf8(c.shown)) << c.caption;
    EXPECT_EQ(widgets::accessKey(caption), c.key ? QChar(c.key) : QChar()) << c.caption;
  }
  // A name the user gave, as a menu item: Qt's menus read "&&" as one "&".
  EXPECT_EQ(widgets::literalCaption(QStringLiteral("Rock & Roll")), QStringLiteral("Rock && Roll"));
  EXPECT_EQ(widgets::shownCaption(widgets::literalCaption(QStringLiteral("R&&B & more"))), QStringLiteral("R&&B & more"));
}

TEST(Captions, ALabelsAccessKeyMovesTheFocusToItsBuddy) {
  shelltest::ensureApp();
  QWidget form;
  auto* layout = new QVBoxLayout(&form);
  auto* first = new QComboBox(&form);
  auto* element = new QLabel(&form);
  auto* list = new QComboBox(&form);
  auto* plain = new QLabel(&form);
  for (QWidget* w : {static_cast<QWidget*>(first), static_cast<QWidget*>(element), static_cast<QWidget*>(list),
                     static_cast<QWidget*>(plain)})
    layout->addWidget(w);
  widgets::setLabelCaption(element, QStringLiteral("&Element:"), list);
  widgets::setLabelCaption(plain, QStringLiteral("Header && Footer Color"));
  EXPECT_EQ(element->buddy(), list);
  EXPECT_EQ(plain->text(), QStringLiteral("Header & Footer Color")) << "no buddy: the marks taken out";
  EXPECT_EQ(plain->buddy(), nullptr);
  form.show();
  QApplication::setActiveWindow(&form);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  first->setFocus();
  QTest::keyClick(&form, Qt::Key_E, Qt::AltModifier);
  EXPECT_TRUE(list->hasFocus()) << "Alt+E gives the list the focus";

  // The label paints "Element:" with the E underlined, no "&".
  QLabel reference(QStringLiteral("Element:"));
  reference.setFont(element->font());
  reference.resize(element->size());
  const QImage shown = element->grab().toImage(), bare = reference.grab().toImage();
  int inkShown = 0, inkBare = 0;
  const QRgb back = shown.pixel(shown.width() - 1, 0);
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) {
      inkShown += shown.pixel(x, y) != back;
      inkBare += bare.pixel(x, y) != bare.pixel(bare.width() - 1, 0);
    }
  EXPECT_GT(inkShown, inkBare) << "the underline";
  EXPECT_LT(inkShown, inkBare + 20) << "and no '&' drawn";
}

}  // namespace
