// The main phase fed any bytes, through the line splitter in chunks, with a registry whose channels and
// users the first bytes choose.
#include "IrcFuzzLink.h"
#include "irc/VortexLineSplitter.h"

#include <algorithm>
#include <string>

// Sets up a registered engine, fills its channels, then pushes the remaining input through the
// splitter and delivers each line it gives out. The first three bytes are setup: options and nick,
// channels joined, and names listed in them. The splitter's limits are checked along the way, and
// at the end each channel still held must be found by its own name.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3) return 0;
    FuzzLink link;
    TVortex irc{link};
    irc.IrcOptions.IgnoreColors = (data[0] & 1) != 0;
    irc.CtcpOptions.AnswerCtcps = (data[0] & 2) != 0;
    irc.IrcOptions.MyNick = (data[0] & 4) != 0 ? "Bob" : "bob";
    bindWindowLikeHandlers(irc);
    irc.Connect();
    link.connected();
    link.receive(":srv 001 bob :hi\r\n");
    link.receive(":srv 376 bob :end\r\n");
    static const char* const channels[] = {"#room", "#Room", "#kestrune", "#a"};
    static const char* const names[] = {"@op", "+voice", "plain", "bob", "@", "+", "alice", "Bob"};
    for (int c = 0; c < 4; ++c) {
        // One bit for each channel: 0x05 joins #room and #kestrune, and the same byte makes the
        // first chunk 6 bytes.
        if ((data[1] >> c & 1) == 0) continue;
        link.receive(std::string(":bob!~b@h JOIN :") + channels[c] + "\r\n");
        std::string list;
        for (int n = 0; n < 8; ++n)
            if ((data[2] >> n & 1) != 0) list += std::string(names[n]) + " ";
        link.receive(std::string(":srv 353 bob = ") + channels[c] + " :" + list + "\r\n");
    }
    VortexLineSplitter splitter;
    std::string_view rest(reinterpret_cast<const char*>(data) + 3, size - 3);
    std::size_t chunk = 1 + data[1] % 64;
    while (!rest.empty()) {
        splitter.push(rest.substr(0, chunk));
        // remove_prefix must not go past the end, so the last chunk is cut to what is left.
        rest.remove_prefix(std::min(chunk, rest.size()));
        // Takes out every finished line before the next push, so held() below counts only an
        // unfinished rest.
        for (auto line = splitter.next(); !line.empty(); line = splitter.next()) {
            if (line.size() > VortexLineSplitter::MaxLine) __builtin_trap();
            link.receive(line);
        }
        if (splitter.held() > VortexLineSplitter::MaxLine) __builtin_trap();
        // Varies the cut points while staying within 1 to 97, never 0, so the loop ends: 1, 4, 13,
        // 40, 24.
        chunk = chunk * 3 % 97 + 1;
    }
    for (const auto& entry : irc.Channels)
        if (irc.Channels.IndexOf(entry->Name) < 0) __builtin_trap();
    link.closed();
    return 0;
}
