#pragma once
// What the library keeps in its own section of the program's settings file.

#include <QString>
#include <QStringList>
#include <string>

struct GetWadSettings {
    QString searchUrl;
    QStringList mirrors;
    int maxSizeMiB = 512;       // cap for the downloaded archive and for the unpacked WAD
    int idleTimeoutSec = 30;    // a request that sends nothing for this long is given up
    int totalTimeoutSec = 1800; // no single request may take longer than this

    static GetWadSettings defaults();
    qint64 maxSizeBytes() const { return qint64(maxSizeMiB) * 1024 * 1024; }
};

inline constexpr int MaxSizeMiBLimit = 65536;
inline constexpr int TimeoutSecLimit = 86400;

// Keys as stored; absent keys give the defaults, values out of range are clamped.
GetWadSettings LoadGetWadSettings(const std::string& iniPath, const std::string& section);
// Throws std::runtime_error when the file cannot be written.
void SaveGetWadSettings(const std::string& iniPath, const std::string& section, const GetWadSettings& s);

// Mirror list as the setup dialog and the file hold it: separated by ';' or white space.
QStringList SplitMirrors(const QString& text);
// An address we are willing to contact: absolute http or https with a host.
bool IsWebAddress(const QString& text);

// A settings file name given without directory lives where the program keeps its own: the program
// folder when that is writable, else the per-user configuration folder.
std::string ResolveSettingsFile(const std::string& name, const QString& programDir,
                                const QString& userConfigDir);
std::string ResolveSettingsFile(const std::string& name);
