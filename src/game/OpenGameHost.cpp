/*
 * Decides what the host of an open game says and when; it takes the time from its caller and sends
 * nothing itself. Events change the seats (joined_ plus promises_), and reassess compares them
 * with what the lobby heard last, which may bring the next advert forward. take hands out the
 * lines now due and records them as told, then nextDue says when to call it again. No advert comes
 * out before the server's first answer, and take gives nothing after end.
 */
#include "game/OpenGameHost.h"

#include "base/AsciiCase.h"
#include "game/HostPlan.h"
#include "game/InvitationQueue.h"

#include <algorithm>

OpenGameHost::OpenGameHost(TGameAdvert advert, std::string hostNick, bool hostPlays,
                           const std::vector<std::string>& invited, Clock::time_point now,
                           OpenGameHostTimes times)
    : base_(std::move(advert)), host_(std::move(hostNick)), hostPlays_(hostPlays), times_(times),
      joined_(hostPlays ? 1 : 0)
{
    for (const auto& nick : invited)
        promises_.push_back({nick, now + times_.inviteHold});
}

bool OpenGameHost::full() const
{
    // Promised seats count like taken ones, so the last seat is not given twice: with 4 wanted, 2
    // joined and 2 promised, the game is full.
    return joined_ + static_cast<int>(promises_.size()) >= base_.Wanted;
}

std::string OpenGameHost::playerList() const
{
    std::string list = hostPlays_ ? host_ : std::string();
    for (const auto& p : players_)
        list += (list.empty() ? "" : " ") + p;
    return list;
}

TGameAdvert OpenGameHost::advert() const
{
    TGameAdvert a = base_;
    a.State = full() ? TAdvertState::Full : TAdvertState::Open;
    a.Joined = joined_;
    a.Players = playerList();
    a.PWADCount = a.PWADs.size();
    return a;
}

// Changes close together share one advert: if the lobby last heard at 100 s, changes at 110 s and
// 120 s both give 130 s with the 30 s gap. An earlier time already set stays, so repeated calls do
// not put the advert off.
void OpenGameHost::channelSoon(Clock::time_point now)
{
    if (ended_ || channelClosed_ || !heard_) return;
    const Clock::time_point at = lastChannel_ ? std::max(now, *lastChannel_ + times_.seatChangeGap) : now;
    if (!channelAt_ || at < *channelAt_) channelAt_ = at;
}

void OpenGameHost::reassess(Clock::time_point now)
{
    if (std::pair<int, bool>{joined_, full()} != told_) channelSoon(now);
}

bool OpenGameHost::serverAnswered(const TQueryReply& reply, Clock::time_point now)
{
    if (ended_) return false;
    if (reply.State != static_cast<std::uint8_t>(TServerState::Waiting)) return true;
    if (!reply.Version.empty()) base_.Version = reply.Version;
    // Players who came in use up seats kept for them, first those who said they are coming.
    for (int in = reply.Players - joined_; in > 0 && !promises_.empty(); --in) {
        // With 1 joined, A invited and B coming, a reply of 2 players uses up B's promise and
        // leaves A's. When the number of players falls, the loop does not run.
        const auto coming =
            std::find_if(promises_.begin(), promises_.end(), [](const Promise& p) { return p.coming; });
        promises_.erase(coming != promises_.end() ? coming : promises_.begin());
    }
    joined_ = reply.Players;
    if (!heard_) {
        heard_ = true;
        channelAt_ = now; // the game is open: the lobby hears of it now
    }
    reassess(now);
    return false;
}

// Rank 3 with random01 at 0.5 gives 500 + 3 * 250 + 125 = 1375 ms. The clamp keeps a number
// outside 0 to 1 from moving the answer beyond its slot.
OpenGameHost::Clock::duration OpenGameHost::slotDelay(std::size_t rank, double random01) const
{
    const auto slot = std::chrono::duration_cast<Clock::duration>(times_.answerSlot);
    return times_.answerSoonest + slot * static_cast<Clock::rep>(rank) +
           std::chrono::duration_cast<Clock::duration>(slot * std::clamp(random01, 0.0, 1.0));
}

void OpenGameHost::whoAsked(const std::string& nick, Clock::time_point now, double random01, std::size_t rank)
{
    if (ended_ || !heard_) return; // the advert to the lobby follows soon anyway
    const std::string key = NickKey(nick);
    // Old entries go first, so the map does not keep everyone who ever asked, and a key still in
    // it means an answer too recent to repeat.
    std::erase_if(answeredAt_, [&](const auto& e) { return now - e.second >= times_.askerQuiet; });
    if (answers_.contains(key) || answeredAt_.contains(key) || answers_.size() >= kMostWaitingAnswers) return;
    answers_[key] = {nick, now + slotDelay(rank, random01)};
}

std::optional<TSeatRefusal> OpenGameHost::joinAsked(const std::string& nick, const std::string& id,
                                                    Clock::time_point now)
{
    if (id != base_.Id) return TSeatRefusal::UnknownGame;
    if (ended_) return TSeatRefusal::Closed;
    const std::string key = NickKey(nick);
    const bool inGame = std::any_of(players_.begin(), players_.end(),
                                    [&](const std::string& p) { return NickKey(p) == key; });
    const auto kept = std::find_if(promises_.begin(), promises_.end(),
                                   [&](const Promise& p) { return NickKey(p.nick) == key; });
    // Asked again (the invitation went astray): the seat is still theirs.
    if (kept != promises_.end()) {
        // The later time wins, because an invitation from Start may hold longer: with 120 s given
        // at 0 s, asking again at 10 s leaves the end at 120 s, not 70 s.
        kept->until = std::max(kept->until, now + times_.joinHold);
        return std::nullopt;
    }
    if (inGame) return std::nullopt;
    // Checked after the two cases above, so a full game does not refuse a player whose seat is
    // already kept.
    if (full()) return TSeatRefusal::Full;
    promises_.push_back({nick, now + times_.joinHold});
    reassess(now);
    return std::nullopt;
}

void OpenGameHost::answered(const std::string& nick, TGameAnswerKind kind, Clock::time_point now)
{
    const std::string key = NickKey(nick);
    const auto kept = std::find_if(promises_.begin(), promises_.end(),
                                   [&](const Promise& p) { return NickKey(p.nick) == key; });
    // Without a kept seat the answer changes nothing, so a stranger cannot get into the player
    // list by claiming to join.
    if (kept == promises_.end()) return;
    if (kind == TGameAnswerKind::Joined) {
        kept->coming = true;
        kept->until = std::max(kept->until, now + times_.joinHold);
        if (std::none_of(players_.begin(), players_.end(),
                         [&](const std::string& p) { return NickKey(p) == key; }))
            players_.push_back(nick);
    } else if (kind != TGameAnswerKind::Unknown) {
        promises_.erase(kept);
    }
    reassess(now);
}

void OpenGameHost::renamed(const std::string& from, const std::string& to)
{
    const std::string key = NickKey(from);
    for (Promise& p : promises_)
        if (NickKey(p.nick) == key) p.nick = to;
    for (std::string& p : players_)
        if (NickKey(p) == key) p = to;
    if (NickKey(host_) == key) host_ = to;
    if (const auto it = answers_.find(key); it != answers_.end()) {
        // The map is keyed by nickname, so the entry has to move to the new key; its due time goes
        // along unchanged.
        Answer moved{to, it->second.due};
        answers_.erase(it);
        answers_[NickKey(to)] = moved;
    }
}

void OpenGameHost::left(const std::string& nick)
{
    const std::string key = NickKey(nick);
    answers_.erase(key);
    std::erase_if(promises_, [&](const Promise& p) { return NickKey(p.nick) == key; });
}

void OpenGameHost::lobbyJoined(Clock::time_point now, std::size_t rank)
{
    channelClosed_ = false;
    // Forgetting the last advert lifts the seat-change gap, so the slot delay alone decides when
    // the lobby hears again.
    lastChannel_.reset();
    channelSoon(now + slotDelay(rank, 0.0));
}

void OpenGameHost::disconnected()
{
    answers_.clear();
    channelAt_.reset();
}

void OpenGameHost::sendRefused(const std::string& target, Clock::time_point now)
{
    if (ended_) return;
    if (SameText(target, LobbyChannel)) {
        // The lobby takes no notices from us (+T, +n): askers still get their answers.
        channelClosed_ = true;
        channelAt_.reset();
        return;
    }
    // take has already removed the private answer, so it is not tried again; the lobby advert
    // replaces it, still subject to the seat-change gap.
    channelSoon(now);
}

std::optional<HostLine> OpenGameHost::end(TGameEndWhy why)
{
    if (ended_) return std::nullopt;
    ended_ = true;
    answers_.clear();
    channelAt_.reset();
    if (channelClosed_) return std::nullopt;
    return HostLine{std::string(LobbyChannel), EncodeGameEnd({base_.Id, why})};
}

std::optional<OpenGameHost::Clock::time_point> OpenGameHost::channelDue() const
{
    if (ended_ || channelClosed_ || !heard_) return std::nullopt;
    std::optional<Clock::time_point> due = channelAt_;
    if (lastChannel_) {
        const Clock::time_point refresh = *lastChannel_ + times_.refresh;
        if (!due || refresh < *due) due = refresh;
    }
    return due;
}

std::optional<HostLine> OpenGameHost::advertTo(const std::string& to, std::size_t prefixLength) const
{
    const std::size_t used = RelayedNoticeLength(prefixLength, to, std::string());
    // An empty text measures everything around the advert. This check must precede the
    // subtraction, which is unsigned and would wrap to a huge limit.
    if (used >= kIrcLineLimit) return std::nullopt;
    const auto text = EncodeGameAdvert(advert(), kIrcLineLimit - used);
    if (!text) return std::nullopt;
    return HostLine{to, *text};
}

std::vector<HostLine> OpenGameHost::take(Clock::time_point now, std::size_t prefixLength)
{
    std::vector<HostLine> lines;
    if (ended_) return lines;
    const auto before = promises_.size();
    // Promises run out before the advert is built, so it already shows the seats they free.
    std::erase_if(promises_, [now](const Promise& p) { return p.until <= now; });
    if (promises_.size() != before) reassess(now);

    if (const auto due = channelDue(); due && *due <= now) {
        if (auto line = advertTo(std::string(LobbyChannel), prefixLength)) lines.push_back(std::move(*line));
        // Noted even when no line could be made; otherwise the advert would stay due and the
        // caller would be woken again at once.
        lastChannel_ = now;
        channelAt_.reset();
        told_ = {joined_, full()};
        // Everyone waiting for an answer has just heard it with the rest of the lobby.
        for (const auto& [key, answer] : answers_)
            answeredAt_[key] = now;
        answers_.clear();
    }
    for (auto it = answers_.begin(); it != answers_.end();) {
        if (it->second.due > now) {
            ++it;
            continue;
        }
        if (auto line = advertTo(it->second.nick, prefixLength)) lines.push_back(std::move(*line));
        answeredAt_[it->first] = now;
        it = answers_.erase(it);
    }
    return lines;
}

std::optional<OpenGameHost::Clock::time_point> OpenGameHost::nextDue() const
{
    if (ended_) return std::nullopt;
    std::optional<Clock::time_point> next = channelDue();
    const auto sooner = [&next](Clock::time_point t) {
        if (!next || t < *next) next = t;
    };
    for (const auto& [key, answer] : answers_)
        sooner(answer.due);
    // Promises count too: one running out may reopen a full game, and the lobby should hear of it
    // without waiting for another event.
    for (const Promise& p : promises_)
        sooner(p.until);
    return next;
}
