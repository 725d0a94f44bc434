#pragma once
// The other services a main window is given: a launcher that records what it was asked to start,
// and a GetWAD binding that records its calls and "downloads" as the test says.

#include "getwad/GetWadBinding.h"
#include "platform/GameLauncher.h"

#include <functional>
#include <string>
#include <vector>

class RecordingLauncher : public GameLauncher {
public:
    std::vector<GameLaunch> started;
    // A recorded game ends at once unless the test keeps it running; it then ends it by calling
    // started[i].finished().
    bool keepRunning = false;
    bool start(const GameLaunch& launch) override
    {
        started.push_back(launch);
        if (!keepRunning && launch.finished) launch.finished();
        return true;
    }
};

class ScriptedGetWad : public GetWadBinding {
public:
    struct Fetch {
        QWidget* parent;
        std::string wadName, directory, iniFile, section;
    };
    struct Setup {
        QWidget* parent;
        std::string iniFile, section;
    };
    std::vector<Fetch> fetches;
    std::vector<Setup> setups;
    // What the "download" does (a test may write the file); returns the library's result.
    std::function<int(const Fetch&)> fetchResult = [](const Fetch&) { return 0; };

    int fetch(QWidget* parent, const std::string& wadName, const std::string& directory,
              const std::string& iniFile, const std::string& section) override
    {
        fetches.push_back({parent, wadName, directory, iniFile, section});
        return fetchResult(fetches.back());
    }
    void setup(QWidget* parent, const std::string& iniFile, const std::string& section) override
    {
        setups.push_back({parent, iniFile, section});
    }
};
