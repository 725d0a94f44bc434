#pragma once
// A main window for hosting tests: the shared test window, opened at once with the recording
// launcher (or the one given), and nothing it showed while opening kept.

#include "support/TestLink.h"
#include "support/TestWindow.h"

struct HostWindow : TestWindow {
    explicit HostWindow(GameLauncher* real = nullptr)
    {
        open({.launcher = real});
        dialogs.shown.clear();
    }
};

// One on the scripted link, registered as "me": Get Addr asks, and the reply is taken as its answer.
struct ConnectedHostWindow : TestWindow {
    TestLink link;
    ConnectedHostWindow()
    {
        WindowParts parts;
        parts.link = &link;
        open(parts);
        dialogs.shown.clear();
        window->session().changeSettings([](TSettings& s) {
            s.ProgConfig.Nickname = "me";
            s.ProgConfig.AltNick = "me_";
        });
        link.completeRegistration(window->session().irc(), "me");
    }
    // The window's engine uses the link to its end: the window goes first.
    ~ConnectedHostWindow() { window.reset(); }
    // Get Addr pressed, and the server's reply to it.
    void getAddr(const std::string& reply)
    {
        ui().btnGetIP->click();
        link.receive(reply + "\r\n");
    }
};
