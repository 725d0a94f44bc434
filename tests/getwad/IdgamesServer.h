#pragma once
// The loopback idgames stand-in (idgames_server.py) for one test: started on a free port, stopped
// by its process id.

#include <QProcess>
#include <QString>
#include <QStringList>

class IdgamesServer {
public:
    enum class Mode { Serve, Silent };
    IdgamesServer(const QString& root, Mode mode = Mode::Serve);
    ~IdgamesServer();

    bool running() const { return port_ != 0; }
    QString problem() const { return problem_; } // why it is not running
    quint16 port() const { return port_; }
    QString address(const QString& path) const; // http://127.0.0.1:<port>/<path>
    QStringList requests() const;               // request paths so far, in order

private:
    QString root_;
    QProcess process_;
    quint16 port_ = 0;
    QString problem_;
};
