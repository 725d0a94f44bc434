/*
 * Stores the values of the host tab in a profile file and reads them back. SaveKrc and LoadKrc
 * share the section and key names, so a key changed in one must be changed in the other;
 * KrcPwadKey gives both the numbered PWAD keys. Loading expects files edited by hand: absent keys
 * get defaults, numbers are brought into range, and empty or repeated PWADs are left out.
 */
#include "game/Krc.h"

#include "base/AsciiCase.h"

#include <algorithm>

std::string KrcPwadKey(std::size_t index)
{
    // Index 0 gives "PWAD" and index 1 gives "PWAD2"; there is no "PWAD1".
    return index == 0 ? "PWAD" : "PWAD" + std::to_string(index + 1);
}

std::int32_t ClampGroupIndex(std::int32_t index, std::int32_t items)
{
    // -1 is a permitted value and passes unchanged. With 5 items, 7 becomes 4 and -3 becomes -1.
    // items must not be negative, since std::clamp needs its lower bound not above the upper.
    return std::clamp(index, std::int32_t{-1}, items - 1);
}

void SaveKrc(PrivateProfile& file, const HostTabValues& v)
{
    const std::string base = kKrcBaseSection;
    const std::string game = kKrcGameSection;
    file.writeString(base, "IP Address", v.ipAddr);
    file.writeString(base, "Port Number", v.portNum);
    file.writeString(game, "Map Number", v.mapName);
    file.writeString(game, "Frag Limit", v.fragLimit);
    file.writeString(game, "Time Limit", v.timeLimit);
    file.writeInteger(game, "Game Mode", v.gameMode);
    file.writeInteger(game, "Game Type", v.gameType);
    file.writeInteger(game, "Skill Level", v.skill);
    file.writeInteger(game, "Game", v.game);
    file.writeInteger(game, "Dup Amount", v.dupAmount);
    // The port is stored in both sections, but LoadKrc reads the one in the base section.
    file.writeString(game, "Port Number", v.portNum);
    file.writeBool(game, "Nomonsters", v.noMonsters);
    file.writeBool(game, "Item Respawn", v.itemRespawn);
    file.writeBool(game, "ExtraTic", v.extraTic);
    file.writeBool(game, "Dedicated", v.dedicated);
    file.writeBool(game, "Oldsync", v.oldsync);
    file.writeString(game, "Additional_Commandline_Params", v.commandLine);
    file.writeBool(game, "Open Game", v.openGame);
    file.writeInteger(game, "Players Wanted", v.playersWanted);
    file.writeInteger(game, "PWAD Count", static_cast<std::int32_t>(v.pwads.size()));
    for (std::size_t i = 0; i < v.pwads.size(); ++i)
        file.writeString(game, KrcPwadKey(i), v.pwads[i]);
    // Removes what a longer list left behind: after four PWADs, saving two deletes "PWAD3" and
    // "PWAD4". It matters most for an emptied list, because LoadKrc tries the first key even at a
    // count of 0 and would bring the old entry back.
    for (std::size_t i = v.pwads.size(); file.valueExists(game, KrcPwadKey(i)); ++i)
        file.deleteKey(game, KrcPwadKey(i));
}

HostTabValues LoadKrc(const PrivateProfile& file)
{
    const std::string base = kKrcBaseSection;
    const std::string game = kKrcGameSection;
    HostTabValues v;
    v.ipAddr = file.readString(base, "IP Address", "");
    v.portNum = file.readString(base, "Port Number", "5029");
    v.mapName = file.readString(game, "Map Number", "01");
    v.fragLimit = file.readString(game, "Frag Limit", "0");
    v.timeLimit = file.readString(game, "Time Limit", "0");
    v.noMonsters = file.readBool(game, "Nomonsters", false);
    v.itemRespawn = file.readBool(game, "Item Respawn", false);
    v.gameMode = ClampGroupIndex(file.readInteger(game, "Game Mode", 0), kGameModeItems);
    v.gameType = ClampGroupIndex(file.readInteger(game, "Game Type", 0), kGameTypeItems);
    v.skill = ClampGroupIndex(file.readInteger(game, "Skill Level", 0), kSkillItems);
    v.game = ClampGroupIndex(file.readInteger(game, "Game", 0), kGameItems);
    v.dedicated = file.readBool(game, "Dedicated", false);
    v.extraTic = file.readBool(game, "ExtraTic", false);
    v.oldsync = file.readBool(game, "Oldsync", false);
    v.dupAmount = ClampGroupIndex(file.readInteger(game, "Dup Amount", 0), kDupItems);
    v.commandLine = file.readString(game, "Additional_Commandline_Params", "");
    v.openGame = file.readBool(game, "Open Game", false);
    // The default is the value a new HostTabValues starts with; a stored number outside the limits
    // moves to the nearer one.
    v.playersWanted = std::clamp(file.readInteger(game, "Players Wanted", v.playersWanted),
                                 kLeastPlayersWanted, kMostPlayersWanted);

    // A hand-written file may hold one "PWAD" entry next to any count, even 0; a count beyond the
    // stored entries gives the entries there are (and a huge one costs nothing).
    const std::int32_t count = std::max(file.readInteger(game, "PWAD Count", 0), std::int32_t{1});
    for (std::int32_t i = 0; i < count; ++i) {
        const std::string key = KrcPwadKey(static_cast<std::size_t>(i));
        // The first absent key ends the list: with "PWAD" and "PWAD3" but no "PWAD2", only the
        // first is loaded.
        if (!file.valueExists(game, key)) break;
        const std::string entry = file.readString(game, key, "");
        // A key that is present but empty is skipped without ending the list.
        if (entry.empty()) continue;
        // Of entries that SameText finds equal, the first keeps its place and spelling.
        const bool known = std::any_of(v.pwads.begin(), v.pwads.end(),
                                       [&entry](const std::string& p) { return SameText(p, entry); });
        if (!known) v.pwads.push_back(entry);
    }
    return v;
}
