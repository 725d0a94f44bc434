#pragma once
// The program's shared state, one object per lobby session, so a test can run a host window and a
// client window side by side in one process.

#include "lobby/Globals.h"
#include "lobby/TokenList.h"
#include "platform/PrivateProfile.h"

#include <optional>
#include <string>

// The connection's settings beyond the record every copy of the program keeps: the account to log in
// with (its password is in the secret store, never here) and extra certificates for private servers.
struct TConnectionConfig {
    std::string AccountName;
    std::string TlsCaFile; // a PEM file; empty: the system's certificates alone
};

struct TGlobalState {
    TprogConfig ProgConfig;
    TConnectionConfig Connection;
    std::optional<PrivateProfile> SettingsIni; // open from the window's creation to its close
    TStringList IgnoreList;
    TPlayerInfo PlayerLookupInfo;
    TPlayerInfo OwnPlayerInfo; // refilled from ProgConfig before each profile reply
};
