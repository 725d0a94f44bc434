// A datagram on the game port's answer path, from any address: the reader never fails, and an answer
// it took writes back to the same answer.
#include "lobby/ChocolateQuery.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view datagram(reinterpret_cast<const char*>(data), size);
    if (const auto reply = DecodeQueryReply(datagram)) {
        if (DecodeQueryReply(EncodeQueryReply(*reply)) != reply) std::abort();
        (void)SpeaksChocolateProtocol(*reply);
        (void)ReplyFitsIwad(*reply, "doom2.wad");
    }
    return 0;
}
