#pragma once
// The cells and headers of the program's song lists, painted from the stores. The list views hold
// only placeholders: a tag ("QS" the singer of the queue entry at the row, "PD" the duration of
// the playlist entry, ...), "SI: n SN: m" for a saved singer's song, or plain text. What a cell
// shows, and in which colours, is worked out by computeCell alone; painting only draws that.
//
// UI thread only, like the list views and the stores it reads.
#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/zel_listview.h"
#include "platform/gfx/surface.h"

class QPainter;

namespace zel {

// List ids: the user data of a list view's parent window.
constexpr int kListSavedSongs = 101, kListSingers = 102, kListQueue = 103, kListPlaylist = 104,
              kListRequests = 105, kListSearch = 106;

constexpr size_t kCellTextBytes = 279;  // of a cell's text, what is read
constexpr size_t kCellDrawChars = 259;  // of what it shows, what is drawn
constexpr size_t kHeaderTextChars = 60;
constexpr int kMinListFontPoints = 8, kMaxListFontPoints = 18, kDefaultListFontPoints = 12;

// Colours, 0xRRGGBB.
constexpr uint32_t kRowBack = 0x000000;
constexpr uint32_t kPlayingBack = 0x006000;
constexpr uint32_t kPlaylistSelectedBack = 0x00007F;
constexpr uint32_t kPlaylistDropBack = 0x606060;
constexpr uint32_t kMissingText = 0x606060;
constexpr uint32_t kMarkedSinger = 0xFF6050;
constexpr uint32_t kStopAfterText = 0xFF8080;
constexpr uint32_t kSkipText = 0x808080;
constexpr uint32_t kTriggerText = 0xFFFF80;
constexpr uint32_t kDurationText = 0xCCCCCC;
constexpr uint32_t kMarkWithSongs = 0x50B060;
constexpr uint32_t kMarkNoSongs = 0xB05040;
constexpr uint32_t kNumberText = 0xFFFFFF;
constexpr uint32_t kHeaderItemBack = 0x406080;
constexpr uint32_t kHeaderBandDark = 0x204060;
constexpr uint32_t kHeaderBandLight = 0x6080A0;

// The text-style symbols (U+FE0E) come from a monochrome font, the rest from the colour one.
constexpr const char16_t* kSymbolFamily = u"Symbola";
constexpr std::u16string_view kMessageIcon = u" \U0001F5E9\uFE0E";
constexpr std::u16string_view kPinIcon = u" \U0001F4CC";
constexpr std::u16string_view kNoSongsIcon = u" -";
constexpr std::u16string_view kKeySymbol = u"\U0001F511\uFE0E";
constexpr std::u16string_view kSortUp = u"\u25B2\uFE0E";
constexpr std::u16string_view kSortDown = u"\u25BC\uFE0E";

struct RowState {
  bool selected = false;
  bool dropHighlight = false;
  bool hasIcon = false;
};

enum class CellIcon { None, Message, Pin, NoSongs };

// What one cell shows.
struct CellLook {
  std::u16string text;        // at most kCellDrawChars; empty: only the fill
  uint32_t textColour = 0xFFFFFF;
  uint32_t background = kRowBack;
  int fillFrom = 0;           // the fill starts this far in from the cell's left
  int labelInset = 6;         // the text starts this far in
  bool labelDown = false;     // the text one pixel lower (rows with an icon)
  bool alignRight = false;
  bool playlistFont = false;
  bool numbered = false;      // the queue numbers' area comes before the text
  int numberDigits = 2;       // its width: ":" and this many zeros
  int32_t number = 0;         // drawn before the text when above 0
  CellIcon icon = CellIcon::None;
  uint32_t iconColour = 0xFFFFFF;
  bool playlistRepaint = false;  // ZM_PLAYLIST_REPAINT goes out when the cell is painted
};

// The options the painting follows (zelSetSelColors and the rest). Colours 0xRRGGBB.
struct ListPaintSettings {
  uint32_t normalText = 0xFFFFFF;
  uint32_t selectedText = 0xFFFFFF;
  uint32_t selectedBack = 0x000080;
  bool colorByType = true;
  uint32_t karaokeColour = 0xFFFFFF;
  uint32_t videoColour = 0xFFFFFF;
  bool showTitles = true;
  bool showPlaylistTitles = true;
  std::optional<int> listFontPoints;      // made by zelSetSelColors
  std::optional<int> playlistFontPoints;  // made by zelSetPlaylistFontSize
};

class ListPainter {
 public:
  static ListPainter& global();

  ListPaintSettings& settings() { return s_; }
  const ListPaintSettings& settings() const { return s_; }
  bool fontsMade() const { return s_.listFontPoints && s_.playlistFontPoints; }
  // Even, within 8..18; 0 is 12.
  static int listFontPoints(int32_t size);
  void makeListFont(int points);
  void makePlaylistFont(int points);

  CellLook computeCell(int listId, int row, int column, std::string_view cellText,
                       RowState state) const;
  // Paints the cells into the picture with one painter (the fonts must be made).
  void paintCells(int listId, plat::Surface& picture, const ZelListCell* cells, int count);
  void paintCell(QPainter& p, const QRect& cell, const CellLook& look);
  // The header items with their sort marks (marks[i] for items[i]: 0 none, 1 up, 2 down), then
  // the header's bands.
  void paintHeader(plat::Surface& picture, const ZelFontSpec* font, const ZelHeaderItem* items,
                   int count, const std::vector<int>& marks);
  int32_t indexOffset(int32_t count) const;

  static std::u16string durationText(int32_t seconds);
  static std::u16string keyText(int32_t key);
  // The text a header item shows: the key symbol for "Key", the sort mark before or after.
  static std::u16string headerText(std::u16string_view text, int align, int mark);

  void resetForTesting();

 private:
  ListPainter();
  uint32_t typeColour(int32_t fileType, uint32_t otherwise) const;
  int numberAreaWidth(int digits) const;
  int digitsFor(int row, int32_t position) const;

  ListPaintSettings s_;
  QFont listFont_, playlistFont_, listSymbols_, playlistSymbols_;
  std::optional<QFontMetrics> listMetrics_, playlistMetrics_;
  // Within one paint: the font the painter holds, and the last walk back to a numbered entry.
  const QFont* font_ = nullptr;
  struct Walk {
    int row = -2;
    int32_t from = 0;
  };
  mutable Walk walk_;
};

}  // namespace zel
