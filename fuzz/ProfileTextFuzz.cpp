// The INI reader on any text: lookups, listings, and a write that must read back as written.
#include "platform/ProfileText.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// Each of the three tables needs eight entries, as three bits of the first byte index it.
constexpr std::string_view Sections[] = {"Main", "main", "Game Config", "GetWAD", "", "s", "[", "x y"};
constexpr std::string_view Keys[] = {"Nickname", "NICKNAME", "Frag Limit", "PWAD", "", "k", "a b", "=;"};
constexpr std::string_view Values[] = {"", "1", " -extratic", "\"q\"", "'", "a=b", "x\ny", "$FF"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    const std::string_view section = Sections[data[0] & 7];
    const std::string_view key = Keys[(data[0] >> 3) & 7];
    // For a first byte of 0x29 the picks are section 1 "main", key 5 "k" and value 1 "1".
    const std::string_view value = Values[(data[0] >> 5) & 7];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    // Results are dropped here; these calls only have to survive the text.
    if (auto found = ProfileText::Find(text, section, key)) (void)ProfileText::ParseInteger(*found);
    for (const auto& name : ProfileText::Sections(text))
        (void)ProfileText::Keys(text, name);
    (void)ProfileText::RemoveKey(text, section, key);
    (void)ProfileText::RemoveSection(text, section);

    // Only what Storable accepts has to read back unchanged.
    if (ProfileText::Storable(section, key, value)) {
        const std::string written = ProfileText::Set(text, section, key, value, "\r\n");
        // Find gives an optional, so a missing key fails this comparison just as a different value
        // does.
        if (ProfileText::Find(written, section, key) != value) std::abort();
        // After RemoveKey nothing may be found, even when the text already held the key before
        // Set.
        if (ProfileText::Find(ProfileText::RemoveKey(written, section, key), section, key)) std::abort();
    }
    return 0;
}
