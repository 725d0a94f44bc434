#pragma once
// What joining an invited game comes to, decided from the request and the local files alone: a
// refusal, a question whether GetWAD should fetch a missing PWAD, or the client's argument list.
// Every field of the request is written by another user, so nothing from it reaches the command
// line unchecked.

#include "game/CommandLine.h"
#include "lobby/Globals.h"
#include "lobby/PeerMessages.h"

#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// The local side of a join, gathered from the settings and the Configuration tab.
struct JoinSetup {
    TprogConfig Config;                // IWADPath, ChocDoomPath and ChocDoomExe are read
    std::vector<std::string> PWADDirs; // lstPWADSearch, in order
    bool RecordDemo = false;           // chkClientRecordDemo
    std::string DemoFileName;          // lbledtClientDemoFilename
    bool Doom191Demo = false;          // chkDoom191demo
    // The players an open game starts with, from its invitation; 0: not given (a dedicated server
    // then counts the invited players).
    std::int32_t Nodes = 0;
};

struct JoinRefusal {
    JoinRefusal(std::string t, TGameAnswerKind k = TGameAnswerKind::Refused, std::string f = {})
        : text(std::move(t)), kind(k), file(std::move(f))
    {
    }
    std::string text;
    // What the host is told: which kind of refusal, and the file it concerns.
    TGameAnswerKind kind = TGameAnswerKind::Refused;
    std::string file;
    bool operator==(const JoinRefusal&) const = default;
};

// PWAD number `index` of the request was found in none of the PWAD directories.
struct JoinAskGetWad {
    std::size_t index = 0;
    std::string fileName;
    std::string directory; // where GetWAD saves it: the first PWAD directory and a separator
    bool operator==(const JoinAskGetWad&) const = default;
};

using JoinDecision = std::variant<JoinRefusal, JoinAskGetWad, GameCommand>;

// `fetched` holds the indexes of PWADs that GetWAD reported as saved: those are looked for in the
// first PWAD directory only, and one still missing there ends the join instead of asking again.
JoinDecision DecideJoin(const TGameInfo& request, const JoinSetup& setup,
                        const std::set<std::size_t>& fetched = {});

// The full path of the first directory of the ';' list that holds `fileName` as a file, or empty.
std::string FindPWAD(const std::string& fileName, const std::string& dirList);

// The question shown for an invitation: twelve lines joined by single carriage returns.
std::string JoinQuestionText(const std::string& nickName, const TGameInfo& request);

// A host name, an IPv4 address or a bracketed IPv6 address, each optionally with ":port".
bool IsUsableHostAddress(const std::string& address);

// A file name without drive or directory that the game cannot mistake for an option.
bool IsBareFileName(const std::string& name);
