/*
 * Turns the Host Game tab's values and the lobby's state into a plan: either a refusal text, or
 * the notices, the advert and the game command. PlanHostGame runs its checks in a fixed order and
 * the first that fails decides the message. It then fills the request with checksums, measures
 * whether the encoded invitation fits in one relayed IRC line, and builds the command last.
 * Nothing is sent or started here, and files are reached through the functions in HostContext, so
 * a caller can replace them.
 */
#include "game/HostPlan.h"

#include "base/AsciiCase.h"
#include "game/HostCommandLine.h"
#include "lobby/PeerMessages.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace {

// The name list carries IRC's marks in front of a nick, '@' for operators and '+' for voiced
// users. An entry without a mark does not match.
bool IsModeratorOrVoiced(const std::vector<std::string>& nicknames, const std::string& nick)
{
    return std::any_of(nicknames.begin(), nicknames.end(), [&nick](const std::string& entry) {
        return SameText(entry, "@" + nick) || SameText(entry, "+" + nick);
    });
}

// The first snprintf only measures and the second writes. The size + 1 covers the terminating
// zero, which lands on the string's own terminator.
std::string Format(const char* pattern, const std::string& value)
{
    const int n = std::snprintf(nullptr, 0, pattern, value.c_str());
    std::string text(static_cast<std::size_t>(n), '\0');
    std::snprintf(text.data(), text.size() + 1, pattern, value.c_str());
    return text;
}

// A pattern with two %s may be used as well: printf functions ignore arguments left over.
std::string Format(const char* pattern, const std::string& a, const std::string& b, const std::string& c = {})
{
    const int n = std::snprintf(nullptr, 0, pattern, a.c_str(), b.c_str(), c.c_str());
    std::string text(static_cast<std::size_t>(n), '\0');
    std::snprintf(text.data(), text.size() + 1, pattern, a.c_str(), b.c_str(), c.c_str());
    return text;
}

// Decimal digits only, as a value within [low, high].
bool IsNumberIn(const std::string& text, long low, long high)
{
    // Six digits at most keep value at 999999 or below, so it cannot overflow a long. Leading
    // zeros count towards the six.
    if (text.empty() || text.size() > 6) return false;
    long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value >= low && value <= high;
}

std::string TooLong(std::size_t fit, std::size_t total)
{
    const int n = std::snprintf(nullptr, 0, kRefuseTooLong, fit, total);
    std::string text(static_cast<std::size_t>(n), '\0');
    std::snprintf(text.data(), text.size() + 1, kRefuseTooLong, fit, total);
    return text;
}

// Starts from an empty plan, so whatever the caller had filled in so far is dropped.
HostPlan Refuse(std::string text)
{
    HostPlan plan;
    plan.refusal = std::move(text);
    return plan;
}

// Must hold before game is used as an index into IWADFiles.
bool GameSelected(std::int32_t game)
{
    return game >= 0 && game < static_cast<std::int32_t>(IWADFiles.size());
}

std::string GameTypeName(std::int32_t index)
{
    if (index == 0) return "Cooperative";
    if (index == kDeathmatch) return "Deathmatch";
    return {};
}

} // namespace

std::size_t RelayedNoticeLength(std::size_t prefixLength, const std::string& player, const std::string& text)
{
    // The fixed parts are 1 for ':', 8 for " NOTICE ", 2 for " :" and 2 for CR LF. With a prefix
    // of 100 and a nickname of 16 that makes 129 bytes, which leaves 383 of the 512 for the text.
    return 1 + prefixLength + std::string_view(" NOTICE ").size() + player.size() + 2 + text.size() + 2;
}

// A result of 0 differs from nothing: the request fits, but only without PWADs.
std::optional<std::size_t> PwadsThatFit(const TGameInfo& request, const std::vector<std::string>& players,
                                        std::size_t prefixLength, const TOpenSeat& seat)
{
    std::size_t longest = 0;
    for (const auto& p : players)
        longest = std::max(longest, p.size());
    const std::string player(longest, 'x');
    // Only the longest nickname needs checking: the same text goes to everybody.
    TGameInfo trial = request;
    // k is tested before it is decremented, so the body sees size() down to 0 and the unsigned
    // counter ends the loop without a pass at a wrapped value. With three PWADs it tries 3, 2, 1
    // and 0, and the first fit is the largest.
    for (std::size_t k = request.PWADs.size() + 1; k-- > 0;) {
        trial.PWADs.resize(k);
        const std::string text = EncodeGameRequest(trial, seat);
        if (RelayedNoticeLength(prefixLength, player, text) <= kIrcLineLimit) return k;
    }
    return std::nullopt;
}

bool IsExistingFile(const std::string& path)
{
    // With the error code a failed lookup gives false instead of an exception. A folder is not a
    // regular file and gives false too.
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(std::filesystem::path(path), ec);
}

std::optional<std::string> CheckLimits(const HostTabValues& tab)
{
    // A null game skips the map check only. PlanHostGame has refused an unselected game before it
    // calls this.
    const TGame* game = GameAt(tab.game);
    // A field of blanks only is no map.
    if (game != nullptr && IsLimitSet(tab.mapName) && !SplitBlanks(tab.mapName).empty() &&
        !MapOf(*game, tab.mapName))
        return HasEpisodes(*game) ? Format(kRefuseMapDoom1, tab.mapName, std::string(game->Name),
                                           std::to_string(EpisodeCount(*game)))
                                  : Format(kRefuseMapDoom2, tab.mapName, std::string(game->Name));
    if (IsLimitSet(tab.fragLimit)) {
        const ArgumentList words = SplitBlanks(tab.fragLimit);
        // Only a single word worth zero passes, such as "0" or "00".
        if (!words.empty() && !(words.size() == 1 && IsNumberIn(words[0], 0, 0)))
            return std::string(kRefuseFragLimit);
    }
    if (IsLimitSet(tab.timeLimit)) {
        const ArgumentList words = SplitBlanks(tab.timeLimit);
        if (!words.empty()) {
            if (words.size() != 1 || !IsNumberIn(words[0], 0, 99999))
                return Format(kRefuseTimeLimit, tab.timeLimit);
            // Zero means no limit and passes for either game type; from 1 minute on the game must
            // be Deathmatch.
            if (IsNumberIn(words[0], 1, 99999) && tab.gameType != kDeathmatch)
                return std::string(kRefuseTimeLimitCoop);
        }
    }
    return std::nullopt;
}

HostPlan PlanHostGame(const HostSetup& setup, const HostContext& context)
{
    const HostTabValues& tab = setup.tab;
    const bool multiplayer = tab.gameMode == kMultiplayer;
    HostPlan plan;

    // A second server could not bind the game port, while its invitations would go out all the same.
    if (context.gameRunning) return Refuse(kRefuseGameRunning);

    const bool open = multiplayer && tab.openGame;
    if (multiplayer) {
        if (!context.connected) return Refuse(kRefuseNotConnected);
        // An open game is joined from the lobby's list: it needs nobody invited.
        if (setup.selectedClients.empty() && !open) return Refuse(kRefuseNoPlayers);
        std::string players;
        // A host who carries a mark may invite marked players; an unmarked host is refused at the
        // first one.
        for (const auto& client : setup.selectedClients) {
            if (IsModeratorOrVoiced(setup.nicknames, client) &&
                !IsModeratorOrVoiced(setup.nicknames, context.myNick))
                return Refuse(kRefuseModerators);
            if (!players.empty()) players += ' ';
            players += client;
        }
        if (open) {
            // The host takes a seat unless the server is dedicated. With three players selected a
            // playing host makes 4 seated, so 3 wanted is refused, while a dedicated server passes
            // with 3.
            const int seated = static_cast<int>(setup.selectedClients.size()) + (tab.dedicated ? 0 : 1);
            if (tab.playersWanted < seated) {
                const int n = std::snprintf(nullptr, 0, kRefuseFewerWanted, tab.playersWanted, seated);
                std::string text(static_cast<std::size_t>(n), '\0');
                std::snprintf(text.data(), text.size() + 1, kRefuseFewerWanted, tab.playersWanted, seated);
                return Refuse(text);
            }
        }
        if (tab.ipAddr.empty() || tab.portNum.empty()) return Refuse(kRefuseNoAddress);
        if (!GameSelected(tab.game)) return Refuse(kRefuseNoGame);
        if (auto refusal = CheckLimits(tab)) return Refuse(std::move(*refusal));
        const std::string iwad(IWADFiles[static_cast<std::size_t>(tab.game)]);
        if (!context.fileExists(JoinPath(context.config.IWADPath, iwad)))
            return Refuse("You cannot play without " + iwad + " aborting.");

        TGameInfo& request = plan.request;
        request.Players = players;
        request.HostAddr = tab.ipAddr;
        request.HostPort = tab.portNum;
        request.IWAD = std::string(IWADFiles[static_cast<std::size_t>(tab.game)]);
        // Names the file being read, so the handler below can tell which one failed. It has to be
        // set before each checksum call.
        std::string current;
        try {
            current = JoinPath(context.config.IWADPath, request.IWAD);
            request.IWADChecksum = context.checksum(current);
            current = JoinPath(context.config.ChocDoomPath, context.config.ChocDoomExe);
            request.ExeChecksum = context.checksum(current);
            request.GameType = GameTypeName(tab.gameType);
            // The tab counts skills from 0 and the request from 1, as "-skill" does on the command
            // line.
            request.Skill = tab.skill + 1;
            request.Warp = tab.mapName;
            request.CmdLine = HostRequestCmdLine(tab);
            for (const auto& entry : tab.pwads) {
                current = entry;
                // Windows takes '/' between folders as well as '\\' (Qt writes '/' there too).
                const auto cut = entry.find_last_of("/\\");
                // Players get the bare file name, not the host's folders, while the checksum is
                // taken from the full path.
                const std::string name = cut == std::string::npos ? entry : entry.substr(cut + 1);
                request.PWADs.push_back({name, context.checksum(entry)});
            }
        } catch (const std::exception&) {
            return Refuse(Format(kRefuseUnreadable, current));
        }
    } else {
        // A single-player game needs no connection, players or address, and its plan keeps an
        // empty request and no notices.
        if (!GameSelected(tab.game)) return Refuse(kRefuseNoGame);
        if (auto refusal = CheckLimits(tab)) return Refuse(std::move(*refusal));
        // The game would be started only to stop at once.
        const std::string iwad(IWADFiles[static_cast<std::size_t>(tab.game)]);
        if (!context.fileExists(JoinPath(context.config.IWADPath, iwad)))
            return Refuse("You cannot play without " + iwad + " aborting.");
    }

    const auto extraWords = SplitShellWords(tab.commandLine);
    // Checked in both modes, and before the invitation is measured.
    if (!extraWords) return Refuse(kRefuseExtraParameters);

    if (multiplayer) {
        const std::size_t prefix =
            context.ownPrefix.empty() ? kUnknownPrefixLength : context.ownPrefix.size();
        std::vector<std::string> receivers = setup.selectedClients;
        if (open) {
            plan.seat = {context.openGameId,
                         std::clamp(tab.playersWanted, kLeastPlayersWanted, kMostPlayersWanted)};
            // Stands for a later player who asks for the invitation, so the text is measured
            // against a nickname of full length even when nobody is selected.
            receivers.emplace_back(kLongestLobbyNick, 'x');
        }
        const auto fit = PwadsThatFit(plan.request, receivers, prefix, plan.seat);
        // The refused request stays in the plan, for showing.
        if (!fit) {
            plan.refusal = kRefuseTooLongAlways;
            return plan;
        }
        if (*fit < plan.request.PWADs.size()) {
            // PWADs are not dropped silently: the plan is refused, with the number that would fit,
            // and its notices stay empty.
            plan.refusal = TooLong(*fit, plan.request.PWADs.size());
            return plan;
        }
        // Encodes the same request and seat that PwadsThatFit measured; a change to either in
        // between would make the check worthless.
        const std::string text = EncodeGameRequest(plan.request, plan.seat);
        for (const auto& client : setup.selectedClients)
            plan.notices.push_back({client, text});
        if (open) {
            TGameAdvert& a = plan.advert.emplace();
            a.Id = plan.seat.Id;
            // Already clamped in the seat, so advert and invitations name the same number.
            // HostCommandLine clamps the same field with the same limits for "-nodes".
            a.Wanted = plan.seat.Nodes;
            a.IWAD = plan.request.IWAD;
            a.IWADChecksum = plan.request.IWADChecksum;
            a.PWADs = plan.request.PWADs;
            a.PWADCount = a.PWADs.size();
            a.GameType = plan.request.GameType;
            a.Skill = plan.request.Skill;
            a.Warp = plan.request.Warp;
            a.ExeChecksum = plan.request.ExeChecksum;
            // The port the server listens on, whatever the port field says: players query it there.
            a.HostAddr = plan.request.HostAddr;
            a.HostPort = kGamePort;
            a.Ttl = kDefaultAdvertTtl;
        }
    }

    // Reached only when nothing was refused, so a refused plan holds an empty command.
    plan.game =
        ChocDoomCommand(context.config, HostCommandLine(setup, context.config, multiplayer, *extraWords,
                                                        open ? context.openGameId : std::string()));
    return plan;
}
