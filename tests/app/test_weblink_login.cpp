// The program's side of the request service login: the request address and where the
// password is (and is not) kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/shell/requestlogin.h"
#include "engine/core/engine.h"
#include "engine/zel.h"
#include "platform/core/text.h"
#include "platform/shell/keyring.h"
#include "tests/support/testsupport.h"

namespace {

class RequestLoginTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static zeltest::TempDir* dir = new zeltest::TempDir;
    dataFolder() = dir->path();
    std::u16string prog = u"/nonexistent", data = plat::utf8ToUtf16(dir->path());
    zel::engine().resetForTesting();  // an engine another suite started keeps its own folders
    zelInitLine(nullptr, 0, prog.c_str(), data.c_str());
  }
  void SetUp() override {
    // No session bus: nothing may be kept, and nothing may hang looking for one.
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("XDG_RUNTIME_DIR");
  }
  static std::string& dataFolder() {
    static std::string f;
    return f;
  }
};

TEST_F(RequestLoginTest, TheAddressCarriesTheEncodedLoginFieldsAfterTheFirstQuestionMark) {
  EXPECT_EQ(zel::app::programVersionCode(), 9100);
  std::string a = zel::app::requestAddress("https://svc.test/zelrequest", u"Al Ice",
                                           "p&w=rd?+%");
  EXPECT_EQ(a, "https://svc.test/zelrequest?username=Al+Ice&password=p%26w%3Drd%3F%2B%25&VER=9100");
  EXPECT_EQ(a.find('?'), a.find("?username="));
}

TEST_F(RequestLoginTest, WithoutAKeyringOnlyTheUserNameIsKept) {
  EXPECT_FALSE(plat::keyringReachable());
  EXPECT_FALSE(zel::app::saveRequestLogin(u"alice", std::string_view("t0p-secret")));
  zel::app::RequestLogin l = zel::app::loadRequestLogin();
  EXPECT_EQ(l.user, u"alice");
  EXPECT_FALSE(l.password.has_value());
  // The password is in no file of the data folder.
  EXPECT_EQ(zeltest::run("grep -r -q t0p-secret '" + dataFolder() + "'"), 1);
  EXPECT_TRUE(zel::app::saveRequestLogin(u"bob", std::nullopt));
  EXPECT_EQ(zel::app::loadRequestLogin().user, u"bob");
}

}  // namespace
