// "Open File Location..." on the desktop's file manager: a recording file manager on a bus daemon
// of the test's own gets the file's URI as one argument, also for a path holding a quote.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "tests/app/panel/panel_fixture.h"

namespace paneltest {
namespace {

// Plays the desktop's file manager on a private session bus and compares the URIs it receives with
// those of the files. The fixture starts the bus daemon, points the session address at it and
// starts FileManagerThread, which registers a RecordingFileManager under this service name. The
// panel's command then calls over the bus, the other thread records the call and replies, and the
// test reads the record. Shutdown goes the other way round: first the thread, then the daemon.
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
    // Returning false tells Qt that the message was not handled here, so other calls are not
    // recorded.
    if (message.interface() != QLatin1String(kFmService) || message.member() != QLatin1String("ShowItems"))
      return false;
    {
      std::lock_guard<std::mutex> lock(mutex);
      calls.push_back(message.arguments().value(0).toStringList());
    }
    // The reply goes out after the call is recorded. A caller that waited for it therefore finds
    // its URIs in taken.
    connection.send(message.createReply());
    return true;
  }
  // Hands out a copy made under the lock, as the other thread may still add calls. The record
  // itself is not emptied.
  std::vector<QStringList> taken() {
    std::lock_guard<std::mutex> lock(mutex);
    return calls;
  }

 private:
  std::mutex mutex;
  std::vector<QStringList> calls;
};

// The file manager answers on a thread of its own while the panel's call waits. That thread is
// ordered with the test's by a mutex and a join, which the race checker sees (Qt's own queued
// calls between threads it cannot).
class FileManagerThread {
 public:
  // Returns only when the thread has registered the service or failed to, so up and fm can be used
  // at once. The condition on started_ also covers a signal sent before the wait began.
  explicit FileManagerThread(const QString& address) : address_(address), thread_([this] { run(); }) {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [this] { return started_; });
  }
  ~FileManagerThread() {
    stop_.store(true);
    thread_.join();
  }
  bool up() const { return up_; }
  RecordingFileManager& fm() { return *fm_; }

 private:
  void run() {
    auto fm = std::make_unique<RecordingFileManager>();  // made here, so its calls come here
    bool ok = false;
    {
      // The connection object lives only in this block. The bus connection itself stays open under
      // its name until it is disconnected by that name below.
      QDBusConnection c = QDBusConnection::connectToBus(address_, QStringLiteral("fakefm"));
      ok = c.isConnected() && c.registerVirtualObject(QLatin1String(kFmPath), fm.get()) &&
           c.registerService(QLatin1String(kFmService));
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      fm_ = fm.get();
      up_ = ok;
      // Set on failure as well, or the constructor would wait for ever.
      started_ = true;
    }
    ready_.notify_all();
    if (ok) {
      QEventLoop loop;
      // The loop ends itself by looking at the flag every 10 milliseconds, so no Qt call has to
      // cross from the test's thread.
      QTimer stopCheck;
      QObject::connect(&stopCheck, &QTimer::timeout, &loop, [&] {
        if (stop_.load()) loop.quit();
      });
      stopCheck.start(10);
      loop.exec();
    }
    // Disconnected while fm still exists, so no call can arrive at a destroyed object.
    QDBusConnection::disconnectFromBus(QStringLiteral("fakefm"));
  }

  const QString address_;
  std::mutex mutex_;
  std::condition_variable ready_;
  bool started_ = false, up_ = false;
  RecordingFileManager* fm_ = nullptr;
  std::atomic<bool> stop_{false};
  std::thread thread_;  // last, so that everything it uses is made first
};

class FileLocation : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    for (int l : {0, 1}) queDeleteAll(l);
    if (!zeltest::haveTool("dbus-daemon")) GTEST_SKIP() << "no dbus-daemon";
    // With --fork the daemon goes on in the background after printing, so the pipe can be closed.
    // The address is on the first line and the process id on the second.
    FILE* p = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
    ASSERT_NE(p, nullptr);
    char line[512];
    if (std::fgets(line, sizeof line, p)) address_ = QString::fromUtf8(line).trimmed();
    if (std::fgets(line, sizeof line, p)) daemon_ = std::atoi(line);
    ::pclose(p);
    // Catches both a missing second line, which leaves -1, and text that is not a number, which
    // gives 0.
    ASSERT_GT(daemon_, 0);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8().constData(), 1);
    fileManager_ = std::make_unique<FileManagerThread>(address_);
    ASSERT_TRUE(fileManager_->up());
    if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "the session bus was set up before the test";
  }
  void TearDown() override {
    // The thread leaves the bus while the daemon is still running.
    fileManager_.reset();
    // The test for a positive id matters because kill with -1 signals every process it may reach,
    // and SetUp can end before a daemon was started.
    if (daemon_ > 0) ::kill(daemon_, SIGTERM);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    PanelTest::TearDown();
    for (int l : {0, 1}) queDeleteAll(l);
  }
  // The expected URI in encoded form, where a space becomes %20 and a double quote %22.
  static QString fileUri(const QString& path) {
    return QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded());
  }

  QString address_;
  pid_t daemon_ = -1;
  std::unique_ptr<FileManagerThread> fileManager_;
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
  // Read without a further wait, since the panel's call returns only after the reply. The calls
  // are in the order of the rows.
  const std::vector<QStringList> calls = fileManager_->fm().taken();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], QStringList{fileUri(QString::fromStdString(zipped))});
  EXPECT_EQ(calls[1], QStringList{fileUri(QString::fromStdString(plain))});
  EXPECT_TRUE(calls[0][0].startsWith(QStringLiteral("file:///")));
  EXPECT_FALSE(calls[0][0].contains(u'"')) << "the quote is escaped inside the URI";
}

}  // namespace
}  // namespace paneltest
