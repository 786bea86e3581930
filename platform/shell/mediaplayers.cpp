/*
 * Talks to MPRIS media players over D-Bus: lists the names on the bus, reads what a player is
 * playing and sends it play or pause commands. Each request becomes a blocking method call that
 * goes through one helper, which fetches the connection, limits the timeout and turns every
 * failure into nullopt. The connection is opened on first use and reopened after a loss. Replies
 * arrive as nested variants, which small helpers unpack into plain strings.
 */
#include "platform/shell/mediaplayers.h"

#include <sys/stat.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QStringList>
#include <QVariantMap>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>

namespace plat {

namespace {

constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
constexpr const char* kRootInterface = "org.mpris.MediaPlayer2";
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";

std::string sessionBusAddress() {
  const char* env = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (env && *env) return env;
  // The bus of a systemd user session.
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  // A relative runtime directory is ignored. With /run/user/1000, and a socket named bus in it,
  // the result is unix:path=/run/user/1000/bus.
  if (!run || *run != '/') return {};
  std::string path = std::string(run) + "/bus";
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return {};
  return "unix:path=" + path;
}

// Qt reads a timeout of -1 as its own default, so zero and negative values become 1 ms. The upper
// limit is ten minutes: -20 gives 1 and 900000 gives 600000.
int msOf(std::chrono::milliseconds t) {
  return static_cast<int>(std::clamp<int64_t>(t.count(), 1, 600'000));
}

// A QDBusArgument or plain value as a map (a{sv}).
QVariantMap mapOf(const QVariant& v) {
  // QtDBus can leave a container packed in a QDBusArgument, which toMap would turn into an empty
  // map.
  if (v.canConvert<QDBusArgument>()) return qdbus_cast<QVariantMap>(v.value<QDBusArgument>());
  return v.toMap();
}

// Takes off one layer of D-Bus variant and returns other values as they are, so callers need not
// know whether a value was wrapped.
QVariant unwrap(const QVariant& v) {
  if (v.canConvert<QDBusVariant>()) return v.value<QDBusVariant>().variant();
  return v;
}

// Accepts a lone string as well as a list: "A" becomes a list holding just "A".
QStringList stringsOf(const QVariant& v) {
  if (v.canConvert<QDBusArgument>()) return qdbus_cast<QStringList>(v.value<QDBusArgument>());
  if (v.typeId() == QMetaType::QString) return {v.toString()};
  return v.toStringList();
}

class QtMediaPlayerBus : public MediaPlayerBus {
 public:
  explicit QtMediaPlayerBus(std::string address) : address_(std::move(address)) {
    // Qt keeps connections by name, so each object needs its own; otherwise one object's
    // disconnect would close another's connection.
    static std::atomic<int> counter{0};
    name_ = QStringLiteral("zel-mediaplayers-%1").arg(counter.fetch_add(1));
  }
  ~QtMediaPlayerBus() override {
    std::lock_guard lk(m_);
    if (connected_) QDBusConnection::disconnectFromBus(name_);
  }

  std::optional<std::vector<std::string>> names(std::chrono::milliseconds timeout) override {
    auto reply = call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                     QStringLiteral("/org/freedesktop/DBus"),
                                                     QStringLiteral("org.freedesktop.DBus"),
                                                     QStringLiteral("ListNames")),
                      timeout);
    if (!reply || reply->arguments().isEmpty()) return std::nullopt;
    std::vector<std::string> out;
    for (const QString& n : reply->arguments().first().toStringList()) out.push_back(n.toStdString());
    return out;
  }

  std::optional<MediaPlayerState> state(const std::string& busName,
                                        std::chrono::milliseconds timeout) override {
    // One time limit covers both requests. With 500 ms allowed and 200 ms spent on the player's
    // properties, about 300 ms remain for the identity.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    auto player = getAll(busName, kPlayerInterface, timeout);
    // Without the player properties there is no state at all, while single missing properties just
    // become empty strings.
    if (!player) return std::nullopt;
    MediaPlayerState s;
    s.playbackStatus = unwrap(player->value(QStringLiteral("PlaybackStatus"))).toString().toStdString();
    QVariantMap meta = mapOf(unwrap(player->value(QStringLiteral("Metadata"))));
    s.title = unwrap(meta.value(QStringLiteral("xesam:title"))).toString().toStdString();
    // Several artists are joined, so "A" and "B" give "A, B".
    s.artist = stringsOf(unwrap(meta.value(QStringLiteral("xesam:artist"))))
                   .join(QStringLiteral(", "))
                   .toStdString();
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The identity is optional: if time has run out or the request fails, it stays empty and the
    // rest is still returned.
    if (left.count() > 0) {
      if (auto root = getAll(busName, kRootInterface, left))
        s.identity = unwrap(root->value(QStringLiteral("Identity"))).toString().toStdString();
    }
    return s;
  }

  bool command(const std::string& busName, MediaPlayerCommand c,
               std::chrono::milliseconds timeout) override {
    // Any value other than Play or Pause sends PlayPause.
    const char* method = c == MediaPlayerCommand::Play    ? "Play"
                         : c == MediaPlayerCommand::Pause ? "Pause"
                                                          : "PlayPause";
    auto reply = call(QDBusMessage::createMethodCall(QString::fromStdString(busName),
                                                     QString::fromLatin1(kObjectPath),
                                                     QString::fromLatin1(kPlayerInterface),
                                                     QString::fromLatin1(method)),
                      timeout);
    // True means the player answered without an error, not that its playback state changed.
    return reply.has_value();
  }

 private:
  std::optional<QVariantMap> getAll(const std::string& busName, const char* interface,
                                    std::chrono::milliseconds timeout) {
    QDBusMessage m = QDBusMessage::createMethodCall(QString::fromStdString(busName),
                                                    QString::fromLatin1(kObjectPath),
                                                    QString::fromLatin1(kPropertiesInterface),
                                                    QStringLiteral("GetAll"));
    m << QString::fromLatin1(interface);
    auto reply = call(m, timeout);
    if (!reply || reply->arguments().isEmpty()) return std::nullopt;
    return mapOf(reply->arguments().first());
  }

  // The reply, or nullopt for an error, a time-out or no bus.
  std::optional<QDBusMessage> call(const QDBusMessage& m, std::chrono::milliseconds timeout) {
    // The lock is held only inside connection(), so a slow player does not keep other callers from
    // getting the connection.
    QDBusConnection c = connection();
    if (!c.isConnected()) return std::nullopt;
    QDBusMessage r = c.call(m, QDBus::Block, msOf(timeout));
    if (r.type() != QDBusMessage::ReplyMessage) return std::nullopt;
    return r;
  }

  // One connection for this object, made again when the bus went away.
  QDBusConnection connection() {
    std::lock_guard lk(m_);
    if (connected_) {
      QDBusConnection c(name_);
      if (c.isConnected()) return c;
      // The dead connection must be removed from Qt's table first, or connectToBus would return it
      // again for the same name.
      QDBusConnection::disconnectFromBus(name_);
      connected_ = false;
    }
    std::string address = address_.empty() ? sessionBusAddress() : address_;
    // No connection is registered under this name now, so this yields an unconnected object, which
    // call turns into nullopt.
    if (address.empty()) return QDBusConnection(name_);
    QDBusConnection c = QDBusConnection::connectToBus(QString::fromStdString(address), name_);
    // Set even if connecting failed, so that the next call finds it unconnected, drops the name
    // and tries again.
    connected_ = true;
    return c;
  }

  // Empty means the session bus, whose address is looked up again at each new connection.
  std::string address_;
  QString name_;
  std::mutex m_;
  bool connected_ = false;
};

}  // namespace

// No connection is made here, so a missing bus shows up only when a request returns nullopt or
// false.
std::unique_ptr<MediaPlayerBus> connectMediaPlayerBus(const std::string& address) {
  return std::make_unique<QtMediaPlayerBus>(address);
}

}  // namespace plat
