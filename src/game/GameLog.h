#pragma once
// Hosting and joining as they happen: invitations sent and received, what was decided, the games
// started; off unless asked for (--debug, QT_LOGGING_RULES="kestrune.game.debug=true").

#include <QLoggingCategory>

// Text from other users goes in as PeerText (platform/TextBytes.h).
Q_DECLARE_LOGGING_CATEGORY(lcGame)
