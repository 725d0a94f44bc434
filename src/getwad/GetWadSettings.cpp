/*
 * Loads and stores the library's settings and works out where their file lies. LoadGetWadSettings
 * offers the values of defaults() as fallbacks and forces the numbers into range, and
 * SaveGetWadSettings writes the same five keys back. SplitMirrors and IsWebAddress also serve the
 * setup dialog and the search code, so typed text and stored text follow one set of rules.
 */
#include "getwad/GetWadSettings.h"

#include "platform/Folders.h"

#include "getwad/GetWadHooks.h"
#include "platform/PrivateProfile.h"
#include "platform/TextBytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>
#include <algorithm>

namespace {

// These names are the file format: renaming one makes values already stored under the old name
// unreachable.
const char* const KeySearchUrl = "Search_URL";
const char* const KeyMirrors = "Mirrors";
const char* const KeyMaxSize = "Max_Size_MB";
const char* const KeyIdleTimeout = "Idle_Timeout";
const char* const KeyTotalTimeout = "Total_Timeout";

} // namespace

// Sets just the addresses; the three numbers come from the member initialisers in the struct.
GetWadSettings GetWadSettings::defaults()
{
    GetWadSettings s;
    s.searchUrl = QStringLiteral("https://www.doomworld.com/idgames/api/api.php");
    // The order matters, because the download job tries mirrors from first to last.
    s.mirrors = {
        QStringLiteral("https://www.gamers.org/pub/idgames/"),
        QStringLiteral("https://youfailit.net/pub/idgames/"),
        QStringLiteral("https://www.quaddicted.com/files/idgames/"),
        QStringLiteral("https://ftpmirror1.infania.net/pub/idgames/"),
        QStringLiteral("https://mirror.braindrainlan.nu/pub/idgames/"),
        QStringLiteral("https://files.xvertigox.com/idgames/"),
    };
    return s;
}

// Runs of separators count as one and empty pieces are dropped, so "a; b\n\nc;" gives a, b and c,
// and blank text gives an empty list.
QStringList SplitMirrors(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[;\\s]+"));
    return text.split(separators, Qt::SkipEmptyParts);
}

bool IsWebAddress(const QString& text)
{
    // Strict mode refuses malformed text instead of repairing it. An address without a scheme
    // fails the scheme test, and one carrying a user name or password is refused too.
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() &&
           (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")) &&
           !url.host().isEmpty() && url.userInfo().isEmpty();
}

GetWadSettings LoadGetWadSettings(const std::string& iniPath, const std::string& section)
{
    const GetWadSettings d = GetWadSettings::defaults();
    const PrivateProfile ini(iniPath);
    GetWadSettings s;
    s.searchUrl = FromBytes(ini.readString(section, KeySearchUrl, ToBytes(d.searchUrl))).trimmed();
    s.mirrors = SplitMirrors(FromBytes(ini.readString(section, KeyMirrors, ToBytes(d.mirrors.join(';')))));
    // A stored 0 becomes 1 and 100000 becomes 65536. The lower bound matters for the time-outs as
    // well, since Qt takes a transfer timeout of 0 as none at all.
    s.maxSizeMiB = std::clamp(ini.readInteger(section, KeyMaxSize, d.maxSizeMiB), 1, MaxSizeMiBLimit);
    s.idleTimeoutSec =
        std::clamp(ini.readInteger(section, KeyIdleTimeout, d.idleTimeoutSec), 1, TimeoutSecLimit);
    s.totalTimeoutSec =
        std::clamp(ini.readInteger(section, KeyTotalTimeout, d.totalTimeoutSec), 1, TimeoutSecLimit);
    return s;
}

void SaveGetWadSettings(const std::string& iniPath, const std::string& section, const GetWadSettings& s)
{
    PrivateProfile ini(iniPath);
    ini.writeString(section, KeySearchUrl, ToBytes(s.searchUrl));
    // The ';' must stay one of the separators SplitMirrors knows, or the list would come back as a
    // single entry.
    ini.writeString(section, KeyMirrors, ToBytes(s.mirrors.join(';')));
    ini.writeInteger(section, KeyMaxSize, s.maxSizeMiB);
    ini.writeInteger(section, KeyIdleTimeout, s.idleTimeoutSec);
    ini.writeInteger(section, KeyTotalTimeout, s.totalTimeoutSec);
}

std::string ResolveSettingsFile(const std::string& name, const QString& programDir,
                                const QString& userConfigDir)
{
    // A name with a separator or a drive colon already says where it lies, so it goes back
    // unchanged, as does an empty one.
    if (name.empty() || name.find_first_of("/\\:") != std::string::npos) return name;
    // The program's own rule: the program folder when a file can be made there and it is not an
    // installed one.
    const QString dir = ProgramFolderTakesSettings(programDir) ? programDir : userConfigDir;
    return QFile::encodeName(QDir(dir).filePath(QFile::decodeName(name.c_str()))).toStdString();
}

std::string ResolveSettingsFile(const std::string& name)
{
    // Passing the same folder twice makes the result independent of the check on the program
    // folder.
    if (const QString& folder = getwad::CurrentTestHooks().settingsFolder; !folder.isEmpty())
        return ResolveSettingsFile(name, folder, folder);
    return ResolveSettingsFile(name, QCoreApplication::applicationDirPath(),
                               QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}
