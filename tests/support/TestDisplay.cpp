/*
 * Brings up a virtual X server with a window manager on it and measures framed windows there. The
 * constructor starts Xvfb, reads the display number it chose from its log, then starts openbox on
 * that display and waits until it manages the root window. Later queries run xprop and xwininfo
 * against the same display name, so they need both processes alive.
 */
#include "support/TestDisplay.h"

#include <chrono>
#include <filesystem>
#include <regex>
#include <stdexcept>

namespace {

// The label is used as a regular expression. "Width: 640" gives 640, and a missing label gives -1,
// which is also a possible coordinate, so only the sizes can be tested for failure.
int NumberAfter(const std::string& text, const std::string& label)
{
    const std::regex pattern(label + R"(\s*(-?\d+))");
    std::smatch m;
    return std::regex_search(text, m, pattern) ? std::stoi(m[1]) : -1;
}

} // namespace

TestDisplay::TestDisplay(QSize screen) : screen_(screen)
{
    testsupport::requireProgram("/usr/bin/Xvfb", "xvfb");
    testsupport::requireProgram("/usr/bin/openbox", "openbox");
    testsupport::requireProgram("/usr/bin/xwininfo", "x11-utils");
    testsupport::requireProgram("/usr/bin/xprop", "x11-utils");
    dir_ = testsupport::makeTempDir("display");
    std::string why;
    // The server picks a free display number and writes it on its standard output.
    TestProcessRecipe x;
    x.program = "/usr/bin/Xvfb";
    x.args = {"-displayfd",
              "1",
              "-screen",
              "0",
              std::to_string(screen.width()) + "x" + std::to_string(screen.height()) + "x24",
              "-nolisten",
              "tcp"};
    x.logPath = dir_ + "/xvfb.log";
    if (!server_.start(x, why)) throw std::runtime_error("Xvfb: " + why);
    int number = -1;
    testsupport::pollUntil(
        [&] {
            std::smatch m;
            const std::string log = testsupport::readFile(x.logPath);
            // The number counts only as a whole line with its line end, so a half-written "10" of
            // "102" is not taken. Other messages in the same log are passed over.
            if (std::regex_search(log, m, std::regex(R"((^|\n)(\d+)\n)"))) number = std::stoi(m[2]);
            return number >= 0 || !server_.running();
        },
        std::chrono::seconds(30));
    if (number < 0) throw std::runtime_error("Xvfb did not start: " + testsupport::readFile(x.logPath));
    name_ = ":" + std::to_string(number);

    TestProcessRecipe wm;
    wm.program = "/usr/bin/openbox";
    // HOME and the XDG folders point into the temporary folder, so the user's own openbox settings
    // do not change how windows are framed.
    wm.setEnv = {{"DISPLAY", name_}, {"HOME", dir_}, {"XDG_CONFIG_HOME", dir_}, {"XDG_CACHE_HOME", dir_}};
    wm.logPath = dir_ + "/openbox.log";
    if (!manager_.start(wm, why)) throw std::runtime_error("openbox: " + why);
    // The window manager is at work once it has put its check window on the root window.
    const bool managing = testsupport::pollUntil(
        [&] {
            std::string out;
            testsupport::runToEnd({"/usr/bin/xprop", "-display", name_, "-root", "_NET_SUPPORTING_WM_CHECK"},
                                  out);
            return out.find("window id") != std::string::npos || !manager_.running();
        },
        std::chrono::seconds(30));
    // The poll also succeeds when openbox has ended, so it must be seen running as well.
    if (!managing || !manager_.running())
        throw std::runtime_error("openbox did not take the display " + name_ + ": " +
                                 testsupport::readFile(wm.logPath) +
                                 "\nXvfb: " + testsupport::readFile(x.logPath));
}

TestDisplay::~TestDisplay()
{
    // The window manager is a client of the display, so it stops before the server does.
    manager_.stop();
    server_.stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::optional<QRect> TestDisplay::frameOf(unsigned long long window) const
{
    const std::string id = std::to_string(window);
    std::string extents;
    testsupport::runToEnd({"/usr/bin/xprop", "-display", name_, "-id", id, "_NET_FRAME_EXTENTS"}, extents);
    std::smatch m;
    // The property lists left, right, top and bottom, in that order. Without it the window is not
    // framed yet.
    if (!std::regex_search(extents, m, std::regex(R"(= (\d+), (\d+), (\d+), (\d+))"))) return std::nullopt;
    const int left = std::stoi(m[1]), right = std::stoi(m[2]), top = std::stoi(m[3]),
              bottom = std::stoi(m[4]);
    std::string info;
    testsupport::runToEnd({"/usr/bin/xwininfo", "-display", name_, "-id", id}, info);
    const int x = NumberAfter(info, "Absolute upper-left X:"),
              y = NumberAfter(info, "Absolute upper-left Y:");
    const int width = NumberAfter(info, "Width:"), height = NumberAfter(info, "Height:");
    if (width <= 0 || height <= 0) return std::nullopt;
    // xwininfo gives the client area, so the borders are added around it. A 640x480 area at (101,
    // 123) with extents 1, 1, 23, 5 gives a frame at (100, 100) of 642x508.
    return QRect(x - left, y - top, width + left + right, height + top + bottom);
}
