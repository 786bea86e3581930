#pragma once
// The main window as far as the engine's reports go: they reach the main window's dispatch through
// a registered window, and the dispatch hands them to the playlist player or the list panel the
// test sets; there are no decks.
#include "app/shell/maindispatch.h"
#include "engine/core/messages.h"
#include "platform/window/window.h"

namespace apptest {

class DispatchHost : public zel::app::MainWindowHost {
 public:
  DispatchHost() : dispatch(*this) {
    window = plat::registerWindow([this](const plat::WindowEvent& e) -> intptr_t {
      return dispatch.handle(e.msg, e.wParam, e.lParam, e.payloadBytes());
    });
    dispatch.install();
    zel::setMessageWindow(window);
  }
  ~DispatchHost() override {
    zel::setMessageWindow(0);
    plat::unregisterWindow(window);
  }
  int32_t deckCount() override { return 0; }
  zel::app::DeckLine* deck(int32_t) override { return nullptr; }
  zel::app::PlaylistPlayer* playlist() override { return player; }
  zel::app::ListPanel* searchPanel() override { return panel; }
  zel::app::RequestServiceWindow* requestService() override { return nullptr; }
  zel::app::TriggerSettingsWindow* triggerSettings() override { return nullptr; }
  zel::app::KaraokeOutput* karaokeOutput() override { return nullptr; }
  void AddWebRequest(std::string_view) override {}
  void doHScroll(intptr_t, intptr_t) override {}
  void updatePreviewLabel(int32_t) override {}
  void InitDND(int32_t) override {}
  void startMenuIgnore() override {}
  void stopMenuIgnore() override {}

  zel::app::PlaylistPlayer* player = nullptr;
  zel::app::ListPanel* panel = nullptr;
  plat::WindowHandle window = 0;
  zel::app::MainDispatch dispatch;
};

}  // namespace apptest
