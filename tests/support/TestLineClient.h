#pragma once
// A plain IRC client for server tests, line by line: plain TCP or TLS (QSslSocket), answers PING, keeps
// every received line with the time it came, and what ended the connection. Runs on the event loop of
// the test (WaitFor).

#include "support/WaitFor.h"

#include <QElapsedTimer>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QStringList>
#include <cstdint>
#include <optional>

struct TestLineClientTls {
    QList<QSslCertificate> caCertificates; // trusted instead of the system's
    QString verifyName;                    // the name checked against the certificate; empty: the host
};

class TestLineClient {
public:
    explicit TestLineClient(std::uint16_t port, std::optional<TestLineClientTls> tls = std::nullopt,
                            QString host = "127.0.0.1")
    {
        clock_.start();
        QObject::connect(&socket_, &QSslSocket::readyRead, [this] { readLines(); });
        QObject::connect(&socket_, &QSslSocket::disconnected, [this] {
            if (closedAtMs_ < 0) closedAtMs_ = clock_.elapsed();
        });
        QObject::connect(&socket_, &QSslSocket::errorOccurred, [this](QAbstractSocket::SocketError) {
            if (errorText_.isEmpty()) errorText_ = socket_.errorString();
            if (closedAtMs_ < 0 && socket_.state() == QAbstractSocket::UnconnectedState)
                closedAtMs_ = clock_.elapsed();
        });
        QObject::connect(&socket_, &QSslSocket::sslErrors, [this](const QList<QSslError>& errors) {
            for (const auto& e : errors)
                sslErrors_ << e.errorString();
        });
        tls_ = tls.has_value();
        if (tls) {
            // An empty list keeps the system's CAs.
            if (!tls->caCertificates.isEmpty()) {
                QSslConfiguration conf = socket_.sslConfiguration();
                conf.setCaCertificates(tls->caCertificates);
                socket_.setSslConfiguration(conf);
            }
            socket_.setPeerVerifyMode(QSslSocket::VerifyPeer);
            socket_.connectToHostEncrypted(host, port, tls->verifyName.isEmpty() ? host : tls->verifyName);
        } else {
            socket_.connectToHost(host, port);
        }
    }

    // Connected, and with TLS the handshake verified; false on any failure or after the time.
    bool waitReady(int ms = 8000)
    {
        WaitFor([&] { return closed() || ready(); }, ms);
        return !closed() && ready();
    }

    bool ready() const
    {
        return tls_ ? socket_.isEncrypted() : socket_.state() == QAbstractSocket::ConnectedState;
    }

    void send(const QString& line) { sendRaw(line.toUtf8()); }
    // Waits for the connection first: a socket still connecting drops what is written to it.
    void sendRaw(const QByteArray& bytes)
    {
        if (!ready()) waitReady();
        socket_.write(bytes + "\r\n");
        socket_.flush();
    }
    // NICK and USER; true once the server ended the welcome (376, or 422 without a MOTD).
    bool registerAs(const QString& nick, int ms = 15000, const QString& realName = "test client")
    {
        nick_ = nick;
        if (!waitReady()) return false;
        send("NICK " + nick);
        send("USER " + nick + " 0 * :" + realName);
        return waitRegistered(ms);
    }
    bool waitRegistered(int ms = 15000)
    {
        const QString motdEnd = QString(" 376 %1 ").arg(nick_), noMotd = QString(" 422 %1 ").arg(nick_);
        return WaitFor([&] { return hasLine(motdEnd) || hasLine(noMotd) || closed(); }, ms) &&
               (hasLine(motdEnd) || hasLine(noMotd));
    }

    bool hasLine(const QString& part) const { return indexOf(part) >= 0; }
    int indexOf(const QString& part, int from = 0) const
    {
        for (int i = from; i < lines_.size(); ++i)
            if (lines_[i].contains(part)) return i;
        return -1;
    }
    int count(const QString& part) const
    {
        int n = 0;
        for (const auto& l : lines_)
            n += l.contains(part) ? 1 : 0;
        return n;
    }
    bool waitFor(const QString& part, int ms = 8000)
    {
        return WaitFor([&] { return hasLine(part) || closed(); }, ms) && hasLine(part);
    }
    bool waitClosed(int ms = 8000)
    {
        return WaitFor([&] { return closed(); }, ms);
    }

    bool closed() const { return closedAtMs_ >= 0; }
    qint64 closedAtMs() const { return closedAtMs_; }
    qint64 elapsedMs() const { return clock_.elapsed(); }
    const QStringList& lines() const { return lines_; }
    const QList<qint64>& lineTimesMs() const { return times_; }
    const QStringList& sslErrors() const { return sslErrors_; }
    const QString& errorText() const { return errorText_; }
    QSslSocket& socket() { return socket_; }
    const QString& nick() const { return nick_; }
    void clearLines()
    {
        lines_.clear();
        times_.clear();
    }
    QString dump() const { return lines_.join('\n'); }
    // Stop answering PING (to see a server's time-out for a silent client).
    void answerPings(bool on) { answerPings_ = on; }

private:
    void readLines()
    {
        while (socket_.canReadLine()) {
            const QString line = QString::fromUtf8(socket_.readLine()).trimmed();
            if (answerPings_ && line.startsWith("PING ")) send("PONG " + line.mid(5));
            lines_ << line;
            times_ << clock_.elapsed();
        }
    }

    QSslSocket socket_;
    QElapsedTimer clock_;
    QString nick_;
    QStringList lines_;
    QList<qint64> times_;
    QStringList sslErrors_;
    QString errorText_;
    qint64 closedAtMs_ = -1;
    bool answerPings_ = true;
    bool tls_ = false;
};
