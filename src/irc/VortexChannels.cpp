#include "irc/VortexChannels.h"

#include "base/AsciiCase.h"
#include "irc/VortexCommon.h"

#include <algorithm>
#include <cctype>

namespace {
// Lower ranks stand first and the operator flag wins: a user with both flags ranks 1, not 2.
int rank(const TUser& u)
{
    return u.IsOp ? 1 : (u.IsVoice ? 2 : 3);
}

// Nicknames order and match ignoring case in ASCII only; comparing the upper-cased bytes is that order.
std::string foldKey(std::string_view nick)
{
    return UpperCase(nick);
}

// Operator or above: the marks up to '@' in the server's order; '+' is voice. Other marks (half-op)
// set neither flag.
std::string_view operatorMarks(std::string_view symbols)
{
    // In "~&@%+" the '@' is at index 2, so the first three marks, "~&@", count as operator. The
    // result can be a view into symbols and then lasts only as long as that text.
    const auto at = symbols.find('@');
    return at == std::string_view::npos ? std::string_view("~&@") : symbols.substr(0, at + 1);
}

TUser userFromName(std::string_view name, std::string_view symbols, std::string_view ops)
{
    TUser u;
    // All leading marks come off, so "@+Bob" gives Bob with both flags. A name made of marks alone
    // leaves Nick empty, and the callers skip it.
    while (!name.empty() && symbols.find(name[0]) != std::string_view::npos) {
        if (ops.find(name[0]) != std::string_view::npos) u.IsOp = true;
        if (name[0] == '+') u.IsVoice = true;
        name.remove_prefix(1);
    }
    u.Nick = std::string(name);
    return u;
}
} // namespace

// Stamps are distinct because ++high_ and --low_ move away from zero in opposite directions. No
// two users tie, so std::sort, which is not stable, still gives one definite order.
bool TUserList::Place::operator<(const Place& o) const
{
    if (rank != o.rank) return rank < o.rank;
    if (const int c = key.compare(o.key); c != 0) return c < 0;
    return stamp < o.stamp;
}

TUserList::TUserList() = default;
TUserList::~TUserList() = default;

// Sorting pointers instead of copies lets changed flags and nicknames show without a rebuild.
// After a removal the array can still hold a pointer to an erased node; the cleared sortedValid_
// keeps it from being read before it is rebuilt.
const TUserList::Sorted& TUserList::sorted() const
{
    if (!sortedValid_) {
        sorted_.clear();
        sorted_.reserve(users_.size());
        for (const auto& [key, node] : users_)
            sorted_.push_back(&node);
        std::sort(sorted_.begin(), sorted_.end(),
                  [](const Node* a, const Node* b) { return a->place < b->place; });
        sortedValid_ = true;
    }
    return sorted_;
}

TUserList::const_iterator TUserList::begin() const
{
    return const_iterator(sorted().cbegin());
}

TUserList::const_iterator TUserList::end() const
{
    return const_iterator(sorted().cend());
}

std::size_t TUserList::size() const
{
    return users_.size();
}

bool TUserList::empty() const
{
    return users_.empty();
}

bool TUserList::operator==(const std::vector<TUser>& other) const
{
    // The form with four iterators also compares the lengths. Users must match in list order.
    return std::equal(begin(), end(), other.begin(), other.end());
}

// Gets the table iterator for a node, which rename needs for extract. Nicknames that differ only
// in case share a key, so the address decides. Call it while the nickname is still the one the
// node is filed under.
TUserList::Table::iterator TUserList::find(const Node& n)
{
    auto [it, end] = users_.equal_range(foldKey(n.user.Nick));
    while (it != end && &it->second != &n)
        ++it;
    return it != end ? it : users_.end();
}

// Links the node at the front of a chain that runs through the nodes themselves, without
// allocating. A second link of the same node would break the chain, hence the flag. The place
// stays untouched because resort needs the old position.
void TUserList::markMoved(Node& n)
{
    if (n.moved) return;
    n.moved = true;
    n.prevMoved = nullptr;
    n.nextMoved = moved_;
    if (moved_ != nullptr) moved_->prevMoved = &n;
    moved_ = &n;
}

// Must run before a node is erased, or the chain would lead into freed memory. A node without a
// predecessor is the head, so moved_ itself is then advanced.
void TUserList::dropMoved(Node& n)
{
    if (!n.moved) return;
    (n.prevMoved != nullptr ? n.prevMoved->nextMoved : moved_) = n.nextMoved;
    if (n.nextMoved != nullptr) n.nextMoved->prevMoved = n.prevMoved;
    n.moved = false;
    n.prevMoved = n.nextMoved = nullptr;
}

// The users of that folded key (and, with matchExact, of that exact nickname): the one first in the list.
TUserList::Node* TUserList::first(const std::string& key, std::string_view exact, bool matchExact) const
{
    // The order within a hash bucket is not the list order, so the places of all matching users
    // are compared.
    Node* best = nullptr;
    for (auto [it, end] = users_.equal_range(key); it != end; ++it) {
        Node* n = const_cast<Node*>(&it->second);
        if ((!matchExact || n->user.Nick == exact) && (best == nullptr || n->place < best->place)) best = n;
    }
    return best;
}

// The same order as a stable sort of the list as it stands: a user whose rank or folded nickname
// changed goes to its new group, ahead of the group's users when it stood before them, else after them.
void TUserList::resort()
{
    std::vector<Node*> moved;
    for (Node* n = moved_; n != nullptr; n = n->nextMoved)
        moved.push_back(n);
    for (Node* n : moved)
        n->moved = false, n->prevMoved = n->nextMoved = nullptr;
    moved_ = nullptr;
    // The chain runs from the latest change to the earliest; sorting by the old places restores
    // the order in which the users stood.
    std::sort(moved.begin(), moved.end(), [](const Node* a, const Node* b) { return a->place < b->place; });

    struct Move {
        Node* node;
        Place to;
    };
    std::vector<Move> ahead, behind;
    for (Node* n : moved) {
        Place to{rank(n->user), foldKey(n->user.Nick), 0};
        const Place& at = n->place;
        // A flag set and cleared again, or a rename that changes only letter case, gives the same
        // rank and key. Such a user keeps its stamp and position.
        if (to.rank == at.rank && to.key == at.key) continue;
        // Rank is compared before nickname, as in the list order. An operator who loses the flag
        // and has no voice goes from 1 to 3; having stood before rank 3, that user goes ahead of
        // others with the same key there.
        const bool before = to.rank != at.rank ? at.rank < to.rank : at.key < to.key;
        (before ? ahead : behind).push_back(Move{n, std::move(to)});
    }
    // Runs backwards because each stamp is lower than the one before. With low_ at 0 and two
    // users, the second gets -1 and the first -2, so the first still sorts first.
    for (auto m = ahead.rbegin(); m != ahead.rend(); ++m)
        m->to.stamp = --low_;
    for (auto& m : behind)
        m.to.stamp = ++high_;
    for (auto& m : ahead)
        m.node->place = std::move(m.to);
    for (auto& m : behind)
        m.node->place = std::move(m.to);
    if (!ahead.empty() || !behind.empty()) sortedValid_ = false;
}

void TUserList::add(TUser user)
{
    std::string key = foldKey(user.Nick);
    add(std::move(key), std::move(user));
}

void TUserList::add(std::string key, TUser user)
{
    // Queued users must take their stamps before the newcomer does, so that the newcomer comes
    // last among users of equal rank and key.
    if (moved_ != nullptr) resort();
    // Reads the flags and copies the key before the next line moves both away.
    Place place{rank(user), key, ++high_};
    users_.emplace(std::move(key), Node{std::move(user), std::move(place)});
    sortedValid_ = false;
}

bool TUserList::has(std::string_view nick) const
{
    return first(foldKey(nick), nick, true) != nullptr;
}

void TUserList::remove(std::string_view nick)
{
    auto [it, end] = users_.equal_range(foldKey(nick));
    while (it != end) {
        // The key ignores case, so the spelling is checked here: removing Bob leaves BOB in the
        // list.
        if (it->second.user.Nick != nick) {
            ++it;
            continue;
        }
        dropMoved(it->second);
        it = users_.erase(it);
        sortedValid_ = false;
    }
}

bool TUserList::setFlags(std::string_view nick, bool op, bool voice)
{
    Node* n = first(foldKey(nick), nick, true);
    if (n == nullptr) return false;
    applyFlags(*n, op, voice);
    return true;
}

void TUserList::setFlagsOrAdd(TUser user)
{
    std::string key = foldKey(user.Nick);
    if (Node* n = first(key, user.Nick, true))
        applyFlags(*n, user.IsOp, user.IsVoice);
    else
        add(std::move(key), std::move(user));
}

void TUserList::addIfAbsent(TUser user)
{
    std::string key = foldKey(user.Nick);
    if (first(key, user.Nick, true) == nullptr) add(std::move(key), std::move(user));
}

void TUserList::applyFlags(Node& n, bool op, bool voice)
{
    // Queuing only on a real change keeps a repeated NAMES listing from sending unchanged users
    // through resort.
    if (n.user.IsOp != op || n.user.IsVoice != voice) {
        n.user.IsOp = op;
        n.user.IsVoice = voice;
        markMoved(n);
    }
}

void TUserList::rename(std::string_view oldNick, std::string_view newNick)
{
    Node* n = first(foldKey(oldNick), oldNick, true);
    if (n == nullptr) return;
    // The node moves to its new key and stays where it is in memory.
    auto handle = users_.extract(find(*n));
    handle.key() = foldKey(newNick);
    handle.mapped().user.Nick = std::string(newNick);
    users_.insert(std::move(handle));
    // The place still holds the old folded nickname, which resort compares with the new one.
    markMoved(*n);
}

// A letter other than 'o' sets voice, so SetUserMode filters the letters first. The node is queued
// even if the flag already had this value; resort then leaves it in place.
void TUserList::setFlag(std::string_view nick, char letter, bool on)
{
    Node* n = first(foldKey(nick), nick, false);
    if (n == nullptr) return;
    (letter == 'o' ? n->user.IsOp : n->user.IsVoice) = on;
    markMoved(*n);
}

void TChannels::AddNames(std::string_view text)
{
    const std::string_view ops = operatorMarks(PrefixSymbols);
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t stop = i;
        while (stop < text.size() && text[stop] != ' ' && text[stop] != ',')
            ++stop;
        // Adjacent separators, as in "Bob, amy", give an empty span, which is passed over.
        if (stop > i) {
            TUser u = userFromName(text.substr(i, stop - i), PrefixSymbols, ops);
            if (!u.Nick.empty()) Users.setFlagsOrAdd(std::move(u));
        }
        i = stop + 1;
    }
    // A list of no names sorts too (an empty NAMES reply after a rename).
    Users.settle();
}

void TChannels::AddUser(std::string_view name)
{
    if (!name.empty()) {
        TUser u = userFromName(name, PrefixSymbols, operatorMarks(PrefixSymbols));
        if (!u.Nick.empty()) Users.addIfAbsent(std::move(u));
    }
    Users.settle();
}

bool TChannels::HasUser(std::string_view nick) const
{
    return Users.has(nick);
}

void TChannels::RemoveUser(std::string_view nick)
{
    if (nick.empty()) return;
    if (nick[0] == '@' || nick[0] == '+') nick.remove_prefix(1);
    Users.remove(nick);
}

void TChannels::RenameUser(std::string_view oldNick, std::string_view newNick)
{
    Users.rename(oldNick, newNick);
}

void TChannels::SetUserMode(std::string_view nick, char letter, bool on)
{
    if (letter != 'o' && letter != 'v') return;
    Users.setFlag(nick, letter, on);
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
    // Delete ignores the -1 that IndexOf returns for an unknown name. References to a replaced
    // entry end here; other entries stay at their address, since the vector holds only pointers to
    // them.
    Delete(IndexOf(name));
    auto entry = std::make_unique<TChannels>();
    entry->Name = std::string(name);
    entry->PrefixSymbols = prefixSymbols_;
    items_.push_back(std::move(entry));
    // Counted after the push, so the first channel gets 1, not 0.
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

void TChannelList::SetPrefixSymbols(std::string_view symbols)
{
    // Marks are punctuation; anything else would eat the first letter of every nickname.
    std::string kept;
    for (char c : symbols)
        if (c > ' ' && c < 127 && !std::isalnum(static_cast<unsigned char>(c)) && c != ',' &&
            kept.find(c) == std::string::npos && kept.size() < 16)
            kept += c;
    // With no usable mark left, the marks in force stay. Otherwise duplicates are gone: "@+@a"
    // becomes "@+".
    if (kept.empty()) return;
    prefixSymbols_ = kept;
    for (auto& c : items_)
        c->PrefixSymbols = prefixSymbols_;
}

std::string HighestMarkOnly(std::string_view names, std::string_view symbols)
{
    const auto mark = [&symbols](char c) { return symbols.find(c) != std::string_view::npos; };
    // Most lists have no name with two marks: they are handed on as they are. Otherwise the text
    // between the further marks goes over in pieces.
    std::string out;
    std::size_t copied = 0; // names before this are in out
    std::size_t i = 0;
    while (i < names.size()) {
        std::size_t end = i;
        while (end < names.size() && names[end] != ' ' && names[end] != ',')
            ++end;
        // In "@+Bob amy" the first name has two marks, so "@" goes to out and copied becomes 2;
        // the final append adds "Bob amy". The first mark is kept as the highest, which relies on
        // the server sending them in that order.
        if (end - i >= 2 && mark(names[i]) && mark(names[i + 1])) {
            std::size_t from = i + 2;
            while (from < end && mark(names[from]))
                ++from;
            out.append(names.substr(copied, i + 1 - copied));
            copied = from;
        }
        i = end + 1;
    }
    // A shortened name sets copied to at least 2, so 0 means that nothing was cut.
    if (copied == 0) return std::string(names);
    out.append(names.substr(copied));
    return out;
}
