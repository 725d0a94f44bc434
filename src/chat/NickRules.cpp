#include "chat/NickRules.h"

#include "lobby/Globals.h"

QString EntryKey(const QString& entry)
{
    // Every look-up of a list entry starts here, and nicknames are mostly lower-case ASCII, which
    // folds to itself; the Unicode tables are asked only for the others.
    for (const QChar c : entry) {
        const char16_t u = c.unicode();
        if (u >= 0x80 || (u >= u'A' && u <= u'Z')) return entry.toCaseFolded();
    }
    return entry;
}

bool EntryLess(const QString& a, const QString& b)
{
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
}

namespace {
// The entry with a mark, in a string of its own size: the mark is swapped in place for the next try.
QString Marked(QChar mark, const QString& nick)
{
    QString entry;
    entry.reserve(nick.size() + 1);
    entry += mark;
    entry += nick;
    return entry;
}
} // namespace

bool TNickStore::removeMarkedFirst(const QString& entry, QStringView marks)
{
    // One string serves every mark, swapped in place.
    QString marked = Marked(u' ', entry);
    for (const QChar mark : marks) {
        marked[0] = mark;
        if (remove(marked)) return true;
    }
    return remove(entry);
}

void ApplyLeave(TNickStore& nicks, TNickStore& clients, const QString& nick)
{
    clients.remove(nick);
    nicks.removeMarkedFirst(nick, u"@+");
}

void ApplyNickChange(TNickStore& nicks, TNickStore& clients, const QString& oldNick, const QString& newNick)
{
    QString from = Marked(u'@', oldNick), to = Marked(u'@', newNick);
    bool done = nicks.replace(from, to);
    if (!done) {
        // The store kept nothing of them: both change in place.
        from[0] = to[0] = u'+';
        done = nicks.replace(from, to) || nicks.replace(oldNick, newNick);
    }
    if (!done) nicks.append(newNick);
    clients.replace(oldNick, newNick);
}

bool ApplyMode(TNickStore& nicks, const QString& parameter, const QString& nick, bool byServer)
{
    QString entry;
    bool changed = false;
    if (parameter == u"+o")
        changed = nicks.replace(nick, entry = u'@' + nick);
    else if (parameter == u"+v")
        changed = nicks.replace(nick, entry = u'+' + nick);
    else if (parameter == u"-o")
        changed = nicks.replace(u'@' + nick, entry = nick);
    else if (parameter == u"-v")
        changed = nicks.replace(u'+' + nick, entry = nick);
    if (changed && byServer) nicks.resort(entry);
    return changed;
}

bool IsServerName(const QString& setter)
{
    return setter.contains(u'.');
}

void ApplyWho(const TNickStore& nicks, TNickStore& clients, const QString& nick, const QString& realName,
              const QString& myNick)
{
    if (!nicks.contains(nick) && !nicks.contains(u'@' + nick) && !nicks.contains(u'+' + nick)) return;
    if (realName != QLatin1String(ClientRealName.data(), static_cast<qsizetype>(ClientRealName.size())))
        return;
    if (clients.contains(nick) || nick == myNick) return;
    clients.insertSorted(nick);
}

QString CounterText(int selectedClients)
{
    return QString::number(selectedClients + 1);
}

bool CounterIsBlue(const QString& counterText)
{
    bool ok = false;
    const int total = counterText.trimmed().toInt(&ok);
    return ok && total == 4;
}

void TNamesGatherer::add(const QString& channel, const QString& commaNicks)
{
    add(channel, commaNicks.split(u',', Qt::SkipEmptyParts));
}

void TNamesGatherer::add(const QString& channel, QStringList names)
{
    QStringList& gathered = pending_[EntryKey(channel)];
    for (QString& name : names) {
        QString bare = std::move(name).trimmed();
        if (!bare.isEmpty()) gathered.append(std::move(bare));
    }
}

std::optional<QStringList> TNamesGatherer::finish(const QString& channel)
{
    auto it = pending_.find(EntryKey(channel));
    if (it == pending_.end()) return std::nullopt;
    QStringList names = std::move(*it);
    pending_.erase(it);
    return names;
}

void TNickFallback::reset(const std::string& nickname, const std::string& altNick)
{
    nickname_ = nickname;
    altNick_ = altNick;
    lastTried_ = nickname;
    tries_ = 0;
}

std::optional<std::string> TNickFallback::next()
{
    // Numbered variants grow from the backup nickname, or from the nickname when no backup is set.
    const std::string& base = altNick_.empty() ? nickname_ : altNick_;
    if (tries_ == 0) {
        ++tries_;
        if (!altNick_.empty() && altNick_ != nickname_) return lastTried_ = altNick_;
    }
    if (tries_ > NumberedNickVariants) return std::nullopt;
    return lastTried_ = base + std::to_string(tries_++);
}
