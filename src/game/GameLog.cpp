/*
 * Defines the log category for games, with warnings on by default.
 */
#include "game/GameLog.h"

Q_LOGGING_CATEGORY(lcGame, "kestrune.game", QtWarningMsg)
