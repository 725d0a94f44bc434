// DecodeGameRequest on any bytes, with and without the marker in front so the fuzzer gets past it.
#include "lobby/PeerMessages.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    TGameInfo raw;
    DecodeGameRequest(text, raw);
    TGameInfo marked;
    DecodeGameRequest("krGReq: " + text, marked);
    // What was decoded can always be sent on again.
    TGameInfo again;
    DecodeGameRequest(EncodeGameRequest(marked), again);
    return 0;
}
