// The dark theme: the graphical buttons' faces and caption layout, the default look's rule, the
// per-window contract and its hooks, and how a themed window renders.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/common/picturebutton.h"
#include "app/common/visualstyles.h"
#include "tests/app/common/commontest.h"
#include "tests/app/themetest.h"

using namespace zel::app;

// chooseFace is checked with plain inputs and no widget. Rows that set several flags at once fix
// the precedence: disabled beats pressed, and pressed (pushed or checked) beats hot. The picture
// is a separate choice, so a checked face with no down picture is Pressed and still shows the
// normal one.
TEST(PictureButton, FaceStateTable) {
  struct Case {
    FaceInputs in;
    FaceState state;
    FacePicture picture;
    bool embossed;
  };
  FaceInputs pics;
  pics.hasPicture = true;
  // Each call changes its own copy of `pics`, so a row states only how it differs from an enabled
  // button with a picture, and no row affects another.
  auto with = [&](auto f) {
    FaceInputs i = pics;
    f(i);
    return i;
  };
  const Case cases[] = {
      {pics, FaceState::Normal, FacePicture::Picture, false},
      {with([](FaceInputs& i) { i.hot = true; }), FaceState::Hot, FacePicture::Picture, false},
      // Checked under the mouse is pressed, never hot.
      {with([](FaceInputs& i) { i.hot = true, i.checked = true; }), FaceState::Pressed, FacePicture::Picture, false},
      {with([](FaceInputs& i) { i.hot = true, i.pushed = true, i.hasDownPicture = true; }), FaceState::Pressed,
       FacePicture::DownPicture, false},
      {with([](FaceInputs& i) { i.focused = true; }), FaceState::Defaulted, FacePicture::Picture, false},
      {with([](FaceInputs& i) { i.isDefault = true; }), FaceState::Defaulted, FacePicture::Picture, false},
      // Disabled wins; without its own picture the normal one is greyed.
      {with([](FaceInputs& i) { i.enabled = false, i.hot = true, i.checked = true; }), FaceState::Disabled,
       FacePicture::Picture, true},
      {with([](FaceInputs& i) { i.enabled = false, i.hasDisabledPicture = true; }), FaceState::Disabled,
       FacePicture::DisabledPicture, false},
      // No picture at all: nothing to draw or grey.
      {FaceInputs{false}, FaceState::Disabled, FacePicture::None, false},
      {with([](FaceInputs& i) { i.hasPicture = false, i.checked = true; }), FaceState::Pressed, FacePicture::None,
       false},
  };
  for (size_t n = 0; n < std::size(cases); ++n) {
    const Face f = chooseFace(cases[n].in);
    EXPECT_EQ(f.state, cases[n].state) << n;
    EXPECT_EQ(f.picture, cases[n].picture) << n;
    EXPECT_EQ(f.embossed, cases[n].embossed) << n;
  }
}

TEST(PictureButton, CaptionAndPictureLayout) {
  // The content runs from 4 down to 56, and a 14 pixel caption takes 14 + 4 = 18 rows, the number
  // the figures below start from.
  const EdgeRect content{4, 4, 76, 56};  // 72 x 52
  // Without a picture: (56 - (4 + 14)) / 2 + 3 = 22 from the top.
  const CaptionLayout plain = layoutCaption(content, 14, false);
  // 22 + 18 = 40 is the bottom edge; left and right stay those of the content.
  EXPECT_EQ(plain.text, (EdgeRect{4, 22, 76, 4 + 14 + 22}));
  // With one: the caption ends at the content's bottom, the picture is centred above it.
  const CaptionLayout pic = layoutCaption(content, 14, true);
  // The top is 56 - 18 + 1 = 39, and the picture's area ends on that same 39, so the two meet
  // without overlapping.
  EXPECT_EQ(pic.text, (EdgeRect{4, 56 - 18 + 1, 76, 56}));
  EXPECT_EQ(pic.picture, (EdgeRect{4, 4, 76, 39}));
  // The area is 72 x 35, so a 32 x 32 picture moves in by (72 - 32) / 2 = 20 and (35 - 32) / 2 =
  // 1.
  EXPECT_EQ(centredPicture(pic.picture, {32, 32}), QPoint(4 + 20, 4 + 1));
  // In the whole 72 x 52 content a 33 x 33 picture leaves 39 and 19 over, which halve to 19 and 9.
  EXPECT_EQ(centredPicture(content, {33, 33}), QPoint(4 + 19, 4 + 9));  // halves toward zero
}

TEST(PictureButton, ValuesAndTheDefaultLook) {
  commontest::ensureApp();
  QDialog form;
  auto* check = new PictureButton(ButtonKind::Check, "Loop", &form);
  // Value 2 is the greyed state. A click leaves it for 1 and the next gives 0, so two clicks go
  // from greyed to unchecked.
  check->setValue(2);
  EXPECT_EQ(check->value(), 2);
  EXPECT_FALSE(check->faceInputs().checked) << "greyed is drawn unchecked";
  check->click();
  EXPECT_EQ(check->value(), 1);
  check->click();
  EXPECT_EQ(check->value(), 0);

  auto* play = new PictureButton(ButtonKind::Push, "Play", &form);
  auto* other = new QPushButton("Stop", &form);
  auto* text = new QLineEdit(&form);
  // The default look depends on where the focus is as well as on setDefault, so the form is shown
  // and pending events are run after each setFocus before the look is read.
  play->setDefault(true);
  form.show();
  text->setFocus();
  QCoreApplication::processEvents();
  EXPECT_TRUE(play->showsDefault()) << "a text box is the active control";
  other->setFocus();
  QCoreApplication::processEvents();
  EXPECT_FALSE(play->showsDefault()) << "another push button would answer Enter";
  // An option button does not show the default look. The form is its parent and deletes it.
  EXPECT_FALSE((new PictureButton(ButtonKind::Option, "A", &form))->showsDefault());
}

TEST(PictureButton, PaintsCaptionWhiteAndHonoursTheMaskColour) {
  commontest::ensureApp();
  QPixmap pic(16, 16);
  pic.fill(Qt::red);
  {
    // The painter has its own block so that it has finished with the pixmap before setPicture
    // takes it. The result is an 8 x 8 blue square inside a red ring 4 pixels wide.
    QPainter p(&pic);
    p.fillRect(4, 4, 8, 8, Qt::blue);
  }
  PictureButton b(ButtonKind::Push, "Go");
  b.resize(60, 60);
  b.setPicture(pic);
  b.setMaskColor(Qt::red);
  b.setUseMaskColor(true);
  const QImage shot = b.grab().toImage();
  const QPoint c(30, 30 - 8);  // around the picture's place above the caption
  bool red = false, blue = false, white = false;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QRgb v = shot.pixel(x, y);
      // Red and blue are compared exactly, as a picture drawn at its own size and unblended keeps
      // those values. White may be anything over 240, and counts only below row 40 of 60, so a
      // light pixel higher up cannot pass for the caption.
      red |= v == qRgb(255, 0, 0);
      blue |= v == qRgb(0, 0, 255);
      white |= qRed(v) > 240 && qGreen(v) > 240 && qBlue(v) > 240 && y > 40;
    }
  (void)c;
  EXPECT_TRUE(blue) << "the picture is drawn";
  EXPECT_FALSE(red) << "the mask colour is see-through";
  EXPECT_TRUE(white) << "the caption below it is white";

  // Disabled without a picture of its own: the picture greyed, no pure blue left.
  b.setEnabled(false);
  // Picture and mask are as before and only the enabled state changed, which makes this the
  // painted form of the `embossed` case in the face table.
  const QImage off = b.grab().toImage();
  bool offBlue = false;
  for (int y = 0; y < off.height(); ++y)
    for (int x = 0; x < off.width(); ++x) offBlue |= off.pixel(x, y) == qRgb(0, 0, 255);
  EXPECT_FALSE(offBlue);
}

TEST(VisualStyles, FormThemeColoursAndHooks) {
  commontest::ensureApp();
  QStringList darkMode, options;
  // The hooks hold references to the two lists above, so they must be replaced before those go out
  // of scope; the last line of the test does that. They record object names, which is why the
  // widgets checked here are given one.
  VisualStyles::setDarkControlHooks({[&](QWidget* w) { darkMode.append(w->objectName()); },
                                     [&](QWidget* w) { options.append(w->objectName()); }});
  QDialog form;
  form.setObjectName("form");
  auto* layout = new QVBoxLayout(&form);
  auto* frame = new QGroupBox("Frame", &form);
  frame->setObjectName("frame");
  auto* inFrame = new QCheckBox("Inside", frame);
  inFrame->setObjectName("chkInside");
  (new QVBoxLayout(frame))->addWidget(inFrame);
  auto* radio = new QRadioButton("Radio", &form);
  radio->setObjectName("optRadio");
  auto* graphical = new PictureButton(ButtonKind::Check, "Graphic", &form);
  graphical->setObjectName("chkGraphic");
  auto* user = new QWidget(&form);
  user->setObjectName("ctlUser");
  // The mark has to be set before the theme is applied. The marked widget itself still reaches the
  // dark mode hook; only what is inside it is left out.
  VisualStyles::markUserControl(user);
  auto* insideUser = new QCheckBox("Own", user);
  insideUser->setObjectName("chkOwn");
  for (QWidget* w : {static_cast<QWidget*>(frame), static_cast<QWidget*>(radio), static_cast<QWidget*>(graphical), user})
    layout->addWidget(w);

  VisualStyles::ApplyFormTheme(&form);
  EXPECT_TRUE(darkMode.contains("form"));
  EXPECT_TRUE(darkMode.contains("chkInside"));
  EXPECT_TRUE(darkMode.contains("ctlUser"));
  EXPECT_FALSE(darkMode.contains("chkOwn")) << "a user control themes its own inside";
  // The whole list is compared, so order and repeats count too, and neither chkGraphic nor chkOwn
  // may appear.
  EXPECT_EQ(options, (QStringList{"chkInside", "optRadio"})) << "graphical buttons paint themselves";
  EXPECT_EQ(radio->palette().color(QPalette::WindowText), QColor(Qt::white));
  // rgb() carries the alpha in its top byte, so that is masked off before comparing with a plain
  // 0xRRGGBB value.
  EXPECT_EQ(form.palette().color(QPalette::Window).rgb() & 0xFFFFFFu, VisualStyles::kBackColor);
  VisualStyles::RemoveFormTheme(&form);
  EXPECT_FALSE(graphical->isHot());
  EXPECT_EQ(form.palette().color(QPalette::Window).rgb() & 0xFFFFFFu, VisualStyles::kBackColor) << "colours stay";
  VisualStyles::setDarkControlHooks({});
}

TEST(VisualStyles, AThemedWindowRendersDarkWithGreyFrames) {
  commontest::ensureApp();
  QDialog form;
  form.resize(300, 200);
  auto* frame = new QGroupBox("Options", &form);
  frame->setGeometry(20, 20, 200, 120);
  auto* label = new QLabel("Text", frame);
  label->move(20, 40);
  VisualStyles::ApplyFormTheme(&form);
  const QImage shot = form.grab().toImage();
  int dark = 0, grey = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QRgb v = shot.pixel(x, y) & 0xFFFFFFu;
      // Only exact matches count. The background must cover more than half of the 300 x 200 =
      // 60000 pixels. The frame's outline is about 2 x (200 + 120) = 640 pixels, so even with a
      // gap for its title it clears 200.
      dark += v == 0x404040;
      grey += v == 0x808080;
    }
  EXPECT_GT(dark, shot.width() * shot.height() / 2);
  EXPECT_GT(grey, 200) << "the frame's border";
}

// A control given colours of its own before its window is themed keeps them, however often the
// window is themed; the others take the theme's.
TEST(VisualStyles, AControlKeepsTheColoursItWasGiven) {
  commontest::ensureApp();
  commontest::ensureEngine();
  themetest::ProgramTheme theme;
  QDialog form;
  form.resize(300, 120);
  // Sets one role in the active, inactive and disabled groups alike and leaves the other roles
  // alone. Starting from w->palette() keeps what an earlier call gave, as with the combo's two
  // roles.
  auto given = [](QWidget* w, QPalette::ColorRole role, QColor c) {
    QPalette p = w->palette();
    p.setColor(role, c);
    w->setPalette(p);
  };
  auto* field = new QWidget(&form);
  field->setGeometry(10, 10, 40, 40);
  // A plain QWidget paints no background from its palette unless this is on; without it the pixel
  // read below would be the form's.
  field->setAutoFillBackground(true);
  given(field, QPalette::Window, Qt::black);
  auto* plain = new QWidget(&form);
  plain->setGeometry(60, 10, 40, 40);
  plain->setAutoFillBackground(true);
  auto* combo = new QComboBox(&form);
  combo->setGeometry(110, 10, 120, 24);
  given(combo, QPalette::Button, QColor(0x20, 0x20, 0x20));
  given(combo, QPalette::Base, QColor(0x20, 0x20, 0x20));
  auto* button = new QPushButton(&form);
  button->setGeometry(110, 50, 120, 24);
  given(button, QPalette::Button, QColor(0xFF, 0x60, 0x60));
  // Text given for every state keeps its colour in a disabled box; the plain label greys.
  auto* box = new QWidget(&form);
  box->setGeometry(10, 60, 90, 50);
  auto* note = new QLabel(QStringLiteral("Note"), box);
  given(note, QPalette::WindowText, QColor(0x99, 0xDD, 0xFF));
  auto* plainNote = new QLabel(QStringLiteral("Plain"), box);
  plainNote->move(0, 25);
  // Disabling the parent disables both labels, so their Disabled colours are the ones in use.
  box->setEnabled(false);

  // The second pass meets palettes the first has already changed, so it shows that given colours
  // survive a repeat and that the theme's own still apply.
  VisualStyles::ApplyFormTheme(&form);
  VisualStyles::ApplyFormTheme(&form);
  using themetest::pixel;
  EXPECT_EQ(pixel(&form, field, {20, 20}), 0x000000u);
  EXPECT_EQ(pixel(&form, plain, {20, 20}), 0x404040u);
  // The combo and the button end at x = 230, so this point shows the bare form.
  EXPECT_EQ(pixel(&form, QPoint(280, 100)), 0x404040u);
  EXPECT_EQ(combo->palette().color(QPalette::Button).rgb() & 0xFFFFFFu, 0x202020u);
  EXPECT_EQ(combo->palette().color(QPalette::Base).rgb() & 0xFFFFFFu, 0x202020u);
  EXPECT_EQ(button->palette().color(QPalette::Button).rgb() & 0xFFFFFFu, 0xFF6060u);
  // Only Button was given, so ButtonText still comes from the theme: the choice is made role by
  // role, not widget by widget.
  EXPECT_EQ(button->palette().color(QPalette::ButtonText), QColor(Qt::white)) << "what it was not given";
  EXPECT_EQ(note->palette().color(QPalette::Disabled, QPalette::WindowText).rgb() & 0xFFFFFFu, 0x99DDFFu);
  EXPECT_EQ(plainNote->palette().color(QPalette::Disabled, QPalette::WindowText).rgb() & 0xFFFFFFu, 0x808080u);
  // The combo's face as painted: its own dark grey, not the theme's.
  const QImage shot = form.grab().toImage();
  const QRgb face = shot.pixel(combo->geometry().left() + 6, combo->geometry().center().y());
  // The limit of 0x30 lies between the given 0x20 and the theme's 0x40, so a style may shade the
  // face a little without the two being confused. Red alone is enough because both colours are
  // grey.
  EXPECT_LT(qRed(face), 0x30) << std::hex << face;
}
