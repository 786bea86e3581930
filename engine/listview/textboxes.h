#pragma once
// The program's plain-text boxes (guests' messages and names, replies, search terms): pasting only
// text, reading and setting their text, quoted replies, the emoji picker; and two pictures drawn
// for the program's windows: a line of text (zelDrawRichText) and the emoji status line.
//
// The boxes are the program's widgets; their text, selection and the clipboard come through the
// hooks it installs (zelSetTextBoxHooks). UI thread only.
#include <QSize>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "engine/zel_listview.h"
#include "platform/gfx/surface.h"

namespace zel {

constexpr size_t kBoxTextChars = 1023;   // what a paste or a quote reads of a box, and keeps
constexpr size_t kShortTextChars = 259;  // the UTF-8 and record-sized texts
constexpr size_t kReplyChars = 260;      // a quoted reply longer than this is cut
constexpr size_t kStatusLeadWhole = 42;  // a lead text this long is cut...
constexpr size_t kStatusLeadCut = 33;    // ...to this many characters
constexpr size_t kStatusTextChars = 519;
constexpr int kStatusWidth = 4123, kStatusHeight = 25;
constexpr uint32_t kStatusBack = 0x202020;
constexpr uint32_t kStatusLeadColour = 0x40CCFF;
constexpr uint32_t kStatusMoreColour = 0xA0A0A0;
constexpr uint32_t kStatusFrame = 0x808080;
constexpr int kStatusFontPixels = 13;  // 10 points

// A box's new text and where its caret goes.
struct BoxEdit {
  std::u16string text;
  int32_t caret = 0;
};

// A paste into `text` over the selection start..end: the text before, the pasted text, the text
// after, cut to 1,023 characters; the caret after the pasted text.
BoxEdit pasteSplice(std::u16string_view text, int32_t start, int32_t end, std::u16string_view pasted);
// `quoted` quoted into `target` over its selection start..end: the text before (and a line break
// when that is not empty), a tab, the quote in double quotes, a line break, the text after. Over
// 260 characters the text is cut to 259, one less where a surrogate pair would be split; the
// caret after the quote, never past the text's end.
BoxEdit quotedReply(std::u16string_view target, int32_t start, int32_t end, std::u16string_view quoted);

// The pieces of a status line.
struct StatusLine {
  std::u16string lead;   // as drawn ("..." at its end when cut)
  bool more = false;     // "(more)" follows the lead
  std::u16string text;   // the status text with its type's emoji
  int32_t result = 0;    // 0, 1 the lead was cut, 2 it shows whole
};
StatusLine statusLine(std::u16string_view status, std::u16string_view lead, bool whole, int32_t type);

// Gives the request link its way of reading a reply box (zelSendReply).
void installReplyReader();

class TextBoxes {
 public:
  static TextBoxes& global();

  int32_t setHooks(const ZelTextBoxHooks* hooks);
  int32_t prepare(ZelWindow box, int kind);
  bool prepared(ZelWindow box) const { return prepared_.count(box) != 0; }

  // The box's text, at most `max` characters; nullopt for a window that is no box.
  std::optional<std::u16string> text(ZelWindow box, size_t max) const;
  int32_t setText(ZelWindow box, std::u16string_view text, int32_t caret = -1);
  int32_t paste(ZelWindow box);
  int32_t copyQuote(ZelWindow source, ZelWindow target);
  int32_t showEmojiPicker();
  int32_t setRichText(ZelWindow box, int32_t list, int32_t index, char* uid, char* singer);

  int32_t drawRichText(ZelWindow window, std::u16string_view text, int32_t* rect);
  int32_t drawStatusText(ZelDC target, std::u16string_view status, std::u16string_view lead,
                         uint32_t colour, bool whole, int32_t type);
  // The status strip last drawn for the target (null when none).
  const plat::Surface* statusStrip(ZelDC target) const;

  void resetForTesting();

 private:
  TextBoxes() = default;
  plat::FontStyle windowFont(ZelWindow window) const;

  ZelTextBoxHooks hooks_{};
  std::set<ZelWindow> prepared_;
  std::map<ZelWindow, QSize> richTextSizes_;  // the picture keeps the size of the first call
  std::map<ZelDC, plat::Surface> strips_;
};

}  // namespace zel
