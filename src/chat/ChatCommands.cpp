/*
 * Turns one typed line into a list of actions and carries out none of them itself. PlanInput
 * replaces line breaks, splits the text into words and tries its cases in a fixed order: help,
 * unknown commands, commands that work offline, the answer for a missing connection, and last the
 * commands that need one. Each case relies on the earlier ones having returned, so their order
 * matters. Text to be sent goes through AddPieces, which cuts it to the room a relayed message
 * leaves. Nothing is remembered between calls; what the plan needs to know of the connection comes
 * in with the state.
 */
#include "chat/ChatCommands.h"

#include "chat/ChatText.h"
#include "lobby/Globals.h"
#include "lobby/TokenList.h"
#include "session/ConnectionWords.h"

#include <algorithm>

namespace {

// Control characters from 1 up and the space are blank, the zero byte is not. Bytes of multi-byte
// characters never are: they are negative where char is signed and above the space where it is
// not.
bool IsBlank(char c)
{
    return c >= 1 && c <= ' ';
}

std::string Trimmed(const std::string& s)
{
    auto first = std::find_if_not(s.begin(), s.end(), IsBlank);
    // base() points one past the last character that is not blank. For blanks alone, first is the
    // end and last the beginning, so the comparison below fails and the result is empty.
    auto last = std::find_if_not(s.rbegin(), s.rend(), IsBlank).base();
    return first < last ? std::string(first, last) : std::string();
}

// The server puts nick!user@host before a message it relays, which takes room from the text. A
// nick of 5 bytes and a user and host of 20 make 26, with one for the '!'. Until our own host is
// known, a fixed allowance stands in.
std::size_t OwnPrefixBytes(const TChatInputState& state)
{
    if (state.ownUserHost.empty()) return UnknownPrefixBytes;
    return state.myNick.size() + 1 + state.ownUserHost.size();
}

constexpr std::size_t ActionFraming = 9; // "\001ACTION " and "\001"

// One message per piece, so a line of many multi-byte characters still arrives whole.
void AddPieces(std::vector<TChatAction>& out, TChatActionKind kind, const std::string& target,
               const std::string& text, const TChatInputState& state, bool echo)
{
    const std::size_t framing = kind == TChatActionKind::Act ? ActionFraming : 0;
    for (auto& piece : SplitAtBlanks(text, RelayRoom(OwnPrefixBytes(state), target, framing))) {
        out.push_back({kind, target, piece});
        // A server does not send our own messages back to us, so the echo is planned here. It
        // follows each piece, so the display shows the line split just as it was sent.
        if (echo)
            out.push_back({TChatActionKind::Show,
                           {},
                           kind == TChatActionKind::Act ? "* " + state.myNick + " " + piece
                                                        : "<" + state.myNick + "> " + piece});
    }
}

} // namespace

std::string UnknownCommandLine(const std::string& word)
{
    return "*** Unknown command: " + word + " (type /help)";
}

std::vector<std::string> InputWords(const std::string& text)
{
    return TextToList(text, ' ');
}

// Puts the words from k on back together with one space between them: /msg, bob, hi, there with k
// = 2 gives "hi there". A k past the end gives an empty text.
std::string JoinedFrom(const std::vector<std::string>& words, std::size_t k)
{
    std::string joined;
    for (std::size_t i = k; i < words.size(); ++i)
        joined += words[i] + " ";
    while (!joined.empty() && IsBlank(joined.back()))
        joined.pop_back();
    return joined;
}

std::vector<TChatAction> PlanInput(const std::string& typed, const TChatInputState& state)
{
    std::vector<TChatAction> out;
    if (typed.empty()) return out;
    // A pasted line break would end our PRIVMSG early and start a raw command of the user's text.
    std::string text = typed;
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; }, ' ');

    const std::vector<std::string> w = InputWords(text);
    const std::size_t n = w.size();
    // Empty when there are no words, so the comparisons below need no check of their own.
    const std::string first = n > 0 ? w[0] : std::string();

    if (first == "/help") {
        for (auto line : HelpLines)
            out.push_back({TChatActionKind::Show, {}, std::string(line)});
        return out;
    }
    // Each command handled further down must be listed here, or it is refused as unknown before
    // its branch is reached. /help is left out because it has already returned.
    const auto known = [&] {
        for (const char* word : {"/me", "/msg", "/memsg", "/nick", "/clear", "/disconnect", "/connect"})
            if (first == word) return true;
        return std::any_of(BanterCommands.begin(), BanterCommands.end(),
                           [&](const TBanter& c) { return c.word == first; });
    };
    // A typo would otherwise vanish without a word, connected or not.
    if (!first.empty() && first.front() == '/' && !known()) {
        out.push_back({TChatActionKind::Show, {}, UnknownCommandLine(first)});
        return out;
    }
    // Local commands, connected or not.
    if (first == "/connect") {
        out.push_back({TChatActionKind::Connect, {}, {}});
        return out;
    }
    if (first == "/clear") {
        out.push_back({TChatActionKind::Clear, {}, {}});
        return out;
    }
    // With neither a connection nor a reconnect under way, the command falls through to the next
    // block and gets the answer for a missing connection.
    if (first == "/disconnect" && (state.connected || state.reconnecting)) {
        out.push_back({TChatActionKind::Quit, {}, {}});
        return out;
    }
    // Nothing typed is lost: it waits in the input line until there is a connection to send it on.
    if (!state.connected) {
        if (Trimmed(text).empty()) return out;
        out.push_back({TChatActionKind::Show,
                       {},
                       std::string(state.reconnecting ? ReconnectingLine : NotConnectedLine)});
        out.push_back({TChatActionKind::KeepInput, {}, {}});
        return out;
    }

    const std::string lobby(LobbyChannel);
    if (first == "/nick") {
        // A nickname the server would refuse is refused here, with the reason, and stays to be mended.
        const std::string nick = n >= 2 ? Trimmed(w[1]) : std::string();
        // An empty nickname is tested first below, so it gets the hint on usage and not a
        // complaint about the name.
        const auto problem = NicknameProblem(nick);
        if (nick.empty()) {
            out.push_back({TChatActionKind::Show, {}, "*** Give the new nickname: /nick <newname>"});
            out.push_back({TChatActionKind::KeepInput, {}, {}});
        } else if (problem) {
            out.push_back({TChatActionKind::Show,
                           {},
                           "*** The nickname " + nick + " cannot be used: " + *problem + "."});
            out.push_back({TChatActionKind::KeepInput, {}, {}});
        } else {
            // The new nickname travels in the target field; the text stays empty.
            out.push_back({TChatActionKind::Nick, nick, {}});
        }
        return out;
    }
    if (first == "/me") {
        if (n >= 2 && !w[1].empty())
            AddPieces(out, TChatActionKind::Act, lobby, JoinedFrom(w, 1), state, true);
    } else if (first == "/msg") {
        // Needs a receiver and a text: /msg bob alone plans nothing. The message is not echoed, as
        // it does not go to the lobby.
        if (n >= 3 && !w[1].empty() && !w[2].empty())
            AddPieces(out, TChatActionKind::Say, Trimmed(w[1]), JoinedFrom(w, 2), state, false);
    } else if (first == "/memsg") {
        if (n >= 3 && !w[1].empty() && !w[2].empty())
            AddPieces(out, TChatActionKind::Act, Trimmed(w[1]), JoinedFrom(w, 2), state, false);
    } else if (auto b = std::find_if(BanterCommands.begin(), BanterCommands.end(),
                                     [&](const TBanter& c) { return c.word == first; });
               b != BanterCommands.end()) {
        // Banter is only shown on our own display; nothing is sent to the channel.
        out.push_back({TChatActionKind::Show, {}, std::string(b->line)});
    } else if (first.empty() ? Trimmed(text).size() > 0 : first.front() != '/') {
        // A line whose first word is an empty quoted word still says something; blanks alone do not.
        AddPieces(out, TChatActionKind::Say, lobby, text, state, true);
    }
    // May be empty, for example after /me without a text or a line of blanks; the input is then
    // not marked to be kept.
    return out;
}
