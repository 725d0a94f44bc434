#include "game/HostCommandLine.h"

#include "lobby/OpenGameMessages.h"

#include <algorithm>
#include <string>

namespace {

void Append(ArgumentList& to, const ArgumentList& words)
{
    to.insert(to.end(), words.begin(), words.end());
}

// An option with the words of a limit field. A field of blanks only gives no option: a bare "-warp"
// would take the next option for its map.
void AppendLimit(ArgumentList& to, const char* option, const std::string& text)
{
    if (!IsLimitSet(text)) return;
    const ArgumentList words = SplitBlanks(text);
    if (words.empty()) return;
    to.push_back(option);
    Append(to, words);
}

std::string IwadPath(const TprogConfig& config, std::int32_t game)
{
    const TGame* g = GameAt(game);
    return JoinPath(config.IWADPath, g != nullptr ? std::string(g->IWAD) : std::string());
}

// In a game of episodes both words always go: the game reads "01" as episode 0, which it starts as
// episode 4, and takes the option after a lone episode for its map.
void AppendWarp(ArgumentList& to, std::int32_t game, const std::string& text)
{
    const TGame* g = GameAt(game);
    const auto map = g != nullptr && IsLimitSet(text) ? MapOf(*g, text) : std::nullopt;
    if (map && HasEpisodes(*g)) {
        Append(to, {"-warp", std::to_string((*map)[0]), std::to_string((*map)[1])});
        return;
    }
    AppendLimit(to, "-warp", text);
}

} // namespace

ArgumentList HostCommandLine(const HostSetup& setup, const TprogConfig& config, bool multiplayer,
                             const ArgumentList& extraWords, const std::string& openGameId)
{
    const HostTabValues& tab = setup.tab;
    const bool open = multiplayer && tab.openGame && !openGameId.empty();
    ArgumentList args;
    if (multiplayer && tab.dedicated) {
        args = {"-dedicated", "-port", kGamePort, "-privateserver"};
        if (open) Append(args, {"-servername", OpenGameServerName(openGameId)});
        Append(args, extraWords);
        return args;
    }

    args = {"-iwad", IwadPath(config, tab.game), "-skill", std::to_string(tab.skill + 1)};
    if (multiplayer) {
        Append(args, {"-dup", std::to_string(tab.dupAmount + 1), "-server", "-port", kGamePort});
        // The game starts by itself once the host and every invited player are in, or the players
        // an open game wants; Space in the waiting screen still starts it early.
        const std::size_t nodes = open ? static_cast<std::size_t>(std::clamp(
                                             tab.playersWanted, kLeastPlayersWanted, kMostPlayersWanted))
                                       : std::min(setup.selectedClients.size() + 1, kMaxGamePlayers);
        Append(args, {"-nodes", std::to_string(nodes)});
        if (tab.extraTic) Append(args, {"-extratics", "1"});
        if (tab.oldsync) args.push_back("-oldsync");
        args.push_back("-privateserver");
        if (open) Append(args, {"-servername", OpenGameServerName(openGameId)});
    }

    if (!tab.pwads.empty()) {
        args.push_back("-file");
        Append(args, tab.pwads);
    }
    // The limit fields are pieces of a command line: "1 5" is episode 1, map 5.
    AppendWarp(args, tab.game, tab.mapName);
    AppendLimit(args, "-fraglimit", tab.fragLimit);
    AppendLimit(args, "-timer", tab.timeLimit);
    if (tab.gameType == kDeathmatch) args.push_back("-deathmatch");
    if (setup.recordDemo) {
        Append(args, {"-record", setup.demoFileName});
        if (setup.doom191Demo) args.push_back("-longtics");
    }
    if (tab.itemRespawn) args.push_back("-altdeath");
    if (tab.noMonsters) args.push_back("-nomonsters");
    Append(args, extraWords);
    return args;
}

std::string HostRequestCmdLine(const HostTabValues& tab)
{
    std::string text;
    if (tab.dedicated) text += " -dedicated";
    if (tab.extraTic) text += " -extratic";
    if (tab.oldsync) text += " -oldsync";
    if (IsLimitSet(tab.fragLimit)) text += " -fraglimit " + tab.fragLimit;
    if (IsLimitSet(tab.timeLimit)) text += " -timelimit " + tab.timeLimit;
    return text;
}
