#pragma once
// One download: search the archive, take each candidate zip from the first mirror that serves it,
// unpack the wanted WAD. It lives on a thread of its own (WadFetch runs it), so whatever a server
// sends, however much or however slowly, is read, parsed, written and unpacked away from the caller's
// window; the window only hears of it through the queued signals.

#include "getwad/GetWadSettings.h"
#include "getwad/IdgamesSearch.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTemporaryFile>
#include <QTimer>
#include <atomic>
#include <memory>

class QNetworkReply;

class WadFetchJob : public QObject {
    Q_OBJECT
public:
    // `target` is the full path of the file to create; its folder must exist. `stop` may be set from
    // any thread: unpacking looks at it between blocks, the rest when cancel() arrives.
    WadFetchJob(QString wadName, QString target, GetWadSettings settings, const std::atomic<bool>& stop);
    ~WadFetchJob() override;

    void start();
    void cancel();

    bool saved() const { return saved_; }
    QString failure() const { return failure_; } // empty when saved or cancelled

signals:
    void stageChanged(const QString& text);
    void bytesChanged(qint64 done, qint64 total); // total < 0: unknown
    void finished();

private:
    enum class Outcome { None, TooLarge, NoMirror, NotInArchive };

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
    void requestTimedOut();
    QNetworkReply* get(const QUrl& url);
    void dropReply();
    QString replyProblem(QNetworkReply& reply) const;
    void stage(const QString& text);
    void bytes(qint64 done, qint64 total, bool always = false);
    void finish(bool saved, const QString& failure);
    QString summary() const;

    QString wadName_;
    QString target_;
    GetWadSettings s_;
    const std::atomic<bool>& stop_;
    QNetworkAccessManager net_;
    QTimer deadline_;
    QPointer<QNetworkReply> reply_;
    QElapsedTimer lastBytes_;
    QTimer bytesLater_; // shows the last count held back, so a pause never hides what came before it
    qint64 heldDone_ = 0;
    qint64 heldTotal_ = -1;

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

    Outcome worst_ = Outcome::None;
    QString worstArchive_;
    QString worstDetail_;
    bool done_ = false;
    bool saved_ = false;
    QString failure_;
};
