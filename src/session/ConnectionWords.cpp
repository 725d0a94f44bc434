#include "session/ConnectionWords.h"

#include <algorithm>

namespace {
bool special(char c)
{
    return std::string_view("[]\\`_^{|}").find(c) != std::string_view::npos;
}

bool letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
} // namespace

std::string ConnectionEndText(const TConnectionEnd& end, const std::string& where)
{
    using K = TConnectionEndKind;
    const std::string& d = end.Detail;
    const auto with = [&d](std::string text) { return d.empty() ? text : text + " (" + d + ")"; };
    const std::string host = where.substr(0, where.rfind(':'));
    switch (end.Kind) {
    case K::None:
    case K::Asked:
        return {};
    case K::Refused:
        return "no chat server answers at " + where + " (the connection was refused)";
    case K::HostNotFound:
        return with("the server name " + host + " was not found");
    case K::TimedOut:
        return "no answer from " + where + " in time";
    case K::Tls:
        return "the secure connection to " + host +
               " failed: " + (d.empty() ? "its certificate did not verify" : d);
    case K::Network:
        return with("the network connection was lost");
    case K::ServerClosed:
        return "the server closed the connection";
    case K::ServerError:
        return d.empty() ? "the server closed the connection" : "the server closed the connection: " + d;
    case K::Killed:
        return "removed from the server by " + (d.empty() ? std::string("an operator") : d);
    case K::LagTimeout:
        return "the server stopped answering";
    case K::NickRefused:
        return with("no nickname was accepted");
    case K::NotRegistered:
        return "the server at " + where + " did not let us in" + (d.empty() ? "" : " within " + d + " s");
    }
    return {};
}

bool NicknameSendable(std::string_view nick)
{
    return !nick.empty() && std::none_of(nick.begin(), nick.end(), [](char c) {
        return static_cast<unsigned char>(c) < ' ' || c == 0x7f;
    });
}

std::optional<std::string> NicknameProblem(std::string_view nick)
{
    if (nick.empty()) return "it is empty";
    // Shown in words: the character itself would be invisible, or cut the message short.
    if (!NicknameSendable(nick)) return std::string("it holds a control character");
    if (nick.size() > MaxNicknameLength)
        return "it is longer than " + std::to_string(MaxNicknameLength) + " characters";
    if (!letter(nick[0]) && !special(nick[0]))
        return "it must start with a letter or one of [ ] \\ ` _ ^ { | }";
    for (char c : nick) {
        if (static_cast<unsigned char>(c) >= 0x80) return std::string("it holds a letter outside A to Z");
        if (!letter(c) && !special(c) && c != '-' && !(c >= '0' && c <= '9'))
            return c == ' ' ? std::string("it holds a blank")
                            : "it holds \"" + std::string(1, c) +
                                  "\"; only letters, digits, - and [ ] \\ ` _ ^ { | } are allowed";
    }
    return std::nullopt;
}
