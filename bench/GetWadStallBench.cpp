// How long the window's thread goes unserved while the GetWAD library talks to hostile servers on
// loopback: a search reply of 30,000 entries (about 1.2 MB), and a mirror that trickles one byte every
// 2 s, cancelled after 5 s. A 1 ms timer on the window's thread records the longest gap between its
// ticks from the call to its return. Prints one figure line; bench/getwad-stall runs it.
#include "getwad/GetWadApi.h"
#include "getwad/GetWadHooks.h"
#include "getwad/IdgamesServer.h"
#include "getwad/ZipMaker.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

struct Run {
    double maxGapMs = 0;
    double cancelMs = -1; // from the Cancel click to the call's return
    int result = 0;
    QString failure;
};

void Write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
}

// Calls getwad_fetch while a timer on this thread ticks; cancelAfterMs >= 0 clicks the progress
// dialog's Cancel that long after the call.
Run Fetch(const QString& root, const QString& ini, const QString& wad, int cancelAfterMs)
{
    Run run;
    getwad::TestHooks hooks;
    hooks.failure = [&](const QString& text) { run.failure = text; };
    hooks.settingsFolder = root;
    getwad::SetTestHooks(hooks);

    QElapsedTimer clock;
    qint64 last = 0;
    qint64 cancelledAt = -1;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        run.maxGapMs = std::max(run.maxGapMs, double(now - last) / 1e6);
        last = now;
        if (cancelAfterMs >= 0 && cancelledAt < 0 && now >= qint64(cancelAfterMs) * 1000000)
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("dlgGetWadProgress") && w->isVisible()) {
                    cancelledAt = clock.nsecsElapsed();
                    w->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
                }
    });
    clock.start();
    tick.start();
    run.result = getwad_fetch(nullptr, wad.toUtf8().constData(),
                              QFile::encodeName(root + QStringLiteral("/pwads/")).constData(), 0,
                              QFile::encodeName(ini).constData(), "GetWAD");
    const qint64 end = clock.nsecsElapsed();
    run.maxGapMs = std::max(run.maxGapMs, double(end - last) / 1e6);
    if (cancelledAt >= 0) run.cancelMs = double(end - cancelledAt) / 1e6;
    getwad::SetTestHooks({});
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    for (const char* var : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy"})
        qunsetenv(var);
    QTemporaryDir tmp;
    QDir(tmp.path()).mkpath(QStringLiteral("pwads"));
    IdgamesServer server(tmp.path());
    if (!server.running()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.problem()));
        return 1;
    }
    const QString ini = tmp.filePath(QStringLiteral("Kestrune.ini"));
    auto setUp = [&](const QString& search, const QString& mirror) {
        Write(ini,
              QStringLiteral("[GetWAD]\nSearch_URL=%1\nMirrors=%2\nIdle_Timeout=30\nTotal_Timeout=1800\n")
                  .arg(server.address(search), server.address(mirror))
                  .toUtf8());
    };

    // 30,000 different archives, none of them on the mirror.
    QByteArray huge = R"({"content":{"file":[)";
    for (int i = 0; i < 30000; ++i)
        huge += QStringLiteral(R"(%1{"dir":"levels/","filename":"w%2.zip"})")
                    .arg(i ? QStringLiteral(",") : QString())
                    .arg(i, 5, 10, QLatin1Char('0'))
                    .toUtf8();
    huge += R"(]},"meta":{"version":3}})";
    Write(tmp.filePath(QStringLiteral("search/filename/hostile.json")), huge);
    setUp(QStringLiteral("api.php"), QStringLiteral("m/ok/"));
    const Run big = Fetch(tmp.path(), ini, QStringLiteral("hostile.wad"), -1);
    std::fprintf(stderr, "huge reply (%lld bytes): longest gap %.1f ms, result %d, %s\n",
                 qlonglong(huge.size()), big.maxGapMs, big.result, qPrintable(big.failure));

    QDir(tmp.path()).mkpath(QStringLiteral("files/levels"));
    WriteZip(tmp.filePath(QStringLiteral("files/levels/trickle.zip")),
             {{"trickle.wad", WadBytes("t", 4096)}});
    Write(tmp.filePath(QStringLiteral("search/filename/trickle.json")),
          R"({"content":{"file":{"dir":"levels/","filename":"trickle.zip"}},"meta":{"version":3}})");
    setUp(QStringLiteral("api.php"), QStringLiteral("m/trickle/"));
    const Run slow = Fetch(tmp.path(), ini, QStringLiteral("trickle.wad"), 5000);
    std::fprintf(stderr, "trickle: longest gap %.1f ms, result %d, %s\n", slow.maxGapMs, slow.result,
                 qPrintable(slow.failure));

    std::printf("getwad-stall: huge_reply_max_gap_ms=%.1f trickle_max_gap_ms=%.1f cancel_ms=%.1f\n",
                big.maxGapMs, slow.maxGapMs, slow.cancelMs);
    return 0;
}
