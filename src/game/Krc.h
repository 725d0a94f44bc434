#pragma once
// Server configuration files (*.krc): the Host Game tab's values in an INI file.

#include "game/HostSetup.h"
#include "platform/PrivateProfile.h"

#include <cstddef>
#include <string>

inline constexpr const char* kKrcBaseSection = "Base Config";
inline constexpr const char* kKrcGameSection = "Game Config";

// "PWAD" for the first entry, then "PWAD2", "PWAD3" ...
std::string KrcPwadKey(std::size_t index);

// Writes every key in the file's order, the PWAD entries last; entries left over from a longer list
// saved earlier are removed, so they cannot come back on load. Throws what the profile throws.
void SaveKrc(PrivateProfile& file, const HostTabValues& values);

// Every value from the file or from its default; radio indexes clamped to -1 .. last item; PWAD
// entries that are missing or empty are skipped, repeats (ignoring letter case) dropped.
HostTabValues LoadKrc(const PrivateProfile& file);

// A group index as a file may hold it: below -1 is -1, beyond the last item is the last item.
std::int32_t ClampGroupIndex(std::int32_t index, std::int32_t items);
