/*
 * Downloads one WAD as a chain of steps driven by network signals, with one request at a time in
 * reply_. start queues the searches; each search yields a short list of zips, each zip is tried on
 * the mirrors in turn, and a complete zip goes to extract. A bad mirror leads to the next mirror,
 * a hopeless zip to the next candidate, and an exhausted list to the next search, until summary
 * words the failure. Whatever the outcome, the job ends in finish, which emits finished once.
 */
#include "getwad/WadFetchJob.h"

#include "getwad/WadExtract.h"
#include "platform/TextBytes.h"

#include <QDir>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// Each step of a download: the searches, the mirrors, what went wrong; off unless asked for. Servers'
// reasons and WAD names are shown without their control characters.
Q_LOGGING_CATEGORY(lcGetWad, "kestrune.getwad", QtWarningMsg)

QString ForLog(const QString& text)
{
    return PeerText(ToBytes(text));
}

constexpr qint64 MaxSearchReplyBytes = 4 * 1024 * 1024;
// A search can list about a hundred zips; only the best few are downloaded.
constexpr std::size_t MaxCandidatesPerSearch = 6;
// A server sending many tiny pieces would otherwise queue a progress update for each on the window.
constexpr qint64 BytesReportMs = 100;
// Qt's error texts quote the server's reason phrase, which a server can make as long as it likes.
constexpr qsizetype MaxProblemLength = 200;

QString hostOf(const QUrl& url)
{
    return url.port() > 0 ? url.host() + QLatin1Char(':') + QString::number(url.port()) : url.host();
}

// The second signature is the end record, with which a zip without entries begins; such a file
// passes here and is left to ExtractWad.
bool isZipStart(const QByteArray& head)
{
    return head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06");
}

} // namespace

WadFetchJob::WadFetchJob(QString wadName, QString target, GetWadSettings settings,
                         const std::atomic<bool>& stop)
    : wadName_(std::move(wadName)), target_(std::move(target)), s_(std::move(settings)), stop_(stop)
{
    // Limits a request as a whole, restarted by each get. The transfer timeout set there covers
    // only silence, so a server that keeps trickling bytes is stopped by this timer alone.
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, &WadFetchJob::requestTimedOut);
    bytesLater_.setSingleShot(true);
    // Passes `always` because a timer may fire slightly early, and the values would then be held
    // back once more.
    connect(&bytesLater_, &QTimer::timeout, this, [this] { bytes(heldDone_, heldTotal_, true); });
    net_.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

WadFetchJob::~WadFetchJob()
{
    dropReply();
}

void WadFetchJob::start()
{
    // A cancel given before WadFetch connected its signal to this job can be seen only in stop_.
    if (stop_) return finish(false, {});
    if (!IsWebAddress(s_.searchUrl))
        return finish(false, QStringLiteral("The search address \"%1\" is not an http or https address. "
                                            "Check the GetWAD setup.")
                                 .arg(s_.searchUrl));
    // A short name such as "e1.wad" gives no file name query, so only the text file search runs
    // for it.
    if (!FileNameQuery(wadName_).isEmpty()) searches_.push_back(SearchType::FileName);
    // Zip names need not follow the WAD's; the upload's text file names the WAD itself.
    searches_.push_back(SearchType::TextFile);
    search();
}

void WadFetchJob::cancel()
{
    finish(false, {});
}

// The caller must have dropped or released the previous reply, because reply_ is simply
// overwritten. Both times are turned into milliseconds: 30 seconds become 30000, and even
// TimeoutSecLimit gives 86400000, which fits an int.
QNetworkReply* WadFetchJob::get(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(s_.idleTimeoutSec * 1000);
    request.setMaximumRedirectsAllowed(5);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("GetWAD/1.0 (Kestrune)"));
    reply_ = net_.get(request);
    deadline_.start(s_.totalTimeoutSec * 1000);
    return reply_;
}

void WadFetchJob::dropReply()
{
    deadline_.stop();
    if (!reply_) return;
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    // Without this, the reply could still deliver signals between now and its deletion, and the
    // slots would take them for those of the next request.
    reply->disconnect(this);
    // Deleting the reply aborts it; aborting from inside its own signal makes Qt report it twice.
    reply->deleteLater();
}

// Gives an empty string when the reply is usable. The order matters: Qt reports a transfer timeout
// as a cancelled operation, and replies the job drops itself are disconnected and do not come
// here, so that error is worded as a time-out. The status comes before Qt's own error, so a 404
// reads "HTTP status 404" and not a text quoting the server.
QString WadFetchJob::replyProblem(QNetworkReply& reply) const
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (reply.error() == QNetworkReply::OperationCanceledError ||
        reply.error() == QNetworkReply::TimeoutError)
        return QStringLiteral("no answer within %1 seconds").arg(s_.idleTimeoutSec);
    if (status.isValid() && status.toInt() != 200)
        return QStringLiteral("HTTP status %1").arg(status.toInt());
    if (reply.error() != QNetworkReply::NoError) {
        const QString text = reply.errorString();
        return text.size() <= MaxProblemLength ? text : text.left(MaxProblemLength) + QStringLiteral("...");
    }
    if (!status.isValid()) return QStringLiteral("no HTTP status");
    return {};
}

void WadFetchJob::requestTimedOut()
{
    if (!reply_) return;
    dropReply();
    const QString problem = QStringLiteral("not done within %1 seconds").arg(s_.totalTimeoutSec);
    // zip_ exists only while a candidate is being worked on, so it tells a mirror's download,
    // where another mirror may help, from a search, where the job ends.
    if (zip_) return mirrorFailed(problem);
    finish(false, QStringLiteral("The idgames search did not answer (%1).").arg(problem));
}

void WadFetchJob::stage(const QString& text)
{
    // A count still held back belongs to the previous stage and must not appear under the new
    // text. Invalidating the clock lets the new stage's first count through at once.
    bytesLater_.stop();
    lastBytes_.invalidate();
    qCDebug(lcGetWad).noquote() << ForLog(text);
    emit stageChanged(text);
}

// Sends at most about one update per BytesReportMs, but never loses the latest count. After an
// update at 0 ms, calls at 30 and 70 ms are held; the first starts the timer for 70 ms, which then
// sends the values of the second. A total of -1 stands for an unknown size.
void WadFetchJob::bytes(qint64 done, qint64 total, bool always)
{
    if (!always && lastBytes_.isValid() && lastBytes_.elapsed() < BytesReportMs) {
        heldDone_ = done;
        heldTotal_ = total;
        if (!bytesLater_.isActive()) bytesLater_.start(int(BytesReportMs - lastBytes_.elapsed()));
        return;
    }
    bytesLater_.stop();
    lastBytes_.start();
    emit bytesChanged(done, total);
}

void WadFetchJob::search()
{
    // Each search is taken off the list before it runs, so this is reached once the candidates of
    // the last one are used up.
    if (searches_.empty()) return finish(false, summary());
    const SearchType type = searches_.front();
    searches_.erase(searches_.begin());
    const QString query = type == SearchType::FileName ? FileNameQuery(wadName_) : wadName_;
    stage(QStringLiteral("Searching the idgames archive for %1...").arg(wadName_));
    searchBody_.clear();
    const QUrl url = SearchUrl(s_.searchUrl, query, type);
    qCDebug(lcGetWad).noquote() << "search" << ForLog(url.toDisplayString());
    QNetworkReply* reply = get(url);
    connect(reply, &QNetworkReply::readyRead, this, &WadFetchJob::searchReadyRead);
    connect(reply, &QNetworkReply::finished, this, &WadFetchJob::searchFinished);
}

void WadFetchJob::searchReadyRead()
{
    // Asks for one byte more than the limit at most, so an endless reply costs no more memory than
    // that, and holding the extra byte proves the reply too large.
    searchBody_ += reply_->read(MaxSearchReplyBytes + 1 - searchBody_.size());
    if (searchBody_.size() > MaxSearchReplyBytes) {
        dropReply();
        return finish(false,
                      QStringLiteral("The idgames search sent a reply too large to be a search result."));
    }
    // A slow search shows that something arrives.
    bytes(searchBody_.size(), -1);
}

void WadFetchJob::searchFinished()
{
    deadline_.stop();
    const QString problem = replyProblem(*reply_);
    const QUrl url = reply_->url();
    // Takes what arrived since the last readyRead. This can end the job for size and clear reply_,
    // hence the check of done_ before reply_ is used again.
    if (problem.isEmpty()) searchReadyRead();
    if (done_) return;
    reply_->deleteLater();
    reply_ = nullptr;
    if (!problem.isEmpty())
        return finish(false,
                      QStringLiteral("The idgames search at %1 failed: %2.").arg(hostOf(url), problem));
    const SearchReply parsed = ParseSearchReply(searchBody_);
    searchBody_.clear();
    if (!parsed.ok)
        return finish(false,
                      QStringLiteral("The idgames search at %1 failed: %2").arg(hostOf(url), parsed.message));

    candidates_.clear();
    candidateIndex_ = 0;
    // tried_ spans both searches, so the second does not repeat a zip of the first, and repeats do
    // not use up the six places. Zips beyond the sixth are not noted as tried, so the second
    // search may still bring them up.
    for (IdgamesFile& f : OrderCandidates(parsed.files, wadName_)) {
        if (tried_.contains(f.archivePath(), Qt::CaseInsensitive)) continue;
        if (candidates_.size() == MaxCandidatesPerSearch) break;
        tried_ << f.archivePath();
        candidates_.push_back(std::move(f));
    }
    nextCandidate();
}

void WadFetchJob::nextCandidate()
{
    if (candidateIndex_ >= candidates_.size()) return search();
    current_ = candidates_[candidateIndex_++];
    // An unknown size of -1 passes; the limit is then applied to the Content-Length and to the
    // bytes received.
    if (current_.size > s_.maxSizeBytes()) return candidateDone(Outcome::TooLarge);
    mirrorIndex_ = 0;
    mirrorProblems_.clear();
    tryMirror();
}

void WadFetchJob::tryMirror()
{
    // Removes the previous mirror's temporary file, so each attempt starts with an empty one and
    // no partial data is carried over.
    zip_.reset();
    if (mirrorIndex_ >= s_.mirrors.size()) return candidateDone(Outcome::NoMirror);
    // The index now points past the mirror in use, which is why mirrorFailed looks up mirrorIndex_
    // - 1.
    const QString root = s_.mirrors[mirrorIndex_++];
    const QUrl url = MirrorUrl(root, current_);
    if (url.isEmpty()) {
        // Quotes the setting as written, since such a text may have no host to show.
        mirrorProblems_ << QStringLiteral("%1: not an http or https address").arg(root);
        return tryMirror();
    }
    zip_ = std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("getwad-XXXXXX.zip")));
    if (!zip_->open())
        return finish(false,
                      QStringLiteral("Could not create a temporary file: %1").arg(zip_->errorString()));
    head_.clear();
    received_ = 0;
    expected_ = current_.size;
    stage(QStringLiteral("Downloading %1 from %2...").arg(current_.filename, hostOf(url)));
    bytes(0, expected_, true);
    QNetworkReply* reply = get(url);
    connect(reply, &QNetworkReply::metaDataChanged, this, &WadFetchJob::downloadMetaData);
    connect(reply, &QNetworkReply::readyRead, this, &WadFetchJob::downloadReadyRead);
    connect(reply, &QNetworkReply::finished, this, &WadFetchJob::downloadFinished);
}

// Callers must have let go of the reply first, because tryMirror may start the next request
// straight away.
void WadFetchJob::mirrorFailed(const QString& problem)
{
    qCDebug(lcGetWad).noquote() << "mirror failed:" << ForLog(problem);
    mirrorProblems_ << QStringLiteral("%1: %2").arg(hostOf(QUrl(s_.mirrors[mirrorIndex_ - 1])), problem);
    tryMirror();
}

// Judges the answer by its headers, before the body is downloaded. A wrong status or a web page is
// the mirror's fault and leads to the next mirror; an excessive length belongs to the archive, so
// the whole candidate is given up.
void WadFetchJob::downloadMetaData()
{
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Redirects pass through here too; only the final answer is judged.
    if (status.isValid() && status.toInt() >= 300 && status.toInt() < 400) return;
    if (status.isValid() && status.toInt() != 200) {
        const int code = status.toInt();
        dropReply();
        return mirrorFailed(QStringLiteral("HTTP status %1").arg(code));
    }
    // Some hosts answer a missing file with a web page and status 200.
    if (reply_->header(QNetworkRequest::ContentTypeHeader)
            .toString()
            .contains(QLatin1String("text/html"), Qt::CaseInsensitive)) {
        dropReply();
        return mirrorFailed(QStringLiteral("sent a web page instead of the archive"));
    }
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid()) {
        if (length.toLongLong() > s_.maxSizeBytes()) {
            dropReply();
            return candidateDone(Outcome::TooLarge);
        }
        // Replaces the size from the search reply, which stays in use when the server names no
        // length.
        expected_ = length.toLongLong();
    }
}

void WadFetchJob::downloadReadyRead()
{
    // Never more than one byte past the cap is held: that byte is enough to refuse the archive.
    const QByteArray data = reply_->read(s_.maxSizeBytes() + 1 - received_);
    received_ += data.size();
    if (received_ > s_.maxSizeBytes()) {
        dropReply();
        return candidateDone(Outcome::TooLarge);
    }
    // The first four bytes may come in pieces: after a piece of 3 bytes, only 1 is taken from the
    // next. The signature is tested once, when the fourth arrives.
    if (head_.size() < 4) {
        head_ += data.left(4 - head_.size());
        if (head_.size() == 4 && !isZipStart(head_)) {
            dropReply();
            return mirrorFailed(QStringLiteral("sent something that is not a zip archive"));
        }
    }
    // A local disk error would meet every mirror alike, so it ends the job.
    if (zip_->write(data) != data.size()) {
        dropReply();
        return finish(false, QStringLiteral("Could not write a temporary file: %1").arg(zip_->errorString()));
    }
    bytes(received_, expected_);
}

void WadFetchJob::downloadFinished()
{
    deadline_.stop();
    const QString problem = replyProblem(*reply_);
    if (problem.isEmpty()) {
        downloadReadyRead();
        if (!reply_) return; // refused by what came last
    }
    reply_->deleteLater();
    // Cleared before any of the steps below, since mirrorFailed may put a new request into reply_.
    reply_ = nullptr;
    if (!problem.isEmpty()) return mirrorFailed(problem);
    if (received_ == 0) return mirrorFailed(QStringLiteral("sent an empty file"));
    // Catches files of one to three bytes, which were too short for the test during the download.
    if (!isZipStart(head_)) return mirrorFailed(QStringLiteral("sent something that is not a zip archive"));
    // ExtractWad opens the file by its name, so bytes still in the write buffer would be missing
    // from what it reads.
    if (!zip_->flush()) return finish(false, zip_->errorString());
    bytes(received_, expected_, true);
    extract();
}

void WadFetchJob::extract()
{
    stage(QStringLiteral("Unpacking %1 from %2...").arg(wadName_, current_.filename));
    // This thread is the job's own: unpacking blocks only it, and Cancel reaches it through stop_.
    const ExtractOutcome extracted = ExtractWad(zip_->fileName(), wadName_, target_, s_.maxSizeBytes(), stop_,
                                                [this](qint64 unpacked) { bytes(unpacked, -1); });
    // Deletes the downloaded zip; `extracted` holds its own text and stays usable.
    zip_.reset();
    // Only a damaged archive is worth another mirror, as its copy may be whole. A wrong or
    // oversized content would be the same everywhere and leads to the next candidate, while a
    // failed write to the target ends the job.
    switch (extracted.result) {
    case ExtractResult::Saved:
        return finish(true, {});
    case ExtractResult::TooLarge:
        return candidateDone(Outcome::TooLarge);
    case ExtractResult::NotInArchive:
    case ExtractResult::NotAWad:
        worstDetail_ = extracted.detail;
        return candidateDone(Outcome::NotInArchive);
    case ExtractResult::BadArchive:
        return mirrorFailed(QStringLiteral("sent a damaged archive (%1)").arg(extracted.detail));
    case ExtractResult::WriteFailed:
        return finish(false, QStringLiteral("Could not write %1: %2")
                                 .arg(QDir::toNativeSeparators(target_), extracted.detail));
    case ExtractResult::Cancelled:
        return finish(false, {});
    }
}

void WadFetchJob::candidateDone(Outcome outcome)
{
    zip_.reset();
    // Too large beats no mirror beats not in the archive: the first says most about what to do.
    if (outcome != Outcome::None && (worst_ == Outcome::None || int(outcome) < int(worst_))) {
        // Only a strictly lower value replaces the stored one, so among equal outcomes the first
        // archive met is the one the failure text names.
        worst_ = outcome;
        worstArchive_ = current_.archivePath();
        if (outcome == Outcome::NoMirror) worstDetail_ = mirrorProblems_.join(QLatin1Char('\n'));
    }
    nextCandidate();
}

QString WadFetchJob::summary() const
{
    switch (worst_) {
    case Outcome::TooLarge:
        return QStringLiteral("%1 in %2 is larger than the limit of %3 MiB set in the GetWAD setup.")
            .arg(wadName_, worstArchive_)
            .arg(s_.maxSizeMiB);
    case Outcome::NoMirror:
        if (s_.mirrors.isEmpty()) return QStringLiteral("No mirror is set up. Add one in the GetWAD setup.");
        return QStringLiteral("No mirror answered for %1.\n\n%2").arg(worstArchive_, worstDetail_);
    case Outcome::NotInArchive:
        return QStringLiteral("The archive %1 does not hold %2.").arg(worstArchive_, wadName_);
    // No candidate was ever handled, since each one that fails leaves another outcome here: the
    // searches found nothing to try.
    case Outcome::None:
        break;
    }
    return QStringLiteral("%1 was not found in the idgames archive.").arg(wadName_);
}

void WadFetchJob::finish(bool saved, const QString& failure)
{
    // The first result stands. A cancel that arrives after the WAD was saved changes nothing, and
    // finished is not emitted twice.
    if (done_) return;
    done_ = true;
    bytesLater_.stop();
    dropReply();
    zip_.reset();
    saved_ = saved;
    qCDebug(lcGetWad).noquote() << (saved ? "saved in" : "not saved:") << ForLog(saved ? target_ : failure);
    // Whoever pressed Cancel does not want to hear what went wrong meanwhile.
    failure_ = stop_ ? QString() : failure;
    // Comes last because WadFetch reads saved and failure as soon as this signal has ended its
    // loop.
    emit finished();
}
