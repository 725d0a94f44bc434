/*
 * Builds its results from the arguments alone and keeps no state between calls. SortedServerList
 * brings a server list into one fixed form. GameSearchReport only recasts a search result as
 * GameFolders and passes it on, so the wording lives in GameFoldersReport. That one picks a
 * sentence for the program and one for the IWADs, each by the same ladder: found, folder set but
 * lacking it, no folder at all.
 */
#include "settings/SettingsRules.h"

#include <QStringList>
#include <algorithm>

QStringList SortedServerList(const QStringList& entries)
{
    QStringList sorted = entries;
    // The sort must be stable: spellings that differ only in case count as equal and have to keep
    // their input order, or the erase below could keep a later one. {"b.org", "A.net", "B.org"}
    // becomes A.net, b.org, B.org here and A.net, b.org after it.
    std::stable_sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    // std::unique drops only neighbours, so it relies on the sort having used the same case-blind
    // comparison.
    sorted.erase(std::unique(sorted.begin(), sorted.end(),
                             [](const QString& a, const QString& b) {
                                 return QString::compare(a, b, Qt::CaseInsensitive) == 0;
                             }),
                 sorted.end());
    return sorted;
}

QString GameSearchReport(const FoundGame& found, const GameSearchPlaces& places)
{
    // A search result has no flag of its own for the program: a non-empty folder counts as found,
    // so the "is not in" sentence cannot come from this path.
    return GameFoldersReport(
        {found.programFolder, !found.programFolder.empty(), found.iwadFolder, found.iwadFiles}, places);
}

QString GameFoldersReport(const GameFolders& found, const GameSearchPlaces& places)
{
    const auto text = [](const std::string& bytes) { return QString::fromStdString(bytes); };
    QStringList lines;
    if (found.programThere) {
        lines << QStringLiteral("Chocolate Doom found in %1.").arg(text(found.programFolder));
    } else if (!found.programFolder.empty()) {
#ifdef _WIN32
        lines << QStringLiteral("Chocolate Doom is not in %1: choose its folder above.")
                     .arg(text(found.programFolder));
#else
        lines << QStringLiteral("Chocolate Doom is not in %1: install the chocolate-doom package, or choose "
                                "its folder above.")
                     .arg(text(found.programFolder));
#endif
    } else {
#ifdef _WIN32
        lines << QStringLiteral("Chocolate Doom was not found on the PATH: choose its folder above.");
#else
        lines << QStringLiteral("Chocolate Doom was not found on the PATH or in /usr/games: install the "
                                "chocolate-doom package, or choose its folder above.");
#endif
    }
    if (!found.iwadsThere.empty()) {
        QStringList names;
        for (const std::string& name : found.iwadsThere)
            names << text(name);
        // Both values go into one arg call, which fills them in a single pass; chained calls would
        // also replace a "%2" that is part of the folder's name.
        lines << QStringLiteral("IWADs found in %1: %2.")
                     .arg(text(found.iwadFolder), names.join(QStringLiteral(", ")));
    } else if (!found.iwadFolder.empty()) {
#ifdef _WIN32
        lines << QStringLiteral(
                     "No IWAD of the Game list is in %1: install Freedoom, or choose the folder of "
                     "your IWADs above.")
                     .arg(text(found.iwadFolder));
#else
        lines << QStringLiteral(
                     "No IWAD of the Game list is in %1: install the freedoom package, or choose the "
                     "folder of your IWADs above.")
                     .arg(text(found.iwadFolder));
#endif
    } else {
        QStringList folders;
        for (const std::string& folder : places.iwadFolders)
            folders << text(folder);
        // The leading space belongs to the inserted part, so with no folders searched the sentence
        // still reads "was found: install".
        QString where =
            folders.isEmpty() ? QString() : QStringLiteral(" in ") + folders.join(QStringLiteral(", "));
#ifdef _WIN32
        lines << QStringLiteral("No IWAD of the Game list was found%1: install Freedoom, or choose the "
                                "folder of your IWADs above.")
                     .arg(where);
#else
        lines << QStringLiteral("No IWAD of the Game list was found%1: install the freedoom package, or "
                                "choose the folder of your IWADs above.")
                     .arg(where);
#endif
    }
    return lines.join(QLatin1Char('\n'));
}
