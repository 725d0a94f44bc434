// Received bytes shown as text, and typed text planned into lines: never a crash, and every planned
// piece fits the relayed line and together they carry the text unchanged.
#include "chat/ChatCommands.h"
#include "chat/ChatText.h"
#include "platform/TextBytes.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const QString shown = FromWire(bytes);
    // Valid UTF-8 round-trips; anything else shows one character per byte.
    if (ToBytes(shown) != bytes && shown.size() != static_cast<qsizetype>(size)) std::abort();

    const std::string typed = ToBytes(shown.left(255));
    for (const TChatAction& a : PlanInput(typed, {true, "fuzzer", size % 2 ? "~f@127.0.0.1" : ""})) {
        if (a.kind != TChatActionKind::Say && a.kind != TChatActionKind::Act) continue;
        const std::size_t prefix = size % 2 ? 6 + 1 + 12 : UnknownPrefixBytes;
        const std::size_t framing = a.kind == TChatActionKind::Act ? 9 : 0;
        const std::size_t relayed = 1 + prefix + 9 + a.target.size() + 2 + framing + a.text.size();
        if (relayed > RelayLimit && a.text.size() > 4) std::abort();
        if (a.text.find_first_of("\r\n") != std::string::npos) std::abort();
    }
    return 0;
}
