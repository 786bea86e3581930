// The master section's equaliser: the ten band handles, their gestures, the menu and the presets.
#include <QAction>
#include <QMenu>
#include <algorithm>

#include "app/mixer/ctlmain.h"
#include "app/mixer/eqpresets.h"
#include "app/mixer/mixerzone.h"
#include "app/shell/formwindow.h"
#include "app/shell/mdlapi.h"
#include "app/shell/vbmath.h"
#include "engine/zel.h"
#include "app/widgets/captions.h"
#include "app/widgets/markedclick.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

// The tag a band carries while a left-button drag is on; capEQ_MouseMove ignores a band without
// it, and the release clears it.
const QString kMarkDragging = QStringLiteral("1");
const std::string kLive = EqPresetFile::kLiveSection;

double clampTo(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Ignores case, so the live section stays out of the preset menus however its name is capitalised
// in the file.
bool isLive(const std::string& name) {
  return QString::fromStdString(name).compare(QLatin1String(EqPresetFile::kLiveSection), Qt::CaseInsensitive) == 0;
}

}  // namespace

// Integer division turns 17-pixel columns starting at x = 4 into bands: x = 21 gives 17 / 17 =
// band 1. The right edge needs the clamp, as x = 174 gives 170 / 17 = 10, which becomes band 9.
int32_t ctlMain::bandOfX(double x) {
  const int32_t band = (vb::Round(x) - 4) / 17;
  return band < 0 ? 0 : (band > kBands - 1 ? kBands - 1 : band);
}

// Three pixels make one unit of the engine's value, with up as boost: position 15 sends (51 - 15)
// / 3 = 12, position 87 sends -12. Fractions from a drag are kept. Anything thrown by the call is
// dropped, so the handle stays where it was put. The live section is not written here.
void ctlMain::sendBand(int band) {
  const float value = static_cast<float>((kEqFlat - eqPos_[static_cast<size_t>(band)]) / 3.0);
  try {
    outside.setEQ(band, value);
  } catch (...) {
  }
}

// A failed write is only logged; the handles and the engine keep the new levels. The prefix names
// the calling method in the log.
void ctlMain::writeLiveEq(const std::vector<std::pair<std::string, std::string>>& keys, const QString& logPrefix) {
  EqPresetFile file = EqPresetFile::inDataFolder();
  if (!file.write(kLive, keys)) m::LogInfo(logPrefix + file.lastError());
}

void ctlMain::SetEQ(int32_t band, int32_t level) {
  if (band < 0 || band >= kBands) return;
  // The clamp comes first so that the handle, the engine and the file all get the same level: 50
  // becomes 36, which is position 15, engine value 12 and "36" in the live section.
  level = std::clamp(level, -kEqMaxLevel, kEqMaxLevel);
  eqPos_[static_cast<size_t>(band)] = kEqFlat - level;
  placeEqHandle(band);
  try {
    outside.setEQ(band, static_cast<float>(level / 3.0));
  } catch (...) {
  }
  writeLiveEq({{std::to_string(band), std::to_string(level)}}, QStringLiteral("ctlMain: SetEQ(): "));
}

// Positions can be fractional after a drag, so the level is rounded to a whole number. A band out
// of range reads as 0, the same as a flat one.
int32_t ctlMain::GetEQ(int32_t band) const {
  if (band < 0 || band >= kBands) return 0;
  return vb::Round(kEqFlat - eqPos_[static_cast<size_t>(band)]);
}

// --- gestures ---

void ctlMain::iEQBG_MouseDown(Qt::MouseButton button, QPointF pos) {
  if (button != Qt::LeftButton) return;
  const int band = bandOfX(pos.x());
  const size_t b = static_cast<size_t>(band);
  // The handle's centre goes to the pointer, and the press goes on as a press on the handle.
  eqPos_[b] = clampTo(pos.y() - kEqHalfHeight, kEqTop, kEqBottom);
  placeEqHandle(band);
  eqTag_[b] = kMarkDragging;
  sendBand(band);
  // Later moves and the release reach the background zone, not the handle; this remembers which
  // band they belong to, even when the pointer strays over another column.
  eqHandover_ = band;
  // The y passed on is measured from the handle after clamping. A press at 10 puts the handle at
  // 15 and gives an anchor of -5; moving the pointer to 20 then gives 15 + 5 + 5 = 25, so the
  // handle follows by the same 10 pixels.
  capEQ_MouseDown(band, Qt::LeftButton, pos.y() - eqPos_[b]);
}

void ctlMain::iEQBG_MouseMove(Qt::MouseButtons buttons, QPointF pos) {
  if (eqHandover_ < 0) return;
  // The handle has moved since the last event, so the offset is taken from its present position
  // each time.
  capEQ_MouseMove(eqHandover_, buttons, pos.y() - eqPos_[static_cast<size_t>(eqHandover_)]);
}

void ctlMain::iEQBG_MouseUp(Qt::MouseButton button, QPointF, QPoint globalPos) {
  if (eqHandover_ >= 0) {
    const int band = eqHandover_;
    // Only the left release ends the handover. A right release in mid-drag opens the menu through
    // capEQ_MouseUp and leaves the drag on.
    if (button == Qt::LeftButton) eqHandover_ = -1;
    capEQ_MouseUp(band, button, globalPos);
    return;
  }
  if (button == Qt::RightButton) ShowEQMenu(globalPos);
}

void ctlMain::capEQ_MouseDown(int band, Qt::MouseButton button, double y) {
  if (button != Qt::LeftButton) return;
  eqTag_[static_cast<size_t>(band)] = kMarkDragging;
  // One anchor serves all the bands: the point of the handle that was gripped, which the drag
  // keeps under the pointer.
  anchor_ = vb::Round(y);
}

void ctlMain::capEQ_MouseMove(int band, Qt::MouseButtons buttons, double y) {
  const size_t b = static_cast<size_t>(band);
  if (!(buttons & Qt::LeftButton) || eqTag_[b] != kMarkDragging) return;
  // As y is relative to the handle, position plus y is the pointer's place on the panel. Movement
  // past an end is therefore not accumulated, and the handle picks up again once the pointer comes
  // back.
  eqPos_[b] = clampTo(eqPos_[b] + y - anchor_, kEqTop, kEqBottom);
  placeEqHandle(band);
  sendBand(band);
}

void ctlMain::capEQ_MouseUp(int band, Qt::MouseButton button, QPoint globalPos) {
  if (button == Qt::LeftButton) {
    eqTag_[static_cast<size_t>(band)].clear();
    anchor_ = 0;
  } else if (button == Qt::RightButton) {
    ShowEQMenu(globalPos);
  }
}

void ctlMain::EQ_DblClick(QPointF pos, int mark) {
  if (pos.x() < 4 || pos.x() > 174 || pos.y() < 16 || pos.y() > 96) return;
  const int band = bandOfX(pos.x());
  // A reference into eqPos_, so placeEqHandle and sendBand below see the change. A wheel step is
  // one pixel, a third of an engine unit; a plain double click returns the band to flat.
  double& p = eqPos_[static_cast<size_t>(band)];
  if (mark == widgets::MarkedClickEvent::kWheelForward) p = std::max<double>(kEqTop, p - 1);
  else if (mark == widgets::MarkedClickEvent::kWheelBack) p = std::min<double>(kEqBottom, p + 1);
  else if (mark == 0) p = kEqFlat;
  placeEqHandle(band);
  sendBand(band);
  setFocus();
}

// --- the menu ---

std::vector<std::string> ctlMain::offeredPresets() const {
  std::vector<std::string> out;
  for (const std::string& name : EqPresetFile::inDataFolder().sectionNames())
    if (!name.empty() && !isLive(name)) out.push_back(name);
  return out;
}

// Rebuilds both submenus from the file each time, so presets saved or deleted since the last
// showing are reflected. With no presets, both entries stay disabled.
void ctlMain::prepareEQMenu() {
  for (QMenu* menu : {mnuLoadSavedMenu, mnuDelSavedMenu})
    for (QAction* a : menu->actions())
      if (a != mnuSaved0 && a != mnuDelete0) {
        // actions() returns a list by value, so removing inside the loop does not upset it.
        // Deletion is deferred because an action may still be delivering its triggered signal.
        menu->removeAction(a);
        a->deleteLater();
      }
  mnuLoadSaved->setEnabled(false);
  mnuDelSaved->setEnabled(false);
  int i = 0;
  for (const std::string& name : offeredPresets()) {
    ++i;
    // A name the user gave: every "&" in it shows.
    const QString caption = widgets::literalCaption(EqPresetFile::displayName(name));
    QAction* load = mnuLoadSavedMenu->addAction(caption);
    load->setObjectName(QStringLiteral("mnuSaved_%1").arg(i));
    // The stored name is captured by value: the loop's reference ends with the loop, and the
    // caption is altered for display, so it could not be used to find the section.
    connect(load, &QAction::triggered, this, [this, name] { LoadEQPreset(name); });
    QAction* del = mnuDelSavedMenu->addAction(caption);
    del->setObjectName(QStringLiteral("mnuDelete_%1").arg(i));
    connect(del, &QAction::triggered, this, [this, name] { mnuDelete_Click(name); });
    mnuLoadSaved->setEnabled(true);
    mnuDelSaved->setEnabled(true);
  }
  mnuSaved0->setVisible(false);
  mnuDelete0->setVisible(false);
  mnuDB0->setChecked(m::Options.EqDbRange == 0);
  mnuDB1->setChecked(m::Options.EqDbRange == 1);
}

void ctlMain::ShowEQMenu(QPoint globalPos) {
  prepareEQMenu();
  outside.popup(mnuEQ, globalPos);
}

void ctlMain::LoadEQPreset(const std::string& name) {
  const EqPresetFile file = EqPresetFile::inDataFolder();
  std::vector<std::pair<std::string, std::string>> live;
  for (int band = 0; band < kBands; ++band) {
    const std::string key = std::to_string(band);
    // The file may hold any number, so the level is limited before it becomes a position; 0, flat,
    // is passed as the fallback.
    const int32_t level = std::clamp(file.integer(name, key, 0), -kEqMaxLevel, kEqMaxLevel);
    eqPos_[static_cast<size_t>(band)] = kEqFlat - level;
    placeEqHandle(band);
    sendBand(band);
    live.emplace_back(key, std::to_string(level));
  }
  // Written once after the loop, with the clamped levels, where calling SetEQ for each band would
  // write the file ten times.
  writeLiveEq(live, QStringLiteral("ctlMain: LoadEQPreset(): "));
}

void ctlMain::mnuDelete_Click(const std::string& name) {
  const QByteArray text = (QStringLiteral("Delete Equalizer Preset \"") + EqPresetFile::displayName(name) +
                           QStringLiteral("\"?"))
                              .toUtf8();
  // Only an answer of 1 deletes. The handles and the live section are left alone, so a preset in
  // use goes on sounding after its section is removed.
  if (zelMessage(ownerWindow(), text.constData(), "Confirm Delete", 0, "", "Delete EQ Preset", 1, "", 0) != 1)
    return;
  EqPresetFile file = EqPresetFile::inDataFolder();
  if (!file.removeSection(name)) m::LogInfo(QStringLiteral("ctlMain: mnuDelete_Click(): ") + file.lastError());
}

void ctlMain::mnuEQFlat_Click() {
  std::vector<std::pair<std::string, std::string>> live;
  for (int band = 0; band < kBands; ++band) {
    eqPos_[static_cast<size_t>(band)] = kEqFlat;
    placeEqHandle(band);
    try {
      outside.setEQ(band, 0.0f);
    } catch (...) {
    }
    live.emplace_back(std::to_string(band), "0");
  }
  writeLiveEq(live, QStringLiteral("ctlMain: mnuEQFlat_Click(): "));
}

void ctlMain::mnuDB_Click(int index) {
  // The choice is stored and saved, then the two marks are set so that one at most is checked. No
  // band is sent again here.
  m::Options.EqDbRange = index;
  saveOptions();
  mnuDB0->setChecked(index == 0);
  mnuDB1->setChecked(index == 1);
}

void ctlMain::mnuSavePreset_Click() {
  const QString prefix = QStringLiteral("ctlMain: mnuSavePreset_Click(): ");
  QString offered = QStringLiteral("My Saved EQ");
  // Repeats until a preset is saved or an empty name is given. Each "continue" in the switch
  // restarts this loop, so a refused name brings the prompt back.
  for (;;) {
    const QString typed = outside.getInput(QStringLiteral("Preset Name:"), offered, QStringLiteral("Save EQ Settings"));
    const QString name = typed.trimmed();
    // The next prompt offers what was typed.
    offered = typed;
    switch (checkPresetName(name)) {
      case PresetNameCheck::kEmpty:
        return;
      case PresetNameCheck::kReserved:
        zelMessage(ownerWindow(),
                   "The name \"Default\" is reserved to store the current settings. Please choose a different name.",
                   "Reserved Name", 1, "", "", 0, "", 0);
        continue;
      case PresetNameCheck::kInvalid:
        zelMessage(ownerWindow(), "Please choose a name without [ or ] or control characters.", "Invalid Name", 1,
                   "", "", 0, "", 0);
        continue;
      case PresetNameCheck::kOk:
        break;
    }
    const std::string section = name.toStdString();
    EqPresetFile file = EqPresetFile::inDataFolder();
    // A preset exists when its section has the key "0".
    QString first = QString::fromStdString(file.text(section, "0").value_or("NA")).left(9).trimmed();
    if (first != QStringLiteral("NA") &&
        zelMessage(ownerWindow(), "Overwrite existing preset?", "Confirm Overwrite", 0, "", "Overwrite EQ Preset", 1,
                   "", 0) != 1)
      continue;
    std::vector<std::pair<std::string, std::string>> keys;
    for (int band = 0; band < kBands; ++band) keys.emplace_back(std::to_string(band), std::to_string(GetEQ(band)));
    if (!file.write(section, keys)) m::LogInfo(prefix + file.lastError());
    // The live section gets the same levels, including those set by dragging, which the gestures
    // send only to the engine. It is tried even if writing the preset failed.
    if (!file.write(kLive, keys)) m::LogInfo(prefix + file.lastError());
    return;
  }
}

}  // namespace zel::app
