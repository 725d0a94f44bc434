/*
 * Keeps the list of open games from two sources in one vector: adverts heard in the lobby, found
 * by the host's nickname, and servers found on the local network, found by address and port. Lobby
 * rows go when the game ends, the host leaves or the advert expires; network rows go after two
 * missed searches. Query results are attached to either kind by key.
 */
#include "game/OpenGameList.h"

#include "game/InvitationQueue.h"

#include <algorithm>
#include <charconv>

std::uint16_t PortNumber(const std::string& text)
{
    // Wider than a port, so 70000 is seen as too large instead of wrapping. Empty text, "0" and
    // "123x" give 0 as well, which stands for no port.
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value == 0 || value > 65535) return 0;
    return static_cast<std::uint16_t>(value);
}

const TQueryReply* OpenGame::freshReply() const
{
    if (!probe || !probe->reply) return nullptr;
    // A lobby row's reply counts only if it is no older than the latest advert: probed at 10 s and
    // advertised at 12 s, it gives none until the next probe.
    return lan() || probe->at >= heard ? &*probe->reply : nullptr;
}

std::string OpenGame::key() const
{
    return lan() ? address + ':' + std::to_string(port) : NickKey(host);
}

// The pointer leads into games_, so it holds only until a row is added or erased.
OpenGame* OpenGameList::findHost(const std::string& host)
{
    const std::string key = NickKey(host);
    for (OpenGame& g : games_)
        if (!g.lan() && NickKey(g.host) == key) return &g;
    return nullptr;
}

const OpenGame* OpenGameList::find(const std::string& key) const
{
    for (const OpenGame& g : games_)
        if (g.key() == key) return &g;
    return nullptr;
}

bool OpenGameList::advertised(const std::string& host, const TGameAdvert& advert, Clock::time_point now)
{
    if (host.empty()) return false;
    OpenGame* game = findHost(host);
    if (game == nullptr) {
        // The limit stops new rows only; a host already listed can still refresh its advert.
        if (games_.size() >= kMaxRows) return false;
        game = &games_.emplace_back();
    }
    const std::uint16_t port = PortNumber(advert.HostPort);
    // What the last queries learnt is of another game, or of another server, once either changes.
    if (game->advert.Id != advert.Id || game->address != advert.HostAddr || game->port != port)
        game->probe.reset();
    game->host = host;
    game->advert = advert;
    game->address = advert.HostAddr;
    game->port = port;
    game->heard = now;
    game->expires = now + std::chrono::seconds(advert.Ttl > 0 ? advert.Ttl : kDefaultAdvertTtl);
    return true;
}

bool OpenGameList::ended(const std::string& host, const std::string& id)
{
    const OpenGame* game = findHost(host);
    // The id must match, so a late end of an earlier game leaves the host's newer one listed.
    return game != nullptr && game->advert.Id == id && hostLeft(host);
}

bool OpenGameList::hostLeft(const std::string& host)
{
    const OpenGame* game = findHost(host);
    if (game == nullptr) return false;
    games_.erase(games_.begin() + (game - games_.data()));
    return true;
}

bool OpenGameList::renamed(const std::string& from, const std::string& to)
{
    OpenGame* game = findHost(from);
    if (game == nullptr) return false;
    // Someone else may have been advertising under the new name: the mover's row is the one that holds.
    if (NickKey(from) != NickKey(to))
        if (const OpenGame* other = findHost(to)) {
            // Erasing shifts the rows behind it, so the row is found again by index: moving 5 with
            // 2 dropped becomes 4, while moving 1 with 3 dropped stays 1.
            const std::ptrdiff_t moving = game - games_.data();
            const std::ptrdiff_t dropped = other - games_.data();
            games_.erase(games_.begin() + dropped);
            game = games_.data() + (moving > dropped ? moving - 1 : moving);
        }
    game->host = to;
    return true;
}

bool OpenGameList::expire(Clock::time_point now)
{
    return std::erase_if(games_, [now](const OpenGame& g) { return !g.lan() && g.expires <= now; }) > 0;
}

std::optional<OpenGameList::Clock::time_point> OpenGameList::nextExpiry() const
{
    std::optional<Clock::time_point> next;
    for (const OpenGame& g : games_)
        if (!g.lan() && (!next || g.expires < *next)) next = g.expires;
    return next;
}

void OpenGameList::clearLobby()
{
    std::erase_if(games_, [](const OpenGame& g) { return !g.lan(); });
}

bool OpenGameList::lanAnswered(const std::string& address, std::uint16_t port, const TQueryReply& reply,
                               std::chrono::microseconds ping, Clock::time_point now)
{
    if (address.empty() || port == 0) return false;
    const std::string key = address + ':' + std::to_string(port);
    auto it = std::find_if(games_.begin(), games_.end(), [&](const OpenGame& g) { return g.key() == key; });
    if (it == games_.end()) {
        if (games_.size() >= kMaxRows) return false;
        OpenGame game;
        game.address = address;
        game.port = port;
        games_.push_back(std::move(game));
        // push_back may have moved the rows, so the old iterator cannot be used.
        it = games_.end() - 1;
    }
    it->missedSearches = 0;
    it->probe = OpenGameProbe{reply, ping, now};
    return true;
}

// One lost answer does not remove a server: the first miss counts 1 and the row stays, the second
// removes it. lanAnswered sets the count back to 0.
bool OpenGameList::lanSearchEnded(const std::vector<std::string>& answeredKeys)
{
    bool changed = false;
    for (OpenGame& g : games_)
        if (g.lan() && std::find(answeredKeys.begin(), answeredKeys.end(), g.key()) == answeredKeys.end())
            ++g.missedSearches;
    changed = std::erase_if(games_, [](const OpenGame& g) { return g.lan() && g.missedSearches >= 2; }) > 0;
    return changed;
}

bool OpenGameList::probed(const std::string& key, const OpenGameProbe& probe)
{
    for (OpenGame& g : games_) {
        if (g.key() != key) continue;
        // A probe without a reply replaces the old one too, so freshReply then gives none.
        g.probe = probe;
        return true;
    }
    return false;
}
