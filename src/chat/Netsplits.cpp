/*
 * Turns a stream of quits and joins into folds, each a counter with a few nicknames that is drawn
 * as one line. A quit whose reason parses as two server names goes into a matching open split or
 * starts a new one, and its nickname is remembered as away; a join that finds its nickname there
 * goes into the split's netjoin fold. Both end in add, which updates the shared fold and tells the
 * caller whether its line is new. The caller supplies the time, and closeQuiet or reset hands back
 * the ids of folds that have ended.
 */
#include "chat/Netsplits.h"

#include "irc/VortexCommon.h"
#include "platform/TextBytes.h"

#include <algorithm>

namespace {

// Server names are host names, or masks of them where a network hides its servers ("*.net").
bool IsServerName(std::string_view name)
{
    constexpr std::size_t longest = 100; // past any real server name; the line names both
    // The shortest name that fits is like "a.b". Refusing a dot at either end, together with the
    // test for two dots in a row below, leaves no empty part between dots.
    if (name.size() < 3 || name.size() > longest || name.front() == '.' || name.back() == '.') return false;
    bool dot = false;
    char before = 0;
    for (const char c : name) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (c == '.') {
            if (before == '.') return false;
            dot = true;
        } else if (!letter && c != '-' && c != '_' && c != '*') {
            return false;
        }
        before = c;
    }
    // A name without a dot is refused, so two ordinary words such as "good night" are no pair of
    // servers.
    return dot;
}

std::string NickKey(std::string_view nick)
{
    // The nickname is folded here for both quit and join, so a user who left as "Ann" and returns
    // as "ann" is still found.
    return LowerCase(nick);
}

} // namespace

std::optional<TSplitServers> NetsplitServers(std::string_view reason)
{
    const std::size_t blank = reason.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    // Only the first blank divides the reason. A second one ends up in far, where IsServerName
    // refuses it. Both results are views into reason and live no longer than its text.
    const std::string_view near = reason.substr(0, blank), far = reason.substr(blank + 1);
    if (!IsServerName(near) || !IsServerName(far) || SameText(near, far)) return std::nullopt;
    return TSplitServers{near, far};
}

std::string GroupedCount(std::size_t n)
{
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the digits left are a multiple of three: for 2500, at i
        // = 1 three are left, which gives "2,500". The test i > 0 keeps "100" from starting with a
        // comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

QString NetFoldLine(const TNetFold& fold)
{
    QString line = fold.netjoin ? QStringLiteral("* Netjoin ") : QStringLiteral("* Netsplit ");
    AppendFromWire(line, fold.near);
    line += u" <-> ";
    AppendFromWire(line, fold.far);
    line += u", ";
    line += QString::fromStdString(GroupedCount(fold.count));
    line += fold.netjoin ? u" back: " : u" quit: ";
    for (std::size_t i = 0; i < fold.first.size(); ++i) {
        if (i > 0) line += u", ";
        AppendFromWire(line, fold.first[i]);
    }
    // The count covers every event, the names only the first few: 2500 events with 10 names end in
    // "and 2,490 more".
    if (fold.count > fold.first.size())
        line += QStringLiteral(" and %1 more")
                    .arg(QString::fromStdString(GroupedCount(fold.count - fold.first.size())));
    return line;
}

TNetsplits::Verdict TNetsplits::add(const std::shared_ptr<TNetFold>& fold, bool fresh, std::string_view nick)
{
    // Counted even when the nickname is no longer listed; NetFoldLine takes the difference as the
    // "more" figure.
    ++fold->count;
    if (fold->first.size() < ShownNicks) fold->first.emplace_back(nick);
    return {fold, fresh};
}

// A split's age runs from its latest quit or join, so users still trickling back keep it
// remembered. The loop stops at the first split that is young enough, even if one behind it is
// older.
void TNetsplits::forget(VortexClock::time_point now)
{
    // Oldest first: the splits at the front are the first to be old enough.
    while (!splits_.empty() &&
           now - std::max(splits_.front().lastQuit, splits_.front().lastJoin) > Remembered)
        splits_.pop_front();
}

TNetsplits::Verdict TNetsplits::quit(std::string_view nick, std::string_view reason,
                                     VortexClock::time_point now)
{
    // A gap of exactly FoldGap still folds; closeQuiet closes only beyond it, so the two agree at
    // the boundary.
    const auto takesQuits = [now](const Split& s) { return s.quitsOpen && now - s.lastQuit <= FoldGap; };
    Split* split = nullptr;
    // A split's quits all carry one reason: the newest split's is compared before any other look.
    if (!splits_.empty() && splits_.back().reason == reason && takesQuits(splits_.back())) {
        split = &splits_.back();
    } else {
        // The reason is parsed only when the quick comparison fails, so a run of quits from one
        // split skips this work.
        const auto servers = NetsplitServers(reason);
        if (!servers) return {};
        forget(now);
        for (auto it = splits_.rbegin(); it != splits_.rend() && !split; ++it)
            if (takesQuits(*it) && it->quits->near == servers->near && it->quits->far == servers->far)
                split = &*it;
        if (!split) {
            // Dropping the oldest split also drops its away names, so later joins of those users
            // are ordinary lines.
            if (splits_.size() == MaxSplits) splits_.pop_front();
            split = &splits_.emplace_back();
            split->reason = reason;
            split->quits = std::make_shared<TNetFold>();
            split->quits->id = nextId_++;
            split->quits->near = servers->near;
            split->quits->far = servers->far;
            split->lastQuit = now;
            split->away.insert(NickKey(nick));
            return add(split->quits, true, nick);
        }
    }
    split->lastQuit = now;
    // Past the limit a quit is still counted in the fold, but that user's return will not be
    // recognised.
    if (split->away.size() < MaxUsersPerSplit) split->away.insert(NickKey(nick));
    return add(split->quits, false, nick);
}

TNetsplits::Verdict TNetsplits::join(std::string_view nick, VortexClock::time_point now)
{
    if (splits_.empty()) return {}; // a lobby without a recent split pays this test and nothing else
    forget(now);
    const std::string key = NickKey(nick);
    for (auto it = splits_.rbegin(); it != splits_.rend(); ++it) {
        // The erase is both the test and the update: a nickname returns once per split, and a
        // second join of it is not folded by this split again. The newest split is asked first.
        if (it->away.erase(key) == 0) continue;
        // Joins that resume after a pause get a new fold with its own id and a count from zero,
        // while the split and its remaining away names stay.
        const bool fresh = !it->joins || !it->joinsOpen || now - it->lastJoin > FoldGap;
        if (fresh) {
            it->joins = std::make_shared<TNetFold>();
            it->joins->id = nextId_++;
            it->joins->netjoin = true;
            it->joins->near = it->quits->near;
            it->joins->far = it->quits->far;
            it->joinsOpen = true;
        }
        it->lastJoin = now;
        return add(it->joins, fresh, nick);
    }
    return {};
}

std::vector<std::uint64_t> TNetsplits::closeQuiet(VortexClock::time_point now)
{
    std::vector<std::uint64_t> closed;
    for (Split& s : splits_) {
        if (s.quitsOpen && now - s.lastQuit > FoldGap) {
            // Only the fold ends. The split keeps its away names, so a join minutes later can
            // still open a netjoin fold.
            s.quitsOpen = false;
            closed.push_back(s.quits->id);
        }
        if (s.joinsOpen && now - s.lastJoin > FoldGap) {
            s.joinsOpen = false;
            closed.push_back(s.joins->id);
        }
    }
    // Runs after the loop, so the folds of a split dropped here have had their ids collected
    // first.
    forget(now);
    return closed;
}

std::vector<std::uint64_t> TNetsplits::reset()
{
    std::vector<std::uint64_t> closed;
    for (const Split& s : splits_) {
        // Folds that closeQuiet has already closed are not reported a second time.
        if (s.quitsOpen) closed.push_back(s.quits->id);
        if (s.joinsOpen) closed.push_back(s.joins->id);
    }
    splits_.clear();
    return closed;
}

bool TNetsplits::anyOpen() const
{
    return std::any_of(splits_.begin(), splits_.end(),
                       [](const Split& s) { return s.quitsOpen || s.joinsOpen; });
}
