/*
 * Turns each read, write and removal into a QtKeychain job and hands its outcome to the caller's
 * callback. The public methods differ only in the job they build; run sets the key, connects the
 * answer and starts the job, and resultOf translates its error code. The jobs are children of the
 * store.
 */
#include "platform/QtSecretStore.h"

#include <qt6keychain/keychain.h>

namespace {
SecretStore::Result resultOf(const QKeychain::Job& job)
{
    SecretStore::Result r;
    switch (job.error()) {
    case QKeychain::NoError:
        r.outcome = SecretStore::Outcome::Ok;
        break;
    case QKeychain::EntryNotFound:
        r.outcome = SecretStore::Outcome::NotFound;
        break;
    default:
        r.outcome = SecretStore::Outcome::Unavailable;
        r.error = job.errorString();
        break;
    }
    return r;
}

template <typename Job> void run(QObject* owner, Job* job, const QString& key, SecretStore::Done done)
{
#ifdef _WIN32
    // QtKeychain names a Windows credential by its key alone: the service keeps ours apart from
    // another program's entry for the same server and account.
    job->setKey(job->service() + QLatin1Char('/') + key);
#else
    job->setKey(key);
#endif
    // The job deletes itself after finished, so its pointer must not be kept beyond the callback.
    job->setAutoDelete(true);
    QObject::connect(job, &QKeychain::Job::finished, owner, [job, done = std::move(done)] {
        SecretStore::Result r = resultOf(*job);
        // Only a read job has textData(), hence the compile-time test; on failure the secret stays
        // empty.
        if constexpr (std::is_same_v<Job, QKeychain::ReadPasswordJob>)
            if (r.outcome == SecretStore::Outcome::Ok) r.secret = job->textData();
        if (done) done(r);
    });
    job->start();
}
} // namespace

QtSecretStore::QtSecretStore(QString service, QObject* parent) : QObject(parent), service_(std::move(service))
{
}

void QtSecretStore::read(const QString& key, Done done)
{
    run(this, new QKeychain::ReadPasswordJob(service_, this), key, std::move(done));
}

void QtSecretStore::write(const QString& key, const QString& secret, Done done)
{
    auto* job = new QKeychain::WritePasswordJob(service_, this);
    // Must precede run, which starts the job.
    job->setTextData(secret);
    run(this, job, key, std::move(done));
}

void QtSecretStore::remove(const QString& key, Done done)
{
    run(this, new QKeychain::DeletePasswordJob(service_, this), key, std::move(done));
}
