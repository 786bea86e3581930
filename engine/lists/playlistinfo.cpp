/*
 * Builds the two text lines of the playlist panel and paints them. show picks the entry from the
 * global QueueStore, describe turns its flags and trigger into text and colours without drawing
 * anything, and show then draws both lines, the first one shortened by elidePath. Nothing here
 * changes the store.
 */
#include "engine/lists/playlistinfo.h"

#include "engine/lists/queuestore.h"
#include "engine/picture/targetcanvas.h"
#include "platform/core/text.h"
#include "platform/gfx/surface.h"

namespace zel {

namespace {

plat::FontStyle panelFont() {
  plat::FontStyle f;
  f.family = u"Liberation Sans";  // metric-compatible with the panel's font of choice
  f.pixelSize = plat::pixelsFromPoints(8);
  return f;
}

int textWidth(std::u16string_view s, const plat::FontStyle& f) {
  return plat::Surface::measureText(QRect(0, 0, 0, 0), s, f, plat::kTextSingleLine).width();
}

// The path shortened in its folders, so that the file's name stays readable.
std::u16string elidePath(std::u16string_view text, const plat::FontStyle& f, int width) {
  // The head loses one character per round and is measured again with the dots, so
  // "/music/rock/a.mp3" is tried as "/music/roc.../a.mp3" first. The tail from the last slash is
  // never cut and may end up wider than the panel.
  if (width <= 0 || textWidth(text, f) <= width) return std::u16string(text);
  size_t slash = text.find_last_of(u"/\\");
  std::u16string_view tail = slash == std::u16string_view::npos ? text : text.substr(slash);
  std::u16string_view head = slash == std::u16string_view::npos ? std::u16string_view() : text.substr(0, slash);
  while (!head.empty()) {
    head.remove_suffix(1);
    std::u16string s = std::u16string(head) + u"..." + std::u16string(tail);
    if (textWidth(s, f) <= width) return s;
  }
  return u"..." + std::u16string(tail);
}

}  // namespace

// The order of the tests is the priority: stopping hides skipping, skipping hides a trigger, and a
// trigger hides the last-track note. The outside-app value 99 is itself above 0, so it has to be
// tested before the player lines.
PlaylistInfo::Lines PlaylistInfo::describe(const QueueEntry& e, bool playing, bool last,
                                           std::u16string_view text) {
  Lines l;
  const std::u16string label = playing ? u"PLAYING" : u"SELECTED";
  l.first = !text.empty() ? std::u16string(text) : u"Filename: " + e.path;
  bool dim = (e.raw.flags & (kQueueSkip | kQueueMissing)) != 0 || e.raw.length == 0;
  l.firstColour = dim ? kGrey : kText;
  l.secondColour = l.firstColour;
  if (e.raw.flags & kQueueStopAfter) {
    l.second = u"STOPPING AFTER " + label + u" TRACK";
    l.secondColour = kStop;
  } else if (e.raw.flags & kQueueSkip) {
    l.second = u"SKIPPING " + label + u" TRACK";
  } else if (e.raw.trigger == kQueueTriggerOutsideApp) {
    l.second = u"TRIGGERING External App After " + label + u" Track";
    l.secondColour = kOutsideApp;
  } else if (e.raw.trigger > 0) {
    l.second = u"TRIGGERING Player " + plat::utf8ToUtf16(std::to_string(e.raw.trigger)) +
               u" After " + label + u" Track";
    l.secondColour = kLine;
  } else if (last) {
    l.second = label + u" is Last Track in Playlist";
  } else {
    l.second = u"Continuing Playback After " + label + u" Track";
  }
  return l;
}

int32_t PlaylistInfo::show(int32_t index, ZelDC target, int32_t width, int32_t height,
                           std::u16string_view text) {
  // An index without an entry still clears the panel, so no old text stays behind.
  if (!target || width <= 0 || height <= 0) return 0;
  QueueStore& q = QueueStore::global();
  if (index == -1) index = q.playingIndex();
  const QueueEntry* e = index >= 0 ? q.entry(QueueStore::kPlaylist, index) : nullptr;
  TargetCanvas::draw(target, QSize(width, height), [&](plat::Surface& s) {
    s.fill(0);
    if (!e) return;
    Lines l = describe(*e, index == q.playingIndex(), index == q.count(QueueStore::kPlaylist) - 1,
                       text);
    plat::FontStyle f = panelFont();
    const uint32_t flags = plat::kTextSingleLine;
    // The 4 pixels taken off the width leave a margin of 2 on either side.
    s.drawText(QRect(2, 0, width - 4, height), elidePath(l.first, f, width - 4), f, l.firstColour,
               flags);
    s.drawText(QRect(2, 14, width - 4, height - 14), l.second, f, l.secondColour, flags);
  });
  return 0;
}

}  // namespace zel
