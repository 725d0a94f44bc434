/*
 * Records the callbacks of a TVortex as a list of strings that tests can compare. The constructor
 * puts a lambda in each handler it logs; when irc calls one, the lambda passes the handler's name
 * and its arguments as text to add, which joins them and appends one entry to events. Entries
 * therefore stand in the order in which the handlers ran, until take empties the list. The lambdas
 * keep a plain this, so the log must stay at its address for as long as irc can still call them.
 */
#include "EventLog.h"

namespace {
// Flags are logged as words because std::to_string would turn a bool into 1 or 0, while the
// expected texts read like "OnIRCMotd(text|true)".
std::string b(bool v)
{
    return v ? "true" : "false";
}
} // namespace

// The name is taken by value because it grows into the entry and is then moved into events. An
// empty list still gives the brackets, as in "SocketConnect()", and an empty argument keeps its
// place: a part without a reason ends in "#room|)".
void EventLog::add(std::string name, std::initializer_list<std::string> args)
{
    name += '(';
    bool first = true;
    for (const auto& a : args) {
        // A flag decides on the bar, not the text so far, so empty leading arguments still count:
        // "", "", "0" and "true" give "||0|true".
        if (!first) name += '|';
        name += a;
        first = false;
    }
    name += ')';
    events.push_back(std::move(name));
}

// BeforeNickChange is not taken over here: its result decides whether a nick change goes through,
// so a test that wants it sets its own.
EventLog::EventLog(TVortex& irc, bool withQuotes) : logQuotes(withQuotes)
{
    using S = const std::string&;
    irc.OnServerQuote = [this](TVortex&, S l) {
        // The switch is read when a line arrives, not when the handler is set, so a test can turn
        // it on after its setup.
        if (logQuotes) add("OnServerQuote", {l});
    };
    irc.AfterServerPing = [this](TVortex&) { add("AfterServerPing", {}); };
    irc.OnServerError = [this](TVortex&, S e) { add("OnServerError", {e}); };
    irc.OnMessageNotice = [this](TVortex&, S n, S c) { add("OnMessageNotice", {n, c}); };
    irc.OnMessageNoticeTo = [this](TVortex&, S n, S d, S c) { add("OnMessageNoticeTo", {n, d, c}); };
    irc.OnIRCMotd = [this](TVortex&, S l, bool e) { add("OnIRCMotd", {l, b(e)}); };
    irc.OnIRCNickInUse = [this](TVortex&, S n) { add("OnIRCNickInUse", {n}); };
    irc.OnIRCNickRefused = [this](TVortex&, S n, int reply, S r) {
        add("OnIRCNickRefused", {n, std::to_string(reply), r});
    };
    irc.OnSaslLogin = [this](TVortex&, bool ok, S account, S r) { add("OnSaslLogin", {b(ok), account, r}); };
    irc.OnUserExtendedJoin = [this](TVortex&, S n, S h, S c, S account, S real) {
        add("OnUserExtendedJoin", {n, h, c, account, real});
    };
    irc.OnMessageChannel = [this](TVortex&, S ch, S c, S n, S i, S m) {
        add("OnMessageChannel", {ch, c, n, i, m});
    };
    irc.OnMessagePrivate = [this](TVortex&, S n, S i, S m, S c) { add("OnMessagePrivate", {n, i, m, c}); };
    irc.OnMessageAction = [this](TVortex&, S n, S c, S d) { add("OnMessageAction", {n, c, d}); };
    irc.OnUserJoin = [this](TVortex&, S n, S h, S c) { add("OnUserJoin", {n, h, c}); };
    irc.OnUserPart = [this](TVortex&, S n, S h, S c, S r) { add("OnUserPart", {n, h, c, r}); };
    irc.OnUserQuit = [this](TVortex&, S n, S u, S h, S r) { add("OnUserQuit", {n, u, h, r}); };
    irc.OnUserKick = [this](TVortex&, S k, S by, S c, S r) { add("OnUserKick", {k, by, c, r}); };
    irc.OnUserTopic = [this](TVortex&, S c, S n, S t) { add("OnUserTopic", {c, n, t}); };
    irc.OnUserNickChange = [this](TVortex&, S o, S n) { add("OnUserNickChange", {o, n}); };
    irc.OnUserInvite = [this](TVortex&, S n, S c) { add("OnUserInvite", {n, c}); };
    irc.OnUserCtcp = [this](TVortex&, S n, S c, S d) { add("OnUserCtcp", {n, c, d}); };
    irc.OnIRCNames = [this](TVortex&, S n, S c, bool e) { add("OnIRCNames", {n, c, b(e)}); };
    irc.OnIRCWho = [this](TVortex&, S c, S n, S u, S h, S name, S s, S st, S o, bool e) {
        add("OnIRCWho", {c, n, u, h, name, s, st, o, b(e)});
    };
    irc.OnIRCWhois = [this](TVortex&, S i, bool e) { add("OnIRCWhois", {i, b(e)}); };
    irc.OnIRCNotify = [this](TVortex&, S n) { add("OnIRCNotify", {n}); };
    irc.OnIRCList = [this](TVortex&, S c, S t, std::int32_t u, bool e) {
        add("OnIRCList", {c, t, std::to_string(u), b(e)});
    };
    irc.OnIRCMode = [this](TVortex&, S n, S d, S m, S p) { add("OnIRCMode", {n, d, m, p}); };
    irc.OnIRCNoSuchNickChannel = [this](TVortex&, S v) { add("OnIRCNoSuchNickChannel", {v}); };
    irc.OnIRCCannotJoin = [this](TVortex&, S s, S c, S n, S r) { add("OnIRCCannotJoin", {s, c, n, r}); };
    irc.AfterJoined = [this](TVortex&, S c) { add("AfterJoined", {c}); };
    irc.AfterParted = [this](TVortex&, S c) { add("AfterParted", {c}); };
    irc.AfterKicked = [this](TVortex&, S n, S c, S r) { add("AfterKicked", {n, c, r}); };
    irc.AfterNickChanged = [this](TVortex&, S o, S n) { add("AfterNickChanged", {o, n}); };
    irc.OnDccChat = [this](TVortex&, S n, S p, S a) { add("OnDccChat", {n, p, a}); };
    irc.OnDccFileGet = [this](TVortex&, S n, S p, S a, S f, S s) { add("OnDccFileGet", {n, p, a, f, s}); };
    irc.OnDccFileGetResume = [this](TVortex&, S n, S f, S p, S pos) {
        add("OnDccFileGetResume", {n, f, p, pos});
    };
    irc.SocketConnect = [this](TVortex&) { add("SocketConnect", {}); };
    irc.SocketDisconnect = [this](TVortex&) { add("SocketDisconnect", {}); };
    // This handler receives the link, not the TVortex, so its lambda needs another first parameter
    // than its neighbours.
    irc.SocketError = [this](VortexLink&, std::uint16_t e) { add("SocketError", {std::to_string(e)}); };
    irc.AfterStarted = [this](TVortex&) { add("AfterStarted", {}); };
    // Only the fact of the call is logged; the options handed over are left out of the entry.
    irc.SocketAuth = [this](TAuthOptions&) { add("SocketAuth", {}); };
}
