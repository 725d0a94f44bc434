/*
 * Runs a Python script as a child process and learns from its first output line which port it
 * listens on. The constructor does the whole start and blocks until that line arrives or a wait
 * fails. After a failure port_ stays 0 and problem_ holds the reason, so callers check running()
 * before they use address().
 */
#include "getwad/IdgamesServer.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

IdgamesServer::IdgamesServer(const QString& root, Mode mode) : root_(root)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) {
        problem_ = QStringLiteral("python3 not found: install the Debian package python3");
        return;
    }
    const QString script = QStringLiteral(KESTRUNE_SOURCE_DIR "/tests/getwad/idgames_server.py");
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(python, mode == Mode::Silent ? QStringList{script, QStringLiteral("--silent")}
                                                : QStringList{script, root});
    if (!process_.waitForStarted(10000) || !process_.waitForReadyRead(10000)) {
        problem_ = QStringLiteral("idgames_server.py did not start: %1").arg(process_.errorString());
        return;
    }
    const QByteArray line = process_.readLine().trimmed();
    // "PORT 40123" gives 40123. Text that is not a number converts to 0, which the next line
    // reports as a failed start.
    if (line.startsWith("PORT ")) port_ = quint16(line.mid(5).toUInt());
    if (!port_) problem_ = QStringLiteral("idgames_server.py said \"%1\"").arg(QString::fromUtf8(line));
}

IdgamesServer::~IdgamesServer()
{
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill(); // SIGKILL to that one process id
    // Waiting lets the killed child be collected before process_ is destroyed.
    process_.waitForFinished(5000);
}

QString IdgamesServer::address(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(port_).arg(path);
}

// A log that cannot be opened gives an empty list, the same as no requests.
QStringList IdgamesServer::requests() const
{
    QFile log(QDir(root_).filePath(QStringLiteral("requests.log")));
    if (!log.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
