// The commit of a name typed or chosen in the inline editor: the entry takes it, and in the
// karaoke queue the saved singers follow (a rename everywhere on request, a respelling of the
// entry's own singer without asking).
#include <QLineEdit>
#include <QListWidget>

#include "app/shell/formwindow.h"
#include "app/panel/ctlsearch.h"
#include "app/shell/mdlapi.h"
#include "platform/core/text.h"
#include "app/widgets/enginelistview.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

const QString kNoSinger = QStringLiteral("Unknown Singer");

std::u16string wide(const QString& s) { return s.toStdU16String(); }

QString storedName(int32_t singer) {
  char16_t buf[kZelSingerNameUnits] = {};
  if (sngGetSinger(singer, buf, nullptr, 0) < 0) return {};
  return m::TrimBlanks(QString::fromStdU16String(std::u16string(plat::u16view(buf, kZelSingerNameUnits))));
}

QString quoted(const QString& s) { return u'"' + s + u'"'; }

}  // namespace

void ctlSearch::DoQueueSingerRename(const QString& typed, int32_t row, int32_t listNo) {
  const char* const kProc = "DoQueueSingerRename";
  // The editor first: the list may hold the focus, and its loss must find no open edit.
  trapStep(kProc, __LINE__, [&] {
    txtEditSinger->hide();
    lstEditSinger->hide();
  });
  QString name = typed.left(kEditSingerLength);
  if (name.isEmpty() || (listNo == 0 && name.startsWith(u'['))) name = kNoSinger;
  widgets::EngineListView* list = listNo == 0 ? lstQueue : listNo == 1 ? lstRequests : nullptr;
  if (!list || row < 0) {
    editList = nullptr;
    editListNo = -1;
    return;
  }
  QString old;
  trapStep(kProc, __LINE__, [&] { old = readQueueEntry(listNo, row).singer; });
  auto writeEntry = [&](const QString& singer) {
    // Key 255 lies outside the store's range: the entry keeps its key, title and message.
    const std::u16string s = wide(singer);
    queEditSong(listNo, row, nullptr, s.c_str(), nullptr, 255, 0);
    queSave(listNo);
  };
  trapStep(kProc, __LINE__, [&] { writeEntry(name); });
  trapStep(kProc, __LINE__, [&] {
    list->selectionModel()->setCurrentIndex(list->cells()->index(row, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  });
  if (listNo == 0 && name != kNoSinger) {
    int32_t newId = -1, oldId = -1;
    trapStep(kProc, __LINE__, [&] {
      newId = sngGetSingerID(wide(name).c_str());
      oldId = sngGetSingerID(wide(old).c_str());
    });
    if (oldId >= 0 && newId < 0) {
      trapStep(kProc, __LINE__, [&] {
        UpdateList(0);
        const QString text =
            QStringLiteral("You have changed the name of a Saved Singer. Do you wish to rename this singer Globally?\r\n"
                           "Otherwise we will use the new name just for the Karaoke Queue, without saving ") +
            quoted(name) + QStringLiteral(".\r\n\r\nClick \"Yes\" to Rename ") + quoted(old) + QStringLiteral(" to ") +
            quoted(name) +
            QStringLiteral(" Globally\r\n\r\nClick \"No\" to use this Unsaved Singer name just for the Karaoke Queue");
        const QString footer = QStringLiteral("Hint: If you wish to save ") + quoted(name) +
                               QStringLiteral(" as a New Singer, choose \"No\", then click the \"Save Singer/Song\" "
                                              "button to the right");
        ++editBoxes_;
        const int32_t answer =
            zelMessage(FormHandle::of(window()), text.toUtf8().constData(), "Renaming Existing Singer", 0,
                       "Singer Name Change", "", 1, footer.toUtf8().constData(), 0);
        if (answer == 1) {
          // The store refuses names its rules forbid: the host is told why instead of nothing.
          if (m::ValidateSingerName(name, 1, oldId) == 1 && sngEditSinger(oldId, wide(name).c_str()) < 0) {
            const QString why = QStringLiteral("The Saved Singer ") + quoted(old) +
                                QStringLiteral(" could not be renamed to ") + quoted(name) + u'.';
            zelMessage(FormHandle::of(window()), why.toUtf8().constData(), "Renaming Existing Singer", 1, "", "", 0,
                       "", 0);
          }
          LoadSingers();
        }
        --editBoxes_;
      });
    } else if (newId >= 0) {
      trapStep(kProc, __LINE__, [&] {
        const QString stored = storedName(newId);
        if (stored.compare(name, Qt::CaseInsensitive) != 0 || stored == name) return;
        if (newId == oldId) {
          // The entry's own singer respelt: everywhere, without asking.
          sngEditSinger(newId, wide(name).c_str());
          LoadSingers();
        } else {
          // Another saved singer's name in another case names that singer as saved.
          writeEntry(stored);
        }
      });
    }
  }
  trapStep(kProc, __LINE__, [&] {
    lstEditSinger->clear();
    editAutoCommit = 0;
    list->setFocus();
  });
  trapStep(kProc, __LINE__, [&] {
    if (listNo == 0) {
      UpdateList(0);
      lstQueue_ItemClick();
    } else {
      lstRequests->viewport()->update();
      lstRequests_ItemClick();
    }
  });
  resetEditTarget();
}

}  // namespace zel::app
