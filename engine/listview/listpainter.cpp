/*
 * Turns the placeholder texts of the list views into coloured cells and draws them, along with the
 * column headers. paintCells walks a page of cells: computeCell reads the stores and settings and
 * returns a CellLook, and paintCell draws that look without asking a store again. makeListFont and
 * makePlaylistFont must both have run before that, or paintCells draws nothing. font_ and walk_
 * are caches good for one paint, and paintCells clears them before its loop. paintHeader stands
 * apart from this and builds its own font on each call.
 */
#include "engine/listview/listpainter.h"

#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <charconv>
#include <ctime>

#include "engine/core/datetext.h"
#include "engine/core/messages.h"
#include "engine/core/options.h"
#include "engine/index/songsearch.h"
#include "engine/lists/queuestore.h"
#include "engine/lists/songpath.h"
#include "engine/singers/singerstore.h"
#include "engine/songfile/filetypes.h"
#include "engine/zel_messages.h"
#include "platform/core/text.h"
#include "platform/gfx/fontnames.h"

namespace zel {

namespace {

constexpr int kIconFill = 18;     // the first column's fill leaves room for the row's icon
constexpr int kNoIconFill = 2;
constexpr int kFirstInset = 2, kOtherInset = 6;
constexpr int kNumberGap = 3;
constexpr int kIconRoom = 18;     // an icon keeps this much room to the cell's right edge
constexpr int kIconRaise = 3;
constexpr int kHeaderTextInset = 6;

// char16_t and QChar have the same layout, so the cast is enough. QString copies the characters,
// so the result may outlive the view.
QString qstr(std::u16string_view s) {
  return QString(reinterpret_cast<const QChar*>(s.data()), static_cast<qsizetype>(s.size()));
}

QColor qcolour(uint32_t rgb) { return QColor::fromRgb(rgb | 0xFF000000u); }

// Each path of computeCell that sets a text ends with this, which is how CellLook::text keeps to
// its limit.
std::u16string cutToDraw(std::u16string s) {
  s.resize(plat::utf16PrefixLength(s, kCellDrawChars));
  return s;
}

// "name" of "/folder/name.ext".
std::u16string nameWithoutExtension(std::u16string_view path) {
  std::u16string_view n = songFileName(path);
  // Only the last dot counts, so "a.b.mp3" gives "a.b". A dot in first place is no extension:
  // ".mp3" stays whole instead of becoming empty.
  const size_t dot = n.rfind(u'.');
  if (dot != std::u16string_view::npos && dot > 0) n = n.substr(0, dot);
  return std::u16string(n);
}

// The second letter of a tag. With another letter there, computeCell shows the text as it stands.
bool isFieldLetter(char c) {
  return c == 'S' || c == 'T' || c == 'F' || c == 'D' || c == 'K' || c == 'C' || c == 'P';
}

// "SI: 3 SN: 12" (recognised by the ':' in third place); false when the numbers are not there.
bool parseSavedSong(std::string_view t, int* singer, int* song) {
  // Skips spaces itself, since from_chars does not, then moves i past the digits. A number too
  // large for int fails like a missing one and leaves *out as it was.
  auto number = [&](size_t& i, int* out) {
    while (i < t.size() && t[i] == ' ') ++i;
    auto [p, ec] = std::from_chars(t.data() + i, t.data() + t.size(), *out);
    if (ec != std::errc()) return false;
    i = static_cast<size_t>(p - t.data());
    return true;
  };
  if (t.size() < 3 || t.substr(0, 3) != "SI:") return false;
  size_t i = 3;
  if (!number(i, singer)) return false;
  while (i < t.size() && t[i] == ' ') ++i;
  // i is at most t.size() here, where substr gives an empty view instead of throwing. "SI: 3"
  // therefore ends in false, with *singer already written, so callers may use the numbers only
  // after true.
  if (t.substr(i, 3) != "SN:") return false;
  i += 3;
  return number(i, song);
}

// The base family stays first, so the symbol font only supplies glyphs which that family lacks.
QFont withSymbols(const QFont& base) {
  QFont f = base;
  f.setFamilies({base.families().value(0), qstr(kSymbolFamily)});
  return f;
}

}  // namespace

// Allocated once and never deleted, so no font is destroyed during the program's exit.
ListPainter& ListPainter::global() {
  static ListPainter* p = new ListPainter;
  return *p;
}

ListPainter::ListPainter() = default;

void ListPainter::resetForTesting() {
  // This also empties both point sizes, so fontsMade() turns false and paintCells draws nothing
  // until both fonts are made again.
  s_ = ListPaintSettings{};
  listMetrics_.reset();
  playlistMetrics_.reset();
}

int ListPainter::listFontPoints(int32_t size) {
  // Replaced before the rounding, so only an exact 0 means the default. 13 gives 12 and 19 gives
  // 18, while 1 and -1 round to 0 and are then raised to 8.
  if (size == 0) size = kDefaultListFontPoints;
  size -= size % 2;  // toward zero
  return std::clamp<int>(size, kMinListFontPoints, kMaxListFontPoints);
}

// Font, symbol font, metrics and point size have to change together: fontsMade() looks only at the
// sizes, and paintCell dereferences the metrics on the strength of that.
void ListPainter::makeListFont(int points) {
  listFont_ = plat::toQFont(plat::fontInPoints(u"Arial", points, true));
  listSymbols_ = withSymbols(listFont_);
  listMetrics_.emplace(listFont_);
  s_.listFontPoints = points;
}

void ListPainter::makePlaylistFont(int points) {
  playlistFont_ = plat::toQFont(plat::fontInPoints(u"Arial", points, true));
  playlistSymbols_ = withSymbols(playlistFont_);
  playlistMetrics_.emplace(playlistFont_);
  s_.playlistFontPoints = points;
}

// 59 gives "0:59", 3599 gives "59:59" and 3661 gives "1:01:01". Zero and negative lengths have
// texts of their own, so the divisions below see only positive numbers.
std::u16string ListPainter::durationText(int32_t seconds) {
  if (seconds == 0) return u"--:--";
  if (seconds < 0) return u"...";
  char buf[32];
  if (seconds < 3600)
    std::snprintf(buf, sizeof buf, "%d:%02d", seconds / 60, seconds % 60);
  else
    std::snprintf(buf, sizeof buf, "%d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return plat::utf8ToUtf16(buf);
}

// Only a raised key needs its sign added: 2 gives "+2", 0 gives "0" and -3 gives "-3".
std::u16string ListPainter::keyText(int32_t key) {
  char buf[16];
  std::snprintf(buf, sizeof buf, key > 0 ? "+%d" : "%d", key);
  return plat::utf8ToUtf16(buf);
}

uint32_t ListPainter::typeColour(int32_t fileType, uint32_t otherwise) const {
  if (fileType == 3 || fileType == 4) return s_.karaokeColour;
  if (fileType == 5) return s_.videoColour;
  return otherwise;
}

// Settles the background and default text colour first, then tries the text's sources in turn:
// search result, saved song, tagged entry, plain text. Later steps may replace the text colour but
// leave the background alone. Nothing is drawn here; the only state changed is walk_, through
// digitsFor.
CellLook ListPainter::computeCell(int listId, int row, int column, std::string_view cellText,
                                  RowState state) const {
  CellLook c;
  // Rows of the search list are found by number alone. Dropping their text also keeps them from
  // being taken for playlist rows below.
  const std::string_view t =
      listId == kListSearch ? std::string_view() : plat::utf8Prefix(cellText, kCellTextBytes);
  const bool firstColumn = column == 0;

  // Background and the text's colour.
  const bool playlistRow = !t.empty() && t[0] == 'P';
  // The order is the precedence: the drop highlight beats the playing row, which beats the
  // selection. A drop highlight swaps the selection's two colours, except that playlist rows get a
  // background of their own.
  if (state.dropHighlight) {
    c.textColour = s_.selectedBack;
    c.background = playlistRow ? kPlaylistDropBack : s_.selectedText;
  } else if (playlistRow && row == QueueStore::global().playingIndex()) {
    c.background = kPlayingBack;
    c.textColour = s_.normalText;
  } else if (state.selected) {
    c.textColour = s_.selectedText;
    c.background = listId == kListPlaylist && s_.colorByType ? kPlaylistSelectedBack : s_.selectedBack;
  } else {
    c.background = kRowBack;
    c.textColour = s_.normalText;
  }
  // With an icon the fill starts 18 pixels in, so painting the text does not wipe the icon. The
  // label then starts at 18 + 2 = 20, against 2 without an icon and 6 in the other columns.
  c.fillFrom = firstColumn ? (state.hasIcon ? kIconFill : kNoIconFill) : 0;
  // The first column's label starts after the row's icon, as the fill does.
  c.labelInset = firstColumn ? (state.hasIcon ? kIconFill : 0) + kFirstInset : kOtherInset;
  c.labelDown = state.hasIcon;
  c.alignRight = listId == kListSavedSongs ? column >= 1 : column >= 2;

  // The text, by where it comes from.
  if (listId == kListSearch) {
    const std::optional<SearchResult> r = SongSearch::global().result(row);
    // A row without a result still gets its fill, which clears what was there before.
    if (!r) return c;
    if (column == 0) {
      c.text = plat::utf8ToUtf16(r->file);
      // Colouring by type replaces the selection's text colour, so a selected row is then told by
      // its background. Types from 3 up, apart from 5, count as karaoke here, a wider range than
      // in typeColour.
      if (s_.colorByType)
        c.textColour = r->fileType == 5 ? s_.videoColour : r->fileType >= 3 ? s_.karaokeColour : s_.normalText;
    } else if (column == 1) {
      c.text = plat::utf8ToUtf16(r->folder);
      c.textColour = s_.normalText;
    } else if (column == 2) {
      c.text = durationText(r->length);
      c.textColour = s_.normalText;
    }
    c.text = cutToDraw(std::move(c.text));
    return c;
  }

  int singer = 0, song = 0;
  // The singers list is left out so that a name with ':' in third place stays a name. When the
  // parse fails, the text goes on to the tag and plain text cases.
  if (listId != kListSingers && t.size() >= 3 && t[2] == ':' && parseSavedSong(t, &singer, &song)) {
    SingerStore::SongOut out;
    const int32_t r = SingerStore::global().getSong(singer, song, &out, s_.showTitles);
    if (r < 0) {
      c.text = u"?";
      c.textColour = kMissingText;
    } else {
      c.text = s_.showTitles ? out.displayName : nameWithoutExtension(out.path);
      // Results 2 and 3 still have a text to show, but in the missing colour, which goes before
      // the type's colour.
      if (r == 2 || r == 3) c.textColour = kMissingText;
      else if (s_.colorByType) c.textColour = typeColour(out.type, s_.normalText);
    }
    c.text = cutToDraw(std::move(c.text));
    return c;
  }

  // A tag names the list and the field, and the row picks the entry: "QT" at row 4 is the title of
  // queue entry 4.
  const bool tagged = listId != kListSingers && t.size() >= 2 &&
                      (t[0] == 'Q' || t[0] == 'R' || t[0] == 'P') && isFieldLetter(t[1]);
  const int list = !tagged ? -1 : t[0] == 'Q' ? QueueStore::kQueue : t[0] == 'R' ? QueueStore::kRequests
                                                                                 : QueueStore::kPlaylist;
  const QueueEntry* e = tagged ? QueueStore::global().entry(list, row) : nullptr;
  if (!e) {
    // Plain text, and a tag past the list's end.
    c.text = cutToDraw(plat::utf8ToUtf16(t));
    if (listId == kListSingers && firstColumn) {
      int32_t pinned = 0;
      const int32_t songs = SingerStore::global().getSinger(row, nullptr, &pinned);
      if (songs >= 0) {
        // The colour tells whether the singer has songs and the icon whether the singer is pinned.
        // A pinned singer without songs gets the pin in kMarkNoSongs; an unpinned one with songs
        // gets no icon at all. A negative count leaves the cell unmarked.
        c.iconColour = songs > 0 ? kMarkWithSongs : kMarkNoSongs;
        if (pinned) c.icon = CellIcon::Pin;
        else if (songs == 0) c.icon = CellIcon::NoSongs;
      }
    }
    return c;
  }

  const char field = t[1];
  const bool playlist = list == QueueStore::kPlaylist;
  // Only playlist entries can be missing. A length of 0 counts as missing even without the flag.
  const bool missing = playlist && (e->raw.length == 0 || (e->raw.flags & kQueueMissing));
  c.playlistFont = playlist;
  switch (field) {
    case 'S':
      c.text = e->singer;
      break;
    case 'T': {
      // The playlist and the requests each follow their own option, while the queue shows titles
      // regardless of both.
      const bool titles = playlist ? s_.showPlaylistTitles
                          : list == QueueStore::kRequests ? s_.showTitles
                                                          : true;
      if (titles && !e->title.empty()) c.text = e->title;
      else if (e->path.empty()) c.text = u"???";
      else c.text = nameWithoutExtension(e->path);
      break;
    }
    case 'F':
      c.text = e->path;
      break;
    case 'D':
      c.text = durationText(e->raw.length);
      break;
    case 'K':
      c.text = keyText(e->raw.key);
      break;
    default:  // 'C' and 'P': the time added
      c.text = shortDateTimeText(static_cast<uint32_t>(e->timeAdded()), true,
                                 static_cast<int64_t>(std::time(nullptr)));
      break;
  }
  if (playlist && state.dropHighlight) {
    // The drop highlight's colours stand for the whole row, whatever its type and marks.
    c.playlistRepaint = field == 'D' && !missing;
  } else if (playlist) {
    // Missing goes before every other mark. The duration column shows the marks in the order
    // stop-after, skip, trigger; the other columns know only skip and then the type. An entry with
    // both stop-after and skip has its duration in kStopAfterText and its title in kSkipText.
    if (missing) {
      c.textColour = kMissingText;
    } else if (field == 'D') {
      c.textColour = (e->raw.flags & kQueueStopAfter) ? kStopAfterText
                     : (e->raw.flags & kQueueSkip)    ? kSkipText
                     : e->raw.trigger != 0            ? kTriggerText
                                                      : kDurationText;
      c.playlistRepaint = true;
    } else if (e->raw.flags & kQueueSkip) {
      c.textColour = kSkipText;
    } else if (s_.colorByType) {
      c.textColour = typeColour(e->raw.fileType, s_.normalText);
    }
  } else if (field == 'T' && s_.colorByType) {
    c.textColour = typeColour(e->raw.fileType, s_.normalText);
  }
  // Runs after the colours are chosen, so a marked singer's colour wins over the missing and drop
  // highlight colours too.
  if (field == 'S') {
    if (e->raw.flags & kQueueSingerMarked) c.textColour = kMarkedSinger;
    if (e->message && !e->message->empty() && !(e->singer.size() > 0 && e->singer[0] == u'['))
      c.icon = CellIcon::Message;
    // The area is reserved even when the entry has no position, so that names with and without a
    // number line up.
    if (listId == kListQueue && showSingerNumbers()) {
      c.numbered = true;
      c.number = e->position;
      c.numberDigits = digitsFor(row, e->position);
    }
  }
  c.text = cutToDraw(std::move(c.text));
  return c;
}

// Positions up to 99 take 2 digits, 100 takes 3 and 1000 takes 4. With positions 12, 0, 0 the
// second row finds 12 directly above it, and the third takes 12 from walk_. If nothing before the
// row is numbered, from stays 0 and the width is 2 digits.
int ListPainter::digitsFor(int row, int32_t position) const {
  // An entry without a number is as wide as the nearest numbered one before it. The rows of a
  // page come in order, so the walk back is done once a page, not once a row.
  int32_t from = position;
  if (from <= 0) {
    const QueueStore& q = QueueStore::global();
    const QueueEntry* above = row > 0 ? q.entry(QueueStore::kQueue, row - 1) : nullptr;
    if (above && above->position > 0) {
      from = above->position;
    } else if (walk_.row == row - 1 && row > 0) {
      from = walk_.from;
    } else {
      for (int i = row - 1; from <= 0 && i >= 0; --i)
        if (const QueueEntry* before = q.entry(QueueStore::kQueue, i)) from = before->position;
    }
  }
  // Stored for each row, including a result of 0, so that the next row without a number need not
  // walk again.
  walk_ = {row, from};
  return from > 999 ? 4 : from > 99 ? 3 : 2;
}

// Zeros stand in for the real digits, so the width depends only on how many there are and does not
// shift from number to number.
int ListPainter::numberAreaWidth(int digits) const {
  if (!listMetrics_) return 0;
  return listMetrics_->horizontalAdvance(QStringLiteral(":") + QString(digits, QLatin1Char('0')));
}

// How far a label moves when its number has as many digits as count, 250 being measured with
// three. The thresholds and the gap must match digitsFor and paintCell, or the offset no longer
// fits the drawn text.
int32_t ListPainter::indexOffset(int32_t count) const {
  if (!showSingerNumbers() || !listMetrics_) return 0;
  const int digits = count > 999 ? 4 : count > 99 ? 3 : 2;
  return numberAreaWidth(digits) + kNumberGap;
}

namespace {

// Single-line text from the label's top, left or right aligned, cut with "..." to its width. Drawn
// at a baseline rather than laid out in a box: the lists draw a few hundred of these a page.
void drawLine(QPainter& p, const QFontMetrics& fm, const QRect& r, const QString& text, bool right) {
  QString shown = text;
  int w = fm.horizontalAdvance(shown);
  if (w > r.width()) {
    // Measured again after the cut, since right alignment needs the width of what is really drawn.
    shown = fm.elidedText(text, Qt::ElideRight, r.width());
    w = fm.horizontalAdvance(shown);
  }
  // QRect::right() is the last pixel inside, hence the + 1. With left 10 and width 50, right() is
  // 59, and a text 20 wide starts at 40.
  const int x = right ? r.right() + 1 - w : r.left();
  p.drawText(QPoint(x, r.top() + fm.ascent()), shown);
}

}  // namespace

// font_ must be null or point to the font that p holds. A caller with a new painter has to clear
// it first, or setFont is skipped and the text comes out in the painter's default font.
void ListPainter::paintCell(QPainter& p, const QRect& cell, const CellLook& c) {
  // No clip: the texts are cut to their cells' widths, and a row's fill covers what the row
  // above let hang into it.
  QRect fill = cell;
  fill.setLeft(cell.left() + c.fillFrom);
  p.fillRect(fill, qcolour(c.background));
  // An empty text ends the cell here, so its number and icon are not drawn either.
  if (c.text.empty()) return;

  const QFont& font = c.playlistFont ? playlistFont_ : listFont_;
  const QFontMetrics& fm = c.playlistFont ? *playlistMetrics_ : *listMetrics_;
  QRect label = cell.adjusted(c.labelInset, c.labelDown ? 1 : 0, 0, 8);
  if (font_ != &font) {
    p.setFont(font);
    font_ = &font;
  }
  if (c.numbered) {
    const int area = numberAreaWidth(c.numberDigits);
    // A name starting with '-' shows no number, but its label still moves past the area below.
    if (c.number > 0 && c.text[0] != u'-') {
      p.setPen(qcolour(kNumberText));
      drawLine(p, fm, QRect(label.left(), label.top(), area, label.height()),
               QString::asprintf("%2d:", c.number), true);
    }
    label.setLeft(label.left() + area + kNumberGap);
  }
  const QString text = qstr(c.text);
  p.setPen(qcolour(c.textColour));
  drawLine(p, fm, label, text, c.alignRight);
  if (c.icon == CellIcon::None) return;

  // Uses the uncut text's width, so a long text would put the icon outside the cell; the next line
  // holds it back. In a cell 100 wide starting at 0, a text ending at 95 gets its icon at 82, and
  // one ending at 40 gets it at 40.
  int x = label.left() + fm.horizontalAdvance(text);
  x = std::min(x, cell.right() + 1 - kIconRoom);
  QRect at(x, label.top() - kIconRaise, cell.right() + 1 - x, label.height());
  std::u16string_view icon = kMessageIcon;
  uint32_t colour = 0xFFFFFF;
  const QFont* iconFont = c.playlistFont ? &playlistSymbols_ : &listSymbols_;
  if (c.icon == CellIcon::Pin) {
    icon = kPinIcon;
    colour = c.iconColour;
    iconFont = &font;  // the pin in colour
  } else if (c.icon == CellIcon::NoSongs) {
    icon = kNoSongsIcon;
    colour = c.iconColour;
    at.translate(3, 1);  // 3 to the right, 2 higher than the text
  }
  // Icons are not cut to width as texts are, so they need the clip. The restore takes away clip,
  // font and pen again, and the cleared font_ makes the next cell set its font anew.
  p.save();
  p.setClipRect(cell);
  font_ = nullptr;
  p.setFont(*iconFont);
  p.setPen(qcolour(colour));
  p.drawText(QPoint(at.left(), at.top() + QFontMetrics(*iconFont).ascent()), qstr(icon));
  p.restore();
}

// Cells should come from the top row down: each fill covers what hangs over from the row above,
// and digitsFor counts on the order to avoid repeated walks.
void ListPainter::paintCells(int listId, plat::Surface& picture, const ZelListCell* cells, int count) {
  if (picture.isNull() || !fontsMade()) return;
  bool repaint = false;
  // The queue may have changed since the last paint, so an old walk must not be used again.
  walk_ = {};
  font_ = nullptr;
  QPainter p(&picture.image());
  p.setRenderHint(QPainter::TextAntialiasing, true);
  for (int i = 0; i < count; ++i) {
    const ZelListCell& z = cells[i];
    RowState st;
    st.selected = (z.state & kZelCellSelected) != 0;
    st.dropHighlight = (z.state & kZelCellDropHighlight) != 0;
    st.hasIcon = (z.state & kZelCellHasIcon) != 0;
    const std::string_view text = z.text ? plat::fieldView(z.text, kCellTextBytes) : std::string_view();
    const CellLook look = computeCell(listId, z.row, z.column, text, st);
    paintCell(p, QRect(z.left, z.top, z.width, z.height), look);
    repaint = repaint || look.playlistRepaint;
  }
  // One message per painted page carries what one per cell would: the program repaints its
  // playlist panel once for it either way.
  if (repaint) postMessage(ZM_PLAYLIST_REPAINT, 0, 0);
}

std::u16string ListPainter::headerText(std::u16string_view text, int align, int mark) {
  std::u16string t = text == u"Key" ? std::u16string(kKeySymbol) : std::u16string(text);
  // Cut before the mark is added, so that a long title cannot push the sort mark out.
  t.resize(plat::utf16PrefixLength(t, kHeaderTextChars));
  if (mark == 0) return t;
  const std::u16string_view m = mark == 1 ? kSortUp : kSortDown;
  // In a right-aligned column the mark goes in front, which keeps the title's end at the column's
  // right edge.
  if (align == kZelAlignRight) return std::u16string(m) + u" " + t;
  return t + u" " + std::u16string(m);
}

// Paints in two passes: each item clipped to its own rectangle, then the bands and separators
// across the whole picture.
void ListPainter::paintHeader(plat::Surface& picture, const ZelFontSpec* font,
                              const ZelHeaderItem* items, int count, const std::vector<int>& marks) {
  if (picture.isNull()) return;
  plat::FontStyle style = plat::fontInPixels(u"Arial", 12, false);
  // An empty family or a size of 0 or less keeps the default of that field, while bold and italic
  // are taken as given.
  if (font) {
    if (font->family && font->family[0]) style.family = plat::utf8ToUtf16(font->family);
    if (font->pixelSize > 0) style.pixelSize = font->pixelSize;
    style.bold = font->bold != 0;
    style.italic = font->italic != 0;
  }
  QFont qf = plat::toQFont(style);
  qf.setFamilies({qf.families().value(0), qstr(kSymbolFamily), QStringLiteral("Noto Color Emoji")});
  const QFontMetrics fm(qf);
  const int h = picture.height(), w = picture.width();
  QPainter p(&picture.image());
  p.setFont(qf);
  p.setPen(Qt::white);
  int last = 0;
  for (int i = 0; i < count; ++i) {
    const ZelHeaderItem& it = items[i];
    const QRect r(it.left, 0, it.width, h);
    last = std::max(last, it.left + it.width);
    p.setClipRect(r);
    p.fillRect(r, qcolour(kHeaderItemBack));
    const std::u16string text =
        headerText(it.text ? plat::utf8ToUtf16(it.text) : std::u16string(), it.align,
                   i < static_cast<int>(marks.size()) ? marks[static_cast<size_t>(i)] : 0);
    const QRect tr = r.adjusted(kHeaderTextInset, 0, -kHeaderTextInset, 0);
    const int ha = it.align == kZelAlignRight ? Qt::AlignRight : it.align == kZelAlignCenter ? Qt::AlignHCenter : Qt::AlignLeft;
    // An item narrower than the two insets leaves a negative width, for example 10 - 12 = -2,
    // which is raised to 0 for the cut.
    p.drawText(tr, ha | Qt::AlignVCenter | Qt::TextSingleLine,
               fm.elidedText(qstr(text), Qt::ElideRight, std::max(0, tr.width())));
  }
  // Without this the bands would be confined to the last item's rectangle.
  p.setClipping(false);
  if (count <= 0) return;
  // The bands over the items.
  p.fillRect(QRect(0, h - 2, w, 2), qcolour(kHeaderBandDark));
  p.fillRect(QRect(0, 0, w, 2), qcolour(kHeaderBandLight));
  p.fillRect(QRect(0, 0, 2, h), qcolour(kHeaderBandLight));
  // Comes after the bands, so the space right of the items is plain background with no band across
  // it.
  if (last < w) p.fillRect(QRect(last, 0, w - last, h), qcolour(kRowBack));
  // Found by position, since the items need not be listed from left to right.
  int lastIndex = 0;
  for (int i = 1; i < count; ++i)
    if (items[i].left > items[lastIndex].left) lastIndex = i;
  for (int i = 0; i < count; ++i) {
    const int right = items[i].left + items[i].width;
    const bool isLast = i == lastIndex;
    if (!isLast) p.fillRect(QRect(right - 4, 2, 6, h - 4), qcolour(kHeaderItemBack));
    const int top = isLast ? 1 : 2;
    p.fillRect(QRect(right - 2, top, 2, h - 2 - top), qcolour(kHeaderBandDark));
  }
}

}  // namespace zel
