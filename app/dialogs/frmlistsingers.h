#pragma once
// "Manage Singers": every saved singer with the date first added, the songs and whether a
// picture is kept, sorted by name, date or songs; the checked singers are deleted with their
// songs and pictures in one step. Rows are known by the singer's name, looked up again at the
// deletion, since singers added meanwhile move the store's indexes.
#include <QDialog>
#include <QString>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace widgets {
class SurfaceWidget;
}

namespace zel::app {

class FormHandle;

namespace dialogs {
class ClickLabel;
}

class frmListSingers : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 665, kHeight = 332;
  static constexpr int64_t kNewSingerSeconds = 86400;
  enum Column { kName = 0, kDate = 1, kSongs = 2, kCreated = 3, kPicture = 4, kSongKey = 5 };

  explicit frmListSingers(QWidget* owner = nullptr);
  ~frmListSingers() override;

  static void showFor(QWidget* owner);

  // --- the handlers, callable without clicking ---
  void Form_Load();
  void LoadList();
  void lblSort_Click(int index);
  void opSort_Click(int index);
  void lstSingers_ItemClick(QTreeWidgetItem* row);
  void lstSingers_ItemCheck();
  void cmdSelect_Click(int index);
  void cmdDelete_Click();
  void cmdClose_Click();

  // The option chosen: 0 name, 1 date (newest first), 2 songs.
  int sortOption() const;
  // The rows' names in the order shown, and those checked.
  QStringList rowNames() const;
  QStringList checkedNames() const;
  void setChecked(const QString& name, bool on);

  // Seconds since 1970 UTC; tests put their own clock.
  std::function<int64_t()> now;

  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  std::array<QRadioButton*, 3> opSort{};
  std::array<dialogs::ClickLabel*, 3> lblSort{};
  QTreeWidget* lstSingers = nullptr;
  widgets::SurfaceWidget* pThumb = nullptr;
  QPushButton* cmdDelete = nullptr;
  QLabel* Label3 = nullptr;
  std::array<QPushButton*, 3> cmdSelect{};
  QFrame* Line1 = nullptr;
  QPushButton* cmdClose = nullptr;
  QTimer tmrOnScreen;

 private:
  void buildControls();
  void sortBy(int option);
  void clearThumb();
  bool anyChecked() const;

  std::unique_ptr<FormHandle> handle_;
  bool loading_ = false;
  bool themed_ = false;
};

}  // namespace zel::app
