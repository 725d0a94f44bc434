#pragma once
// The player profile lookup: the own profile as it is sent, and the only ways a received web or mail
// address may be opened. A profile reply is written by another user.

#include "lobby/Globals.h"

#include <QString>
#include <QUrl>
#include <optional>
#include <string>

// The own profile as ProgConfig holds it at this moment, as a profile reply carries it.
TPlayerInfo OwnPlayerInfoFrom(const TprogConfig& config);

// An http or https address; a bare host ("example.org/page") gets "http://" in front. Anything
// else (another scheme, a local path, a malformed address) gives nothing.
std::optional<QUrl> WebAddressUrl(const QString& text);

// A mailto: address for one mail box, with or without the "mailto:" prefix. Addresses that carry
// header fields ("?attach=...") or several recipients give nothing.
std::optional<QUrl> MailAddressUrl(const QString& text);
