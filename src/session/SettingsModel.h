#pragma once
// The settings model: one plain value holding every setting Kestrune.ini keeps (and the few values the
// Configuration tab holds for the run only), and the table of rows that loads it from the file and
// saves it there. No Qt: the rows are tested against INI text, and the Windows core builds them.
//
// Adding a setting: a field here, a row in SettingsModel.cpp, a control on the form with its binding
// row in the Configuration tab (settings/SettingsPage.cpp); the code that uses it reads
// TLobbySession::settings().

#include "lobby/Globals.h"
#include "lobby/TokenList.h"
#include "platform/ColourCodes.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct FoundGame;

// How one of the chat tab's controls looks: what the file keeps of it, and what the font box chose.
struct TLooks {
    std::int32_t Background = clWindow;
    std::string FontName = "MS Sans Serif"; // the form's font, which the controls start with
    std::int32_t FontSize = 8;
    std::int32_t FontColour = clWindowText;
    // The whole font the font box gave (style as well), as the window layer describes it; kept for
    // the run only, the file stores face, size and colour. Empty: FontName and FontSize alone.
    std::string ChosenFont;
    bool operator==(const TLooks&) const = default;
};

// The window's stored bounds; none where the file has no usable value, and the lock then takes its
// own default.
struct TWindowBounds {
    std::optional<std::int32_t> Top, Left, Width, Height;
    bool operator==(const TWindowBounds&) const = default;
};

// A demo to record with the next game; cleared by the launch so the next game does not overwrite it.
struct TDemoRecording {
    bool Record = false;
    std::string FileName;
    bool operator==(const TDemoRecording&) const = default;
};

// The account to log in with (its password is in the secret store, never here) and extra
// certificates for private servers.
struct TConnectionConfig {
    std::string AccountName;
    std::string TlsCaFile; // a PEM file; empty: the system's certificates alone
    bool operator==(const TConnectionConfig&) const = default;
};

// The built-in values are those of the form, which a first start leaves in place until the first
// Save (the Configuration tab takes the ones the form and the build decide from its controls).
struct TSettings {
    TprogConfig ProgConfig; // the record every copy of the program keeps
    TConnectionConfig Connection;
    std::string QuitMessage;
    TStringList ServerList;          // the server list's entries, in their order
    std::int32_t SelectedServer = 0; // the entry Connect uses; -1: none selected
    TStringList PWADDirectories;     // the PWAD folders as the list shows them now
    bool LockWindowSize = false;
    bool LockWindowPosition = false;
    bool FlashOnGame = false;
    bool BeepOnGame = false;
    bool MinToTray = false;
    bool UseDoom191Demo = false;
    bool MapGamePort = true;
    // Listed games are asked with the game's own query for their ping and state, which tells each
    // host this computer's address.
    bool PingListedGames = true;
    bool AlertOnHighlight = true;
    bool ChatLog = false;
    std::int32_t ChatLines = 10000;
    TWindowBounds Window;
    TLooks Display, Nicknames, Input;
    TDemoRecording ClientDemo, HostDemo;
    // The IWAD folder field as it reads now: the Game list's marks go by it while ProgConfig has none.
    std::string IWADPathShown;
    bool operator==(const TSettings&) const = default;
};

// When a change of the control reaches the model: at once (others see it as the user changes it), or
// only when Save or Session Save take the field.
enum class TApplies { AtOnce, AtSave };

// The checks Save makes, in its order. A row is written once the check it waits for has passed, so a
// Save that a check stops leaves the keys written before it.
enum class TSaveCheck { None, Nickname, AltNick, TlsCaFile, ChocDoomPath, ChocDoomExe, IWADPath, Done };

// What a row's key holds and where it goes in the model. A field is named by a function, so rows can
// reach into the nested records.
using TTextField = std::string& (*)(TSettings&);
using TNumberField = std::int32_t& (*)(TSettings&);
using TFlagField = bool& (*)(TSettings&);
using TListField = TStringList& (*)(TSettings&);
using TBoundField = std::optional<std::int32_t>& (*)(TSettings&);

struct TTextValue {
    TTextField Field;
    std::optional<std::string_view> Default; // none: the built-in value stays
};
struct TNumberValue {
    TNumberField Field;
    std::optional<std::int32_t> Default; // none: the built-in value stays
    bool PositiveOnly = false;           // zero or less keeps the built-in value as well
};
struct TFlagValue {
    TFlagField Field;
    bool Default;
};
// Where a folder that was never stored comes from: what the game search found, else the program
// folder. A stored folder is never replaced.
enum class TFoundFolder { Game, Iwads };
// A folder, held and stored in its short form (a folder that is gone has none and loads as empty).
struct TFolderValue {
    TTextField Field;
    TFoundFolder Default;
};
// The PWAD folders, ';' between them; the download folder when never stored.
struct TFolderListValue {
    TTextField Field;
};
struct TListValue {
    TListField Field;
    char Separator;
};
struct TBoundValue {
    TBoundField Field;
};
// Server: the stored index fills ProgConfig.ServerIndex and the selection; Save writes the entry
// selected then and leaves ProgConfig.ServerIndex as it was loaded.
struct TServerIndexValue {};

using TSettingValue = std::variant<TTextValue, TNumberValue, TFlagValue, TFolderValue, TFolderListValue,
                                   TListValue, TBoundValue, TServerIndexValue>;

struct TSettingRow {
    std::string_view Section; // empty: a value of the run that the file does not keep
    std::string_view Key;
    TSettingValue Value;
    TApplies Applies;
    TSaveCheck WrittenAfter = TSaveCheck::Done;
};

// Every row, in the order Save writes them (which is the order of the keys in a file Save made).
std::span<const TSettingRow> SettingRows();
// The row of that key; throws std::logic_error when there is none.
const TSettingRow& SettingRow(std::string_view key);

// What loading needs to know of this machine.
struct TSettingsPlaces {
    std::string programFolder;  // with its trailing separator
    std::string downloadFolder; // the PWAD folder when none is stored
    // The game search, asked only when a folder was never stored.
    std::function<const FoundGame&()> foundGame;
};

// The model from INI text: each row's key, or its default where the key is missing or unreadable,
// over `builtIn` (which keeps what no row reads).
TSettings LoadSettings(std::string_view iniText, const TSettings& builtIn, const TSettingsPlaces& places);

struct TProfileWrite {
    std::string_view section, key;
    std::string value;
    bool operator==(const TProfileWrite&) const = default;
};
// The keys Save writes, in order, once `passed` has passed and `before` had: the rows waiting for a
// check after `before`, up to `passed`.
std::vector<TProfileWrite> SettingsWrites(const TSettings& settings, TSaveCheck before, TSaveCheck passed);

// Where the window locks put the window: at start, the stored bounds or 137, 328, 734, 712; on each
// resize, the stored bounds or 161, 295, 1000, 752 (two sets of defaults, as every copy of the
// program has always had them).
enum class TLockMoment { AtStart, OnResize };
struct TLockedBounds {
    std::optional<std::pair<std::int32_t, std::int32_t>> leftTop;
    std::optional<std::pair<std::int32_t, std::int32_t>> size;
};
TLockedBounds LockedBounds(const TSettings& settings, TLockMoment moment);
