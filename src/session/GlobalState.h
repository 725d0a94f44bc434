#pragma once
// The program's shared state, one object per lobby session, so a test can run a host window and a
// client window side by side in one process. The settings are the session's own (settings()).

#include "lobby/Globals.h"
#include "lobby/TokenList.h"
#include "platform/PrivateProfile.h"

#include <optional>
#include <string>

struct TGlobalState {
    std::optional<PrivateProfile> SettingsIni; // open from the window's creation to its close
    TStringList IgnoreList;
    TPlayerInfo PlayerLookupInfo;
    TPlayerInfo OwnPlayerInfo; // refilled from ProgConfig before each profile reply
};
