/*
 * Judges one open game for this computer: flags for what stands in the way of joining, the reasons
 * as text, and one status for the list. SeatsOf settles the two seat numbers between the server's
 * answer and the advert. AssessOpenGame builds on them, gathers its flags from the server's last
 * answer, the advert and the local files, and picks the status from the flags at the end. Nothing
 * is kept between calls. The local files are reached through the callbacks of LocalGameFiles, and
 * one left unset counts as "nothing found".
 */
#include "game/OpenGameStatus.h"

#include "game/JoinDecision.h"

#include <algorithm>

// A value outside the enumerators leaves the switch and gives an empty text.
std::string StatusText(OpenGameStatus status)
{
    switch (status) {
    case OpenGameStatus::Open:
        return "open";
    case OpenGameStatus::Full:
        return "full";
    case OpenGameStatus::Started:
        return "started";
    case OpenGameStatus::Unreachable:
        return "unreachable";
    case OpenGameStatus::Incompatible:
        return "incompatible";
    case OpenGameStatus::OtherVersion:
        return "other version";
    case OpenGameStatus::NeedsDownload:
        return "needs a download";
    case OpenGameStatus::IwadMissing:
        return "cannot play: IWAD missing";
    }
    return {};
}

// A second number of 0 means "not known", and AssessOpenGame then does not call the game full by
// its counts. A network server of unknown mode with 0 players and a maximum of 8 gives {0, 4}.
std::pair<int, int> SeatsOf(const OpenGame& game)
{
    const TQueryReply* reply = game.freshReply();
    if (game.lan()) {
        if (reply == nullptr) return {0, 0};
        // A server nobody has joined yet answers with the most any game allows; Doom takes four.
        const int most =
            reply->Mode == kModeUnknown ? std::min<int>(reply->MaxPlayers, 4) : reply->MaxPlayers;
        return {reply->Players, most};
    }
    // For a lobby row the server replaces only the joined count. An advert of 1 out of 3 with a
    // fresh answer of 2 players gives {2, 3}, whatever maximum the server names.
    return {reply != nullptr ? reply->Players : game.advert.Joined, game.advert.Wanted};
}

OpenGameAssessment AssessOpenGame(const OpenGame& game, const LocalGameFiles& local, bool pinging)
{
    OpenGameAssessment a;
    const TGameAdvert& ad = game.advert;
    // The last answer even if an advert is newer: who answers, and with what protocol and version,
    // is judged on it, while the started flag below needs a fresh one.
    const TQueryReply* reply = game.probe && game.probe->reply ? &*game.probe->reply : nullptr;
    const auto [joined, wanted] = SeatsOf(game);

    if (reply != nullptr) {
        // What the server tells of its state holds until a newer advert.
        if (const TQueryReply* fresh = game.freshReply())
            a.started = fresh->State != static_cast<std::uint8_t>(TServerState::Waiting);
        a.approximatePing = reply->State == static_cast<std::uint8_t>(TServerState::Waiting);
        if (!SpeaksChocolateProtocol(*reply)) {
            a.incompatible = true;
            a.notes.push_back("The server speaks no protocol of today's Chocolate Doom.");
        }
        // A network row has no advert to hold the answer against, so this check and the next are
        // for lobby rows.
        if (!game.lan() && !ReplyFitsIwad(*reply, ad.IWAD)) {
            a.incompatible = true;
            a.notes.push_back("The server plays another game than " + ad.IWAD + ".");
        }
        // A description without a game id compares unequal too, so such a server also counts as
        // another game.
        if (!game.lan() && OpenGameIdOf(reply->Description) != ad.Id) {
            a.unreachable = true;
            a.notes.push_back("Another game answers at the advertised address.");
        }
    } else if (!game.lan() && pinging && game.probe) {
        // Needs a round that ended without a reply. A row not asked yet has no probe and is not
        // marked, nor is any row while queries are switched off.
        a.unreachable = true;
        a.notes.push_back(
            "The server does not answer from here: a router on its side may not let players in.");
    }
    // The host counts the seats it has promised as well, which no answer of the server shows yet.
    a.full =
        !a.started && ((wanted > 0 && joined >= wanted) || (!game.lan() && ad.State == TAdvertState::Full));

    if (game.lan()) {
        if (reply != nullptr) {
            a.iwad = local.iwadFor ? local.iwadFor(*reply) : std::nullopt;
            if (!a.iwad) {
                a.iwadMissing = true;
                a.notes.push_back("None of your IWADs plays this server's game.");
            }
        }
    } else {
        // Names come from another user: only bare file names are looked for.
        if (!IsBareFileName(ad.IWAD)) {
            a.incompatible = true;
            a.notes.push_back("The advert names no usable IWAD.");
        } else if (const auto sum = local.iwadChecksum ? local.iwadChecksum(ad.IWAD) : std::nullopt; !sum) {
            // No value means the file is not there; an empty one means it is there but its
            // checksum is unknown, which passes the comparison below.
            a.iwadMissing = true;
            a.notes.push_back(ad.IWAD + " is not in your IWAD folder.");
        } else if (!sum->empty() && !ad.IWADChecksum.empty() && *sum != ad.IWADChecksum) {
            a.incompatible = true;
            a.notes.push_back("Your " + ad.IWAD + " is not the host's (its checksum differs).");
        }
        if (!local.exeChecksum.empty() && !ad.ExeChecksum.empty() && local.exeChecksum != ad.ExeChecksum) {
            a.incompatible = true;
            a.notes.push_back("Your Chocolate Doom is not the host's (its checksum differs).");
        }
        for (const TPWAD& pwad : ad.PWADs) {
            if (!IsBareFileName(pwad.FileName)) {
                a.incompatible = true;
                a.notes.push_back("The advert names a PWAD that is no plain file name.");
                // One bad name does not end the loop, so the tooltip gets the reasons of the other
                // PWADs as well.
                continue;
            }
            const auto sum = local.pwadChecksum ? local.pwadChecksum(pwad.FileName) : std::nullopt;
            if (!sum) {
                // Does not make the row unplayable: playable() leaves this flag out, as joining
                // can fetch the file.
                a.needsDownload = true;
                a.notes.push_back(pwad.FileName + " is missing here: joining offers to download it.");
            } else if (!pwad.Checksum.empty() && !sum->empty() && *sum != pwad.Checksum) {
                a.incompatible = true;
                a.notes.push_back("Your " + pwad.FileName + " is not the host's (its checksum differs).");
            }
        }
        // The advert names fewer PWADs than the game uses, so the loop above could check just the
        // named ones.
        if (ad.PWADCount > ad.PWADs.size())
            a.notes.push_back(std::to_string(ad.PWADCount) + " PWADs: the invitation names them all.");
    }

    const std::string& theirs = reply != nullptr ? reply->Version : ad.Version;
    if (!theirs.empty() && !local.version.empty() && theirs != local.version) {
        a.otherVersion = true;
        a.notes.push_back("The host plays " + theirs + ", you " + local.version +
                          ": the game may fall out of step.");
    }

    // The first flag that holds names the status, and the order decides what hides what: a started
    // game whose IWAD is missing shows "started", but its notes still tell of the IWAD. With no
    // flag set the status stays Open.
    if (a.started)
        a.status = OpenGameStatus::Started;
    else if (a.full)
        a.status = OpenGameStatus::Full;
    else if (a.unreachable)
        a.status = OpenGameStatus::Unreachable;
    else if (a.incompatible)
        a.status = OpenGameStatus::Incompatible;
    else if (a.iwadMissing)
        a.status = OpenGameStatus::IwadMissing;
    else if (a.needsDownload)
        a.status = OpenGameStatus::NeedsDownload;
    else if (a.otherVersion)
        a.status = OpenGameStatus::OtherVersion;
    return a;
}
