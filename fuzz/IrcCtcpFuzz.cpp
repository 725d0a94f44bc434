// CTCP and DCC bodies: any bytes after the marker of a PRIVMSG, with the queries answered.
#include "IrcFuzzLink.h"

#include <string>

// Brings an engine past registration, then delivers one PRIVMSG whose CTCP body is the input after
// its first byte. That byte picks the options and the target: 0x08 sends to #room with queries
// answered and an empty TimeReply. The DCC handlers trap on an empty address, and FuzzLink checks
// what the engine sends back.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    FuzzLink link;
    TVortex irc{link};
    irc.IrcOptions.IgnoreColors = (data[0] & 1) != 0;
    irc.CtcpOptions.AnswerCtcps = (data[0] & 2) == 0;
    irc.CtcpOptions.TimeReply = (data[0] & 4) != 0 ? "kestrune" : "";
    irc.IrcOptions.MyNick = "bob";
    irc.Connect();
    link.connected();
    link.receive(":srv 376 bob :end\r\n");
    std::size_t events = 0;
    irc.OnDccFileGet = [&](TVortex&, const std::string&, const std::string&, const std::string& address,
                           const std::string&, const std::string&) {
        if (address.empty()) __builtin_trap();
        ++events;
    };
    irc.OnDccChat = [&](TVortex&, const std::string&, const std::string&, const std::string& address) {
        if (address.empty()) __builtin_trap();
        ++events;
    };
    // Built with an explicit length, so zero bytes stay in the body.
    std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string target = (data[0] & 8) != 0 ? "#room" : "bob";
    link.receive(":alice!~a@h PRIVMSG " + target + " :\x01" + body + "\x01\r\n");
    (void)events;
    return 0;
}
