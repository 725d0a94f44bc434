#pragma once
// One download: search the archive, take each candidate zip from the first mirror that serves it,
// unpack the wanted WAD. Runs its own event loop so the caller's windows keep working.

#include "getwad/GetWadSettings.h"
#include "getwad/IdgamesSearch.h"
#include "getwad/WadExtract.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTemporaryFile>
#include <QTimer>
#include <atomic>
#include <memory>
#include <thread>

class FetchProgressDialog;
class QNetworkReply;

class WadFetch : public QObject {
    Q_OBJECT
public:
    // `target` is the full path of the file to create; its folder must exist.
    WadFetch(QString wadName, QString target, GetWadSettings settings, FetchProgressDialog& ui);
    ~WadFetch() override;

    bool run();                                  // true when the target was written
    QString failure() const { return failure_; } // empty when saved or cancelled

    void cancel();

private:
    enum class Outcome { None, TooLarge, NoMirror, NotInArchive };

    void start();
    void search();
    void searchReadyRead();
    void searchFinished();
    void nextCandidate();
    void tryMirror();
    void downloadMetaData();
    void downloadReadyRead();
    void downloadFinished();
    void mirrorFailed(const QString& problem);
    void candidateDone(Outcome outcome);
    void extract();
    void extractPoll();
    void requestTimedOut();
    void stopCancelled();
    QNetworkReply* get(const QUrl& url);
    void dropReply();
    QString replyProblem(QNetworkReply& reply) const;
    void finish(bool saved, const QString& failure);
    QString summary() const;

    QString wadName_;
    QString target_;
    GetWadSettings s_;
    FetchProgressDialog& ui_;
    QNetworkAccessManager net_;
    QEventLoop loop_;
    QTimer deadline_;
    QPointer<QNetworkReply> reply_;

    std::vector<SearchType> searches_;
    QByteArray searchBody_;
    std::vector<IdgamesFile> candidates_;
    std::size_t candidateIndex_ = 0;
    QStringList tried_;

    IdgamesFile current_;
    qsizetype mirrorIndex_ = 0;
    QStringList mirrorProblems_;
    std::unique_ptr<QTemporaryFile> zip_;
    QByteArray head_;
    qint64 received_ = 0;
    qint64 expected_ = -1;

    std::thread worker_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> workerDone_{false};
    std::atomic<qint64> unpacked_{0};
    ExtractOutcome extracted_;
    QTimer poll_;

    Outcome worst_ = Outcome::None;
    QString worstArchive_;
    QString worstDetail_;
    bool cancelled_ = false;
    bool done_ = false;
    bool saved_ = false;
    QString failure_;
};
