#pragma once
// A main window for hosting tests: the shared test window, opened at once with the recording
// launcher (or the one given), and nothing it showed while opening kept.

#include "support/TestWindow.h"

struct HostWindow : TestWindow {
    explicit HostWindow(GameLauncher* real = nullptr)
    {
        open({.launcher = real});
        dialogs.shown.clear();
    }
};
