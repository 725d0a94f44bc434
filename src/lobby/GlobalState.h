#pragma once
// The program's global instances, one object per main window, so a test can run a host window and a
// client window side by side in one process. SettingsIni is the only part that touches the disk; it
// needs kestrune_platform at link time, the rest is plain values.

#include "lobby/Globals.h"
#include "lobby/TokenList.h"
#include "platform/PrivateProfile.h"

#include <optional>

struct TGlobalState {
    TprogConfig ProgConfig;
    std::optional<PrivateProfile> SettingsIni; // open from the window's creation to its close
    TStringList IgnoreList;
    TPlayerInfo PlayerLookupInfo;
    TPlayerInfo OwnPlayerInfo; // refilled from ProgConfig before each profile reply
};
