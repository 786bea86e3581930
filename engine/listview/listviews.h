#pragma once
// The list views the engine paints: which ones, which header stays resizable under the column
// lock, which one is the search list, the sort marks of their headers, and the engine messages
// their clicks and label edits become. The program's side of each list view comes through the
// hooks it installs (zelSetListViewHooks).
//
// UI thread only.
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "engine/zel_listview.h"
#include "platform/gfx/surface.h"

namespace zel {

class ListViews {
 public:
  static ListViews& global();

  int32_t setListViewProc(ZelWindow listView, bool isSearchList, bool exemptFromLock);
  int32_t restoreListViewProc(ZelWindow listView);
  int32_t setHooks(const ZelListViewHooks* hooks);
  const ZelListViewHooks& hooks() const { return hooks_; }

  int32_t setSelColors(uint32_t selectedText, uint32_t selectedBack, uint32_t normalText,
                       int32_t fontSize, bool colorByType, uint32_t karaokeColour, uint32_t videoColour);
  int32_t setPlaylistFontSize(int32_t size);
  int32_t setTitles(int32_t flag);
  int32_t setPlaylistTitles(int32_t flag);
  int32_t setLock(bool on);
  bool locked() const { return lock_; }
  int32_t setColumnText(ZelWindow listView, int32_t column, const char* text);
  int32_t setColumnSort(ZelWindow listView, int32_t column, bool descending);
  // 0 none, 1 sorted up, 2 sorted down.
  int sortMark(ZelWindow listView, int32_t column) const;
  // Whether the user may change the header's column widths now.
  bool columnsResizable(ZelWindow listView) const;

  bool painted(ZelWindow listView) const { return views_.count(listView) != 0; }
  // The user data of the list view's parent.
  int listIdOf(ZelWindow listView) const;
  ZelWindow parentOf(ZelWindow window) const;
  ZelWindow searchList() const { return searchList_; }

  int32_t paintCells(ZelWindow listView, plat::Surface& picture, const ZelListCell* cells, int32_t count);
  int32_t paintHeader(ZelWindow listView, plat::Surface& picture, const ZelFontSpec* font,
                      const ZelHeaderItem* items, int32_t count);
  int32_t headerRightClick(ZelWindow listView, int32_t column);
  int32_t emptyClick(ZelWindow listView);
  int32_t labelEditEnd(ZelWindow listView, const char* text);

  // The song search's hook on the search list.
  static void searchListAction(int action);

  void resetForTesting();

 private:
  ListViews() = default;
  void applyLock(ZelWindow listView);
  void applyLockToAll();

  ZelListViewHooks hooks_{};
  struct View {
    std::map<int32_t, int> sortMarks;
  };
  std::map<ZelWindow, View> views_;
  ZelWindow exempt_ = 0;
  ZelWindow searchList_ = 0;
  bool lock_ = true;
};

}  // namespace zel
