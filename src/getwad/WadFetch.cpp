#include "getwad/WadFetch.h"

#include "getwad/FetchProgressDialog.h"
#include "getwad/WadFetchJob.h"

#include <QEventLoop>
#include <QThread>
#include <memory>

WadFetch::WadFetch(QString wadName, QString target, GetWadSettings settings, FetchProgressDialog& ui)
    : wadName_(std::move(wadName)), target_(std::move(target)), s_(std::move(settings)), ui_(ui)
{
    connect(&ui_, &FetchProgressDialog::cancelRequested, this, &WadFetch::cancel);
}

bool WadFetch::run()
{
    const std::unique_ptr<QThread> thread(QThread::create([this] { work(); }));
    thread->setObjectName(QStringLiteral("GetWAD"));
    QEventLoop loop;
    connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec();
    // The loop also ends when the application quits; the job is then stopped rather than awaited.
    if (!thread->isFinished()) cancel();
    thread->wait();
    return saved_;
}

void WadFetch::cancel()
{
    stop_ = true;
    emit cancelRequested();
}

void WadFetch::work()
{
    // Made, run and destroyed on this thread, with its network access and timers.
    WadFetchJob job(wadName_, target_, s_, stop_);
    QEventLoop loop;
    // The receivers live on the caller's thread, so these are queued and the job never waits for the
    // window.
    connect(&job, &WadFetchJob::stageChanged, &ui_, &FetchProgressDialog::setStage);
    connect(&job, &WadFetchJob::bytesChanged, &ui_, &FetchProgressDialog::setBytes);
    connect(&job, &WadFetchJob::finished, &loop, &QEventLoop::quit);
    connect(this, &WadFetch::cancelRequested, &job, &WadFetchJob::cancel);
    // Queued: a job that ends at once must not quit the loop before it runs.
    QMetaObject::invokeMethod(&job, &WadFetchJob::start, Qt::QueuedConnection);
    loop.exec();
    saved_ = job.saved();
    failure_ = job.failure();
}
