/*
 * Holds the judged rows of the open games and turns them into cells, sort values and tooltips for
 * a Qt table view. The small functions at the top make the texts, and data() picks among them by
 * role and column. setRows is the one way in: it matches the new rows to the old ones by key and
 * announces removals, changes and insertions separately, so that views and proxies on top can
 * follow. The rows stand in order of arrival; sorting and filtering are left to a proxy that reads
 * the extra roles.
 */
#include "game/OpenGamesModel.h"

#include "lobby/Games.h"
#include "lobby/Globals.h"
#include "platform/TextBytes.h"

#include <algorithm>
#include <map>

namespace {

// KeyRole, setRows and rowOf all make their key here, so a key read from a cell can be compared
// with one made from a game.
QString Key(const OpenGame& g)
{
    return FromBytes(g.key());
}

// The game's name as a sentence names it, the file name in the tooltip: the table has ten columns to
// show in the window's width.
QString GameTitle(const std::string& iwad)
{
    // An IWAD the table does not know is shown by its file name.
    if (const TGame* game = GameOfIwad(iwad)) return FromBytes(std::string(game->Name));
    return PeerText(iwad);
}

// What a network row's game is, from the server's mode and mission alone.
QString GameOfServer(const TQueryReply& reply, const std::optional<std::string>& iwad)
{
    // An IWAD found on this computer gives the title. Without one only the server's mission number
    // is left to go by.
    if (iwad) return GameTitle(*iwad);
    switch (reply.Mission) {
    case kMissionDoom:
        return QStringLiteral("Doom");
    case kMissionDoom2:
        return QStringLiteral("Doom II");
    case kMissionTnt:
        return QStringLiteral("Final Doom: TNT");
    case kMissionPlutonia:
        return QStringLiteral("Final Doom: Plutonia");
    case kMissionHeretic:
        return QStringLiteral("Heretic");
    case kMissionHexen:
        return QStringLiteral("Hexen");
    case kMissionStrife:
        return QStringLiteral("Strife");
    default:
        return QStringLiteral("another game");
    }
}

// Skills count from 1, so 3 takes kSkills[2], "Hurt me plenty." Zero gives an empty text, and a
// number out of range is shown as it is.
QString SkillName(int skill)
{
    constexpr const char* kSkills[] = {"I'm too young to die.", "Hey, not too rough.", "Hurt me plenty.",
                                       "Ultra-violence.", "Nightmare!"};
    if (skill >= 1 && skill <= 5) return QString::fromLatin1(kSkills[skill - 1]);
    return skill == 0 ? QString() : QString::number(skill);
}

QString PwadList(const TGameAdvert& a, const QString& separator)
{
    QStringList names;
    for (const TPWAD& p : a.PWADs)
        names << PeerText(p.FileName);
    // A partial list of names would pass for the whole one, so the count stands alone: an advert
    // that names 5 of 12 shows "12 PWADs".
    if (a.PWADCount > a.PWADs.size()) return QStringLiteral("%1 PWADs").arg(a.PWADCount);
    return names.join(separator);
}

// Three cases: empty before the first round has ended, "no answer" after a round without a ping,
// else the time. One decimal is kept below 10 ms: 8437 microseconds give "8.4 ms", 43600 give "44
// ms".
QString PingText(const OpenGame& g, const OpenGameAssessment& a)
{
    if (!g.probe) return QString();
    if (!g.probe->ping) return QStringLiteral("no answer");
    const double ms = static_cast<double>(g.probe->ping->count()) / 1000.0;
    const QString value = ms < 10 ? QString::number(ms, 'f', 1) : QString::number(std::lround(ms));
    return (a.approximatePing ? QStringLiteral("~") : QString()) + value + QStringLiteral(" ms");
}

QString VersionOf(const OpenGame& g)
{
    // The server's word goes before the advert's, as in AssessOpenGame, so the column and the
    // version note speak of the same version.
    if (g.probe && g.probe->reply) return PeerText(g.probe->reply->Version);
    return PeerText(g.advert.Version);
}

// "Chocolate Doom 3.0.0" as "3.0.0": the tooltip has the whole name.
QString ShortVersion(const QString& version)
{
    static const QString kName = QStringLiteral("Chocolate Doom ");
    return version.startsWith(kName) ? version.mid(kName.size()) : version;
}

} // namespace

int OpenGamesModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so a valid parent has none; the same goes for the columns.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int OpenGamesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant OpenGamesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const kNames[ColumnCount] = {"Game",    "PWADs", "Type", "Skill",   "Map",
                                                    "Players", "Ping",  "Host", "Version", "Status"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(kNames[section]) : QVariant();
}

// SortRole shares the switch with DisplayRole: columns whose text sorts well return the same value
// for both, while Skill, Players and Ping return numbers. An unknown role or column gives an empty
// QVariant.
QVariant OpenGamesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    const OpenGame& g = row.game;
    const OpenGameAssessment& a = row.assessment;
    const TGameAdvert& ad = g.advert;
    const TQueryReply* reply = g.probe && g.probe->reply ? &*g.probe->reply : nullptr;
    const auto [joined, wanted] = SeatsOf(g);

    // These three roles speak for the whole row, so they are answered before the column is looked
    // at, and a caller may ask any column.
    if (role == KeyRole) return Key(g);
    if (role == FullOrStartedRole) return a.full || a.started;
    if (role == PlayableRole) return a.playable();

    if (role == Qt::DisplayRole || role == SortRole) {
        const bool sort = role == SortRole;
        switch (index.column()) {
        case Game:
            // The game of a network row is known from an answer alone; without one the cell stays
            // empty.
            return g.lan() ? (reply ? GameOfServer(*reply, a.iwad) : QString()) : GameTitle(ad.IWAD);
        case Pwads:
            return g.lan() ? QString() : PwadList(ad, QStringLiteral(", "));
        case Type:
            return PeerText(ad.GameType);
        case Skill:
            return sort ? QVariant(ad.Skill) : QVariant(ad.Skill > 0 ? QString::number(ad.Skill) : QString());
        case Map:
            return PeerText(ad.Warp);
        case Players:
            if (sort) return joined;
            return wanted > 0 ? QStringLiteral("%1/%2").arg(joined).arg(wanted) : QString::number(joined);
        // Sorted by the raw microseconds: as text, "9.5 ms" would come after "43 ms".
        case Ping:
            // Rows without a ping sort after every ping.
            if (sort)
                return g.probe && g.probe->ping ? QVariant(qlonglong(g.probe->ping->count()))
                                                : QVariant(qlonglong(1) << 62);
            return PingText(g, a);
        case Host:
            return g.lan() ? QStringLiteral("LAN") : PeerText(g.host);
        case Version:
            return ShortVersion(VersionOf(g));
        case Status:
            return FromBytes(StatusText(a.status));
        default:
            return {};
        }
    }
    if (role == Qt::ToolTipRole) {
        switch (index.column()) {
        case Game:
            return g.lan() ? (a.iwad ? PeerText(*a.iwad) : QVariant()) : QVariant(PeerText(ad.IWAD));
        case Skill:
            return SkillName(ad.Skill);
        case Version:
            return VersionOf(g);
        case Pwads:
            // A lobby row lists the same names as its cell, one to a line.
            return g.lan() ? QStringLiteral("The server does not tell its PWADs.")
                           : PwadList(ad, QStringLiteral("\n"));
        case Players:
            if (g.lan()) return {};
            return ad.Players.empty() ? QVariant() : QVariant(PeerText(ad.Players));
        case Ping:
            if (a.approximatePing)
                return QStringLiteral("About: the host waits in its set-up screen, which answers late.");
            return {};
        case Host:
            if (g.lan())
                return QStringLiteral("%1 on the local network, at %2:%3")
                    .arg(reply ? PeerText(reply->Description) : QString(), FromBytes(g.address))
                    .arg(g.port);
            return QStringLiteral("%1:%2").arg(PeerText(g.address)).arg(g.port);
        case Status: {
            QStringList notes;
            for (const auto& n : a.notes)
                notes << PeerText(n);
            // An empty QVariant rather than an empty text, so a row with nothing to explain has no
            // tooltip.
            return notes.isEmpty() ? QVariant() : QVariant(notes.join(QLatin1Char('\n')));
        }
        default:
            return {};
        }
    }
    return {};
}

// Works in three passes: remove, update in place, append. With A, B, C shown and D, A, C given, B
// goes, A and C take their new values, and the table ends as A, C, D. If a key comes twice, the
// map keeps the last one's index, so rows_ holds each key once.
void OpenGamesModel::setRows(std::vector<Row> rows)
{
    std::map<QString, std::size_t> wanted;
    for (std::size_t i = 0; i < rows.size(); ++i)
        wanted[Key(rows[i].game)] = i;
    // Rows that went, from the end so the indexes before them hold.
    for (int i = static_cast<int>(rows_.size()) - 1; i >= 0; --i) {
        if (wanted.contains(Key(rows_[static_cast<std::size_t>(i)].game))) continue;
        beginRemoveRows({}, i, i);
        rows_.erase(rows_.begin() + i);
        endRemoveRows();
    }
    // Rows that stay take their new values in place.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const auto it = wanted.find(Key(rows_[i].game));
        // The lookup cannot miss, since the first pass removed the rows whose key is not in the
        // map. Erasing the entry afterwards leaves only the new rows in wanted.
        rows_[i] = std::move(rows[it->second]);
        wanted.erase(it);
    }
    // Reported for the whole table without comparing old and new values; a sorting proxy then
    // sorts and filters the rows again.
    if (!rows_.empty())
        emit dataChanged(index(0, 0), index(static_cast<int>(rows_.size()) - 1, ColumnCount - 1));
    // New rows at the end, in the order they came.
    std::vector<std::size_t> added;
    for (const auto& [key, at] : wanted)
        added.push_back(at);
    // The map runs in key order. Sorting the indexes brings back the order of the caller's rows.
    std::sort(added.begin(), added.end());
    // An insertion of no rows would give Qt a last index before the first.
    if (added.empty()) return;
    const int first = static_cast<int>(rows_.size());
    beginInsertRows({}, first, first + static_cast<int>(added.size()) - 1);
    for (const std::size_t at : added)
        rows_.push_back(std::move(rows[at]));
    endInsertRows();
}

// The pointer is into rows_ and holds until the next setRows; null when no row has the key.
const OpenGamesModel::Row* OpenGamesModel::rowOf(const QString& key) const
{
    for (const Row& r : rows_)
        if (Key(r.game) == key) return &r;
    return nullptr;
}
