// "Open File Location..." on the desktop's file manager: a recording file manager on a bus daemon
// of the test's own gets the file's URI as one argument, also for a path holding a quote.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QThread>
#include <QUrl>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "tests/app/panel/panel_fixture.h"

namespace paneltest {
namespace {

constexpr const char* kFmService = "org.freedesktop.FileManager1";
constexpr const char* kFmPath = "/org/freedesktop/FileManager1";

// Every ShowItems call's URIs.
class RecordingFileManager : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override {
    return QStringLiteral(
        "<interface name=\"org.freedesktop.FileManager1\"><method name=\"ShowItems\">"
        "<arg name=\"URIs\" type=\"as\" direction=\"in\"/><arg name=\"StartupId\" type=\"s\" direction=\"in\"/>"
        "</method></interface>");
  }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != QLatin1String(kFmService) || message.member() != QLatin1String("ShowItems"))
      return false;
    {
      std::lock_guard<std::mutex> lock(mutex);
      calls.push_back(message.arguments().value(0).toStringList());
    }
    connection.send(message.createReply());
    return true;
  }
  std::vector<QStringList> taken() {
    std::lock_guard<std::mutex> lock(mutex);
    return calls;
  }

 private:
  std::mutex mutex;
  std::vector<QStringList> calls;
};

class FileLocation : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    for (int l : {0, 1}) queDeleteAll(l);
    if (!zeltest::haveTool("dbus-daemon")) GTEST_SKIP() << "no dbus-daemon";
    FILE* p = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
    ASSERT_NE(p, nullptr);
    char line[512];
    if (std::fgets(line, sizeof line, p)) address_ = QString::fromUtf8(line).trimmed();
    if (std::fgets(line, sizeof line, p)) daemon_ = std::atoi(line);
    ::pclose(p);
    ASSERT_GT(daemon_, 0);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8().constData(), 1);
    // The file manager answers on a thread of its own while the panel's call waits.
    thread_.start();
    context_ = new QObject;
    context_->moveToThread(&thread_);
    bool up = false;
    QMetaObject::invokeMethod(
        context_,
        [this, &up] {
          QDBusConnection c = QDBusConnection::connectToBus(address_, QStringLiteral("fakefm"));
          fm_ = new RecordingFileManager;
          up = c.isConnected() && c.registerVirtualObject(QLatin1String(kFmPath), fm_) &&
               c.registerService(QLatin1String(kFmService));
        },
        Qt::BlockingQueuedConnection);
    ASSERT_TRUE(up);
    if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "the session bus was set up before the test";
  }
  void TearDown() override {
    if (context_) {
      QMetaObject::invokeMethod(
          context_,
          [this] {
            QDBusConnection::disconnectFromBus(QStringLiteral("fakefm"));
            delete fm_;
            fm_ = nullptr;
          },
          Qt::BlockingQueuedConnection);
      delete context_;
    }
    thread_.quit();
    thread_.wait();
    if (daemon_ > 0) ::kill(daemon_, SIGTERM);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    PanelTest::TearDown();
    for (int l : {0, 1}) queDeleteAll(l);
  }
  static QString fileUri(const QString& path) {
    return QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded());
  }

  QString address_;
  pid_t daemon_ = -1;
  QThread thread_;
  QObject* context_ = nullptr;
  RecordingFileManager* fm_ = nullptr;
};

TEST_F(FileLocation, ARequestForAZipShowsTheArchiveAlsoWithAQuoteInItsPath) {
  const std::string zipped = song("Queen - Don't \"Stop\" Me.zip");
  const std::string plain = song("Abba/Parklife.zip");
  for (const std::string& p : {zipped, plain}) {
    const std::u16string u = plat::utf8ToUtf16(p);
    ASSERT_GE(queAddSong(1, u.c_str(), u"Ann", u"", 0, 1700000000, -1, nullptr, nullptr), 0);
  }
  queSave(1);
  start();
  panel->ctlTabStrip1->SetCurTab(3, false, true);
  panel->LoadRequests();
  for (int row : {0, 1}) {
    panel->lstRequests->selectionModel()->setCurrentIndex(
        panel->lstRequests->cells()->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    panel->nmOpenFolder->trigger();
  }
  const std::vector<QStringList> calls = fm_->taken();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], QStringList{fileUri(QString::fromStdString(zipped))});
  EXPECT_EQ(calls[1], QStringList{fileUri(QString::fromStdString(plain))});
  EXPECT_TRUE(calls[0][0].startsWith(QStringLiteral("file:///")));
  EXPECT_FALSE(calls[0][0].contains(u'"')) << "the quote is escaped inside the URI";
}

}  // namespace
}  // namespace paneltest
