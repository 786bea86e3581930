#pragma once
// The list panel's members the request and singer dialogs call, on the panel in use
// (mdlAPI::SearchPanel); each does nothing while no list panel is loaded.
#include <QString>
#include <cstdint>

#include "engine/zel.h"

class QWidget;

namespace zel::app::listpanel {

void updateStatus(int32_t onOff, const QString& text);
void setAddr(const QString& address);
void LoadRequests();
void UpdateList(int32_t pictureChanged);
void newWebPic(const QString& name, bool isNew);
// The indexer's state as the panel follows it: active 0 idle, 1 scanning, 2 reading lengths, and
// the number of songs; both 0 while the panel has no record.
struct IndexState {
  int32_t active = 0;
  int32_t songs = 0;
};
IndexState indexState();
// The window that hosts the list panel (the main window or the separate search window).
QWidget* hostWindow();

}  // namespace zel::app::listpanel
