// Downloaded zips are outside input: unpacking must never crash, never exceed the cap, and never
// leave anything in the folder but the wanted file.
#include "getwad/WadExtract.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

// Writes the input to a zip, asks ExtractWad for x.wad from it, and compares the reported result
// with what is on disk. The temporary folder is shared by all inputs of the process, so the target
// is removed before each run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("in.zip"));
    const QString outDir = dir.filePath(QStringLiteral("out"));
    const QString target = QDir(outDir).filePath(QStringLiteral("x.wad"));
    QDir().mkpath(outDir);
    QFile::remove(target);
    {
        // The inner scope closes the file, which flushes it, before ExtractWad reads it by path.
        QFile f(zip);
        if (!f.open(QIODevice::WriteOnly)) std::abort();
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    constexpr qint64 cap = 1 << 20;
    std::atomic<bool> stop{false};
    qint64 unpacked = 0;
    const ExtractOutcome o =
        ExtractWad(zip, QStringLiteral("x.wad"), target, cap, stop, [&](qint64 n) { unpacked = n; });
    if (unpacked > cap) std::abort();
    // Hidden entries are listed too, so a leftover temporary file with a dot name also counts.
    const QStringList left = QDir(outDir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
    if (o.result == ExtractResult::Saved) {
        if (left != QStringList{QStringLiteral("x.wad")} || QFileInfo(target).size() > cap ||
            QFileInfo(target).size() == 0)
            std::abort();
    } else if (!left.isEmpty()) {
        std::abort();
    }
    return 0;
}
