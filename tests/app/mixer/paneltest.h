/*
 * Builds a mixer panel whose outward calls land in plain vectors and fields instead of the
 * program, and sends Qt mouse events to its parts. RecordedPanel clears the stored state, creates
 * the panel and then sets the hooks in `outside`; a test drives the panel and reads `sent`,
 * `bands` and `calls`, which keep the order of the calls. The options are globals shared with the
 * panel, so clearPanelState runs both before the panel exists and after it is gone. Init is left
 * to the test, since some cases start from the panel as created.
 */
#pragma once
// What the mixer section's tests share: the panel with every call outside it recorded, the
// settings and presets it keeps cleared before each test, and mouse input sent to its zones.
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <cstdio>
#include <tuple>
#include <vector>

#include "app/mixer/ctlmain.h"
#include "app/mixer/eqpresets.h"
#include "app/mixer/mixerzone.h"
#include "app/shell/mdlapi.h"
#include "app/shell/programoptions.h"
#include "tests/app/mixer/mixertest.h"

namespace paneltest {

namespace m = zel::app::mdlAPI;

using Levels = std::tuple<float, float, float>;

// The panel's settings and the presets file gone, the options at their defaults.
inline void clearPanelState() {
  // A deleted key makes the next Init fall back to its default, such as joint on or a fader at
  // 219, where a stored 0 would count as a choice.
  for (const char16_t* key : {u"Joint", u"Mute", u"Fader 1", u"Fader 2", u"Fader 3", u"Show Karaoke"})
    zelDelReg(u"Settings", key);
  std::remove(zel::app::EqPresetFile::inDataFolder().path().c_str());
  m::Options = {};
  zel::app::resetToDefaults(m::Options, 12);
  m::MenuOpen = 0;
  m::OptionsStartPage = 0;
}

// The hooks capture `this`, so an instance must stay at the address where it was built and must
// not be copied or moved.
struct RecordedPanel {
  RecordedPanel() {
    shelltest::ensureApp();
    shelltest::ensureEngine();
    clearPanelState();
    host = new QWidget;
    p = new zel::app::ctlMain(host);
    auto& o = p->outside;
    o.setMainVol = [this](float l, float r, float h) {
      sent.emplace_back(l, r, h);
      return 0;
    };
    o.setEQ = [this](int32_t band, float value) {
      bands.emplace_back(band, value);
      return 0;
    };
    o.mainInit = [this](ZelDC target) {
      meterTarget = target;
      return 0;
    };
    o.stopDisplays = [this] {
      ++displaysStopped;
      return 0;
    };
    o.lockItUp = [this] {
      calls.push_back("lock");
      return 0;
    };
    // Makes a hook that logs a fixed name; it keeps only the pointer, so pass string literals.
    auto record = [this](const char* what) { return [this, what] { calls.push_back(what); }; };
    o.clickMainWindow = record("click");
    o.mainUpdate = [this](int32_t force) { calls.push_back("update " + std::to_string(force)); };
    o.searchPreStop = record("searchPreStop");
    o.playlistPreStop = record("playlistPreStop");
    o.optionsVisible = [this] { return optionsShown; };
    o.showOptions = record("options");
    o.showMainLayout = record("layout");
    o.showTriggerSettings = record("trigger");
    o.showAbout = record("about");
    o.launchHelp = record("help");
    o.agcVisible = [] { return false; };
    o.showAGC = record("agc");
    o.cdgSet = record("cdgSet");
    o.resetShow = record("resetShow");
    o.unloadAdvancedVideo = record("unloadAdvancedVideo");
    o.monitorCount = [this] { return monitors; };
    o.getInput = [this](const QString& prompt, const QString& text, const QString& title) {
      prompts.push_back({prompt, text, title});
      if (typed.empty()) return QString();
      const QString t = typed.front();
      typed.erase(typed.begin());
      return t;
    };
    o.popup = [this](QMenu* menu, QPoint at) {
      popped = menu;
      poppedAt = at;
    };
  }
  // Deleting the host deletes the panel with it; clearing comes second so that nothing stored on
  // the way out reaches the next test.
  ~RecordedPanel() {
    delete host;
    clearPanelState();
  }
  zel::app::ctlMain* operator->() { return p; }
  // focusWidget remembers the child that last asked for the focus, even while the host is hidden
  // or inactive.
  bool panelHasKeys() const { return host->focusWidget() == p; }
  // Levels run from 0 to 2, so -1 shows that nothing was sent.
  Levels last() const { return sent.empty() ? Levels{-1, -1, -1} : sent.back(); }

  struct Prompt {
    QString prompt, text, title;
  };
  QWidget* host = nullptr;  // the panel's parent, whose focus child tells where the keys go
  zel::app::ctlMain* p = nullptr;
  std::vector<Levels> sent;
  std::vector<std::pair<int32_t, float>> bands;
  std::vector<std::string> calls;
  std::vector<Prompt> prompts;
  std::vector<QString> typed;  // what the name prompt answers, in turn ("" cancels)
  ZelDC meterTarget = 0;
  int displaysStopped = 0;
  bool optionsShown = false;
  int32_t monitors = 1;
  QMenu* popped = nullptr;
  QPoint poppedAt;
};

// A mouse event sent straight to a widget (no grab, no window needed).
inline void mouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button,
                  Qt::MouseButtons held = Qt::NoButton) {
  QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}
// Qt counts the pressed button among the held ones at a press, and no longer at its release.
inline void press(QWidget* w, QPointF at, Qt::MouseButton b = Qt::LeftButton) {
  mouse(w, QEvent::MouseButtonPress, at, b, b);
}
inline void moveHeld(QWidget* w, QPointF at, Qt::MouseButton b = Qt::LeftButton) {
  mouse(w, QEvent::MouseMove, at, Qt::NoButton, b);
}
inline void release(QWidget* w, QPointF at, Qt::MouseButton b = Qt::LeftButton) {
  mouse(w, QEvent::MouseButtonRelease, at, b, Qt::NoButton);
}
inline void doubleClick(QWidget* w, QPointF at) {
  mouse(w, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
}

inline bool sameFace(const QPixmap& a, const QPixmap& b) { return a.toImage() == b.toImage(); }

}  // namespace paneltest
