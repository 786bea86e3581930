// The guest message window: the reply and new-message layouts, a second preparation starting from
// the design, the send button's gating, the two failures keeping the text and the quotation, on
// the engine's text boxes.
#include <QLabel>
#include <QPushButton>

#include "app/dialogs/dialogwidgets.h"
#include "app/dialogs/frmmessage.h"
#include "app/widgets/listviewhooks.h"
#include "app/widgets/plaintextbox.h"
#include "tests/app/dialogs/dialogtest.h"

namespace {

using namespace dialogtest;
using zel::app::frmMessage;

class MessageWindow : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    widgets::installTextBoxHooks();
    queFree(0);
    add(u"Zoë", u"Play it loud", u"u7");
    add(u"Bob", nullptr, u"u8");
  }
  void TearDown() override {
    delete frmMessage::loaded();
    queFree(0);
    zelSetTextBoxHooks(nullptr);
    DialogTest::TearDown();
  }
  void add(const char16_t* singer, const char16_t* message, const char16_t* uid) {
    const std::u16string path = plat::utf8ToUtf16(dir.file("song.mp3"));
    ASSERT_GE(queAddSong(0, path.c_str(), singer, message, 0, 0, -1, uid, nullptr), 0);
  }
  frmMessage* open(int32_t index) {
    frmMessage* f = frmMessage::DoReply(0, index);
    f->linkState = [this] { return link; };
    f->sendReply = [this](ZelWindow box, const std::string& uid) {
      char16_t text[300] = {};
      zelGetRTFText(box, text, 299);
      sent.push_back(uid + ": " + plat::utf16ToUtf8(text));
      return sendResult;
    };
    return f;
  }
  static QRect at(QWidget* w) { return w->geometry(); }

  zeltest::TempDir dir;
  int32_t link = 1;
  int32_t sendResult = 0;
  std::vector<std::string> sent;
};

TEST_F(MessageWindow, AnEntryWithAMessageGetsTheReplyFormAndOneWithoutTheNewMessageForm) {
  frmMessage* f = open(0);
  EXPECT_EQ(f->windowTitle(), QStringLiteral("Reply to Message"));
  EXPECT_EQ(f->lHeading->text(), QStringLiteral("Message From \"Zoë\""));
  EXPECT_EQ(f->lHeading->textFormat(), Qt::PlainText);
  EXPECT_EQ(f->Label2->text(), QStringLiteral("Sent from Fenwiro App"));
  EXPECT_EQ(f->Label3->text(), QStringLiteral("Type a Reply to this Submitter:"));
  EXPECT_EQ(f->lblUID->text(), QStringLiteral("Submitter ID: u7"));
  EXPECT_EQ(f->txtMessage->toPlainText(), QStringLiteral("Play it loud"));
  EXPECT_FALSE(f->txtMessage->isHidden());
  EXPECT_EQ(f->size(), QSize(524, 354));
  EXPECT_EQ(at(f->txtReply), QRect(20, 244, 353, 69));

  // The same window for another guest: the new-message form, moved up, the typed reply gone.
  f->txtReply->setPlainText(QStringLiteral("For Zoë only"));
  ASSERT_EQ(open(1), f);
  EXPECT_TRUE(f->isNewMessageForm());
  EXPECT_EQ(f->windowTitle(), QStringLiteral("Send Message"));
  EXPECT_EQ(f->lHeading->text(), QStringLiteral("Send Message To \"Bob\""));
  EXPECT_EQ(f->Label2->text(), QStringLiteral("Send Message through Fenwiro App"));
  EXPECT_EQ(f->Label3->text(), QStringLiteral("Type a Message to This Submitter:"));
  EXPECT_EQ(f->lblUID->text(), QStringLiteral("Submitter ID: u8"));
  for (QWidget* w : std::initializer_list<QWidget*>{f->txtMessage, f->cmdCopy, f->cmdQuote, f->Line1})
    EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
  EXPECT_EQ(f->size(), QSize(524, 250));
  EXPECT_EQ(at(f->Label3), QRect(20, 100, 457, 37));
  EXPECT_EQ(at(f->txtReply), QRect(20, 140, 353, 69));
  EXPECT_EQ(at(f->cmdSend), QRect(388, 140, 117, 33));
  EXPECT_EQ(at(f->cmdCancel), QRect(388, 180, 117, 29));
  EXPECT_EQ(at(f->imgEmojiPicker), QRect(20, 216, 115, 25));
  EXPECT_TRUE(f->txtReply->toPlainText().isEmpty());

  // Again the same: moved once only.
  open(1);
  EXPECT_EQ(at(f->txtReply), QRect(20, 140, 353, 69));
  // And back to the reply form: the design again.
  open(0);
  EXPECT_FALSE(f->isNewMessageForm());
  EXPECT_EQ(at(f->txtReply), QRect(20, 244, 353, 69));
  EXPECT_EQ(f->size(), QSize(524, 354));
  EXPECT_FALSE(f->txtMessage->isHidden());
}

TEST_F(MessageWindow, SendIsOpenOnlyWithTextAndTheLinkUp) {
  frmMessage* f = open(0);
  link = 1;
  f->tmrWebCheck_Timer();
  EXPECT_FALSE(f->cmdSend->isEnabled()) << "nothing typed";
  f->txtReply->setPlainText(QStringLiteral("Thanks!"));
  link = 0;
  f->tmrWebCheck_Timer();
  EXPECT_FALSE(f->cmdSend->isEnabled());
  link = -1;
  f->tmrWebCheck_Timer();
  EXPECT_FALSE(f->cmdSend->isEnabled());
  link = 1;
  f->tmrWebCheck_Timer();
  EXPECT_TRUE(f->cmdSend->isEnabled());
  EXPECT_EQ(f->tmrWebCheck.interval(), 300);
  EXPECT_TRUE(f->tmrWebCheck.isActive());
}

TEST_F(MessageWindow, AFailedSendKeepsTheWindowAndTheText) {
  frmMessage* f = open(0);
  f->txtReply->setPlainText(QStringLiteral("See you soon"));
  f->tmrWebCheck_Timer();
  // The link went down after the button was last enabled.
  link = 0;
  f->cmdSend_Click();
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].title, "Quintaro Studio: Not Connected to Server");
  EXPECT_EQ(boxes()[0].instruction, "Cannot Send Message");
  EXPECT_FALSE(f->cmdSend->isEnabled());
  EXPECT_TRUE(sent.empty());
  // Up again, but the link does not take it.
  link = 1;
  sendResult = -1;
  f->cmdSend_Click();
  ASSERT_EQ(boxes().size(), 2u);
  EXPECT_EQ(boxes()[1].title, "Quintaro Studio: Send Message Failed");
  EXPECT_EQ(f->txtReply->toPlainText(), QStringLiteral("See you soon"));
  EXPECT_TRUE(f->isEnabled());
  EXPECT_EQ(frmMessage::loaded(), f);
  // Taken: to this guest's id, and the window goes.
  sendResult = 0;
  f->cmdSend_Click();
  EXPECT_EQ(sent.back(), "u7: See you soon");
  ASSERT_TRUE(shelltest::processUntil([] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return frmMessage::loaded() == nullptr;
  }));
  // An empty reply sends nothing.
  f = open(0);
  f->cmdSend_Click();
  EXPECT_EQ(sent.size(), 2u);
}

TEST_F(MessageWindow, QuoteTakesTheWholeMessageWhenNothingIsSelected) {
  frmMessage* f = open(0);
  f->cmdQuote_Click();
  EXPECT_EQ(f->txtReply->toPlainText(), QStringLiteral("\t\"Play it loud\"\n"));
  EXPECT_FALSE(f->txtMessage->textCursor().hasSelection());
  // Behind text already typed: a line break first, the caret after the quotation.
  f->txtReply->setPlainText(QStringLiteral("Hi"));
  QTextCursor c = f->txtReply->textCursor();
  c.movePosition(QTextCursor::End);
  f->txtReply->setTextCursor(c);
  f->cmdQuote_Click();
  EXPECT_EQ(f->txtReply->toPlainText(), QStringLiteral("Hi\n\t\"Play it loud\"\n"));
  EXPECT_EQ(f->txtReply->textCursor().position(), f->txtReply->toPlainText().size());
  // The quotation leaves the reply at most 259 units long, never half a character.
  f->txtReply->setPlainText(QString(254, u'x'));
  c = f->txtReply->textCursor();
  c.movePosition(QTextCursor::End);
  f->txtReply->setTextCursor(c);
  f->txtMessage->setPlainText(QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80"));
  f->cmdQuote_Click();
  // 254 + line break, tab, quote: no room left for a whole emoji, and never half of one.
  const QString quoted = f->txtReply->toPlainText();
  EXPECT_LE(quoted.size(), 259);
  EXPECT_TRUE(quoted.startsWith(QString(254, u'x') + QStringLiteral("\n\t\"")));
  EXPECT_FALSE(quoted.back().isHighSurrogate());
}

}  // namespace
