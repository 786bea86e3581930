// Guests' messages on queue and request entries: the "View / Reply Msg" buttons with their
// highlight, and the item menu's reply and delete commands.
#include <QAction>
#include <QPushButton>

#include "app/panel/ctlsearch.h"
#include "app/panel/ctltabstrip.h"
#include "app/shell/mdlapi.h"
#include "app/widgets/enginelistview.h"

namespace zel::app {

namespace m = mdlAPI;

void ctlSearch::buildMessages() {
  for (int i = 0; i < 2; ++i) {
    cmdReplyMessage[static_cast<size_t>(i)]->setEnabled(false);
    cmdReplyMessage[static_cast<size_t>(i)]->show();
    connect(cmdReplyMessage[static_cast<size_t>(i)], &QPushButton::clicked, this, [this, i] { cmdReplyMessage_Click(i); });
  }
  connect(nmMessageReply, &QAction::triggered, this, [this] { nmMessageReply_Click(); });
  connect(nmMessageDelete, &QAction::triggered, this, [this] { nmMessageDelete_Click(); });
  replyMessage = [](int32_t list, int32_t index) {
    if (formFactories().guestMessage) formFactories().guestMessage(list, index);
  };
}

void ctlSearch::updateReplyButton(int32_t Index) {
  if (Index != 0 && Index != 1) return;
  widgets::EngineListView* view = Index == 0 ? lstQueue : lstRequests;
  const int32_t row = selectedRow(view);
  RequestServiceWindow* server = requestServiceWindow();
  const bool on = server && row >= 0 && queIsMessage(Index, row) > 0 && server->webAppRunning() == 1;
  QPushButton* b = cmdReplyMessage[static_cast<size_t>(Index)];
  ShapeWidget* shape = shMessage[static_cast<size_t>(Index)];
  b->setProperty("Tag", QString::number(row >= 0 ? row + 1 : 0));
  // Only a change touches them; the layout puts the button inside its frame, green-faced.
  if (b->isEnabled() == on && shape->isHidden() == !on) return;
  b->setEnabled(on);
  shape->setVisible(on);
  Form_Resize(0);
}

void ctlSearch::cmdReplyMessage_Click(int32_t Index) {
  if (Index != 0 && Index != 1) return;
  // The selection as it is now: the button's Tag is only as fresh as the last button update.
  const int32_t row = selectedRow(Index == 0 ? lstQueue : lstRequests);
  if (row < 0) return;
  if (replyMessage) replyMessage(Index, row);
}

void ctlSearch::nmMessageReply_Click() {
  const int32_t tab = currentTab();
  if (tab != 1 && tab != 3) return;
  cmdReplyMessage_Click(tab == 1 ? 0 : 1);
}

void ctlSearch::nmMessageDelete_Click() {
  const char* const proc = "nmMessageDelete_Click";
  auto s = [&](const std::function<void()>& step) { trapStep(proc, __LINE__, step); };
  const int32_t list = currentTab() == 1 ? 0 : 1;
  widgets::EngineListView* view = list == 0 ? lstQueue : lstRequests;
  const int32_t row = selectedRow(view);
  if (row < 0) return;
  // No title, no singer and key 255: the store leaves them as they are.
  s([&] { queEditSong(list, row, nullptr, nullptr, ZEL_QUE_DELETE_MESSAGE, 255, 0); });
  s([&] { queSave(list); });
  s([&] {
    if (list == 0) lstQueue_ItemClick();
    else lstRequests_ItemClick();
  });
  s([&] { view->viewport()->update(); });
}

}  // namespace zel::app
