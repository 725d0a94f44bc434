#include "irc/VortexSocket.h"

#include "irc/LogText.h"
#include "irc/Vortex.h"

#include <QAbstractEventDispatcher>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <stdexcept>

namespace {
// The lines in and out, secrets hidden; off unless asked for (--debug, QT_LOGGING_RULES).
Q_LOGGING_CATEGORY(lcIrc, "kestrune.irc", QtWarningMsg)

QString ForLog(std::string_view line)
{
    return QString::fromStdString(LineForLog(line));
}

std::uint16_t codeOf(QAbstractSocket::SocketError error)
{
    return error == QAbstractSocket::UnknownSocketError ? 0xffff : static_cast<std::uint16_t>(error);
}

// Counts a report being delivered for as long as it lives, exceptions included.
struct Reporting {
    int& depth;
    explicit Reporting(int& d) : depth(d) { ++depth; }
    ~Reporting() { --depth; }
};

// What a socket error means to the user, in the engine's terms.
VortexLinkFailure failureOf(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionRefusedError:
        return VortexLinkFailure::Refused;
    case QAbstractSocket::HostNotFoundError:
    case QAbstractSocket::ProxyNotFoundError:
        return VortexLinkFailure::HostNotFound;
    case QAbstractSocket::SocketTimeoutError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
        return VortexLinkFailure::TimedOut;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return VortexLinkFailure::Tls;
    default:
        return VortexLinkFailure::Network;
    }
}

std::optional<quint16> portOf(const std::string& text)
{
    const auto n = ToInt32(TrimIrc(text));
    if (!n || *n <= 0 || *n > 65535) return std::nullopt;
    return static_cast<quint16>(*n);
}
} // namespace

VortexSocket::VortexSocket(QObject* parent) : QObject(parent)
{
    due_.setSingleShot(true);
    connect(&due_, &QTimer::timeout, this, [this] { drain(); });
}

VortexSocket::~VortexSocket()
{
    discard();
    delete ident_;
}

void VortexSocket::outputWaiting()
{
    drain();
}

void VortexSocket::drain(bool everything)
{
    if (listener_ == nullptr) return;
    askedEpoch_ = listener_->OutputEpoch();
    auto due = listener_->OutputDue();
    if (!due) {
        if (due_.isActive()) due_.stop();
        return;
    }
    // The engine's clocks move on with every line (a line puts the keep-alive off): a deadline no
    // sooner than the one the timer waits for needs nothing now, the timer asks again then. So most
    // reports read no clock and leave the timer alone.
    if (!everything && due_.isActive() && *due >= armedFor_) return;
    auto now = everything ? VortexClock::time_point::max() : VortexClock::now();
    if (everything || *due <= now) {
        VortexRequest request;
        bool took = false;
        while (listener_->TakeOutput(request, now)) {
            perform(request);
            took = true;
        }
        askedEpoch_ = listener_->OutputEpoch();
        due = listener_->OutputDue();
        if (!due) {
            if (due_.isActive()) due_.stop();
            return;
        }
        if (everything || took) now = VortexClock::now();
    }
    if (due_.isActive() && *due >= armedFor_) return;
    armedFor_ = *due;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - now).count();
    due_.start(static_cast<int>(std::clamp<std::int64_t>(wait, 0, 60 * 60 * 1000)));
}

void VortexSocket::drainAfterReport()
{
    // A report that queued nothing and brought no deadline sooner (most received lines) leaves the
    // timer's wait as it is: no need to ask the engine again.
    if (listener_ != nullptr && due_.isActive() && askedEpoch_) {
        const auto epoch = listener_->OutputEpoch();
        if (epoch && *epoch == *askedEpoch_) return;
    }
    drain();
}

void VortexSocket::perform(const VortexRequest& request)
{
    switch (request.kind) {
    case VortexRequest::Kind::Send:
        send(request.line);
        break;
    case VortexRequest::Kind::Open:
        open(request.where);
        break;
    case VortexRequest::Kind::Close:
        close();
        break;
    case VortexRequest::Kind::Abort:
        abortConnection();
        break;
    case VortexRequest::Kind::Discard:
        discard();
        break;
    case VortexRequest::Kind::ListenIdent:
        listenIdent();
        break;
    }
}

// A handler that runs a nested event loop (a question box) is still inside its report, so lines it
// queued before, or that a timer queues meanwhile, would wait for the box. Before any loop waits, they go.
void VortexSocket::hookEventLoop()
{
    if (loopHooked_) return;
    if (auto* dispatcher = QAbstractEventDispatcher::instance(thread())) {
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (reporting_ > 0) drain();
        });
        loopHooked_ = true;
    }
}

void VortexSocket::discard()
{
    if (socket_ == nullptr) return;
    QTcpSocket* old = socket_;
    socket_ = nullptr;
    old->disconnect();
    old->abort();
    old->deleteLater();
    splitter_.reset();
    // A continuation still posted for the old socket finds it gone and does nothing.
    continuationPosted_ = false;
}

void VortexSocket::open(const VortexEndpoint& where)
{
    qCDebug(lcIrc).noquote() << QStringLiteral("connecting to %1 port %2%3%4")
                                    .arg(QString::fromStdString(TrimIrcCopy(where.Host)),
                                         QString::fromStdString(where.Port),
                                         where.Tls ? QStringLiteral(" with TLS") : QString(),
                                         TrimIrc(where.SocksServer).empty()
                                             ? QString()
                                             : QStringLiteral(" through SOCKS"));
    discard();
    everConnected_ = failed_ = closeReported_ = false;
    lastError_ = 0;
    tlsProblem_.clear();
    // A plain connection is a plain socket: a TLS socket loads the TLS backend and its libraries even
    // for a connection that never uses them.
    QSslSocket* tls = where.Tls ? new QSslSocket(this) : nullptr;
    QTcpSocket* sock = tls ? tls : new QTcpSocket(this);
    socket_ = sock;
    // Qt's own read buffer has no bound unless one is set.
    sock->setReadBufferSize(ReadBufferCap);
    if (!TrimIrc(where.SocksServer).empty()) {
        QNetworkProxy proxy(QNetworkProxy::Socks5Proxy,
                            QString::fromStdString(TrimIrcCopy(where.SocksServer)),
                            portOf(where.SocksPort).value_or(1080));
        proxy.setPassword(QString::fromStdString(where.SocksPassword));
        sock->setProxy(proxy);
    } else {
        sock->setProxy(QNetworkProxy::NoProxy);
    }
    // Queued, so no report ever runs inside one of the engine's own calls. With TLS the connection
    // counts as made once the server's certificate has verified.
    if (tls)
        connect(
            tls, &QSslSocket::encrypted, sock, [this, sock] { onConnected(sock); }, Qt::QueuedConnection);
    else
        connect(
            sock, &QTcpSocket::connected, sock, [this, sock] { onConnected(sock); }, Qt::QueuedConnection);
    connect(
        sock, &QTcpSocket::readyRead, sock, [this, sock] { onReadyRead(sock); }, Qt::QueuedConnection);
    connect(
        sock, &QTcpSocket::disconnected, sock, [this, sock] { onDisconnected(sock); }, Qt::QueuedConnection);
    connect(
        sock, &QTcpSocket::errorOccurred, sock, [this, sock] { onError(sock); }, Qt::QueuedConnection);
    // Direct: Qt decides about the handshake when this returns. Nothing is ignored, so any problem
    // ends the attempt; its text is kept for the user.
    if (tls)
        connect(tls, &QSslSocket::sslErrors, sock, [this, sock](const QList<QSslError>& errors) {
            if (!current(sock)) return;
            for (const QSslError& e : errors) {
                if (!tlsProblem_.empty()) tlsProblem_ += "; ";
                tlsProblem_ += e.errorString().toStdString();
            }
        });

    const auto failLater = [this, sock](VortexLinkFailure why, std::string detail) {
        lastError_ = codeOf(QAbstractSocket::HostNotFoundError);
        QMetaObject::invokeMethod(
            sock, [this, sock, why, detail] { reportFailedAttempt(sock, why, detail); },
            Qt::QueuedConnection);
    };
    const auto port = portOf(where.Port);
    if (!port) {
        failLater(VortexLinkFailure::HostNotFound,
                  "\"" + where.Port + "\" is no port number from 1 to 65535");
        return;
    }
    if (!where.Tls) {
        sock->connectToHost(QString::fromStdString(where.Host), *port);
        return;
    }
    if (!QSslSocket::supportsSsl()) {
        failLater(VortexLinkFailure::Tls, "this program was built without TLS support");
        return;
    }
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    if (!where.TlsCaFile.empty()) {
        const QList<QSslCertificate> extra =
            QSslCertificate::fromPath(QString::fromStdString(where.TlsCaFile), QSsl::Pem);
        if (extra.isEmpty()) {
            failLater(VortexLinkFailure::Tls, "no certificate could be read from " + where.TlsCaFile);
            return;
        }
        conf.addCaCertificates(extra);
    }
    conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    tls->setSslConfiguration(conf);
    // The certificate must name the host as the user wrote it.
    tls->connectToHostEncrypted(QString::fromStdString(TrimIrcCopy(where.Host)), *port);
}

void VortexSocket::send(std::string_view bytes)
{
    QTcpSocket* sock = socket_;
    if (sock == nullptr || failed_) return;
    const auto state = sock->state();
    if (state == QAbstractSocket::ConnectedState || state == QAbstractSocket::ConnectingState ||
        state == QAbstractSocket::HostLookupState) {
        qCDebug(lcIrc).noquote() << "out:" << ForLog(bytes);
        sock->write(bytes.data(), static_cast<qint64>(bytes.size()));
        return;
    }
    lastError_ = NotConnected;
    QMetaObject::invokeMethod(
        sock,
        [this, sock] {
            if (current(sock) && listener_ != nullptr)
                guarded(sock, [this] { listener_->LinkError(NotConnected); });
        },
        Qt::QueuedConnection);
}

void VortexSocket::close()
{
    QTcpSocket* sock = socket_;
    if (sock == nullptr || closeReported_) return;
    if (sock->state() == QAbstractSocket::UnconnectedState) return;
    const bool wasConnected = sock->state() == QAbstractSocket::ConnectedState;
    sock->disconnectFromHost();
    // An attempt still under way ends without Qt's disconnected signal.
    if (!wasConnected || sock->state() == QAbstractSocket::UnconnectedState)
        QMetaObject::invokeMethod(
            sock, [this, sock] { reportClosed(sock); }, Qt::QueuedConnection);
}

void VortexSocket::abortConnection()
{
    QTcpSocket* sock = socket_;
    if (sock == nullptr || closeReported_) return;
    const bool made = everConnected_;
    everConnected_ = true; // its error reports are over
    failed_ = true;        // sends until the close report go nowhere
    sock->abort();
    QMetaObject::invokeMethod(
        sock,
        [this, sock, made] {
            if (!current(sock) || closeReported_) return;
            // An attempt given up before it was made ends as failed attempts do.
            if (!made && listener_ != nullptr &&
                !guarded(sock, [this] { listener_->LinkConnected(FirstLocalAddress()); }))
                return;
            reportClosed(sock);
        },
        Qt::QueuedConnection);
}

void VortexSocket::reportFailedAttempt(QTcpSocket* sock, VortexLinkFailure why, const std::string& detail)
{
    if (!current(sock) || closeReported_) return;
    failed_ = true;
    everConnected_ = true;
    if (listener_ != nullptr) {
        if (!guarded(sock, [this, why, &detail] { listener_->LinkFailed(why, detail); })) return;
        if (!guarded(sock, [this] { listener_->LinkConnected(FirstLocalAddress()); })) return;
    }
    reportClosed(sock);
}

void VortexSocket::flush()
{
    drain(true);
    QTcpSocket* sock = socket_;
    if (sock == nullptr || sock->state() != QAbstractSocket::ConnectedState) return;
    sock->flush();
    // Our slots are queued, so waiting here runs no handler of the engine.
    for (int i = 0; i < 20 && sock->bytesToWrite() > 0 && sock->state() == QAbstractSocket::ConnectedState;
         ++i)
        sock->waitForBytesWritten(100);
}

std::string VortexSocket::FirstLocalAddress()
{
    QString v6;
    for (const QNetworkInterface& nif : QNetworkInterface::allInterfaces()) {
        if (!(nif.flags() & QNetworkInterface::IsUp) || (nif.flags() & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : nif.addressEntries()) {
            const QHostAddress a = entry.ip();
            if (a.isLoopback() || a.isNull()) continue;
            if (a.protocol() == QAbstractSocket::IPv4Protocol) return a.toString().toStdString();
            // A USER field may not begin with ':', and a scope id means nothing to the server.
            QHostAddress plain(a);
            plain.setScopeId(QString());
            const QString text = plain.toString();
            if (v6.isEmpty() && !text.startsWith(u':')) v6 = text;
        }
    }
    return v6.isEmpty() ? std::string("127.0.0.1") : v6.toStdString();
}

bool VortexSocket::listenIdent()
{
    delete ident_;
    ident_ = new QTcpServer(this);
    if (!ident_->listen(QHostAddress::AnyIPv4, identListenPort_)) {
        delete ident_;
        ident_ = nullptr;
        return false;
    }
    connect(ident_, &QTcpServer::newConnection, this, &VortexSocket::onIdentConnection, Qt::QueuedConnection);
    return true;
}

std::size_t VortexSocket::heldBytes() const
{
    const qint64 queued = socket_ != nullptr ? socket_->bytesAvailable() : 0;
    return splitter_.held() + static_cast<std::size_t>(queued);
}

std::uint16_t VortexSocket::identPort() const
{
    return ident_ != nullptr ? ident_->serverPort() : 0;
}

void VortexSocket::onIdentConnection()
{
    if (ident_ == nullptr) return;
    while (QTcpSocket* peer = ident_->nextPendingConnection()) {
        if (listener_ != nullptr) {
            const std::string reply = listener_->IdentReply();
            peer->write(reply.data(), static_cast<qint64>(reply.size()));
        }
        peer->disconnectFromHost();
        connect(peer, &QTcpSocket::disconnected, peer, &QObject::deleteLater);
        if (peer->state() == QAbstractSocket::UnconnectedState) peer->deleteLater();
        if (listener_ == nullptr) continue;
        {
            const Reporting reporting(reporting_);
            try {
                listener_->LinkIdentAnswered();
            } catch (const std::exception& e) {
                bool canClose = true;
                listener_->LinkBgException(e, canClose);
            }
        }
        drain();
    }
}

void VortexSocket::onConnected(QTcpSocket* sock)
{
    if (!current(sock)) return;
    qCDebug(lcIrc) << "connected";
    everConnected_ = true;
    if (listener_ != nullptr) guarded(sock, [this] { listener_->LinkConnected(FirstLocalAddress()); });
}

void VortexSocket::onReadyRead(QTcpSocket* sock)
{
    if (current(sock)) deliverLines(sock);
}

// A handler may run a nested event loop (a question box). Lines already read wait in the splitter, the
// one queue of every delivery: the continuation posted before a line is handed on lets the nested loop
// go on delivering them, and this loop then carries on with whatever is left.
void VortexSocket::deliverLines(QTcpSocket* sock)
{
    const QPointer<QTcpSocket> alive(sock);
    std::string line; // the splitter's view would not survive what a nested delivery reads
    // Asked once a read, not once a line: the lines of a busy lobby pass here.
    const bool logLines = lcIrc().isDebugEnabled();
    while (!alive.isNull() && current(sock) && !closeReported_) {
        const std::string_view next = splitter_.next();
        if (next.empty()) {
            char chunk[16384];
            if (sock->bytesAvailable() <= 0) break;
            const qint64 n = sock->read(chunk, sizeof chunk);
            if (n <= 0) break;
            // The engine's lag watch takes the time a read, not a line.
            if (listener_ != nullptr) listener_->LinkReadAt(VortexClock::now());
            splitter_.push(std::string_view(chunk, static_cast<std::size_t>(n)));
            continue;
        }
        if (listener_ == nullptr) continue;
        line.assign(next);
        if (!continuationPosted_ && (splitter_.held() > 0 || sock->bytesAvailable() > 0)) {
            continuationPosted_ = true;
            QMetaObject::invokeMethod(
                sock,
                [this, sock] {
                    continuationPosted_ = false;
                    if (current(sock)) deliverLines(sock);
                },
                Qt::QueuedConnection);
        }
        if (logLines) qCDebug(lcIrc).noquote() << " in:" << ForLog(line);
        if (!guarded(sock, [this, &line] { listener_->LinkLine(line); })) return;
    }
}

void VortexSocket::onDisconnected(QTcpSocket* sock)
{
    if (!current(sock)) return;
    deliverLines(sock);
    reportClosed(sock);
}

void VortexSocket::onError(QTcpSocket* sock)
{
    if (!current(sock) || closeReported_) return;
    const auto error = sock->error();
    if (!everConnected_) {
        if (lastError_ == 0) lastError_ = codeOf(error);
        const VortexLinkFailure why = failureOf(error);
        std::string detail = sock->errorString().toStdString();
        if (why == VortexLinkFailure::Tls && !tlsProblem_.empty()) detail = tlsProblem_;
        reportFailedAttempt(sock, why, detail);
        return;
    }
    // The peer closing is no error; the disconnected report follows.
    if (error == QAbstractSocket::RemoteHostClosedError) return;
    lastError_ = codeOf(error);
    if (listener_ == nullptr) return;
    const std::string detail = sock->errorString().toStdString();
    if (!guarded(sock, [this, error, &detail] { listener_->LinkFailed(failureOf(error), detail); })) return;
    guarded(sock, [this] { listener_->LinkError(lastError_); });
}

void VortexSocket::reportClosed(QTcpSocket* sock)
{
    if (!current(sock) || closeReported_) return;
    if (lastError_ != 0)
        qCDebug(lcIrc).noquote() << "closed:" << sock->errorString();
    else
        qCDebug(lcIrc) << "closed";
    closeReported_ = true;
    if (listener_ != nullptr) guarded(sock, [this] { listener_->LinkClosed(); });
}

bool VortexSocket::guarded(QTcpSocket* sock, const std::function<void()>& report)
{
    if (reporting_ > 0) {
        // A report inside another one's nested loop: what the outer handlers queued goes first, and a
        // reconnect they asked for ends this connection before it reports again.
        drain();
        if (!current(sock)) return false;
    } else {
        hookEventLoop();
    }
    const auto handle = [this, sock](const std::exception& e) {
        bool canClose = true;
        try {
            if (listener_ != nullptr) listener_->LinkBgException(e, canClose);
        } catch (...) {
            canClose = true;
        }
        if (canClose && current(sock) && !closeReported_) {
            sock->abort();
            reportClosed(sock);
        }
    };
    {
        const Reporting reporting(reporting_);
        try {
            report();
        } catch (const std::exception& e) {
            handle(e);
        } catch (...) {
            handle(std::runtime_error("unknown exception in a handler"));
        }
    }
    drainAfterReport();
    return current(sock) && !closeReported_;
}
