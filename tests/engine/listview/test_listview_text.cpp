// The plain-text boxes: the paste splice, quoted replies, reading and setting their text through
// the program's side, the queue entry's message, and the status line and the line of text drawn
// for the program's windows.
#include "tests/engine/listview/listview_fixture.h"
// After the engine's headers.
#include "engine/picture/targetcanvas.h"
#include "platform/gfx/handover.h"

using namespace lvtest;
using zel::BoxEdit;

namespace {

// Boxes and a clipboard as records.
struct FakeBoxes {
  // A kind of -1 marks a box that no prepare call has reached. The start and end are the selection
  // in UTF-16 units, and when they are equal they are the caret.
  struct Box {
    std::u16string text;
    int32_t start = 0, end = 0;
    int kind = -1;
  };
  // The hooks look windows up with find and report failure for a missing one, so a window counts
  // as a box only once a test has created its record.
  std::map<ZelWindow, Box> boxes;
  // Unset means a clipboard without text, which the hook reports as -1. An empty string would
  // instead be a text of length 0.
  std::optional<std::u16string> clipboard;
  int pickerShown = 0;
};

// The hook lambdas capture nothing, so they reach their records through this one static object. It
// outlives each test, which is why SetUp assigns a fresh value to it.
FakeBoxes& fb() {
  static FakeBoxes* b = new FakeBoxes;
  return *b;
}

ZelTextBoxHooks fakeBoxHooks() {
  ZelTextBoxHooks h{};
  h.prepare = [](ZelWindow w, int32_t kind) -> int32_t {
    auto it = fb().boxes.find(w);
    if (it == fb().boxes.end()) return -1;
    it->second.kind = kind;
    // Preparing empties the box, so a test has to put its text in after the subclass call and not
    // before.
    it->second.text.clear();
    return 0;
  };
  h.getText = [](ZelWindow w, char16_t* out, int32_t max) -> int32_t {
    auto it = fb().boxes.find(w);
    if (it == fb().boxes.end()) return -1;
    // Up to max units are copied and the NUL comes after them, so out needs room for max + 1
    // units.
    const std::u16string t = it->second.text.substr(0, static_cast<size_t>(max));
    std::copy(t.begin(), t.end(), out);
    out[t.size()] = 0;
    return static_cast<int32_t>(t.size());
  };
  h.setText = [](ZelWindow w, const char16_t* text, int32_t caret) -> int32_t {
    auto it = fb().boxes.find(w);
    if (it == fb().boxes.end()) return 0;
    it->second.text = text;
    // A negative caret means the end of the new text. Either way the selection collapses to a
    // single position.
    it->second.start = it->second.end = caret < 0 ? static_cast<int32_t>(it->second.text.size()) : caret;
    return 1;
  };
  h.getSelection = [](ZelWindow w, int32_t* s, int32_t* e) -> int32_t {
    auto it = fb().boxes.find(w);
    if (it == fb().boxes.end()) return -1;
    *s = it->second.start;
    *e = it->second.end;
    return 0;
  };
  h.clipboardText = [](char16_t* out, int32_t max) -> int32_t {
    if (!fb().clipboard) return -1;
    const std::u16string t = fb().clipboard->substr(0, static_cast<size_t>(max));
    std::copy(t.begin(), t.end(), out);
    out[t.size()] = 0;
    return static_cast<int32_t>(t.size());
  };
  h.setClipboardText = [](const char16_t* t) { fb().clipboard = std::u16string(t); };
  h.showEmojiPicker = [] { ++fb().pickerShown; };
  return h;
}

class TextBoxTest : public ListViewTest {
 protected:
  void SetUp() override {
    ListViewTest::SetUp();
    fb() = FakeBoxes{};
    ZelTextBoxHooks h = fakeBoxHooks();
    zelSetTextBoxHooks(&h);
  }
  // The index operator creates a missing record, so a bare box(b) is enough to make the window
  // exist for the hooks.
  FakeBoxes::Box& box(ZelWindow w) { return fb().boxes[w]; }
};

TEST(PasteSplice, ReplacesTheSelectionAndCuts) {
  struct Row {
    const char16_t* text;
    int32_t start, end;
    const char16_t* pasted;
    const char16_t* result;
    int32_t caret;
  };
  // Row one replaces units 2 to 4 of "abcde", giving "ab" + "XYZ" + "e" with the caret at 2 + 3 =
  // 5. The reversed selection 2..0 is put in order first, so "ab" goes and "-c" stays. An end of
  // 99 is held to the length of the text, and an empty paste then just deletes.
  for (const Row& r : {Row{u"abcde", 2, 4, u"XYZ", u"abXYZe", 5}, Row{u"", 0, 0, u"hi", u"hi", 2},
                       Row{u"abc", 3, 3, u"!", u"abc!", 4}, Row{u"abc", 2, 0, u"-", u"-c", 1},
                       Row{u"abc", 0, 99, u"", u"", 0}}) {
    const BoxEdit e = zel::pasteSplice(r.text, r.start, r.end, r.pasted);
    EXPECT_EQ(e.text, r.result) << n8(r.text);
    EXPECT_EQ(e.caret, r.caret) << n8(r.text);
  }
  // The splice would make 1 + 2000 + 1 = 2002 units with the caret at 2001. Both the text and the
  // caret are held to the limit.
  const BoxEdit big = zel::pasteSplice(u"ab", 1, 1, std::u16string(2000, u'x'));
  EXPECT_EQ(big.text.size(), zel::kBoxTextChars);
  EXPECT_EQ(big.caret, static_cast<int32_t>(zel::kBoxTextChars));
}

TEST(QuotedReply, QuotesAtTheSelectionAndCutsSafely) {
  BoxEdit e = zel::quotedReply(u"", 0, 0, u"word");
  EXPECT_EQ(e.text, u"\t\"word\"\r\n");
  // The caret lands after the whole reply: a tab, two quotation marks, four letters and the line
  // break make 1 + 2 + 4 + 2 = 9.
  EXPECT_EQ(e.caret, 9);
  // The selected " there" is replaced. Because text stands before the quote, a line break is put
  // between them, which an empty box does not get.
  e = zel::quotedReply(u"Hi there", 2, 8, u"q");
  EXPECT_EQ(e.text, u"Hi\r\n\t\"q\"\r\n");
  e = zel::quotedReply(u"Hello", 5, 5, u"q");
  EXPECT_EQ(e.text, u"Hello\r\n\t\"q\"\r\n");
  EXPECT_EQ(zel::quotedReply(u"AB", 1, 1, u"q").text, u"A\r\n\t\"q\"\r\nB") << "the text after the selection stays";

  // A reply of 300 characters keeps its first 259; the caret never passes the end.
  e = zel::quotedReply(u"", 0, 0, std::u16string(296, u'x'));
  EXPECT_EQ(e.text.size(), 259u);
  EXPECT_EQ(e.caret, 259);
  // Character 259 would be the first half of a pair: the pair goes.
  std::u16string quote(256, u'x');
  quote += u"😀😀";  // units 259/260 and 261/262 of the reply
  // The reply has 2 + 256 units before the first emoji, so a cut at 259 would keep only that
  // emoji's first half. Backing up one unit leaves 258, ending in an x.
  e = zel::quotedReply(u"", 0, 0, quote);
  EXPECT_EQ(e.text.size(), 258u);
  EXPECT_EQ(e.text.back(), u'x');
  EXPECT_EQ(zel::quotedReply(u"", 0, 0, std::u16string(255, u'y')).text.size(), 260u) << "260 is not cut";
}

TEST(StatusLine, LeadCutsResultsAndEmoji) {
  // 41 and 42 units lie on either side of the longest lead that is shown whole.
  const std::u16string lead41(41, u'a'), lead42(42, u'a');
  zel::StatusLine s = zel::statusLine(u"status", lead41, false, 0);
  EXPECT_EQ(s.result, 2);
  EXPECT_EQ(s.lead, lead41);
  EXPECT_FALSE(s.more);
  s = zel::statusLine(u"status", lead42, false, 0);
  // A result of 1 goes with a shortened lead: 33 units and three dots. A result of 2 means the
  // lead was not cut, and 0 that there is neither a status text nor the whole flag.
  EXPECT_EQ(s.result, 1);
  EXPECT_EQ(s.lead, std::u16string(33, u'a') + u"...");
  EXPECT_TRUE(s.more);
  EXPECT_EQ(zel::statusLine(u"status", lead42, true, 0).result, 2) << "whole";
  EXPECT_EQ(zel::statusLine(u"", lead42, true, 0).result, 2);
  EXPECT_EQ(zel::statusLine(u"", lead42, false, 0).result, 0);
  EXPECT_EQ(zel::statusLine(u"", u"", false, 0).result, 0);
  // The emoji takes units 33 and 34, so keeping 33 units would split it. The lead drops back to 32
  // before the dots.
  std::u16string pair = std::u16string(32, u'a') + u"😀" + std::u16string(10, u'b');
  EXPECT_EQ(zel::statusLine(u"s", pair, false, 0).lead, std::u16string(32, u'a') + u"...")
      << "never half a pair";

  struct Row {
    int32_t type;
    const char16_t* text;
  };
  // Type 0 leaves the text alone and 1 to 5 put a symbol before it. An unknown type such as 99
  // gets the same symbol as 5, while -1 ignores the text passed in and shows a fixed line.
  for (const Row& r : {Row{0, u"hi"}, Row{1, u"\U0001F310 hi"}, Row{2, u"\u23F3 hi"}, Row{3, u"\U0001F464 hi"},
                       Row{4, u"\U0001F6AB hi"}, Row{5, u"\u26A0\uFE0F hi"}, Row{99, u"\u26A0\uFE0F hi"},
                       Row{-1, u"\U0001F310 Fenwiro Request App \U0001F4F2"}})
    EXPECT_EQ(zel::statusLine(u"hi", u"", false, r.type).text, r.text) << r.type;
  EXPECT_EQ(zel::statusLine(std::u16string(600, u'z'), u"", false, 0).text.size(), zel::kStatusTextChars);
}

TEST_F(TextBoxTest, PasteGoesThroughTheSpliceOnlyInPreparedBoxes) {
  const ZelWindow b = 901;
  // With the record in place, the 0 returned next comes from the missing preparation and not from
  // a missing box.
  box(b);
  EXPECT_EQ(zelTextBoxPaste(b), 0) << "not prepared: the box pastes as it likes";
  ASSERT_EQ(zelSubclassRTF(b), 0);
  EXPECT_EQ(box(b).kind, 0);
  EXPECT_EQ(zelSubclassTxtBox(b), 0);
  EXPECT_EQ(box(b).kind, 1);
  EXPECT_EQ(zelSubclassRTF(902), -1) << "no box";
  box(b).text = u"abcde";
  box(b).start = 2;
  box(b).end = 4;
  fb().clipboard.reset();
  EXPECT_EQ(zelTextBoxPaste(b), 1) << "the key is taken";
  EXPECT_EQ(box(b).text, u"abcde") << "a clipboard without text pastes nothing";
  fb().clipboard = u"XYZ";
  EXPECT_EQ(zelTextBoxPaste(b), 1);
  // Units 2 to 4, "cd", are replaced, and the caret moves to 2 + 3 = 5.
  EXPECT_EQ(box(b).text, u"abXYZe");
  EXPECT_EQ(box(b).start, 5);
}

TEST_F(TextBoxTest, ReadingAndSettingText) {
  const ZelWindow b = 903;
  box(b).text = std::u16string(100, u'é') + u"😀" + std::u16string(200, u'z');
  char16_t wide[300];
  // The wide call returns 0 on success and its count leaves out the NUL, so 10 needs room for 11
  // units. The narrow call below returns the bytes written, and its size includes the NUL.
  EXPECT_EQ(zelGetRTFText(b, wide, 10), 0);
  EXPECT_EQ(std::u16string(wide), std::u16string(10, u'é'));
  EXPECT_EQ(zelGetRTFText(999, wide, 10), -1);

  char narrow[300];
  // 'é' is two bytes: 11 bytes hold five of them and the NUL.
  EXPECT_EQ(zelGetRTFTextA(b, narrow, 12), 10);
  EXPECT_EQ(std::string(narrow), "ééééé");
  // The emoji is four bytes at 200..203: a cut inside it keeps the characters before.
  EXPECT_EQ(zelGetRTFTextA(b, narrow, 203), 200);
  EXPECT_EQ(zelGetRTFTextA(b, narrow, 300), 299) << "at most 259 characters: 100 x 2 + 4 + 95";

  EXPECT_EQ(zelSetRTFText(b, u"new"), 1);
  EXPECT_EQ(box(b).text, u"new");
  EXPECT_EQ(zelSetRTFTextA(b, std::string(300, 'q').c_str()), 1);
  EXPECT_EQ(box(b).text.size(), 259u);
  // Setting text reports a missing box with 0, where reading reports it with -1.
  EXPECT_EQ(zelSetRTFText(998, u"x"), 0);
}

TEST_F(TextBoxTest, QuoteIntoAReplyOrToTheClipboard) {
  const ZelWindow message = 904, reply = 905;
  box(message).text = u"Please sing Hello again";
  box(message).start = 12;
  box(message).end = 17;
  box(reply).text = u"Sure";
  box(reply).start = box(reply).end = 4;
  // Without a reply window the selected word goes to the clipboard bare, with no tab or quotation
  // marks.
  EXPECT_EQ(vbRTFCopy(message, 0), 0);
  EXPECT_EQ(fb().clipboard, std::u16string(u"Hello"));
  EXPECT_EQ(vbRTFCopy(message, reply), 0);
  EXPECT_EQ(box(reply).text, u"Sure\r\n\t\"Hello\"\r\n");
  // 4 units of "Sure", 2 for the line break, 1 tab, 7 for the quoted word and 2 for the last break
  // make 16.
  EXPECT_EQ(box(reply).start, 16);
  EXPECT_EQ(ShowEmojiPicker(), 0);
  EXPECT_EQ(fb().pickerShown, 1);
}

TEST_F(TextBoxTest, TheEntrysMessageGoesIntoTheBox) {
  const ZelWindow b = 906;
  box(b);
  ASSERT_GE(q.addSong(1, song("a.mp3"), u"Zoë Singer", u"Hi there 🎤", 0, 0, -1, u"uid-123", {}), 0);
  ASSERT_GE(q.addSong(1, song("b.mp3"), u"Quiet", u"", 0, 0, -1, u"u2", {}), 0);
  char uid[16] = "x", singer[60] = "x";
  EXPECT_EQ(zelSetRichText(b, 1, 0, uid, singer), 0);
  EXPECT_STREQ(uid, "uid-123");
  EXPECT_STREQ(singer, "Zoë Singer");
  EXPECT_EQ(box(b).text, u"Hi there 🎤");
  // An entry with an empty message fails, yet its singer is still filled in, so the caller can
  // show who it is.
  EXPECT_EQ(zelSetRichText(b, 1, 1, uid, singer), -1) << "no message";
  EXPECT_STREQ(singer, "Quiet");
  // Row 7 is past the two entries, and uid ends up empty so that no earlier entry's id can be
  // taken for its own.
  EXPECT_EQ(zelSetRichText(b, 1, 7, uid, singer), -1);
  EXPECT_STREQ(uid, "");
}

TEST_F(TextBoxTest, TheStatusLinePicture) {
  const plat::WindowHandle target = plat::registerWindow([](const plat::WindowEvent&) -> intptr_t { return 0; });
  plat::attachSurfaceTarget(target, [] {});
  plat::setSurfaceTargetGeometry(target, QSize(300, 27), true);
  // The return value follows the status line's result: 50 units are too long and give 1, while
  // "Short" fits and gives 2.
  EXPECT_EQ(zelDrawStatusText(target, u"Ready", std::u16string(50, u'L').c_str(), 0xFFFFFF, 0, 2), 1);
  EXPECT_EQ(zelDrawStatusText(target, u"Ready", u"Short", 0xFFFFFF, 0, 2), 2);
  const plat::Surface shown = zel::TargetCanvas::copyOf(target);
  ASSERT_EQ(shown.width(), 300);
  EXPECT_EQ(shown.rgbAt(0, 10), zel::kStatusFrame);
  EXPECT_EQ(shown.rgbAt(150, 0), zel::kStatusFrame);
  EXPECT_EQ(shown.rgbAt(299, 26), zel::kStatusFrame);
  // This point lies inside the frame and to the right of the text, so only the background can show
  // there.
  EXPECT_EQ(shown.rgbAt(290, 2), zel::kStatusBack);
  // The strip keeps its own fixed size, whatever the size of the window it is shown in, here 300 x
  // 27.
  const plat::Surface* strip = zel::TextBoxes::global().statusStrip(target);
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->width(), zel::kStatusWidth);
  EXPECT_EQ(strip->height(), zel::kStatusHeight);
  EXPECT_EQ(zelDrawStatusText(0, u"x", u"", 0, 0, 0), -1);
  // The set-up is undone in reverse, so the handle stays registered until the picture and the
  // surface are gone.
  zel::TargetCanvas::forget(target);
  plat::detachSurfaceTarget(target);
  plat::unregisterWindow(target);
}

TEST_F(TextBoxTest, ALineOfTextKeepsItsFirstSize) {
  const plat::WindowHandle target = plat::registerWindow([](const plat::WindowEvent&) -> intptr_t { return 0; });
  plat::attachSurfaceTarget(target, [] {});
  // The rectangle goes both ways: it brings in the size of the picture, 480 x 27, and comes back
  // holding the measured size of the text.
  int32_t rect[4] = {0, 0, 480, 27};
  ASSERT_EQ(zelDrawRichText(target, u"Header", rect), 0);
  EXPECT_GT(rect[2], 10);
  EXPECT_LT(rect[2], 480);
  EXPECT_GT(rect[3], 5);
  plat::Surface shown = zel::TargetCanvas::copyOf(target);
  EXPECT_EQ(shown.width(), 480);
  EXPECT_EQ(shown.height(), 27);
  EXPECT_EQ(shown.rgbAt(0, 0), 0xFFFFFFu) << "black on white";
  int32_t bigger[4] = {0, 0, 900, 90};
  ASSERT_EQ(zelDrawRichText(target, u"A much longer line of text", bigger), 0);
  shown = zel::TargetCanvas::copyOf(target);
  EXPECT_EQ(shown.width(), 480) << "the picture keeps the first call's size";
  EXPECT_EQ(zelDrawRichText(target, u"x", nullptr), -1);
  zel::TargetCanvas::forget(target);
  plat::detachSurfaceTarget(target);
  plat::unregisterWindow(target);
}

}  // namespace
