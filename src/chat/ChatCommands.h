#pragma once
// The chat input line: what one press of Enter means. A pure decision from the typed text and the
// connection's state to the lines to send and the lines to show; the window carries them out.

#include <array>
#include <string>
#include <string_view>
#include <vector>

enum class TChatActionKind {
    Show,      // a display line (text)
    Say,       // PrivateMessage(target, text)
    Act,       // Action(target, text)
    Clear,     // clear the display
    Quit,      // Quit with the Quit Message field's text
    Connect,   // connect now, or say that we are connected already
    Nick,      // NickChange(target)
    KeepInput, // the typed text stays in the input line
};

struct TChatAction {
    TChatActionKind kind;
    std::string target;
    std::string text;
    bool operator==(const TChatAction&) const = default;
};

struct TChatInputState {
    bool connected = false;
    std::string myNick;
    // "user@host" as the server showed it in our own JOIN; empty while unknown.
    std::string ownUserHost;
    // A connection of our own is coming back after a drop ("/disconnect" stops it).
    bool reconnecting = false;
};

inline constexpr std::array<std::string_view, 9> HelpLines = {
    "*** Kestrune internal command list:",
    "/help - gets this help list",
    "/me <text> - creates an action on the channel. eg: /me spanks",
    "/msg <user> <text> - private messages a user, eg: /msg bob hello.",
    "/memsg <user> <text> - private actions a user, eg: /memsg bob spanks.",
    "/nick <newname> - changes your nickname, eg: /nick bob2",
    "/clear - clears the text Display",
    "/disconnect - disconnects you from the chat room",
    "/connect - connects you to the chat room",
};

struct TBanter {
    std::string_view word;
    std::string_view line;
};

// Not listed by /help: one line each, shown locally, nothing sent.
inline constexpr std::array<TBanter, 3> BanterCommands = {{
    {"/iddqd", "*** Degreelessness mode on. The lobby is not impressed."},
    {"/idkfa", "*** Very happy ammo added. Now go and host a game."},
    {"/idclip", "*** No clipping mode on. You still cannot walk through the chat window."},
}};

// What typing while disconnected shows; the typed text stays in the input line.
inline constexpr std::string_view NotConnectedLine =
    "*** Not connected: choose Connect from the Control menu.";
// The same while the connection comes back by itself: the Control menu offers Disconnect then.
inline constexpr std::string_view ReconnectingLine =
    "*** Not connected: reconnecting by itself; press Enter again once reconnected.";

// The words of the input line: blank-separated, double quotes group, leading and trailing blanks go.
std::vector<std::string> InputWords(const std::string& text);
// Words k to the end, separated by single blanks.
std::string JoinedFrom(const std::vector<std::string>& words, std::size_t k);

// What an unknown "/word" shows.
std::string UnknownCommandLine(const std::string& word);

// text is the input line as UTF-8 bytes; an empty result means nothing happens.
std::vector<TChatAction> PlanInput(const std::string& text, const TChatInputState& state);
