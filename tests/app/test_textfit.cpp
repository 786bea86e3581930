// The measure of a caption against its room, which the caption test and the check aid's flag t
// share: labels plain, wrapped and framed, push, check and option buttons with their frames and
// marks, group box titles, tabs, controls their containers cut, and wrapped labels drawn a line
// every font height.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QTabBar>
#include <memory>

#include "app/widgets/formfonts.h"
#include "app/widgets/formlabels.h"
#include "app/widgets/textfit.h"
#include "app/widgets/uimap.h"
#include "tests/app/shell_fixture.h"

namespace {

using widgets::captionCut;
using widgets::captionFits;

// Each test puts controls on one form in a known font and asks captionCut for a yes or no, or
// captionFits for what was measured. Rooms are mostly worked out from advance(), which holds
// because a child without a font of its own takes the form's. A size a few pixels either side of
// the limit then shows where fitting ends, whatever font the machine has.
class TextFitTest : public ::testing::Test {
 protected:
  // The application has to exist before the first QWidget is made, so ensureApp comes first. The
  // form stays hidden unless a test shows it.
  void SetUp() override {
    shelltest::ensureApp();
    form = std::make_unique<QWidget>();
    form->setObjectName(QStringLiteral("frmFit"));
    form->setFont(widgets::formFont(QStringLiteral("Arial"), 8.25));
    form->resize(600, 400);
  }
  // The caption's own width in the form's font.
  int advance(const QString& text) const { return QFontMetrics(form->font()).horizontalAdvance(text); }
  template <typename W>
  W* add(W* w, QRect at) {
    // setParent hides a widget, so show() has to come after it. The form owns the control from
    // here on.
    w->setParent(form.get());
    w->setGeometry(at);
    w->show();
    return w;
  }
  // Deletes the controls still on it when the test ends.
  std::unique_ptr<QWidget> form;
};

TEST_F(TextFitTest, LabelsAcrossAndDown) {
  const QString text = QStringLiteral("Limit Immediate Results to:");
  const int w = advance(text);
  // With w at 130, say, the wrapped cases are 85 wide: too narrow for one line, so the text takes
  // two, which 30 pixels of height hold and 16 do not.
  struct Case {
    int width, height;
    bool wrap;
    QFrame::Shape frame;
    bool cut;
  } cases[] = {
      {w + 1, 16, false, QFrame::NoFrame, false},
      {w - 4, 16, false, QFrame::NoFrame, true},
      {w + 1, 16, false, QFrame::Box, true},  // the frame and its indent take room
      {w + 12, 16, false, QFrame::Box, false},
      {w / 2 + 20, 30, true, QFrame::NoFrame, false},  // two lines
      {w / 2 + 20, 16, true, QFrame::NoFrame, true},   // the second line is under the edge
      {w + 1, 6, false, QFrame::NoFrame, true},        // lower than the letters
  };
  for (const Case& c : cases) {
    auto* l = add(new QLabel(text), QRect(0, 0, c.width, c.height));
    l->setWordWrap(c.wrap);
    l->setFrameShape(c.frame);
    EXPECT_EQ(captionCut(l), c.cut) << c.width << "x" << c.height << (c.wrap ? " wrapped" : "")
                                    << (c.frame ? " framed" : "");
    // Deleting the label also takes it off the form, so the next case starts with an empty one.
    delete l;
  }
  // Far larger than its label, so it would count as cut if pictures were measured.
  auto* picture = add(new QLabel, QRect(0, 0, 2, 2));
  picture->setPixmap(QPixmap(40, 40));
  EXPECT_TRUE(captionFits(picture).empty()) << "a picture is no caption";
}

TEST_F(TextFitTest, AccessKeysCountOnlyWhereTheyAreShown) {
  // Measured without the ampersand: one spare pixel is enough only where the sign is not drawn.
  const int w = advance(QStringLiteral("Save Reindex"));
  auto* b = add(new QPushButton(QStringLiteral("&Save Reindex")), QRect(0, 0, w + 12, 23));
  EXPECT_FALSE(captionCut(b)) << "a button hides its ampersand";
  auto* l = add(new QLabel(QStringLiteral("&Save Reindex")), QRect(0, 40, w + 1, 16));
  EXPECT_TRUE(captionCut(l)) << "a label without a buddy shows it";
  // With a buddy QLabel takes the ampersand as an access key; the size is unchanged, so the buddy
  // alone turns the result.
  l->setBuddy(b);
  EXPECT_FALSE(captionCut(l));
}

TEST_F(TextFitTest, ButtonsKeepTheirFramesAndMarksOutOfTheRoom) {
  const QString text = QStringLiteral("Audio-Only Files");
  const int w = advance(text);
  // One spare pixel is enough for a plain label, but not here.
  auto* push = add(new QPushButton(text), QRect(0, 0, w + 1, 23));
  EXPECT_TRUE(captionCut(push)) << "inside the button's frame";
  push->resize(w + 10, 23);
  EXPECT_FALSE(captionCut(push));
  // The mark, the spacing and the two pixels the dark caption keeps before the caption.
  const QStyle* s = form->style();
  // Asked of the style, so the limit follows its sizes: a mark of 13 and a spacing of 6 would give
  // 21. At exactly before + w the caption still fits, so the limit itself counts as room.
  const int before = s->pixelMetric(QStyle::PM_IndicatorWidth) + s->pixelMetric(QStyle::PM_CheckBoxLabelSpacing) + 2;
  auto* box = add(new QCheckBox(text), QRect(0, 30, before + w, 13));
  EXPECT_FALSE(captionCut(box));
  box->resize(before + w - 3, 13);
  EXPECT_TRUE(captionCut(box));
  // Option buttons have their own pair of metrics, which may differ from the check box's.
  const int optionBefore =
      s->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) + s->pixelMetric(QStyle::PM_RadioButtonLabelSpacing) + 2;
  auto* option = add(new QRadioButton(text), QRect(0, 50, optionBefore + w, 13));
  EXPECT_FALSE(captionCut(option));
  option->resize(optionBefore + w - 3, 13);
  EXPECT_TRUE(captionCut(option));
  auto* group = add(new QGroupBox(QStringLiteral(" Internal Graphics Rendering ")), QRect(0, 70, 60, 40));
  EXPECT_TRUE(captionCut(group));
  // The title's outer spaces are part of the measured width.
  group->resize(advance(group->title()) + 20, 40);
  EXPECT_FALSE(captionCut(group));
  auto* tabs = add(new QTabBar, QRect(0, 120, 400, 24));
  tabs->addTab(QStringLiteral("General"));
  tabs->addTab(QStringLiteral("Colors"));
  // One entry per tab. Checked first, since "not cut" alone would not show that the tabs were
  // measured.
  ASSERT_EQ(captionFits(tabs).size(), 2u);
  EXPECT_FALSE(captionCut(tabs));
}

TEST_F(TextFitTest, WhatItsContainerCutsOffIsNoRoom) {
  auto* panel = add(new QWidget, QRect(0, 0, 105, 69));
  auto* inside = new QPushButton(QStringLiteral("Open in Line"), panel);
  // From 52 the button reaches 75 in a panel 69 high, so 6 of its 23 pixels are lost; moved to 46
  // it ends at exactly 69 and is whole.
  inside->setGeometry(0, 52, 105, 23);  // its lower part below the panel's edge
  inside->show();
  EXPECT_TRUE(captionCut(inside));
  inside->move(0, 46);
  EXPECT_FALSE(captionCut(inside));
  auto* outside = new QPushButton(QStringLiteral("Delete"), panel);
  outside->setGeometry(0, 69, 105, 23);  // wholly outside: not shown, nothing to measure
  outside->show();
  EXPECT_TRUE(captionFits(outside).empty());
  // A scroll area's content scrolls: it is not cut by the area's edge.
  auto* area = add(new QScrollArea, QRect(200, 0, 200, 60));
  // Seven lines, blank ones included, in an area 60 high. setWidget gives the label its size hint,
  // as it was never sized, and hands it to the area.
  auto* text = new QLabel(QStringLiteral("One paragraph.\n\nAnother one.\n\nAnd a third.\n\nAnd the last."));
  area->setWidget(text);
  EXPECT_FALSE(captionCut(text));
}

TEST_F(TextFitTest, WrappedLabelsDrawnALineEveryFontHeight) {
  // Set before the label is made and before fm is taken, so that both use this font.
  form->setFont(widgets::formFont(QStringLiteral("Calibri"), 9.75));
  const QFontMetrics fm(form->font());
  // Without leading the two ways of spacing lines would come out alike and the test would show
  // nothing.
  ASSERT_GT(fm.leading(), 0) << "Carlito has leading between lines";
  // Four font heights and the ascent of the fifth line: with a height of 16 and an ascent of 12,
  // 76 pixels. The last line's descent is left out.
  auto* l = add(new QLabel(QStringLiteral("one\ntwo\nthree\nfour\nfive")), QRect(0, 0, 200, 4 * fm.height() + fm.ascent()));
  l->setWordWrap(true);
  l->setTextFormat(Qt::PlainText);
  l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  EXPECT_TRUE(captionCut(l)) << "five lines with Qt's leading are taller";
  // Works on the labels of the form it is given, so the label must be on it by now.
  widgets::drawLabelsAtFontHeight(form.get());
  ASSERT_TRUE(widgets::drawsAtFontHeight(l));
  EXPECT_FALSE(captionCut(l));
  EXPECT_EQ(widgets::linesAtFontHeight(l->font(), 200, l->text()).height(), 4 * fm.height() + fm.ascent());
  // Two pixels short cuts into the fifth line, so the new spacing has not merely switched the
  // check off.
  l->resize(200, 4 * fm.height() + fm.ascent() - 2);
  EXPECT_TRUE(captionCut(l));
}

TEST_F(TextFitTest, TheMapMarksACutCaption) {
  auto* fits = add(new QLabel(QStringLiteral("Fits")), QRect(0, 0, 100, 16));
  fits->setObjectName(QStringLiteral("lblFits"));
  auto* cut = add(new QLabel(QStringLiteral("Does not fit at all")), QRect(0, 20, 30, 16));
  cut->setObjectName(QStringLiteral("lblCut"));
  form->show();
  // Both stay empty if the map has no such line, and the comparisons below then fail.
  QString fitsFlags, cutFlags;
  for (const QString& line : widgets::uiMapText().split(u'\n')) {
    const QStringList f = line.split(u'\t');
    // Field 0 is the path made of the object names, field 5 the flags. value() gives an empty
    // string for a line with too few fields, where [] would be out of range.
    if (f.value(0) == QLatin1String("frmFit/lblFits")) fitsFlags = f.value(5);
    if (f.value(0) == QLatin1String("frmFit/lblCut")) cutFlags = f.value(5);
  }
  EXPECT_EQ(fitsFlags, QStringLiteral("e"));
  // The "t" is what the cut caption adds; "e" stands on both lines.
  EXPECT_EQ(cutFlags, QStringLiteral("et"));
}

}  // namespace
