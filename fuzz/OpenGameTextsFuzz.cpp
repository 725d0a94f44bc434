// The open-game texts as anyone in the lobby may send them: no decoder fails, and what one understood
// says the same when written again and read back.
#include "lobby/OpenGameMessages.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (auto advert = DecodeGameAdvert(text)) {
        // The writer counts the PWADs it lists.
        advert->PWADCount = advert->PWADs.size();
        const auto again = EncodeGameAdvert(*advert, std::string::npos);
        if (!again || DecodeGameAdvert(*again) != advert) std::abort();
    }
    if (const auto end = DecodeGameEnd(text); end && end->Why != TGameEndWhy::Other)
        if (DecodeGameEnd(EncodeGameEnd(*end)) != end) std::abort();
    if (const auto no = DecodeGameNo(text); no && no->Why != TSeatRefusal::Other)
        if (DecodeGameNo(EncodeGameNo(*no)) != no) std::abort();
    if (const auto id = DecodeGameJoin(text))
        if (DecodeGameJoin(EncodeGameJoin(*id)) != id) std::abort();
    (void)IsGameWho(text);
    const TOpenSeat seat = DecodeOpenSeat(text);
    if (!seat.Id.empty() && !IsGameId(seat.Id)) std::abort();
    return 0;
}
