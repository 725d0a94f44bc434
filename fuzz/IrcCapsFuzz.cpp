// Capability negotiation and the account login fed any bytes: with an account set, the CAP, AUTHENTICATE
// and 9xx lines a hostile server could send never make the engine send a malformed line, loop, or keep
// more of the offer than its bound; the password goes out in AUTHENTICATE lines only.
#include "IrcFuzzLink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    FuzzLink link;
    TVortex irc{link};
    irc.IrcOptions.MyNick = "kestrune";
    if ((data[0] & 1) != 0) irc.SaslOptions = {"alice", "s3cretpw", true};
    bindWindowLikeHandlers(irc);
    irc.BeforeQuote = [](TVortex&, const std::string& line) {
        // A PONG hands back what the server's PING held, the password's letters or not.
        if (line.find("s3cretpw") != std::string::npos && line.rfind("PONG ", 0) != 0) __builtin_trap();
        return false;
    };
    irc.Connect();
    link.connected();
    // Each input line goes in as a CAP, AUTHENTICATE or login reply line, as the first byte of the line
    // picks, so the fuzzer spends its time inside the negotiation.
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    static constexpr const char* heads[] = {":srv CAP * LS :",     ":srv CAP * LS * :", ":srv CAP me ACK :",
                                            ":srv CAP me NAK :",   ":srv CAP me DEL :", "AUTHENTICATE ",
                                            ":srv 900 me me!u@h ", ":srv 903 me :",     ":srv 904 me :",
                                            ":srv 005 me ",        ":srv 001 me :",     ""};
    while (!rest.empty()) {
        const auto lf = rest.find('\n');
        std::string_view line = rest.substr(0, lf == std::string_view::npos ? rest.size() : lf + 1);
        rest.remove_prefix(line.size());
        if (line.empty()) continue;
        const auto pick = static_cast<unsigned char>(line[0]) % (sizeof heads / sizeof heads[0]);
        link.receive(std::string(heads[pick]) + std::string(line.substr(1)));
        if (irc.OfferedCaps().size() > 8192) __builtin_trap();
    }
    irc.Disconnect(false, "");
    return 0;
}
