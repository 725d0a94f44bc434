#pragma once
// What the secret store tests share: a window whose Save passes every check, pointed at inspircd with
// atheme, keeping its password in the real secret store (QtKeychain).

#include "LobbyWindow.h"
#include "platform/QtSecretStore.h"
#include "support/TestInspircd.h"

#include <QFile>

inline WindowParts WithStore(QtSecretStore& store)
{
    WindowParts parts;
    parts.secrets = &store;
    return parts;
}

inline TestInspircdOptions WithServices()
{
    TestInspircdOptions o;
    o.services = true;
    return o;
}
