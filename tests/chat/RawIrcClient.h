#pragma once
// A plain IRC client for window tests: a QTcpSocket that registers, sends raw lines and keeps what the
// server sent, so a test can act as "the other user" line by line.

#include "support/WaitFor.h"

#include <QStringList>
#include <QTcpSocket>
#include <functional>
#include <string>

class RawIrcClient {
public:
    RawIrcClient(std::uint16_t port, QString nick, QString realName = "plain client") : nick_(std::move(nick))
    {
        QObject::connect(&socket_, &QTcpSocket::readyRead, [this] {
            while (socket_.canReadLine()) {
                QString line = QString::fromUtf8(socket_.readLine()).trimmed();
                if (line.startsWith("PING ")) send("PONG " + line.mid(5));
                received_ << line;
            }
        });
        socket_.connectToHost("127.0.0.1", port);
        socket_.waitForConnected(3000);
        send("NICK " + nick_);
        send("USER " + nick_ + " 0 * :" + realName);
    }

    // The server's end of the welcome (376, or 422 without a message of the day).
    bool waitRegistered()
    {
        return WaitFor([&] { return hasLine(" 376 ") || hasLine(" 422 "); });
    }

    void send(const QString& line)
    {
        socket_.write(line.toUtf8() + "\r\n");
        socket_.flush();
    }
    void sendRaw(const QByteArray& bytes)
    {
        socket_.write(bytes + "\r\n");
        socket_.flush();
    }
    bool hasLine(const QString& part) const
    {
        for (const auto& l : received_)
            if (l.contains(part)) return true;
        return false;
    }
    bool waitFor(const QString& part, int ms = 8000)
    {
        return WaitFor([&] { return hasLine(part); }, ms);
    }
    // Joins and waits for the server's end of names.
    bool join(const QString& channel = "#Kestrune")
    {
        send("JOIN " + channel);
        return waitFor(" 366 " + nick_ + " " + channel);
    }
    const QStringList& received() const { return received_; }
    void clearReceived() { received_.clear(); }
    const QString& nick() const { return nick_; }

private:
    QTcpSocket socket_;
    QString nick_;
    QStringList received_;
};
