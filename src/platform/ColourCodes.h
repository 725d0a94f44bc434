#pragma once
// Colours as the settings file stores them: 0x00BBGGRR for a plain colour; a value whose top byte is
// 0xFF names a system colour by its low byte, as the controls' built-in colours do.

#include <cstdint>

inline constexpr std::int32_t clWindow = static_cast<std::int32_t>(0xFF000005u);
inline constexpr std::int32_t clWindowText = static_cast<std::int32_t>(0xFF000008u);
