// The registration phase fed any bytes (it switches to the main phase when they say so).
#include "IrcFuzzLink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    FuzzLink link;
    TVortex irc{link};
    irc.IrcOptions.IgnoreColors = (data[0] & 1) != 0;
    irc.CtcpOptions.AnswerCtcps = (data[0] & 2) != 0;
    irc.IrcOptions.MyNick = "kestrune";
    bindWindowLikeHandlers(irc);
    irc.Connect();
    link.connected();
    feedLines(link, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    irc.Disconnect(false, "");
    return 0;
}
