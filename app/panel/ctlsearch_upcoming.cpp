// Who sings next: after every change of the karaoke queue the panel hands the karaoke screen its
// three upcoming names and list text, the request service its copy of the queue, and sets the
// queue rows' icons.
#include <QLabel>
#include <QPainter>

#include "app/panel/ctlsearch.h"
#include "app/panel/upcominglists.h"
#include "app/shell/frmmain.h"
#include "app/shell/mdlapi.h"
#include "app/widgets/enginelistview.h"
#include "app/widgets/plaintextbox.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

// The queue rows' icons (queueRowIcon's numbers): a grey head for a guest, a gold one for a saved
// singer; a green dot for a message.
QIcon singerIcon(int index) {
  QPixmap p(16, 16);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  const QColor head = index >= 3 ? QColor(0xFF, 0xC8, 0x40) : QColor(0xA0, 0xA0, 0xA0);
  g.setPen(Qt::NoPen);
  g.setBrush(head);
  g.drawEllipse(QRectF(4.5, 1.5, 6, 6));
  g.drawRoundedRect(QRectF(2.5, 8.5, 11, 6), 3, 3);
  if (index == 2 || index == 4) {
    g.setBrush(QColor(0x30, 0xD0, 0x30));
    g.drawEllipse(QRectF(10, 0.5, 5.5, 5.5));
  }
  return QIcon(p);
}

const QIcon& queueIcon(int32_t index) {
  static const std::array<QIcon, 5> icons = {QIcon(), singerIcon(1), singerIcon(2), singerIcon(3), singerIcon(4)};
  return icons[static_cast<size_t>(std::clamp(index, 0, 4))];
}

}  // namespace

RequestServiceWindow* ctlSearch::requestServiceWindow() const {
  if (requestService) return requestService();
  frmMain* main = frmMain::instance();
  return main ? main->requestService() : nullptr;
}

void ctlSearch::UpdateList(int32_t picChanged) {
  const char* const proc = "UpdateList";
  auto s = [&](const std::function<void()>& step) { trapStep(proc, __LINE__, step); };
  if (!lstQueue) return;
  const int32_t rows = lstQueue->cells()->rowCount();
  std::vector<UpcomingEntry> queue;
  s([&] {
    queue = readUpcomingQueue();
    // The rows stand for the store's entries; a row the store lost reads as empty.
    queue.resize(static_cast<size_t>(rows));
  });
  s([&] {
    const std::array<std::u16string, 3> names = upcomingNames(queue);
    for (int32_t slot = 0; slot < 3; ++slot)
      zelSetUpcoming(slot, slot < rows ? names[static_cast<size_t>(slot)].c_str() : nullptr);
  });
  std::u16string text;
  s([&] {
    if (rows == 0) return;
    const QString header = m::TrimBlanks(
        m::GetSetting(QStringLiteral("Settings"), QStringLiteral("Karaoke Header Text"), QStringLiteral("Upcoming Singers")));
    zelSetRegInt("Karaoke SingerCount", rows);
    text = upcomingSingersText(queue, header.toStdU16String(), upcomingLayoutOf(m::KScreenLayout));
  });
  s([&] {
    queueRowIcons.assign(static_cast<size_t>(rows), 0);
    for (int32_t p = 0; p < rows; ++p) {
      const int32_t icon = queueRowIcon(queIsSingerSaved(0, p) >= 0, queIsMessage(0, p) == 1);
      queueRowIcons[static_cast<size_t>(p)] = icon;
      lstQueue->cells()->setRowIcon(p, queueIcon(icon));
    }
    lstQueue->viewport()->update();
  });
  s([&] {
    zelSetUCText(text.c_str());
    zelSetUCChanged(picChanged);
  });
  s([&] {
    if (m::ShuttingDown != 0) return;
    if (RequestServiceWindow* server = requestServiceWindow())
      server->updateServerString(QString::fromStdU16String(upcomingSingersString(queue)), false);
  });
  s([&] {
    if (indexField(indexStatus->fileCount) != 0) return;
    lArrow->show();
    lblLooking->resize(kIdleLookingWidth, lblLooking->height());
    zelSetRTFTextA(lblLooking->handle(), "Click 'Options' to choose folders to index");
    lblLooking->show();
    lstSearch->hide();
    lFeelFree->hide();
    Label2->hide();
  });
  s([&] { UpdateButtons(); });
  s([&] {
    if (lstQueue->currentIndex().isValid()) lstQueue_ItemClick();
  });
  setEnabled(true);
}

}  // namespace zel::app
