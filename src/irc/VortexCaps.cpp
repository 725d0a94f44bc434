// IRCv3 capability negotiation (CAP LS 302 ... CAP END) and the account login through SASL PLAIN. We
// ask for what the program uses: multi-prefix (a user's every mark in NAMES), extended-join (a
// joining user's realname with the JOIN) and, with an account set, sasl. A server that offers none
// of them gets CAP END at once; one that fails the login still registers us, without an account.
#include "irc/VortexPhases.h"

#include <algorithm>
#include <array>
#include <chrono>

namespace {
// A hostile server could continue its CAP LS for ever; no real one comes near this.
constexpr std::size_t MaxOffer = 8192;
// AUTHENTICATE takes at most 400 bytes of base64 a line.
constexpr std::size_t AuthenticateChunk = 400;

std::string Base64(std::string_view bytes)
{
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const auto n = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += digits[(n >> 6) & 63];
        out += digits[n & 63];
    }
    if (i < bytes.size()) {
        const bool two = i + 1 < bytes.size();
        const auto n = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (two ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0);
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += two ? digits[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// One offered capability: its name and, with CAP LS 302, its value ("sasl=PLAIN,EXTERNAL").
struct Offer {
    std::string_view name, value;
};

std::vector<Offer> Offers(std::string_view text)
{
    std::vector<Offer> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t end = std::min(text.find(' ', i), text.size());
        const std::string_view word = text.substr(i, end - i);
        if (!word.empty()) {
            const auto eq = word.find('=');
            out.push_back(eq == std::string_view::npos ? Offer{word, {}}
                                                       : Offer{word.substr(0, eq), word.substr(eq + 1)});
        }
        i = end + 1;
    }
    return out;
}

bool ListsWord(std::string_view list, char separator, std::string_view word)
{
    std::size_t i = 0;
    while (i <= list.size()) {
        const std::size_t end = std::min(list.find(separator, i), list.size());
        if (SameText(list.substr(i, end - i), word)) return true;
        i = end + 1;
    }
    return false;
}
} // namespace

void VortexCaps::finish(TVortex& irc)
{
    if (irc.caps_ != TVortex::Caps::Done) irc.sendLine("CAP END");
    irc.caps_ = TVortex::Caps::Done;
    irc.capsDeadline_.reset();
}

void VortexCaps::tell(TVortex& irc, bool ok, const std::string& account, std::string reason)
{
    if (irc.SaslOptions.Account.empty() || irc.loginTold_) return;
    irc.loginTold_ = true;
    irc.loginGivenUp_.clear();
    if (irc.OnSaslLogin) irc.OnSaslLogin(irc, ok, account, reason);
}

namespace {
void fail(TVortex& irc, const std::string& reason)
{
    VortexCaps::tell(irc, false, irc.SaslOptions.Account, reason);
}

std::string seconds(std::chrono::milliseconds span)
{
    return std::to_string((span.count() + 999) / 1000) + " s";
}
} // namespace

void VortexCaps::timedOut(TVortex& irc)
{
    using Caps = TVortex::Caps;
    const Caps was = irc.caps_;
    irc.capsDeadline_.reset();
    if (was == Caps::LoggingIn) irc.sendLine("AUTHENTICATE *");
    if (was != Caps::Done) irc.sendLine("CAP END");
    irc.caps_ = Caps::Done;
    if (irc.SaslOptions.Account.empty() || irc.loginTold_) return;
    const std::string within = " within " + seconds(irc.KeepAliveOptions.NegotiationTimeout);
    switch (was) {
    case Caps::Listing:
        irc.loginGivenUp_ = "the server did not answer the capability request" + within;
        break;
    case Caps::Requesting:
        irc.loginGivenUp_ = "the server did not answer the request for the account login" + within;
        break;
    case Caps::LoggingIn:
        irc.loginGivenUp_ = "the server did not finish the login" + within;
        break;
    case Caps::Off:
    case Caps::Done:
        break;
    }
}

void VortexCaps::registered(TVortex& irc)
{
    using Caps = TVortex::Caps;
    const Caps was = irc.caps_;
    irc.caps_ = Caps::Done;
    irc.capsDeadline_.reset();
    // We are in: whatever the login came to is known now.
    if (!irc.loginGivenUp_.empty())
        fail(irc, irc.loginGivenUp_);
    else if (was == Caps::Listing)
        fail(irc, "the server offers no account login (it does not negotiate capabilities)");
    else
        fail(irc, "the server let us in before the login was over");
}

void VortexCaps::closed(TVortex& irc)
{
    if (!irc.loginGivenUp_.empty()) fail(irc, irc.loginGivenUp_);
}

std::optional<std::string> VortexCaps::plainTextRefusal(const TVortex& irc)
{
    if (irc.IrcOptions.UseTls || (irc.serverNearby_ && irc.SaslOptions.PlainTextNearby)) return std::nullopt;
    const std::string why = "the connection is not encrypted (TLS), so the password was not sent; give the "
                            "server as ircs://" +
                            irc.IrcOptions.ServerHost + " to log in";
    if (!irc.serverNearby_) return why;
    return why + ", or tick \"Log in without TLS to a server on this computer or local network\" on the "
                 "Configuration tab";
}

void VortexCaps::onCap(TVortex& irc, const IrcLine& line)
{
    using Caps = TVortex::Caps;
    const std::string sub = UpperCase(line.param(1));
    const std::string_view list = line.param(line.paramCount() - 1);
    const auto end = [&irc] { finish(irc); };

    if (sub == "LS") {
        if (irc.caps_ != Caps::Listing) return;
        if (irc.capsOffered_.size() < MaxOffer) {
            if (!irc.capsOffered_.empty() && irc.capsOffered_.back() != ' ') irc.capsOffered_ += ' ';
            irc.capsOffered_ += TrimIrc(list.substr(0, MaxOffer - irc.capsOffered_.size()));
        }
        // "CAP * LS * :..." says more lines follow.
        if (line.paramCount() >= 4 && line.param(2) == "*") return;

        std::string wanted;
        bool saslOffered = false;
        for (const Offer& o : Offers(irc.capsOffered_)) {
            if (SameText(o.name, "multi-prefix") || SameText(o.name, "extended-join")) {
                if (!ListsWord(wanted, ' ', o.name))
                    wanted += (wanted.empty() ? "" : " ") + std::string(o.name);
            } else if (SameText(o.name, "sasl")) {
                saslOffered = o.value.empty() || ListsWord(o.value, ',', "PLAIN");
            }
        }
        if (!irc.SaslOptions.Account.empty()) {
            if (!saslOffered)
                fail(irc, "the server offers no account login (SASL PLAIN)");
            else if (const auto refusal = plainTextRefusal(irc))
                fail(irc, *refusal);
            else
                wanted += (wanted.empty() ? "" : " ") + std::string("sasl");
        }
        if (wanted.empty()) {
            end();
            return;
        }
        irc.sendLine("CAP REQ :" + wanted);
        irc.caps_ = Caps::Requesting;
        return;
    }
    if (sub == "ACK") {
        for (const Offer& o : Offers(list)) {
            // "-name" takes a capability away.
            if (!o.name.empty() && o.name[0] == '-') {
                const std::string_view gone = o.name.substr(1);
                std::erase_if(irc.capsEnabled_, [&](const std::string& c) { return SameText(c, gone); });
            } else if (!irc.HasCap(o.name) && irc.capsEnabled_.size() < 32) {
                irc.capsEnabled_.emplace_back(o.name);
            }
        }
        if (irc.caps_ != Caps::Requesting) return;
        if (irc.HasCap("sasl") && !irc.SaslOptions.Account.empty()) {
            irc.sendLine("AUTHENTICATE PLAIN");
            irc.caps_ = Caps::LoggingIn;
            return;
        }
        fail(irc, "the server did not grant the account login");
        end();
        return;
    }
    if (sub == "NAK") {
        if (irc.caps_ != Caps::Requesting) return;
        if (ListsWord(list, ' ', "sasl")) fail(irc, "the server refused the account login");
        end();
        return;
    }
    if (sub == "DEL")
        for (const Offer& o : Offers(list))
            std::erase_if(irc.capsEnabled_, [&](const std::string& c) { return SameText(c, o.name); });
}

void VortexCaps::onAuthenticate(TVortex& irc, const IrcLine& line)
{
    // The credentials go once: a server that asks again and again gets nothing more.
    if (irc.caps_ != TVortex::Caps::LoggingIn || line.param(0) != "+" || irc.credentialsSent_) return;
    irc.credentialsSent_ = true;
    const TSaslOptions& s = irc.SaslOptions;
    std::string plain;
    plain.reserve(s.Account.size() + s.Password.size() + 2);
    // No authorization identity (the account acts as itself), the account, the password.
    plain += '\0';
    plain += s.Account;
    plain += '\0';
    plain += s.Password;
    const std::string token = Base64(plain);
    std::fill(plain.begin(), plain.end(), '\0');
    for (std::size_t i = 0; i < token.size(); i += AuthenticateChunk)
        irc.sendLine("AUTHENTICATE " + token.substr(i, AuthenticateChunk));
    // A last piece of exactly 400 bytes (or none) is closed with an empty one.
    if (token.size() % AuthenticateChunk == 0) irc.sendLine("AUTHENTICATE +");
}

bool VortexCaps::onReply(TVortex& irc, int reply, const IrcLine& line)
{
    using Caps = TVortex::Caps;
    const auto end = [&irc] { finish(irc); };
    const std::string reason(line.trailing());
    // A reply to the login we gave up on still says how it ended.
    const bool givenUp = !irc.loginGivenUp_.empty();
    switch (reply) {
    case 900: // logged in as: nick, nick!user@host, account, text
        irc.loggedInAs_.assign(line.param(2));
        return true;
    case 903:
        if (irc.caps_ == Caps::LoggingIn || givenUp) {
            tell(irc, true, irc.loggedInAs_.empty() ? irc.SaslOptions.Account : irc.loggedInAs_, reason);
            end();
        }
        return true;
    case 902: // the account is locked, or the nickname is in use by another account
    case 904: // wrong account or password
    case 905: // the login line was too long
    case 906: // aborted
        if (irc.caps_ == Caps::LoggingIn) {
            fail(irc, reason);
            end();
        } else if (givenUp) {
            fail(irc, irc.loginGivenUp_ + " (the server: " + reason + ")");
        }
        return true;
    case 907: // logged in already
        if (irc.caps_ == Caps::LoggingIn) {
            tell(irc, true, irc.loggedInAs_.empty() ? irc.SaslOptions.Account : irc.loggedInAs_, reason);
            end();
        }
        return true;
    case 908: // the mechanisms it has; the failure reply follows
        return true;
    case 410: // it did not understand our CAP line
        if (irc.caps_ != Caps::Done && irc.caps_ != Caps::Off) {
            fail(irc, "the server offers no account login (it did not understand the capability request)");
            end();
        }
        return true;
    default:
        return false;
    }
}

bool IsNickRefusal(int reply)
{
    return reply == 431 || reply == 432 || reply == 433 || reply == 436 || reply == 437;
}

bool VortexEnds::note(TVortex& irc, const IrcLine& line)
{
    const std::string_view command = line.command();
    if (!mayNote(command)) return false;
    if (SameText(command, "ERROR") || SameText(command, "ERROR:")) {
        irc.endWith(TConnectionEndKind::ServerError,
                    TrimIrcCopy(line.paramCount() > 0 ? line.restFrom(0) : std::string_view{}));
        // "ERROR :text" keeps its text without the colon.
        if (irc.end_.Kind == TConnectionEndKind::ServerError && !irc.end_.Detail.empty() &&
            irc.end_.Detail[0] == ':')
            irc.end_.Detail.erase(0, 1);
        return true;
    }
    if (SameText(command, "KILL") && irc.isOwnNick(line.param(0))) {
        const std::string_view by = line.prefix().substr(0, line.prefix().find('!'));
        irc.endWith(TConnectionEndKind::Killed,
                    std::string(by) + (line.paramCount() > 1 ? ": " + std::string(line.param(1)) : ""));
        return true;
    }
    return false;
}
