// A test that dies without running its destructors (a crash, an abort, a time-out kill) takes its
// servers with it: each fixture's server ends when the test process does.
#include "support/TestClassicIrcd.h"
#include "support/TestHybrid.h"
#include "support/TestInspircd.h"
#include "support/TestIrcServer.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
constexpr const char* kPidFile = "KESTRUNE_ORPHAN_PID_FILE";

// Run only as the child of Orphans.ServerEndsWithACrashedTest: starts the server, says its PID, dies.
template <typename Server, typename... Args> void startAndDie(Args... args)
{
    const char* path = std::getenv(kPidFile);
    if (path == nullptr) GTEST_SKIP() << "only run by Orphans.ServerEndsWithACrashedTest";
    Server server(args...);
    std::ofstream(path) << server.pid() << "\n";
    std::_Exit(3); // no destructors, as in a crash
}
} // namespace

TEST(DISABLED_OrphanChild, ngircd)
{
    startAndDie<TestIrcServer>();
}
TEST(DISABLED_OrphanChild, inspircd)
{
    startAndDie<TestInspircd>();
}
TEST(DISABLED_OrphanChild, hybrid)
{
    startAndDie<TestHybrid>();
}
TEST(DISABLED_OrphanChild, irc2)
{
    startAndDie<TestClassicIrcd>(TestIrcdFamily::Irc2);
}
TEST(DISABLED_OrphanChild, ircu)
{
    startAndDie<TestClassicIrcd>(TestIrcdFamily::Ircu);
}

class Orphans : public ::testing::TestWithParam<const char*> {};

TEST_P(Orphans, ServerEndsWithACrashedTest)
{
    const std::string dir = testsupport::makeTempDir("orphan");
    const std::string pidFile = dir + "/pid";
    TestProcessRecipe recipe;
    recipe.program = "/proc/self/exe";
    recipe.args = {"--gtest_also_run_disabled_tests",
                   std::string("--gtest_filter=DISABLED_OrphanChild.") + GetParam()};
    recipe.setEnv[kPidFile] = pidFile;
    recipe.setEnv["KESTRUNE_TEST_TMPDIR"] =
        dir; // the child's server folder, left by its death, goes with ours
    recipe.logPath = dir + "/child.log";
    TestProcess child;
    std::string why;
    ASSERT_TRUE(child.start(recipe, why)) << why;
    ASSERT_TRUE(testsupport::pollUntil([&] { return !child.running(); }, std::chrono::seconds(60)))
        << testsupport::readFile(recipe.logPath);
    pid_t server = 0;
    std::ifstream(pidFile) >> server;
    ASSERT_GT(server, 0) << testsupport::readFile(recipe.logPath);
    // The server is now nobody's child here; it must end by itself.
    EXPECT_TRUE(testsupport::pollUntil([&] { return ::kill(server, 0) != 0; }, std::chrono::seconds(10)))
        << GetParam() << " outlived its test (PID " << server << ")";
    if (::kill(server, 0) == 0) ::kill(server, SIGKILL);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Orphans, ::testing::Values("ngircd", "inspircd", "hybrid", "irc2", "ircu"),
                         [](const auto& info) { return std::string(info.param); });
