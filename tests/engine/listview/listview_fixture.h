#pragma once
// The list painting's tests: the show list and singer fixture (a fresh engine, song files made by
// the test, a recording message window) with the painter in a known state: list colours set, both
// fonts made, the list views' program side a recording stand-in whose windows have parents.
#include "tests/engine/lists/test_lists_fixture.h"
// After the engine's headers: Qt's keyword macros clash with their names.
#include "engine/index/songsearch.h"
#include "engine/listview/darkcontrols.h"
#include "engine/listview/dragdrop.h"
#include "engine/listview/listpainter.h"
#include "engine/listview/listviews.h"
#include "engine/listview/textboxes.h"
#include "tests/platform/gfxtestapp.h"

namespace lvtest {

// COLORREF of the list colours the tests pass, and the same as 0xRRGGBB.
constexpr int32_t kSelText = 0x00FFFF, kSelBack = 0x800000, kNormal = 0xFFB980;
constexpr int32_t kKaraoke = 0x80FF80, kVideo = 0xFF80FF;
constexpr uint32_t kSelTextRgb = 0xFFFF00, kSelBackRgb = 0x000080, kNormalRgb = 0x80B9FF;
constexpr uint32_t kKaraokeRgb = 0x80FF80, kVideoRgb = 0xFF80FF;

// The program's side as a table of records: every list view window has a parent window.
struct FakeListSide {
  std::map<ZelWindow, ZelWindow> parents;
  std::map<ZelWindow, int> painting;  // last paintByEngine
  std::map<ZelWindow, int> locked;    // last lockColumns
  std::vector<std::pair<ZelWindow, std::string>> columnTexts;
  std::vector<ZelWindow> repaints;
  std::vector<std::string> searchCalls;
};

inline FakeListSide& side() {
  static FakeListSide* s = new FakeListSide;
  return *s;
}

inline ZelListViewHooks fakeListHooks() {
  ZelListViewHooks h{};
  h.parentOf = [](ZelWindow w) -> ZelWindow {
    auto it = side().parents.find(w);
    return it == side().parents.end() ? 0 : it->second;
  };
  h.paintByEngine = [](ZelWindow w, int32_t on) -> int32_t {
    side().painting[w] = on;
    return 0;
  };
  h.lockColumns = [](ZelWindow w, int32_t on) { side().locked[w] = on; };
  h.setColumnText = [](ZelWindow w, int32_t, const char* t) -> int32_t {
    side().columnTexts.emplace_back(w, t);
    return 0;
  };
  h.repaint = [](ZelWindow w) { side().repaints.push_back(w); };
  h.setRedraw = [](ZelWindow, int32_t on) { side().searchCalls.push_back(on ? "redraw on" : "redraw off"); };
  h.deleteAllRows = [](ZelWindow) { side().searchCalls.push_back("delete all"); };
  return h;
}

class ListViewTest : public liststest::ListsTest {
 protected:
  void SetUp() override {
    ListsTest::SetUp();
    gfxtest::ensureGuiApp();
    side() = FakeListSide{};
    zel::ListViews::global().resetForTesting();
    zel::DragDrop::global().resetForTesting();
    zel::TextBoxes::global().resetForTesting();
    zel::DarkControls::global().resetForTesting();
    zel::SongSearch::global().resetForTesting();
    ZelListViewHooks h = fakeListHooks();
    zel::ListViews::global().setHooks(&h);
    zel::ListViews::global().setSelColors(plat::rgbFromColorRef(kSelText), plat::rgbFromColorRef(kSelBack),
                                          plat::rgbFromColorRef(kNormal), 12, true,
                                          plat::rgbFromColorRef(kKaraoke), plat::rgbFromColorRef(kVideo));
    zel::ListViews::global().setPlaylistFontSize(12);
  }
  void TearDown() override {
    zel::ListViews::global().resetForTesting();
    zel::DragDrop::global().resetForTesting();
    zel::TextBoxes::global().resetForTesting();
    zel::DarkControls::global().resetForTesting();
    zel::SongSearch::global().resetForTesting();
    ListsTest::TearDown();
  }

  // A list view window whose parent carries the list id (as zelInitListDnD or the program sets it).
  ZelWindow listView(int listId) {
    const ZelWindow parent = plat::registerWindow([](const plat::WindowEvent&) -> intptr_t { return 0; });
    const ZelWindow view = plat::registerWindow([](const plat::WindowEvent&) -> intptr_t { return 0; });
    plat::setWindowUserData(parent, listId);
    side().parents[view] = parent;
    made_.push_back(parent);
    made_.push_back(view);
    return view;
  }
  ~ListViewTest() override {
    for (ZelWindow w : made_) plat::unregisterWindow(w);
  }

  zel::CellLook cell(int listId, int row, int column, std::string_view text, zel::RowState st = {}) {
    return zel::ListPainter::global().computeCell(listId, row, column, text, st);
  }

  std::vector<ZelWindow> made_;
};

inline std::string n8(std::u16string_view s) { return plat::utf16ToUtf8(s); }

}  // namespace lvtest
