// An invited player's answer as the host receives it: never fails, and what it understood says the
// same when written again.
#include "lobby/PeerMessages.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const TGameAnswer answer = DecodeGameAnswer(text);
    if (answer.Kind != TGameAnswerKind::Unknown && DecodeGameAnswer(EncodeGameAnswer(answer)) != answer)
        std::abort();
    return 0;
}
