#pragma once
// A decided game command as the launcher takes it.

#include "game/CommandLine.h"
#include "platform/GameLauncher.h"
#include "platform/TextBytes.h"

inline GameLaunch ToGameLaunch(const GameCommand& command)
{
    GameLaunch launch;
    launch.program = FromBytes(command.program);
    for (const auto& argument : command.arguments)
        launch.arguments << FromBytes(argument);
    launch.workingDirectory = FromBytes(command.workingDirectory);
    return launch;
}
