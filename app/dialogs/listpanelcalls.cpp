/*
 * Forwards calls from other dialogs to whichever list panel mdlAPI::SearchPanel points to, testing
 * the pointer on each call because the panel may not be loaded yet. Reading the indexer state
 * takes a further test for its record, and the host window falls back to the main form.
 */
#include "app/dialogs/listpanelcalls.h"

#include <atomic>

#include "app/shell/mdlapi.h"
#include "app/shell/panels.h"

namespace zel::app::listpanel {

namespace m = mdlAPI;

void updateStatus(int32_t onOff, const QString& text) {
  if (m::SearchPanel) m::SearchPanel->updateStatus(onOff, text);
}

void setAddr(const QString& address) {
  if (m::SearchPanel) m::SearchPanel->setAddr(address);
}

void LoadRequests() {
  if (m::SearchPanel) m::SearchPanel->LoadRequests();
}

void UpdateList(int32_t pictureChanged) {
  if (m::SearchPanel) m::SearchPanel->UpdateList(pictureChanged);
}

void newWebPic(const QString& name, bool isNew) {
  if (m::SearchPanel) m::SearchPanel->newWebPic(name, isNew);
}

// Each field is loaded atomically on its own, so active and songs may come from different moments.
IndexState indexState() {
  IndexState s;
  if (!m::SearchPanel) return s;
  const IndexStatus* st = m::SearchPanel->indexStatus();
  if (!st) return s;
  // The indexer thread writes the record while we read it.
  s.active = std::atomic_ref<int32_t>(const_cast<int32_t&>(st->active)).load();
  s.songs = std::atomic_ref<int32_t>(const_cast<int32_t&>(st->fileCount)).load();
  return s;
}

QWidget* hostWindow() { return m::SearchHost ? m::SearchHost : m::MainForm; }

}  // namespace zel::app::listpanel
