// A media player that serves the media-player interface on the session bus, for trying the
// outside music app commands by hand and in tests:
//   mpris_double --name NAME [--playing] [--artist A --title T] [--identity I]
// It prints "ready" once its name is on the bus, then the name of each method called.
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>
#include <cstdio>
#include <cstring>

namespace {


// Two adaptors hang on one plain QObject, and Qt offers their properties and public slots on the
// bus under the interface each class names. The command line fixes the identity and the track;
// playing_ is the one value that method calls change, and PlaybackStatus reads it back. Lines are
// flushed one by one, because stdout into a pipe is otherwise buffered and a waiting script would
// not see them.
void said(const char* what) {
  std::printf("%s\n", what);
  std::fflush(stdout);
}

class RootAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
  Q_PROPERTY(QString Identity READ identity)
  Q_PROPERTY(bool CanQuit READ no)
  Q_PROPERTY(bool CanRaise READ no)
  Q_PROPERTY(bool HasTrackList READ no)

 public:
  RootAdaptor(QObject* parent, QString identity) : QDBusAbstractAdaptor(parent), identity_(identity) {}
  QString identity() const { return identity_; }
  bool no() const { return false; }

 public slots:
  void Raise() { said("Raise"); }
  void Quit() { said("Quit"); }

 private:
  QString identity_;
};

class PlayerAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
  Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
  Q_PROPERTY(QVariantMap Metadata READ metadata)
  Q_PROPERTY(bool CanPlay READ yes)
  Q_PROPERTY(bool CanPause READ yes)
  Q_PROPERTY(bool CanControl READ yes)

 public:
  PlayerAdaptor(QObject* parent, bool playing, QString artist, QString title)
      : QDBusAbstractAdaptor(parent), playing_(playing), artist_(artist), title_(title) {}
  // Worked out at each read, so it shows the last call at once; with two states only, Stop reads
  // back as Paused just as Pause does.
  QString playbackStatus() const { return playing_ ? QStringLiteral("Playing") : QStringLiteral("Paused"); }
  QVariantMap metadata() const {
    QVariantMap m;
    // The track id has to travel as a D-Bus object path; a plain QString would go out as a string.
    m.insert(QStringLiteral("mpris:trackid"),
             QVariant::fromValue(QDBusObjectPath(QStringLiteral("/track/1"))));
    if (!title_.isEmpty()) m.insert(QStringLiteral("xesam:title"), title_);
    // A list even for one artist, as xesam:artist is an array of strings.
    if (!artist_.isEmpty()) m.insert(QStringLiteral("xesam:artist"), QStringList{artist_});
    return m;
  }
  bool yes() const { return true; }

 public slots:
  void Play() {
    said("Play");
    playing_ = true;
  }
  void Pause() {
    said("Pause");
    playing_ = false;
  }
  void PlayPause() {
    said("PlayPause");
    playing_ = !playing_;
  }
  void Stop() {
    said("Stop");
    playing_ = false;
  }

 private:
  bool playing_;
  QString artist_, title_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QString name, artist, title, identity = QStringLiteral("Test Player");
  bool playing = false;
  for (int i = 1; i < argc; ++i) {
    // Moves i on to the value, so the loop does not read it as an option; with nothing left it
    // returns false and leaves *out alone. Whatever follows is taken: "--name --playing" names the
    // player "--playing".
    auto value = [&](QString* out) {
      if (i + 1 >= argc) return false;
      *out = QString::fromUtf8(argv[++i]);
      return true;
    };
    bool ok = true;
    if (std::strcmp(argv[i], "--name") == 0) ok = value(&name);
    else if (std::strcmp(argv[i], "--artist") == 0) ok = value(&artist);
    else if (std::strcmp(argv[i], "--title") == 0) ok = value(&title);
    else if (std::strcmp(argv[i], "--identity") == 0) ok = value(&identity);
    else if (std::strcmp(argv[i], "--playing") == 0) playing = true;
    else ok = false;
    if (!ok) name.clear();
  }
  if (name.isEmpty()) {
    std::fprintf(stderr,
                 "usage: mpris_double --name NAME [--playing] [--artist A --title T] [--identity I]\n");
    return 2;
  }
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    std::fprintf(stderr, "mpris_double: no session bus\n");
    return 1;
  }
  QObject player;
  // On the heap because player, as parent, deletes them; being its children is also how
  // registerObject finds them.
  new RootAdaptor(&player, identity);
  new PlayerAdaptor(&player, playing, artist, title);
  // The object goes first, so whoever sees the name finds it in place. With --name demo the name
  // is org.mpris.MediaPlayer2.demo; one that another process holds makes this fail.
  if (!bus.registerObject(QStringLiteral("/org/mpris/MediaPlayer2"), &player) ||
      !bus.registerService(QStringLiteral("org.mpris.MediaPlayer2.") + name)) {
    std::fprintf(stderr, "mpris_double: cannot take the name %s\n", name.toUtf8().constData());
    return 1;
  }
  said("ready");
  return app.exec();
}

#include "mpris_double.moc"
