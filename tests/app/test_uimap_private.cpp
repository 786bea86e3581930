// The check aid's map keeps what the user types in a password box to the user: no text of such a
// box in the map, and a map file no one else can read, from its first writing on.
#include <QFile>
#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/widgets/uimap.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/testsupport.h"

namespace {

QString valueIn(const QString& map, const QString& path) {
  for (const QString& l : map.split(u'\n'))
    if (l.startsWith(path + u'\t')) return l.section(u'\t', 6);
  return QStringLiteral("<none>");
}

unsigned modeOf(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777u) : 0u;
}

TEST(UiMapPrivate, PasswordBoxesShowAMaskAndTheMapIsTheUsersAlone) {
  shelltest::ensureApp();
  const QString secret = QStringLiteral("Secr3t-Pw-57");
  QWidget win;
  win.setObjectName(QStringLiteral("frmTest"));
  struct Box {
    const char* name;
    QLineEdit::EchoMode mode;
    QString text, shown;
  };
  const Box boxes[] = {
      {"txtPassword", QLineEdit::Password, secret, QStringLiteral("********")},
      {"txtOnEdit", QLineEdit::PasswordEchoOnEdit, secret, QStringLiteral("********")},
      {"txtNoEcho", QLineEdit::NoEcho, secret, QStringLiteral("********")},
      {"txtEmpty", QLineEdit::Password, QString(), QString()},
      {"txtUsername", QLineEdit::Normal, QStringLiteral("alice"), QStringLiteral("alice")},
  };
  int y = 0;
  for (const Box& b : boxes) {
    auto* e = new QLineEdit(b.text, &win);
    e->setObjectName(QString::fromLatin1(b.name));
    e->setEchoMode(b.mode);
    e->move(0, y += 30);
  }
  win.resize(300, 200);
  win.show();
  shelltest::processUntil([] { return false; }, 50);
  const QString map = widgets::uiMapText();
  EXPECT_FALSE(map.contains(secret)) << map.toStdString();
  for (const Box& b : boxes)
    EXPECT_EQ(valueIn(map, QStringLiteral("frmTest/") + QString::fromLatin1(b.name)), b.shown) << b.name;

  // A map left readable by others (by an older run) is replaced by one that is not, and stays so
  // when it is written again.
  zeltest::TempDir dir;
  const QString path = QString::fromStdString(dir.file("map.txt"));
  zeltest::writeFile(dir.file("map.txt"), "old\n");
  ::chmod(QFile::encodeName(path).constData(), 0644);
  const mode_t before = ::umask(022);
  widgets::startUiMap(path, 20);
  EXPECT_EQ(modeOf(path), 0600u);
  win.findChild<QLineEdit*>(QStringLiteral("txtUsername"))->setText(QStringLiteral("bob"));
  EXPECT_TRUE(shelltest::processUntil([&] {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.readAll().contains("\tbob\n");
  }, 2000));
  EXPECT_EQ(modeOf(path), 0600u);
  widgets::stopUiMap();
  ::umask(before);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_FALSE(f.readAll().contains(secret.toUtf8()));
  EXPECT_EQ(zeltest::listFolder(dir.path()), (std::vector<std::string>{"map.txt"})) << "no temporary file left";
}

}  // namespace
