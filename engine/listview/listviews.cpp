/*
 * Keeps track of the list views painted by the engine and links the program's hooks with
 * ListPainter. setListViewProc registers a view and restoreListViewProc lets it go; the setters
 * pass their values to ListPainter and then renew the column lock or ask for a repaint where
 * needed. paintCells and paintHeader check whether painting is possible now and hand the work on.
 * Hooks are optional, so each is tested before it is called, and the registering, setting and hook
 * calls may come in either order.
 */
#include "engine/listview/listviews.h"

#include <string>

#include "engine/core/messages.h"
#include "engine/index/songsearch.h"
#include "engine/listview/listpainter.h"
#include "engine/lists/queuestore.h"
#include "engine/zel_messages.h"
#include "platform/core/text.h"
#include "platform/window/window.h"

namespace zel {

namespace {
constexpr int kSortColumns = 7;  // a new sort mark clears these
}  // namespace

ListViews& ListViews::global() {
  static ListViews* v = new ListViews;
  return *v;
}

void ListViews::resetForTesting() {
  hooks_ = {};
  views_.clear();
  exempt_ = 0;
  searchList_ = 0;
  lock_ = true;
  // Drops the fonts' sizes as well, so columnsResizable answers true for every view until both
  // fonts are made again.
  ListPainter::global().resetForTesting();
  QueueStore::global().setPlaylistTitles(true);
}

ZelWindow ListViews::parentOf(ZelWindow window) const {
  return hooks_.parentOf && window ? hooks_.parentOf(window) : 0;
}

// 0 stands for no parent and matches none of the kList ids.
int ListViews::listIdOf(ZelWindow listView) const {
  const ZelWindow parent = parentOf(listView);
  return parent ? static_cast<int>(plat::windowUserData(parent)) : 0;
}

bool ListViews::columnsResizable(ZelWindow listView) const {
  // Before both fonts exist the list views behave as their own; the lock waits for them too.
  if (!ListPainter::global().fontsMade()) return true;
  // The lock spares one view at a time, the last one registered with exemptFromLock.
  return !lock_ || listView == exempt_;
}

void ListViews::applyLock(ZelWindow listView) {
  if (hooks_.lockColumns && painted(listView)) hooks_.lockColumns(listView, columnsResizable(listView) ? 0 : 1);
}

void ListViews::applyLockToAll() {
  // The hook runs inside this loop, so it must not restore a view: erasing the current entry would
  // invalidate the iterator.
  for (auto& [w, v] : views_) applyLock(w);
}

int32_t ListViews::setListViewProc(ZelWindow listView, bool isSearchList, bool exemptFromLock) {
  if (!listView) return 0;
  // try_emplace leaves an existing entry alone, so registering a view again keeps its sort marks.
  views_.try_emplace(listView);
  if (exemptFromLock) exempt_ = listView;
  if (isSearchList) {
    searchList_ = listView;
    SongSearch::setSearchListHook(
        [](SearchListAction a) { ListViews::searchListAction(static_cast<int>(a)); });
  }
  if (hooks_.paintByEngine) hooks_.paintByEngine(listView, 1);
  // Goes to all views and not just this one, since a change of exempt_ also locks the view that
  // was exempt before.
  applyLockToAll();
  return 0;
}

// Unlocks the columns and ends the engine's painting. For a view that is not registered no hook is
// called.
int32_t ListViews::restoreListViewProc(ZelWindow listView) {
  if (views_.erase(listView) == 0) return 0;
  if (searchList_ == listView) searchList_ = 0;
  if (hooks_.lockColumns) hooks_.lockColumns(listView, 0);
  if (hooks_.paintByEngine) hooks_.paintByEngine(listView, 0);
  return 0;
}

int32_t ListViews::setHooks(const ZelListViewHooks* hooks) {
  // The hooks are copied, so the caller's struct need not stay alive. Null removes them all.
  hooks_ = hooks ? *hooks : ZelListViewHooks{};
  // List views named before the program's side was installed get their painting now.
  if (hooks_.paintByEngine)
    for (auto& [w, v] : views_) hooks_.paintByEngine(w, 1);
  applyLockToAll();
  return 0;
}

// Static, because the search's hook is a lambda without captures; it reaches the views through
// global(). Without a registered search list the action is dropped.
void ListViews::searchListAction(int action) {
  ListViews& v = global();
  const ZelWindow list = v.searchList_;
  if (!list) return;
  switch (static_cast<SearchListAction>(action)) {
    case SearchListAction::RedrawOff:
      if (v.hooks_.setRedraw) v.hooks_.setRedraw(list, 0);
      break;
    case SearchListAction::RedrawOn:
      if (v.hooks_.setRedraw) v.hooks_.setRedraw(list, 1);
      break;
    case SearchListAction::DeleteAllItems:
      if (v.hooks_.deleteAllRows) v.hooks_.deleteAllRows(list);
      break;
    case SearchListAction::Invalidate:
      if (v.hooks_.repaint) v.hooks_.repaint(list);
      break;
  }
}

int32_t ListViews::setSelColors(uint32_t selectedText, uint32_t selectedBack, uint32_t normalText,
                                int32_t fontSize, bool colorByType, uint32_t karaokeColour,
                                uint32_t videoColour) {
  ListPainter& p = ListPainter::global();
  ListPaintSettings& s = p.settings();
  s.selectedText = selectedText;
  s.selectedBack = selectedBack;
  s.normalText = normalText;
  s.colorByType = colorByType;
  s.karaokeColour = karaokeColour;
  s.videoColour = videoColour;
  // A font size of 0 does two things: it locks the columns and picks the default of 12 points. A
  // size of 14 gives 14 points and unlocks them.
  lock_ = fontSize == 0;
  p.makeListFont(ListPainter::listFontPoints(fontSize));
  // Has to follow makeListFont, because columnsResizable ignores the lock until both fonts exist.
  applyLockToAll();
  if (hooks_.repaint)
    for (auto& [w, v] : views_) hooks_.repaint(w);
  return 0;
}

int32_t ListViews::setPlaylistFontSize(int32_t size) {
  ListPainter::global().makePlaylistFont(ListPainter::listFontPoints(size));
  // This may be the second of the two fonts, and then the lock takes effect from here on.
  applyLockToAll();
  return 0;
}

// Returns the flag as passed, not reduced to 0 or 1.
int32_t ListViews::setTitles(int32_t flag) {
  ListPainter::global().settings().showTitles = flag != 0;
  return flag;
}

int32_t ListViews::setPlaylistTitles(int32_t flag) {
  ListPainter::global().settings().showPlaylistTitles = flag != 0;
  // The store keeps a setting of its own, which must change together with the painter's.
  QueueStore::global().setPlaylistTitles(flag != 0);
  return flag;
}

int32_t ListViews::setLock(bool on) {
  lock_ = on;
  applyLockToAll();
  return 0;
}

// -1 means there is no hook to pass the text to. A null text arrives there as an empty one.
int32_t ListViews::setColumnText(ZelWindow listView, int32_t column, const char* text) {
  if (!hooks_.setColumnText) return -1;
  return hooks_.setColumnText(listView, column, text ? text : "");
}

int32_t ListViews::setColumnSort(ZelWindow listView, int32_t column, bool descending) {
  // Adds the view if it is not registered yet; a later setListViewProc keeps the mark.
  View& v = views_[listView];
  for (int c = 0; c < kSortColumns; ++c) v.sortMarks.erase(c);
  // column counts from 1 and the marks from 0, so column 3 descending sets sortMarks[2] to 2. A
  // column of 0 only clears the marks.
  if (column >= 1) v.sortMarks[column - 1] = descending ? 2 : 1;
  if (hooks_.repaint) hooks_.repaint(listView);
  return 0;
}

int ListViews::sortMark(ZelWindow listView, int32_t column) const {
  // Uses find, so that asking for a mark does not add the view.
  auto it = views_.find(listView);
  if (it == views_.end()) return 0;
  auto m = it->second.sortMarks.find(column);
  return m == it->second.sortMarks.end() ? 0 : m->second;
}

// Returns -1 when the engine does not paint this view, 0 when a search is running and nothing was
// drawn, and 1 when it painted or would have. The question without cells is answered before the
// picture is looked at, so it may come with a null picture.
int32_t ListViews::paintCells(ZelWindow listView, plat::Surface& picture, const ZelListCell* cells,
                              int32_t count) {
  if (!painted(listView) || !ListPainter::global().fontsMade()) return -1;
  if (SongSearch::global().searchRunning()) return 0;
  if (!cells || count <= 0) return 1;  // only asked whether it would paint
  if (picture.isNull()) return -1;
  ListPainter::global().paintCells(listIdOf(listView), picture, cells, count);
  return 1;
}

int32_t ListViews::paintHeader(ZelWindow listView, plat::Surface& picture, const ZelFontSpec* font,
                               const ZelHeaderItem* items, int32_t count) {
  if (!painted(listView)) return -1;
  if (SongSearch::global().searchRunning()) return 0;
  if (!items || count <= 0) return 1;  // only asked whether it would paint
  if (picture.isNull()) return -1;
  std::vector<int> marks;
  // Looked up by the item's column and not by its index, so a mark stays with its column when the
  // items come in another order.
  for (int32_t i = 0; i < count; ++i) marks.push_back(sortMark(listView, items[i].column));
  ListPainter::global().paintHeader(picture, font, items, count, marks);
  return 1;
}

// -1 tells that the view is not painted by the engine. A click beside the columns, with a negative
// column, sends no message.
int32_t ListViews::headerRightClick(ZelWindow listView, int32_t column) {
  if (!painted(listView)) return -1;
  if (column < 0) return 0;
  postMessage(ZM_LIST_HEADER_RCLICK, listIdOf(listView), column);
  return 0;
}

int32_t ListViews::emptyClick(ZelWindow listView) {
  if (!painted(listView) || !ListPainter::global().fontsMade()) return 0;
  postMessage(ZM_LIST_EMPTY_CLICK, 0, 0);
  return 0;
}

int32_t ListViews::labelEditEnd(ZelWindow listView, const char* text) {
  if (!painted(listView) || !ListPainter::global().fontsMade()) return 0;
  // A null text is reported with both parameters 0 and no bytes, whereas an empty text goes the
  // way below with a length of 0 and a terminator.
  if (!text) {
    notifyProgram(ZM_LABEL_EDIT_END, 0, 0);
    return 0;
  }
  std::string t(plat::fieldView(text, 4096));
  // Taken before the terminator is added: "abc" is sent as 4 bytes with a length of 3.
  const intptr_t length = static_cast<intptr_t>(t.size());
  t.push_back('\0');
  notifyProgram(plat::WindowEvent::withBytes(ZM_LABEL_EDIT_END, t, plat::PayloadAt::WParam, length));
  return 0;
}

}  // namespace zel
