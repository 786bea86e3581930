// The file dialog's texts that need no dialog: the filter syntax, its conversion into the
// dialog's name filters, the named folders and the client identifiers.
#include <gtest/gtest.h>

#include <QStandardPaths>

#include "app/common/filedialogs.h"
#include "app/common/filefilter.h"

using namespace zel::app::filedialog;

namespace {
const QChar N(u'\0');
QString nul(const char* s) {
  QString r = QString::fromUtf8(s);
  r.replace(u'~', N);  // "~" stands for NUL in the table
  return r;
}
}  // namespace

TEST(FileFilter, StoredFormAndReadBack) {
  struct Case {
    const char* written;
    const char* stored;
    const char* read;
  } cases[] = {
      {"Songs|*.mp3;*.cdg|All|*.*|", "Songs~*.mp3;*.cdg~All~*.*~~", "Songs|*.mp3;*.cdg|All|*.*"},
      {"Songs|*.mp3", "Songs~*.mp3~", "Songs|*.mp3"},  // no final "|": read back as written
      {"   ", "", ""},
      {"", "", ""},
      {"~", "~", "~"},  // a lone NUL stays
  };
  for (const Case& c : cases) {
    const QString stored = storeFilter(nul(c.written));
    EXPECT_EQ(stored, nul(c.stored)) << c.written;
    EXPECT_EQ(readFilter(stored), nul(c.read)) << c.written;
  }
}

TEST(FileFilter, NameFiltersForTheDialog) {
  struct Case {
    const char* label;
    QStringList patterns;
    const char* filter;
  } cases[] = {
      {"Songs", {"*.mp3", "*.cdg"}, "Songs (*.mp3 *.cdg)"},
      {"All Files (*.*)", {"*.*"}, "All Files (*)"},
      {"Supported Image Files (*.jpg, *.jpeg, *.png)", {"*.jpg", "*.jpeg", "*.png"},
       "Supported Image Files (*.jpg *.jpeg *.png)"},
      {"Nothing given", {}, "Nothing given (*)"},
  };
  for (const Case& c : cases) EXPECT_EQ(nameFilter({c.label, c.patterns}), QString::fromUtf8(c.filter));

  // A stored filter's pairs; the trailing separators leave no empty entry.
  const auto types = fileTypes(storeFilter(QStringLiteral("A|*.a; *.b;|B|*.*|")));
  ASSERT_EQ(types.size(), 2);
  EXPECT_EQ(types[0].patterns, (QStringList{"*.a", "*.b"}));
  EXPECT_EQ(nameFilters(types), (QStringList{"A (*.a *.b)", "B (*)"}));
  // No filter: one entry for every file.
  EXPECT_EQ(nameFilters(fileTypes({})), QStringList{"All Files (*)"});
  EXPECT_TRUE(fileTypes(QString(N)).isEmpty());
}

TEST(FileFilter, AllSupportedExpandsOnlyAsAWhole) {
  zel::app::setFilePatterns({"*.mp3;", "*.cdg;", "*.mp4;"});
  EXPECT_EQ(zel::app::expandFilter("All Supported"), QStringLiteral("All Supported File Types|*.mp3;*.cdg;*.mp4;"));
  EXPECT_EQ(zel::app::expandFilter("Playlists|*.m3u|"), QStringLiteral("Playlists|*.m3u|"));
  const auto types = fileTypes(storeFilter(zel::app::expandFilter("All Supported")));
  ASSERT_EQ(types.size(), 1);
  EXPECT_EQ(nameFilter(types[0]), QStringLiteral("All Supported File Types (*.mp3 *.cdg *.mp4)"));
  zel::app::setFilePatterns(zel::app::defaultFilePatterns());
}

TEST(FileFilter, KnownFoldersAndClientIdentifiers) {
  EXPECT_EQ(knownFolderPath("{4BD8D571-6D19-48D3-BE97-422220080E43}"),
            QStandardPaths::writableLocation(QStandardPaths::MusicLocation));
  EXPECT_EQ(knownFolderPath("{fdd39ad0-238f-46af-adb4-6c85480369c7}"),
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
  EXPECT_EQ(knownFolderPath("{00000000-0000-0000-0000-000000000000}"), QString());
  EXPECT_EQ(knownFolderPath("music"), QString());

  const QString bare = QStringLiteral("9F9A6617-0000-0000-0000-000000000000");
  EXPECT_EQ(clientGuidArgument(bare), u'{' + bare + u'}');
  EXPECT_EQ(clientGuidArgument(u'{' + bare + u'}'), u'{' + bare + u'}');
  EXPECT_EQ(clientGuidArgument(bare + u'0'), QString());  // 37 characters
  EXPECT_EQ(clientGuidArgument(QString()), QString());

  // The register of the reflected CRC-32 without its final inversion: "a" as UTF-16LE 61 00.
  EXPECT_EQ(textHash({}), 0xFFFFFFFFu);
  EXPECT_EQ(~textHash(QStringLiteral("a")), 0x3D3F4819u);  // the ordinary CRC-32 of 61 00

  const QString id = clientDataGuid("Open Song", "Quintaro Studio 9", "All Clients");
  EXPECT_EQ(id.size(), 38);
  EXPECT_TRUE(id.startsWith(QStringLiteral("{9F9A6617-")));
  EXPECT_EQ(id, clientDataGuid("Open Song", "Quintaro Studio 9", "All Clients"));
  EXPECT_NE(id, clientDataGuid("Save Song", "Quintaro Studio 9", "All Clients"));
  // The client's hash forms the second and third groups.
  const uint32_t h = textHash("All Clients");
  EXPECT_EQ(id.mid(10, 4), QString::asprintf("%04X", h & 0xFFFF));
  EXPECT_EQ(id.mid(15, 4), QString::asprintf("%04X", h >> 16));
}
