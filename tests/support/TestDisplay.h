#pragma once
// A display of its own for a test: Xvfb on a free display number with a screen of the given size,
// and a real window manager (openbox) framing and placing the windows on it, as on a desktop.

#include "support/TestProcess.h"

#include <QRect>
#include <QSize>
#include <optional>
#include <string>

class TestDisplay {
public:
    // Throws naming the package when Xvfb, openbox or x11-utils is missing, or when the display or
    // the window manager does not come up.
    explicit TestDisplay(QSize screen);
    ~TestDisplay();

    // ":N", for DISPLAY.
    const std::string& name() const { return name_; }
    QSize screen() const { return screen_; }
    // A window's frame as the display has it (the window manager's borders and title bar counted);
    // nothing while the window manager has not framed it yet.
    std::optional<QRect> frameOf(unsigned long long window) const;

private:
    QSize screen_;
    std::string dir_;
    std::string name_;
    TestProcess server_;
    TestProcess manager_;
};
