#include "irc/VortexChannels.h"

#include "irc/VortexCommon.h"

#include <algorithm>

namespace {
int rank(const TUser& u)
{
    return u.IsOp ? 1 : (u.IsVoice ? 2 : 3);
}

bool lessNickCase(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
        if (ca >= 'a' && ca <= 'z') ca = static_cast<unsigned char>(ca - 'a' + 'A');
        if (cb >= 'a' && cb <= 'z') cb = static_cast<unsigned char>(cb - 'a' + 'A');
        if (ca != cb) return ca < cb;
    }
    return a.size() < b.size();
}

bool before(const TUser& a, const TUser& b)
{
    const int ra = rank(a), rb = rank(b);
    if (ra != rb) return ra < rb;
    return lessNickCase(a.Nick, b.Nick);
}

TUser userFromName(std::string_view name)
{
    TUser u;
    if (!name.empty() && name[0] == '@') {
        u.IsOp = true;
        name.remove_prefix(1);
    } else if (!name.empty() && name[0] == '+') {
        u.IsVoice = true;
        name.remove_prefix(1);
    }
    u.Nick = std::string(name);
    return u;
}

// After a rename or a mode change only a few users stand out of place: move just those (stable, like
// the full sort); a list far out of order gets the full sort.
void sortUsers(std::vector<TUser>& users)
{
    std::size_t descents = 0;
    for (std::size_t i = 1; i < users.size(); ++i)
        if (before(users[i], users[i - 1])) ++descents;
    if (descents > 8) {
        std::stable_sort(users.begin(), users.end(), before);
        return;
    }
    for (std::size_t i = 1; i < users.size(); ++i) {
        if (!before(users[i], users[i - 1])) continue;
        TUser moving = std::move(users[i]);
        std::size_t j = i;
        for (; j > 0 && before(moving, users[j - 1]); --j)
            users[j] = std::move(users[j - 1]);
        users[j] = std::move(moving);
    }
}
} // namespace

void TChannels::insertUser(TUser user)
{
    if (!sorted_) {
        sortUsers(Users);
        sorted_ = true;
    }
    Users.insert(std::upper_bound(Users.begin(), Users.end(), user, before), std::move(user));
}

void TChannels::AddNames(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t stop = i;
        while (stop < text.size() && text[stop] != ' ' && text[stop] != ',')
            ++stop;
        if (stop > i) insertUser(userFromName(text.substr(i, stop - i)));
        i = stop + 1;
    }
}

void TChannels::AddUser(std::string_view name)
{
    if (name.empty()) return;
    insertUser(userFromName(name));
}

bool TChannels::HasUser(std::string_view nick) const
{
    return std::any_of(Users.begin(), Users.end(), [nick](const TUser& u) { return u.Nick == nick; });
}

void TChannels::RemoveUser(std::string_view nick)
{
    if (nick.empty()) return;
    if (nick[0] == '@' || nick[0] == '+') nick.remove_prefix(1);
    std::erase_if(Users, [nick](const TUser& u) { return u.Nick == nick; });
}

void TChannels::RenameUser(std::string_view oldNick, std::string_view newNick)
{
    for (auto& u : Users)
        if (u.Nick == oldNick) {
            u.Nick = std::string(newNick);
            sorted_ = false;
            return;
        }
}

void TChannels::SetUserMode(std::string_view nick, char letter, bool on)
{
    if (letter != 'o' && letter != 'v') return;
    for (auto& u : Users)
        if (SameText(u.Nick, nick)) {
            (letter == 'o' ? u.IsOp : u.IsVoice) = on;
            sorted_ = false;
            return;
        }
}

int TChannelList::IndexOf(std::string_view name) const
{
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (SameText(items_[i]->Name, name)) return static_cast<int>(i);
    return -1;
}

TChannels* TChannelList::Find(std::string_view name)
{
    const int i = IndexOf(name);
    return i < 0 ? nullptr : items_[static_cast<std::size_t>(i)].get();
}

const TChannels* TChannelList::Find(std::string_view name) const
{
    const int i = IndexOf(name);
    return i < 0 ? nullptr : items_[static_cast<std::size_t>(i)].get();
}

TChannels& TChannelList::Add(std::string_view name)
{
    auto entry = std::make_unique<TChannels>();
    entry->Name = std::string(name);
    items_.push_back(std::move(entry));
    items_.back()->Index = Count();
    return *items_.back();
}

void TChannelList::Delete(int index)
{
    if (index < 0 || index >= Count()) return;
    items_.erase(items_.begin() + index);
}

void TChannelList::Clear()
{
    items_.clear();
}
