#pragma once
// The texts Kestrune programs exchange inside IRC notices. Decoders never fail.

#include "lobby/Globals.h"

#include <string>

std::string EncodeGameRequest(const TGameInfo& info);
void DecodeGameRequest(const std::string& text, TGameInfo& info);
std::string EncodePlayerInfo(const TPlayerInfo& info);
void DecodePlayerInfo(const std::string& text, TPlayerInfo& info);
