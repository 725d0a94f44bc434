#pragma once
// The rules of the nickname list and the client list, written against a small store interface so they
// are tested on a plain vector and run on the list widgets unchanged.

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>

// A list of entries kept in CompareEntries order, with whole-entry look-ups ignoring letter case.
class TNickStore {
public:
    virtual ~TNickStore() = default;
    virtual bool contains(const QString& entry) const = 0;
    virtual void insertSorted(const QString& entry) = 0;
    virtual void append(const QString& entry) = 0;
    // Replaces the first matching entry in its place; false when there is none.
    virtual bool replace(const QString& entry, const QString& with) = 0;
    // Removes the first matching entry; false when there is none.
    virtual bool remove(const QString& entry) = 0;
    // Replaces the whole content, sorted.
    virtual void assign(QStringList entries) = 0;
    // Moves the first matching entry to its sorted place; false when there is none.
    virtual bool resort(const QString& entry) = 0;
    virtual int count() const = 0;
    // Removes the first entry matching mark + entry for each of marks in turn, else the first matching
    // entry itself; false when none matches. A store that finds all of them in one look-up says so here.
    virtual bool removeMarkedFirst(const QString& entry, QStringView marks);
};

// Alphabetical without regard to letter case, the mark taking part like any character; entries that
// differ only in case keep a fixed order between them.
bool EntryLess(const QString& a, const QString& b);
// The key under which an entry is found: look-ups ignore letter case.
QString EntryKey(const QString& entry);

// Another user left the lobby (part, quit or kick): the marked entry goes first, then the bare one.
void ApplyLeave(TNickStore& nicks, TNickStore& clients, const QString& nick);
// Another user is now known as newNick; marks are kept and entries stay in place.
void ApplyNickChange(TNickStore& nicks, TNickStore& clients, const QString& oldNick, const QString& newNick);
// A mode word that gives or takes a mark; anything else (combined words too) changes nothing. A user's
// mode change leaves the entry in its place; one a server sets (the marks it gives back after a netjoin)
// moves the entry to its sorted place, so the rejoined operators end up among the operators.
bool ApplyMode(TNickStore& nicks, const QString& parameter, const QString& nick, bool byServer = false);
// A mode change's setter is a server when it has a name no nickname can have.
bool IsServerName(const QString& setter);
// One WHO reply: a listed user whose realname is exactly ours becomes a client.
void ApplyWho(const TNickStore& nicks, TNickStore& clients, const QString& nick, const QString& realName,
              const QString& myNick);

// The counter under the client list: the selected clients plus the user.
QString CounterText(int selectedClients);
// Blue at a total of exactly 4, black otherwise.
bool CounterIsBlue(const QString& counterText);
inline constexpr int MaxSelectedClients = 7;

// Servers split a large channel's names over several 353 lines; they are gathered here and the list
// is replaced only when the closing 366 arrives, so nobody drops out of it half-way.
class TNamesGatherer {
public:
    void add(const QString& channel, const QString& commaNicks);
    // The same for names already apart (a blank or empty one is no name).
    void add(const QString& channel, QStringList names);
    // The whole listing of channel, when one was gathered; the gathering ends either way.
    std::optional<QStringList> finish(const QString& channel);
    void reset() { pending_.clear(); }

private:
    QHash<QString, QStringList> pending_;
};

// Which nickname to try after a refusal: the backup nickname once, then numbered variants of it, then
// none, so a server that refuses every one of them does not see the same NICK forever.
class TNickFallback {
public:
    void reset(const std::string& nickname, const std::string& altNick);
    // The nickname to send next, or nothing when every candidate was refused.
    std::optional<std::string> next();
    // The nickname refused last (what the server was last asked for).
    const std::string& lastTried() const { return lastTried_; }

private:
    std::string nickname_;
    std::string altNick_;
    std::string lastTried_;
    int tries_ = 0;
};
inline constexpr int NumberedNickVariants = 3;
inline constexpr const char* NoNicknameLine =
    "*** No nickname was accepted; choose another one on the Configuration tab and connect again.";
