#pragma once
// Runs one WadFetchJob on a thread of its own and waits for it in a local event loop, so the caller's
// windows, its chat connection and the progress dialog's Cancel keep working while the job talks to
// the servers.

#include "getwad/GetWadSettings.h"

#include <QObject>
#include <atomic>

class FetchProgressDialog;

class WadFetch : public QObject {
    Q_OBJECT
public:
    // `target` is the full path of the file to create; its folder must exist.
    WadFetch(QString wadName, QString target, GetWadSettings settings, FetchProgressDialog& ui);

    bool run();                                  // true when the target was written
    QString failure() const { return failure_; } // empty when saved or cancelled

    void cancel();

signals:
    void cancelRequested(); // to the job, on its thread

private:
    void work(); // on the job's thread

    QString wadName_;
    QString target_;
    GetWadSettings s_;
    FetchProgressDialog& ui_;
    std::atomic<bool> stop_{false};
    // Written by the job's thread, read once it has ended.
    bool saved_ = false;
    QString failure_;
};
