#pragma once
// Stand-ins the window tests give a main window: boxes answered from a script and recorded, a
// launcher that records what it was asked to start, and a GetWAD binding that "downloads" a file
// the test prepared.

#include "getwad/GetWadBinding.h"
#include "platform/Dialogs.h"
#include "platform/GameLauncher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <functional>
#include <string>
#include <vector>

struct ShownBox {
    enum Kind { Error, Message, Question } kind;
    QString caption;
    QString text;
    Dialogs::Icon icon = Dialogs::Icon::None;
};

class ScriptedDialogs : public Dialogs {
public:
    std::vector<ShownBox> shown;
    std::vector<QUrl> opened;
    // Answers a Yes/No box; called while the box "is open", so it may run the event loop.
    std::function<bool(const QString& caption, const QString& text)> answer =
        [](const QString&, const QString&) { return false; };

    void error(QWidget*, const QString& text) override { shown.push_back({ShownBox::Error, {}, text}); }
    void message(QWidget*, const QString& text) override { shown.push_back({ShownBox::Message, {}, text}); }
    bool askYesNo(QWidget*, const QString& caption, const QString& text, Icon icon) override
    {
        shown.push_back({ShownBox::Question, caption, text, icon});
        return answer(caption, text);
    }
    std::optional<QString> inputBox(QWidget*, const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    std::optional<QString> openFile(QWidget*, const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    std::optional<QString> saveFile(QWidget*, const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    std::optional<QString> browseFolder(QWidget*, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    std::optional<QColor> chooseColor(QWidget*, const QColor&) override { return std::nullopt; }
    std::optional<QFont> chooseFont(QWidget*, const QFont&) override { return std::nullopt; }
    void openUrl(const QUrl& url) override { opened.push_back(url); }

    std::vector<ShownBox> ofKind(ShownBox::Kind kind) const
    {
        std::vector<ShownBox> out;
        for (const auto& b : shown)
            if (b.kind == kind) out.push_back(b);
        return out;
    }
};

class RecordingLauncher : public GameLauncher {
public:
    std::vector<GameLaunch> started;
    bool start(const GameLaunch& launch) override
    {
        started.push_back(launch);
        return true;
    }
};

class ScriptedGetWad : public GetWadBinding {
public:
    struct Call {
        std::string wadName, directory, iniFile, section;
    };
    std::vector<Call> calls;
    // What the "download" does; returns the library's result.
    std::function<int(const Call&)> fetchResult = [](const Call&) { return 0; };
    int fetch(QWidget*, const std::string& wadName, const std::string& directory, const std::string& iniFile,
              const std::string& section) override
    {
        calls.push_back({wadName, directory, iniFile, section});
        return fetchResult(calls.back());
    }
    void setup(QWidget*, const std::string&, const std::string&) override {}
};

// Runs the event loop until `done` holds or the time is up; true when it holds.
inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}
