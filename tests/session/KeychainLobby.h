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

// The settings Save needs, so the account and password can be saved.
inline void FillValidSettings(LobbyWindow& w, const QString& nick)
{
    QFile exe(w.subfolder("choc") + "/" + w.ui().edtChocDoomExe->text());
    exe.open(QIODevice::WriteOnly);
    w.ui().edtNick->setText(nick);
    w.ui().edtAltNick->setText(nick + "_");
    w.ui().edtChocDoomPath->setText(w.subfolder("choc"));
    w.ui().edtIWADPath->setText(w.subfolder("iwads"));
}

inline TestInspircdOptions WithServices()
{
    TestInspircdOptions o;
    o.services = true;
    return o;
}
