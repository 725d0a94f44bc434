// Outside text the Host Game tab reads: a server line as a USERHOST reply, the address chosen from
// it, the limit fields, and the user's Extra Parameters split into words. The address is one word of
// the line; a prefix is well formed.
#include "game/CommandLine.h"
#include "game/HostAddress.h"
#include "game/HostPlan.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (const auto address = UserhostReplyAddress(text)) {
        if (address->empty() || address->find(' ') != std::string::npos ||
            text.find(*address) == std::string::npos)
            std::abort();
    }
    if (const auto entries = UserhostReplyEntries(text)) {
        std::vector<std::string> hosts;
        for (const auto& e : *entries) {
            if (e.host.empty() || e.nick.empty()) std::abort();
            hosts.push_back(e.host);
        }
        if (!hosts.empty()) {
            const AddressAdvice advice = ChooseGameAddress(hosts.front(), hosts, hosts.back(), hosts);
            // The field only ever takes one of the addresses it was given.
            if (advice.address && std::find(hosts.begin(), hosts.end(), *advice.address) == hosts.end())
                std::abort();
        }
    }
    HostTabValues tab;
    tab.mapName = tab.fragLimit = tab.timeLimit = text;
    for (std::int32_t game = -1; game <= 5; ++game) {
        tab.game = game;
        (void)CheckLimits(tab);
    }
    const std::string prefix = UserhostReplyPrefix(text, "bob");
    if (!prefix.empty() && (prefix.find('!') == std::string::npos || prefix.find('@') == std::string::npos))
        std::abort();
    for (bool backslashEscapes : {true, false}) {
        if (const auto words = SplitShellWords(text, backslashEscapes)) {
            // Words that hold no quote, backslash or blank come back as they are.
            for (const auto& word : SplitBlanks(text)) {
                if (word.find_first_of("\"'\\") != std::string::npos) continue;
                bool found = false;
                for (const auto& w : *words)
                    found = found || w.find(word) != std::string::npos;
                if (!found) std::abort();
            }
        }
    }
    return 0;
}
