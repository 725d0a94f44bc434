// DecodePlayerInfo on any bytes; a decoded profile written again must decode to itself.
#include "lobby/PeerMessages.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    TPlayerInfo raw;
    DecodePlayerInfo(text, raw);
    TPlayerInfo marked;
    DecodePlayerInfo("-p_info_lookup " + text, marked);

    // Empty tokens vanish on the wire, so only profiles without values that look like keys
    // or are empty can be compared whole.
    TPlayerInfo again;
    DecodePlayerInfo(EncodePlayerInfo(marked), again);
    const std::string* fields[] = {&marked.Nickname, &marked.WebAddr, &marked.EmailAddr, &marked.Location,
                                   &marked.OtherInfo};
    bool comparable = true;
    for (const std::string* f : fields)
        comparable = comparable && !f->empty() && f->front() != '-';
    if (comparable && !(again == marked)) std::abort();
    return 0;
}
