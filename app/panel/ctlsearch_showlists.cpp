// The show lists' side of the panel: the karaoke queue, the saved singers and the request list,
// their item commands and drag and drop. The panel's frame calls these members; what they show
// comes with the show lists. Until then they load the stores (so that shut-down saves only what
// was loaded), keep their views empty, and the side buttons follow the current tab's selection.
#include <QPushButton>

#include "app/common/picturebutton.h"
#include "app/panel/ctlsearch.h"
#include "app/panel/ctltabstrip.h"
#include "app/shell/mdlapi.h"
#include "platform/ui/enginelistview.h"
#include "platform/ui/surfacewidget.h"

namespace zel::app {

namespace m = mdlAPI;

void ctlSearch::LoadQueue() {
  m::LoadList(0);
  m::LoadList(2);
}

void ctlSearch::LoadRequests() { m::LoadList(1); }

void ctlSearch::UpdateList(int32_t) {}
void ctlSearch::RefreshReqList() {}
void ctlSearch::RefreshQueueView() {}

void ctlSearch::UpdateButtons() {
  plat::ui::EngineListView* lists[4] = {lstSearch, lstQueue, lstSongs, lstRequests};
  const int32_t tab = currentTab();
  if (tab < 0 || tab > 3) return;
  plat::ui::EngineListView* list = lists[tab];
  const bool selected = list->cells()->rowCount() > 0 && list->currentIndex().isValid();
  cmdPreview->setVisible(selected);
  if (selected) cmdPreview->raise();
  for (QPushButton* b : {cmdAddQueue, cmdAddPlaylist, cmdOpenLine, cmdDelete}) b->setEnabled(selected);
}

void ctlSearch::lstQueue_ItemClick() { preStop(); }
void ctlSearch::lstRequests_ItemClick() { preStop(); }
void ctlSearch::lstQueue_MouseUp() {}
void ctlSearch::lstRequests_MouseUp() {}
void ctlSearch::lstQueue_KeyDown(int) {}
void ctlSearch::lstRequests_KeyDown(int) {}
void ctlSearch::cmdDelete_Click() {
  preStop();
  if (currentTab() == 2) RemoveSingerSongs();
}
void ctlSearch::AddSelectionToQueueEnd() { preStop(); }
void ctlSearch::doNewRC() {}
void ctlSearch::tmrChecknewPic_Timer() {}
void ctlSearch::tmrCheckFocus_Timer() {}

int32_t ctlSearch::DoHitTest(int32_t, int32_t, int32_t) { return -1; }
void ctlSearch::ClearDH() {}
void ctlSearch::ReRegLists() {}
int32_t ctlSearch::AcceptDnD(int32_t, const char16_t*, int32_t, int32_t) { return 0; }

void ctlSearch::updateStatus(int32_t, const QString& text) {
  // The request service's state line of the "Request List" tab.
  lStatus3->setProperty("uiValue", text);
  drawStatus(lStatus3, text, 0xFFFFFF);
}

}  // namespace zel::app
