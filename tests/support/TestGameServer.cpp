/*
 * Runs Chocolate Doom as a child process with dummy video and sound, and counts it as ready when
 * its UDP port is bound. Output goes to a log in a temporary folder, which also holds its HOME and
 * is removed after the process stops.
 */
#include "support/TestGameServer.h"

#include "support/UdpPort.h"

#include <filesystem>
#include <stdexcept>

TestGameServer::TestGameServer(std::uint16_t port, std::vector<std::string> args) : port_(port)
{
    testsupport::requireProgram(kChocolateDoom, "chocolate-doom");
    if (!std::filesystem::exists(kFreedoom2))
        throw std::runtime_error(std::string(kFreedoom2) +
                                 " is missing: install the Debian package freedoom");
    dir_ = testsupport::makeTempDir("game");
    std::filesystem::create_directories(dir_ + "/home");
    args.insert(args.end(), {"-port", std::to_string(port), "-nogui"});
    TestProcessRecipe recipe;
    recipe.program = kChocolateDoom;
    recipe.args = std::move(args);
    // The preloaded libstdbuf with _STDBUF_O=L flushes output at each line; written to a file it
    // would otherwise sit in a buffer, and log() would lag behind.
    recipe.setEnv = {{"HOME", dir_ + "/home"},
                     {"SDL_VIDEODRIVER", "dummy"},
                     {"SDL_AUDIODRIVER", "dummy"},
                     {"LD_PRELOAD", "/usr/libexec/coreutils/libstdbuf.so"},
                     {"_STDBUF_O", "L"}};
    recipe.logPath = dir_ + "/game.log";
    std::string why;
    if (!process_.start(recipe, why)) throw std::runtime_error("chocolate-doom did not start: " + why);
    // An early exit ends the wait too, hence the second running() check.
    if (!testsupport::pollUntil([&] { return UdpPortBound(port) || !process_.running(); },
                                std::chrono::seconds(20)) ||
        !process_.running())
        throw std::runtime_error("chocolate-doom is not listening on UDP port " + std::to_string(port) +
                                 ": " + log());
}

TestGameServer::~TestGameServer()
{
    process_.stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::string TestGameServer::log() const
{
    return testsupport::readFile(dir_ + "/game.log");
}

// Runs the program to its end on each call and strips the trailing line ends; no output gives an
// empty string.
std::string ChocolateDoomVersion()
{
    std::string out;
    testsupport::runToEnd({kChocolateDoom, "-version"}, out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}
