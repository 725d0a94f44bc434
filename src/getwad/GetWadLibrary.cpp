/*
 * Finds the GetWAD shared library in a short list of folders, loads it and passes the program's
 * fetch and setup calls on to its two entry points. Objects come only from load, since the
 * constructor is private, and load hands one out only with both entry points resolved, so fetch
 * and setup call their pointers unchecked. present walks the same folders but looks only for a
 * file, so it can say yes where load still fails.
 */
#include "getwad/GetWadLibrary.h"
#include "platform/InstallLayout.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringList>

namespace {
// The program's calls into the library and what they gave back; off unless asked for.
Q_LOGGING_CATEGORY(lcGetWadCalls, "kestrune.getwad", QtWarningMsg)
} // namespace

QStringList GetWadLibrary::folders(const QString& programDir)
{
    // Only our own copies, by full path: the one beside the program (build tree, portable copy), then
    // the installed private folder. A library search path must not decide what gets loaded.
    QStringList folders{programDir};
    if (const QString installed = PrivateLibraryFolder(programDir); !installed.isEmpty())
        folders << installed;
    return folders;
}

bool GetWadLibrary::present(const QString& programDir)
{
    const QStringList names{QStringLiteral("libgetwad.so"), QStringLiteral("getwad.dll"),
                            QStringLiteral("libgetwad.dylib")};
    for (const QString& folder : folders(programDir))
        for (const QString& name : names)
            if (QFileInfo(QDir(folder).filePath(name)).isFile()) return true;
    return false;
}

std::unique_ptr<GetWadLibrary> GetWadLibrary::load(const QString& programDir, QString* error)
{
    std::unique_ptr<GetWadLibrary> lib(new GetWadLibrary);
    QStringList problems;
    for (const QString& folder : folders(programDir)) {
        // The bare name is enough: QLibrary tries the platform's own prefix and suffix, such as
        // libgetwad.so on Linux.
        lib->library_.setFileName(QDir(folder).filePath(QStringLiteral("getwad")));
        if (lib->library_.load()) break;
        problems << lib->library_.errorString();
    }
    // The reasons gathered above count only when no folder worked. A failure beside the program
    // followed by success in the installed folder leaves `error` untouched.
    if (!lib->library_.isLoaded()) {
        if (error) *error = problems.join(QStringLiteral("; "));
        return nullptr;
    }
    lib->fetch_ = reinterpret_cast<getwad_fetch_fn>(lib->library_.resolve("getwad_fetch"));
    lib->setup_ = reinterpret_cast<getwad_setup_fn>(lib->library_.resolve("getwad_setup"));
    // One missing entry point refuses the whole library. The QLibrary destructor does not unload,
    // so the library stays in the process even though the caller gets null.
    if (!lib->fetch_ || !lib->setup_) {
        if (error)
            *error = QStringLiteral("%1 lacks getwad_fetch or getwad_setup").arg(lib->library_.fileName());
        return nullptr;
    }
    return lib;
}

int GetWadLibrary::fetch(QWidget* parent, const std::string& wadName, const std::string& directory,
                         const std::string& iniFile, const std::string& section)
{
    qCDebug(lcGetWadCalls).noquote() << "getwad_fetch" << QString::fromStdString(wadName) << "into"
                                     << QString::fromStdString(directory);
    const int saved = fetch_(parent, wadName.c_str(), directory.c_str(), 0, iniFile.c_str(), section.c_str());
    qCDebug(lcGetWadCalls) << "getwad_fetch gave" << saved;
    return saved;
}

void GetWadLibrary::setup(QWidget* parent, const std::string& iniFile, const std::string& section)
{
    qCDebug(lcGetWadCalls).noquote() << "getwad_setup" << QString::fromStdString(iniFile);
    setup_(parent, 0, iniFile.c_str(), section.c_str());
}
