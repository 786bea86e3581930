// Guests' pictures waiting for review in the data folder's "Profiles/WebTemp": the "New Singer
// Pics" button lights while one waits, and opens the review.
#include <QDir>
#include <chrono>
#include <filesystem>
#include <QLabel>
#include <QPushButton>

#include "app/panel/ctlsearch.h"
#include "app/panel/ctltabstrip.h"
#include "app/shell/mdlapi.h"
#include "app/widgets/enginelistview.h"

namespace zel::app {

namespace m = mdlAPI;

bool ctlSearch::picturesWaiting() {
  namespace fs = std::filesystem;
  const QString folder = m::DataFolder + QStringLiteral("/Profiles/WebTemp");
  std::error_code ec;
  const fs::file_time_type stamp = fs::last_write_time(fs::path(folder.toStdString()), ec);
  std::optional<fs::file_time_type> now;
  if (!ec) now = stamp;
  // A folder whose entries changed has a new modification time; one that changed within the last
  // seconds may change again within the same tick of the file system's clock, so it is listed
  // until its time is older than that.
  const bool settled = now && *now < fs::file_time_type::clock::now() - std::chrono::seconds(2);
  if (settled && now == webTempStamp) return webTempWaiting;
  ++newPicListings;
  // An unreadable folder counts as none waiting.
  const QDir dir(folder);
  webTempWaiting = !dir.entryList({QStringLiteral("*.jpg")}, QDir::Files).isEmpty();
  webTempStamp = settled ? now : std::nullopt;
  return webTempWaiting;
}

void ctlSearch::tmrChecknewPic_Timer() {
  trapStep("tmrChecknewPic_Timer", __LINE__, [&] {
    const int32_t row = selectedRow(lstSingers);
    if (row >= 0 && m::WebPictureExists(lstSingers->cells()->cellText(row, 0)) != 0) Shape1->show();
  });
  trapStep("tmrChecknewPic_Timer", __LINE__, [&] {
    const bool waiting = picturesWaiting();
    if (cmdNewPics->isEnabled() == waiting) return;
    cmdNewPics->setEnabled(waiting);
    shNewPics->setVisible(waiting);
    ++newPicLayouts;
    Form_Resize(0);
  });
}

void ctlSearch::cmdNewPics_Click() {
  trapStep("cmdNewPics_Click", __LINE__, [&] {
    preStop();
    if (stopPlaylistPreview && m::Options.PlaylistPlayerShown == 1) stopPlaylistPreview();
  });
  trapStep("cmdNewPics_Click", __LINE__, [&] { ctlTabStrip1->FlashRed(0); });
  trapStep("cmdNewPics_Click", __LINE__, [&] {
    if (reviewingPictures) return;
    reviewingPictures = true;
    if (showNewPictures) showNewPictures();
    reviewingPictures = false;
  });
  // The review may have given singers new pictures: the saved singers show them, whatever list
  // is selected.
  trapStep("cmdNewPics_Click", __LINE__, [&] { LoadSingers(); });
}

void ctlSearch::buildPictures() {
  Shape1 = new ShapeWidget(pSingerExtra, QColor(0xE0, 0xE0, 0x00), Qt::transparent, 2);
  Shape1->setObjectName(QStringLiteral("Shape1"));
  Shape1->setGeometry(pThumbnail->geometry().adjusted(-2, -2, 2, 2));
  Shape1->setAttribute(Qt::WA_TransparentForMouseEvents);
  Shape1->hide();
  cmdNewPics->setEnabled(false);
  cmdNewPics->show();
  connect(cmdNewPics, &QPushButton::clicked, this, [this] { cmdNewPics_Click(); });
  showNewPictures = [this] {
    if (formFactories().newPictures) formFactories().newPictures(window());
  };
}

}  // namespace zel::app
