// Outside text the Host Game tab reads: a server line as a USERHOST reply, and the user's Extra
// Parameters split into words. The address is always the line's own tail; a prefix is well formed.
#include "game/CommandLine.h"
#include "game/HostAddress.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (const auto address = UserhostReplyAddress(text)) {
        if (address->empty() || text.size() < address->size() ||
            text.compare(text.size() - address->size(), address->size(), *address) != 0)
            std::abort();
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
                for (const auto& w : *words) found = found || w.find(word) != std::string::npos;
                if (!found) std::abort();
            }
        }
    }
    return 0;
}
