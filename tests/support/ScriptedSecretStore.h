#pragma once
// A secret store for window tests: a map in memory, answering on the event loop as the real one does,
// or a store that is not running at all. It records every call, never the secrets in its messages.

#include "platform/SecretStore.h"

#include <QMap>
#include <QStringList>
#include <QTimer>

class ScriptedSecretStore : public SecretStore {
public:
    bool running = true;
    QString whyNotRunning =
        QStringLiteral("The name org.freedesktop.secrets was not provided by any .service files");
    QMap<QString, QString> secrets;
    QStringList calls; // "read key", "write key", "remove key"

    void read(const QString& key, Done done) override
    {
        calls << "read " + key;
        Result r = answer();
        if (r.outcome == Outcome::Ok) {
            if (secrets.contains(key))
                r.secret = secrets.value(key);
            else
                r.outcome = Outcome::NotFound;
        }
        later(std::move(done), r);
    }
    void write(const QString& key, const QString& secret, Done done) override
    {
        calls << "write " + key;
        const Result r = answer();
        if (r.outcome == Outcome::Ok) secrets[key] = secret;
        later(std::move(done), r);
    }
    void remove(const QString& key, Done done) override
    {
        calls << "remove " + key;
        const Result r = answer();
        if (r.outcome == Outcome::Ok) secrets.remove(key);
        later(std::move(done), r);
    }

private:
    Result answer() const
    {
        Result r;
        r.outcome = running ? Outcome::Ok : Outcome::Unavailable;
        if (!running) r.error = whyNotRunning;
        return r;
    }
    static void later(Done done, Result r)
    {
        QTimer::singleShot(0, [done = std::move(done), r] {
            if (done) done(r);
        });
    }
};
