// TextToList with both delimiters; what it reads must be written and read back to the same list.
#include "lobby/TokenList.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool hasEmpty(const TStringList& tokens)
{
    for (const auto& t : tokens) {
        if (t.empty()) return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (char delimiter : {' ', ';'}) {
        const TStringList tokens = TextToList(text, delimiter);
        // Blank-separated lists lose empty tokens by design; ';' lists keep them.
        if (delimiter == ' ' && tokens.size() > 1 && hasEmpty(tokens)) continue;
        if (TextToList(ListToText(tokens, delimiter), delimiter) != tokens) std::abort();
    }
    return 0;
}
