// Where Help goes: the help site of the setting or the page that comes with the program, a box
// when there is nothing to open, and a box when the desktop cannot open a page.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QUrl>
#include <cstdlib>
#include <set>
#include <sys/stat.h>

#include "app/common/commonservices.h"
#include "app/common/helpsite.h"
#include "tests/app/common/commontest.h"
#include "tests/app/shell_fixture.h"

namespace {

using shelltest::boxes;

// The topics the program's Help opens: LaunchHelp's, the request panel's and the balloons'.
const char* const kTopics[] = {"support",           "serverconfig",         "keep_disks_spinning",
                               "local_search_terms", "external_app_control", "media_keys_help"};

class HelpSite : public ::testing::Test {
 protected:
  void SetUp() override {
    commontest::ensureApp();
    commontest::ensureEngine();
    zel::app::setCommonShellServices({});
  }
  void TearDown() override {
    zelDelReg(u"Settings", u"Help Site Address");
    if (!path_.empty()) ::setenv("PATH", path_.c_str(), 1);
    zel::app::setCommonShellServices({});
  }
  // xdg-open is the script `body` (or missing, for an empty one) for the rest of the test.
  void xdgOpen(const std::string& body) {
    if (path_.empty()) path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    if (!body.empty()) {
      zeltest::writeFile(dir.file("xdg-open"), "#!/bin/sh\n" + body + "\n");
      ::chmod(dir.file("xdg-open").c_str(), 0755);
    }
    ::setenv("PATH", (body.empty() ? dir.file("none") : dir.path()).c_str(), 1);
  }
  zeltest::TempDir dir;
  std::string path_;
};

TEST_F(HelpSite, TheSettingOrTheShippedPageGiveTheTopicsAddress) {
  const QString shipped = zel::app::ShippedHelpPage();
  ASSERT_TRUE(shipped.startsWith(QStringLiteral("file:///"))) << shipped.toStdString();
  EXPECT_TRUE(QFile::exists(QUrl(shipped).toLocalFile()));
  const std::string page = dir.file("own help.html");
  zeltest::writeFile(page, "<html></html>");
  zeltest::writeFile(dir.file("notes.txt"), "text");
  const QString pageUrl = QUrl::fromLocalFile(QString::fromStdString(page)).toString(QUrl::FullyEncoded);
  struct Row {
    QString setting, want;
  };
  const Row rows[] = {
      {QString(), shipped + QStringLiteral("#keep_disks_spinning")},
      {QStringLiteral("  "), shipped + QStringLiteral("#keep_disks_spinning")},
      {QStringLiteral("https://help.test/"), QStringLiteral("https://help.test/help/?topic=keep_disks_spinning")},
      {QStringLiteral("HTTPS://help.test"), QStringLiteral("HTTPS://help.test/help/?topic=keep_disks_spinning")},
      {pageUrl + QStringLiteral("?x=1#old"), pageUrl + QStringLiteral("#keep_disks_spinning")},
      // Only a secure site or a page file of this computer; never a folder, a program or plain http.
      {QStringLiteral("http://help.test"), QString()},
      {QStringLiteral("https://"), QString()},
      {QStringLiteral("file:///etc"), QString()},
      {QUrl::fromLocalFile(QString::fromStdString(dir.file("notes.txt"))).toString(), QString()},
      {QStringLiteral("file:///bin/sh"), QString()},
      {QStringLiteral("javascript:alert(1)"), QString()},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.setting.toStdString());
    commontest::setSetting(u"Help Site Address", r.setting);
    EXPECT_EQ(zel::app::HelpPageAddress(QStringLiteral("/help/?topic=keep_disks_spinning"),
                                        QStringLiteral("keep_disks_spinning")),
              r.want);
  }
}

TEST_F(HelpSite, TheShippedPageHasASectionForEveryTopicAndNothingFromOutside) {
  QFile f(QUrl(zel::app::ShippedHelpPage()).toLocalFile());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(f.readAll());
  std::set<QString> ids;
  for (const auto& m : QRegularExpression(QStringLiteral("<section id=\"([^\"]+)\"")).globalMatch(html))
    ids.insert(m.captured(1));
  for (const char* t : kTopics) EXPECT_TRUE(ids.count(QString::fromLatin1(t))) << t;
  // Its links stay on the page; it loads nothing.
  for (const auto& m : QRegularExpression(QStringLiteral("href=\"([^\"]*)\"")).globalMatch(html))
    EXPECT_TRUE(m.captured(1).startsWith(u'#')) << m.captured(1).toStdString();
  for (const char* outside : {"src=", "url(", "@import", "http:", "https:", "<script"})
    EXPECT_FALSE(html.contains(QLatin1String(outside), Qt::CaseInsensitive)) << outside;
}

TEST_F(HelpSite, APageThatCannotBeOpenedIsNamedInABox) {
  shelltest::RecordedBoxes recorded;
  // No page: the setting is named.
  commontest::setSetting(u"Help Site Address", QStringLiteral("http://help.test"));
  zel::app::OpenHelpPage(QString());
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].title, "Quintaro Studio: Cannot Open Help");
  EXPECT_NE(boxes()[0].text.find("\"Help Site Address\" holds \"http://help.test\""), std::string::npos)
      << boxes()[0].text;

  // The desktop's opener is missing, or fails: the box names the page and the reason.
  struct Row {
    const char* script;
    const char* why;
  };
  const Row rows[] = {{"", "xdg-open (of xdg-utils), which opens pages in the web browser, is not installed"},
                      {"exit 4", "xdg-open could not open it (exit 4)"},
                      {"exit 3", "xdg-open found no program here to open it with"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.script);
    boxes().clear();
    xdgOpen(r.script);
    zel::app::ShellOpen(QStringLiteral("file:///help/page.html#support"));
    ASSERT_TRUE(commontest::processUntil([] { return !boxes().empty(); }));
    EXPECT_EQ(boxes()[0].title, "Quintaro Studio: Cannot Open Page");
    EXPECT_NE(boxes()[0].text.find("file:///help/page.html#support"), std::string::npos) << boxes()[0].text;
    EXPECT_NE(boxes()[0].text.find(r.why), std::string::npos) << boxes()[0].text;
  }

  // An opener that takes the page: no box, and the page went as one argument.
  boxes().clear();
  xdgOpen("printf '%s\\n' \"$@\" > '" + dir.file("opened.txt") + "'");
  zel::app::ShellOpen(QStringLiteral("https://help.test/help/?topic=a b&c"));
  ASSERT_TRUE(commontest::processUntil([&] { return !zeltest::readFile(dir.file("opened.txt")).empty(); }));
  commontest::processUntil([] { return false; }, 200);
  EXPECT_EQ(zeltest::readFile(dir.file("opened.txt")), "https://help.test/help/?topic=a b&c\n");
  EXPECT_TRUE(boxes().empty());
}

}  // namespace
