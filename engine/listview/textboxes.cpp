/*
 * Builds the texts that pastes, quotes and status lines produce, and draws two pictures of text.
 * The free functions work on plain strings and touch no window; the TextBoxes methods fetch text,
 * selection and clipboard through the installed hooks, hand them to those functions and write the
 * result back with setText. A missing hook makes a method do nothing or return its failure value.
 * The object also remembers which boxes were prepared, the picture size of each rich-text window
 * and one status strip per target.
 */
#include "engine/listview/textboxes.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <vector>

#include "engine/lists/queuestore.h"
#include "engine/picture/targetcanvas.h"
#include "engine/weblink/requestlink.h"
#include "platform/core/text.h"
#include "platform/gfx/fontnames.h"

namespace zel {

namespace {

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

QString qstr(std::u16string_view s) {
  return QString(reinterpret_cast<const QChar*>(s.data()), static_cast<qsizetype>(s.size()));
}

QColor qcolour(uint32_t rgb) { return QColor::fromRgb(rgb | 0xFF000000u); }

// Start and end held inside the text, start first.
void clampSelection(size_t size, int32_t& start, int32_t& end) {
  // Both ends are clamped before they are swapped: for a text of 5 characters, 9 and -1 become 5
  // and 0, then 0 and 5. Callers rely on this, because substr throws for a start past the end.
  start = std::clamp<int32_t>(start, 0, static_cast<int32_t>(size));
  end = std::clamp<int32_t>(end, 0, static_cast<int32_t>(size));
  if (end < start) std::swap(start, end);
}

std::u16string cutAt(std::u16string s, size_t max) {
  s.resize(plat::utf16PrefixLength(s, max));
  return s;
}

constexpr std::u16string_view kRequestAppName = u"\U0001F310 Fenwiro Request App \U0001F4F2";

// A type outside 0 to 4 gets the warning sign. Negative types do not reach this function, since
// statusLine handles them first.
std::u16string_view typePrefix(int32_t type) {
  switch (type) {
    case 0: return u"";
    case 1: return u"\U0001F310 ";
    case 2: return u"\u23F3 ";
    case 3: return u"\U0001F464 ";
    case 4: return u"\U0001F6AB ";
    default: return u"\u26A0\uFE0F ";
  }
}

plat::FontStyle statusFont() { return plat::fontInPixels(u"Liberation Sans", kStatusFontPixels); }

}  // namespace

BoxEdit pasteSplice(std::u16string_view text, int32_t start, int32_t end, std::u16string_view pasted) {
  clampSelection(text.size(), start, end);
  BoxEdit e;
  e.text.append(text.substr(0, static_cast<size_t>(start)));
  e.text.append(pasted);
  e.text.append(text.substr(static_cast<size_t>(end)));
  e.text = cutAt(std::move(e.text), kBoxTextChars);
  // The cut may have removed part of the pasted text: a start of 1000 plus 100 pasted characters
  // gives 1100, so the caret is held to the text's new length.
  e.caret = std::min<int32_t>(start + static_cast<int32_t>(pasted.size()),
                              static_cast<int32_t>(e.text.size()));
  return e;
}

// For the target "Hi" with the caret at its end and the quote "yo", the result is Hi, a line
// break, a tab, "yo" in quotes and a line break, with the caret at 11. A selection in the target
// is replaced by the quote.
BoxEdit quotedReply(std::u16string_view target, int32_t start, int32_t end, std::u16string_view quoted) {
  clampSelection(target.size(), start, end);
  BoxEdit e;
  e.text.append(target.substr(0, static_cast<size_t>(start)));
  if (!e.text.empty()) e.text.append(u"\r\n");
  e.text.append(u"\t\"");
  e.text.append(quoted);
  e.text.append(u"\"\r\n");
  e.caret = static_cast<int32_t>(e.text.size());
  e.text.append(target.substr(static_cast<size_t>(end)));
  if (e.text.size() > kReplyChars) {
    // A text of exactly 260 characters stays whole, while one of 261 drops to 259.
    size_t keep = kReplyChars - 1;
    if (isHighSurrogate(e.text[keep - 1])) --keep;
    e.text.resize(keep);
  }
  // The caret was taken before the cut, so it can lie past the end by now.
  e.caret = std::min<int32_t>(e.caret, static_cast<int32_t>(e.text.size()));
  return e;
}

StatusLine statusLine(std::u16string_view status, std::u16string_view lead, bool whole, int32_t type) {
  StatusLine s;
  if (!lead.empty()) {
    // With no status text beside it, the lead is never cut; the result then only tells whether the
    // caller asked for it whole.
    if (status.empty()) {
      s.lead = lead;
      s.result = whole ? 2 : 0;
    } else if (whole || lead.size() < kStatusLeadWhole) {
      s.lead = lead;
      s.result = 2;
    } else {
      // A lead of 41 characters is drawn whole, one of 42 becomes 33 plus three dots. If the 33rd
      // is the first half of a surrogate pair, only 32 are kept.
      size_t cut = kStatusLeadCut;
      if (isHighSurrogate(lead[cut - 1])) --cut;
      s.lead = std::u16string(lead.substr(0, cut)) + u"...";
      s.more = true;
      s.result = 1;
    }
  }
  if (!status.empty()) {
    // A negative type shows the fixed name in place of the status, but only when the caller gave a
    // status at all.
    if (type < 0) s.text = kRequestAppName;
    else s.text = std::u16string(typePrefix(type)) + std::u16string(status);
    s.text = cutAt(std::move(s.text), kStatusTextChars);
  }
  return s;
}

void installReplyReader() {
  RequestLink::setRichEditTextReader([](ZelWindow box, char16_t* out, int32_t max) -> int32_t {
    if (!out || max < 0) return -1;
    const std::optional<std::u16string> t = TextBoxes::global().text(box, static_cast<size_t>(max));
    if (!t) return -1;
    std::copy(t->begin(), t->end(), out);
    // The text holds at most max characters and the terminator follows it, so the caller's buffer
    // needs room for max + 1.
    out[t->size()] = 0;
    return 0;
  });
}

TextBoxes& TextBoxes::global() {
  // Never deleted, so no destructor runs on its pictures and hooks while the process exits.
  static TextBoxes* t = new TextBoxes;
  return *t;
}

void TextBoxes::resetForTesting() {
  hooks_ = {};
  prepared_.clear();
  richTextSizes_.clear();
  strips_.clear();
}

int32_t TextBoxes::setHooks(const ZelTextBoxHooks* hooks) {
  hooks_ = hooks ? *hooks : ZelTextBoxHooks{};
  return 0;
}

int32_t TextBoxes::prepare(ZelWindow box, int kind) {
  if (!box || !hooks_.prepare) return -1;
  const int32_t r = hooks_.prepare(box, kind);
  // Only a box whose hook answered 0 is remembered; paste leaves the others alone.
  if (r == 0) prepared_.insert(box);
  return r;
}

std::optional<std::u16string> TextBoxes::text(ZelWindow box, size_t max) const {
  if (!hooks_.getText || !box) return std::nullopt;
  // One zeroed character beyond max keeps the buffer terminated even if the hook fills all max
  // characters. The hook's result serves only as a failure sign; the length comes from scanning
  // the buffer.
  std::u16string buf(max + 1, u'\0');
  const int32_t n = hooks_.getText(box, buf.data(), static_cast<int32_t>(max));
  if (n < 0) return std::nullopt;
  buf.resize(plat::u16nlen(buf.data(), max));
  return buf;
}

int32_t TextBoxes::setText(ZelWindow box, std::u16string_view text, int32_t caret) {
  if (!hooks_.setText || !box) return 0;
  // A string view need not end in a zero, and the hook takes a C string, hence the copy.
  const std::u16string t(text);
  return hooks_.setText(box, t.c_str(), caret);
}

int32_t TextBoxes::paste(ZelWindow box) {
  // 0 tells the caller that the box was not prepared; every path after this returns 1, whether or
  // not anything was pasted.
  if (!prepared(box)) return 0;
  // The box's own paste never runs: with no text on the clipboard nothing is pasted at all.
  if (!hooks_.clipboardText || !hooks_.getSelection) return 1;
  std::u16string clip(kBoxTextChars + 1, u'\0');
  const int32_t n = hooks_.clipboardText(clip.data(), static_cast<int32_t>(kBoxTextChars));
  if (n < 0) return 1;
  clip.resize(plat::u16nlen(clip.data(), kBoxTextChars));
  const std::optional<std::u16string> now = text(box, kBoxTextChars + 1);
  int32_t start = 0, end = 0;
  if (!now || hooks_.getSelection(box, &start, &end) != 0) return 1;
  const BoxEdit e = pasteSplice(*now, start, end, clip);
  setText(box, e.text, e.caret);
  return 1;
}

int32_t TextBoxes::copyQuote(ZelWindow source, ZelWindow target) {
  std::optional<std::u16string> src = text(source, kBoxTextChars);
  int32_t start = 0, end = 0;
  if (!src || !hooks_.getSelection || hooks_.getSelection(source, &start, &end) != 0) return 0;
  // The selection comes from the box itself and may reach beyond the 1,023 characters read here.
  clampSelection(src->size(), start, end);
  const std::u16string selected = src->substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
  // Without a target the selection goes to the clipboard as it is, with no quote marks.
  if (!target) {
    if (hooks_.setClipboardText) hooks_.setClipboardText(selected.c_str());
    return 0;
  }
  std::optional<std::u16string> tgt = text(target, kBoxTextChars);
  int32_t ts = 0, te = 0;
  if (!tgt || hooks_.getSelection(target, &ts, &te) != 0) return 0;
  const BoxEdit e = quotedReply(*tgt, ts, te, selected);
  setText(target, e.text, e.caret);
  return 0;
}

int32_t TextBoxes::showEmojiPicker() {
  if (hooks_.showEmojiPicker) hooks_.showEmojiPicker();
  return 0;
}

int32_t TextBoxes::setRichText(ZelWindow box, int32_t list, int32_t index, char* uid, char* singer) {
  // Both fields are emptied first, so they hold no old text when the entry does not exist.
  if (uid) uid[0] = 0;
  if (singer) singer[0] = 0;
  const QueueEntry* e = QueueStore::global().entry(list, index);
  if (!e) return -1;
  if (uid) plat::copyToField(uid, kQueueUidBytes, plat::fieldView(e->raw.uid, kQueueUidBytes));
  if (singer) plat::copyToField(singer, 60, plat::utf16ToUtf8(e->singer));
  // An entry without a message also gives -1, but uid and singer are already filled in by then.
  if (!e->message || e->message->empty()) return -1;
  setText(box, *e->message);
  return 0;
}

plat::FontStyle TextBoxes::windowFont(ZelWindow window) const {
  plat::FontStyle f = plat::fontInPixels(u"Arial", 16, false);
  if (!hooks_.windowFont) return f;
  char family[128] = {};
  ZelFontSpec font{};
  if (hooks_.windowFont(window, &font, family, sizeof family) != 0) return f;
  // Family and size replace the defaults only when the hook supplied them; bold and italic are
  // taken over as they come.
  if (family[0]) f.family = plat::utf8ToUtf16(plat::fieldView(family, sizeof family));
  if (font.pixelSize > 0) f.pixelSize = font.pixelSize;
  f.bold = font.bold != 0;
  f.italic = font.italic != 0;
  return f;
}

int32_t TextBoxes::drawRichText(ZelWindow window, std::u16string_view text, int32_t* rect) {
  if (!window || !rect || !qGuiApp) return -1;
  // On a window's first call rect[2] and rect[3] are the picture's width and height; on return
  // they are the right and bottom of the text. With {10, 5, 300, 40} and a text 80 wide and 16
  // high, the picture is fixed at 300 by 40 and rect becomes {10, 5, 90, 21}. Later calls ignore
  // the incoming size.
  auto it = richTextSizes_.find(window);
  if (it == richTextSizes_.end()) {
    const QSize first(rect[2], rect[3]);
    if (first.isEmpty() || first.width() > plat::Surface::kMaxSide || first.height() > plat::Surface::kMaxSide)
      return -1;
    it = richTextSizes_.emplace(window, first).first;
  }
  const plat::FontStyle style = windowFont(window);
  const QFont font = plat::toQFont(style);
  const QFontMetrics fm(font);
  const QString s = qstr(text);
  const QRect extent(rect[0], rect[1], fm.horizontalAdvance(s), fm.height());
  rect[2] = extent.left() + extent.width();
  rect[3] = extent.top() + extent.height();
  TargetCanvas::draw(window, it->second, [&](plat::Surface& pic) {
    QPainter p(&pic.image());
    p.fillRect(extent, Qt::white);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(extent, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, s);
  });
  return 0;
}

const plat::Surface* TextBoxes::statusStrip(ZelDC target) const {
  auto it = strips_.find(target);
  // The pointer leads into the map and stays valid when strips for other targets are added;
  // resetForTesting ends it.
  return it == strips_.end() ? nullptr : &it->second;
}

int32_t TextBoxes::drawStatusText(ZelDC target, std::u16string_view status, std::u16string_view lead,
                                  uint32_t colour, bool whole, int32_t type) {
  if (!target) return -1;
  const StatusLine line = statusLine(status, lead, whole, type);
  plat::Surface& strip = strips_[target];
  // The strip is made at a target's first call and reused after that, so each call has to paint
  // the background again.
  if (strip.isNull()) strip = plat::Surface(kStatusWidth, kStatusHeight);
  if (strip.isNull()) return -1;
  strip.fillRect(QRect(0, 0, kStatusWidth - 1, kStatusHeight - 1), kStatusBack);
  if (qGuiApp) {
    const QFont font = plat::toQFont(statusFont());
    const QFontMetrics fm(font);
    QPainter p(&strip.image());
    p.setFont(font);
    int x = 3;
    auto piece = [&](std::u16string_view t, uint32_t rgb) {
      const QString s = qstr(t);
      p.setPen(qcolour(rgb));
      p.drawText(QRect(x, 0, kStatusWidth - x, kStatusHeight - 1),
                 Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, s);
      return fm.horizontalAdvance(s);
    };
    if (!line.lead.empty()) {
      x = piece(line.lead, kStatusLeadColour) + 9;
      if (line.more) x += piece(u"(more)", kStatusMoreColour) + 9;
    }
    if (!line.text.empty()) piece(line.text, colour);
  }
  // What the box shows: the strip from its second row, one pixel in, inside a grey frame.
  const QSize size = TargetCanvas::sizeFor(target, QSize(kStatusWidth, kStatusHeight));
  TargetCanvas::draw(target, size, [&](plat::Surface& pic) {
    pic.fill(0);
    pic.drawImage(QRect(1, 1, size.width() - 1, size.height() - 1), strip,
                  QRect(0, 1, size.width() - 1, size.height() - 1), false);
    const QRect r = pic.rect();
    // The frame goes on after the strip, whose copy reaches the right and bottom edges and would
    // cover it.
    pic.fillRect(QRect(r.left(), r.top(), r.width(), 1), kStatusFrame);
    pic.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), kStatusFrame);
    pic.fillRect(QRect(r.left(), r.top(), 1, r.height()), kStatusFrame);
    pic.fillRect(QRect(r.right(), r.top(), 1, r.height()), kStatusFrame);
  });
  return line.result;
}

}  // namespace zel
