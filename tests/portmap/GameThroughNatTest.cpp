// End to end through the lab's router: the host maps the game port with the port mapper, runs the
// real chocolate-doom as server on the LAN, and a real chocolate-doom on the outside joins it at
// the router's outside address. Without the mapping the same join fails.

#include "portmap/NatLab.h"
#include "portmap/PortMapper.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {
constexpr const char* kIwad = "/usr/share/games/doom/freedoom2.wad";

class GameThroughNat : public testing::Test {
protected:
    void SetUp() override
    {
        game_ = RequireProgram({"/usr/games/chocolate-doom"}, "chocolate-doom");
        stdbuf_ = RequireProgram({"/usr/bin/stdbuf"}, "coreutils");
        if (::access(kIwad, R_OK) != 0)
            throw std::runtime_error(std::string(kIwad) + " is missing: install the Debian package freedoom");
    }

    // The game with the dummy SDL drivers, its own HOME, and its output line by line into a log.
    BackgroundProcess startGame(const std::string& ns, const std::string& who, std::vector<std::string> args)
    {
        const std::string home = lab_.dir() + "/home-" + who;
        std::filesystem::create_directories(home);
        std::vector<std::string> argv = {
            "/usr/bin/env", "HOME=" + home, "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", stdbuf_,
            "-oL",          game_};
        argv.insert(argv.end(), args.begin(), args.end());
        return lab_.startIn(ns, argv, who + ".log");
    }

    BackgroundProcess startHost()
    {
        BackgroundProcess host = startGame(
            lab_.lan(), "host",
            {"-server", "-port", "2342", "-privateserver", "-nodes", "2", "-iwad", kIwad, "-nogui"});
        // The client's first packets must find the port bound, or it spends its tries on nothing.
        const bool bound = WaitFor(
            [&] {
                return !lab_.runIn(lab_.lan(), {"ss", "-Hulnp", "sport = :2342"}).output.empty() ||
                       !host.running();
            },
            20000);
        if (!bound || !host.running())
            throw std::runtime_error("the host game did not bind UDP 2342: " + host.log());
        return host;
    }

    BackgroundProcess startClient()
    {
        return startGame(lab_.remote(), "client",
                         {"-connect", NatLab::kRouterOutsideAddress, "-iwad", kIwad, "-nogui"});
    }

    NatLab lab_;
    std::string game_, stdbuf_;
};
} // namespace

TEST_F(GameThroughNat, OutsidePlayerJoinsThroughTheMappedPort)
{
    InNamespace in(lab_.lan());
    PortMapper mapper;
    bool mapped = false;
    QString why;
    QObject::connect(&mapper, &PortMapper::mapped, [&](const PortMapInfo& i) {
        mapped = true;
        EXPECT_EQ(i.externalAddress, NatLab::kRouterOutsideAddress);
    });
    QObject::connect(&mapper, &PortMapper::failed, [&](const PortMapProblem& p) { why = p.text(); });
    mapper.map();
    ASSERT_TRUE(WaitFor([&] { return mapped || !why.isEmpty(); }, 15000));
    ASSERT_TRUE(mapped) << why.toStdString();

    BackgroundProcess host = startHost();
    BackgroundProcess client = startClient();
    const bool started = WaitFor(
        [&] {
            return host.log().find("player 1 of 2 (2 nodes)") != std::string::npos &&
                   client.log().find("player 2 of 2 (2 nodes)") != std::string::npos;
        },
        30000);
    EXPECT_TRUE(started) << "host:\n" << host.log() << "\nclient:\n" << client.log();
    EXPECT_NE(client.log().find("Connected to 198.51.100.1"), std::string::npos) << client.log();
    client.stop();
    host.stop();

    mapper.unmap();
    EXPECT_TRUE(WaitFor([&] { return mapper.state() == PortMapper::State::Idle; }, 10000));
}

TEST_F(GameThroughNat, JoinFailsWithoutTheMapping)
{
    BackgroundProcess host = startHost();
    BackgroundProcess client = startClient();
    // The client tries five times a second apart, then gives up with status 255.
    ASSERT_TRUE(WaitFor([&] { return !client.running(); }, 30000)) << client.log();
    EXPECT_EQ(client.exitStatus(), 255) << client.log();
    EXPECT_NE(client.log().find("Failed to connect to 198.51.100.1"), std::string::npos) << client.log();
    EXPECT_EQ(host.log().find("player 1 of 2"), std::string::npos) << host.log();
    EXPECT_TRUE(host.running());
}
