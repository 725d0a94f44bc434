/*
 * Turns QtKeychain's asynchronous jobs into plain calls a test can make in sequence. The write,
 * read and delete helpers each build a job on their own stack and hand it to finish(), which
 * starts it, waits for its signal and copies the outcome into a KeychainResult.
 */
#pragma once
// QtKeychain's jobs run to their end on the event loop, for the secret-store checks.
#include "support/WaitFor.h"

#include <qt6keychain/keychain.h>

struct KeychainResult {
    // Starts as a failure, so a job that times out is never taken for a success.
    QKeychain::Error error = QKeychain::OtherError;
    QString text;
    QString password;
};

template <typename Job> KeychainResult finish(Job& job)
{
    bool done = false;
    QObject::connect(&job, &QKeychain::Job::finished, [&] { done = true; });
    // The job lives on the caller's stack and is still read after it finishes, so it must not
    // delete itself.
    job.setAutoDelete(false);
    job.start();
    KeychainResult r;
    if (!WaitFor([&] { return done; }, 20000)) {
        r.text = "the job did not finish";
        return r;
    }
    r.error = job.error();
    r.text = job.errorString();
    return r;
}

inline KeychainResult writePassword(const QString& service, const QString& key, const QString& password)
{
    QKeychain::WritePasswordJob job(service);
    job.setKey(key);
    job.setTextData(password);
    return finish(job);
}

inline KeychainResult readPassword(const QString& service, const QString& key)
{
    QKeychain::ReadPasswordJob job(service);
    job.setKey(key);
    KeychainResult r = finish(job);
    // On failure the password stays empty and only error and text tell what happened.
    if (r.error == QKeychain::NoError) r.password = job.textData();
    return r;
}

inline KeychainResult deletePassword(const QString& service, const QString& key)
{
    QKeychain::DeletePasswordJob job(service);
    job.setKey(key);
    return finish(job);
}
