#pragma once
// The texts Kestrune programs exchange inside IRC notices. Decoders never fail.

#include "lobby/Globals.h"

#include <string>

std::string EncodeGameRequest(const TGameInfo& info);
void DecodeGameRequest(const std::string& text, TGameInfo& info);
std::string EncodePlayerInfo(const TPlayerInfo& info);
void DecodePlayerInfo(const std::string& text, TPlayerInfo& info);

// What an invited player did with a game request: "krGAck:", the answer word, and for a refusal the
// file it concerns. Words this program does not know are ignored by the host, so new ones can be
// added later.
enum class TGameAnswerKind { Unknown, Joined, Declined, Missing, Checksum, FetchFailed, Refused };

struct TGameAnswer {
    TGameAnswerKind Kind = TGameAnswerKind::Unknown;
    std::string File; // Missing, Checksum, FetchFailed: the file's name
    bool operator==(const TGameAnswer&) const = default;
};

std::string EncodeGameAnswer(const TGameAnswer& answer);
// Unknown for anything that is not an answer or names an answer this program does not know.
TGameAnswer DecodeGameAnswer(const std::string& text);
