#pragma once
// The registry of joined channels: topic, key, limit and the users with their operator and voice flags.
// Fed only by server lines; the owner reads it and empties it when the connection closes.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct TUser {
    std::string Nick;
    bool IsOp = false;
    bool IsVoice = false;
    bool operator==(const TUser&) const = default;
};

// A channel's users in list order (operators, then voiced, then the rest; ties by nickname ignoring
// case, then by arrival), kept in a hash by the case-folded nickname: a join, quit, part, kick, rename
// or mode change of one user in a channel of thousands costs a look-up, and a 5,000-name NAMES reply
// one allocation per name. The order is put together when the list is read, which the line handling
// never does. Renames and mode changes leave the user where they stand until the next addition
// re-sorts.
class TUserList {
    // Where a user stands: the rank and folded nickname at the last sort, then the arrival stamp.
    struct Place {
        int rank;
        std::string key;
        std::int64_t stamp;
        bool operator<(const Place& o) const;
    };
    struct Node {
        TUser user;
        Place place;
        Node* prevMoved = nullptr;
        Node* nextMoved = nullptr;
        bool moved = false;
    };
    // Folded nickname -> its users; the nodes stay where they are while the table grows.
    using Table = std::unordered_multimap<std::string, Node>;
    using Sorted = std::vector<const Node*>;

public:
    class const_iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = TUser;
        using difference_type = std::ptrdiff_t;
        using pointer = const TUser*;
        using reference = const TUser&;
        const_iterator() = default;
        reference operator*() const { return (*it_)->user; }
        pointer operator->() const { return &**this; }
        const_iterator& operator++()
        {
            ++it_;
            return *this;
        }
        const_iterator operator++(int)
        {
            auto old = *this;
            ++it_;
            return old;
        }
        const_iterator& operator--()
        {
            --it_;
            return *this;
        }
        const_iterator operator--(int)
        {
            auto old = *this;
            --it_;
            return old;
        }
        bool operator==(const const_iterator&) const = default;

    private:
        friend class TUserList;
        explicit const_iterator(Sorted::const_iterator it) : it_(it) {}
        Sorted::const_iterator it_;
    };
    using iterator = const_iterator;
    using value_type = TUser;
    using size_type = std::size_t;

    TUserList();
    ~TUserList();
    TUserList(const TUserList&) = delete;
    TUserList& operator=(const TUserList&) = delete;

    // Iterators and references last until the list changes.
    const_iterator begin() const;
    const_iterator end() const;
    std::size_t size() const;
    bool empty() const;
    const TUser& front() const { return *begin(); }
    const TUser& back() const { return *std::prev(end()); }
    const TUser& operator[](std::size_t i) const
    {
        return *std::next(begin(), static_cast<std::ptrdiff_t>(i));
    }
    bool operator==(const std::vector<TUser>& other) const;

    void add(TUser user);
    void settle() // puts renamed and re-flagged users in place, as every addition does first
    {
        if (moved_ != nullptr) resort();
    }
    bool has(std::string_view nick) const; // exact
    // The flags of the user of that exact nickname, when there is one; false when there is none.
    bool setFlags(std::string_view nick, bool op, bool voice);
    // setFlags of the user's nickname and flags, else add: a NAMES list's name, looked up once.
    void setFlagsOrAdd(TUser user);
    void addIfAbsent(TUser user);       // unless a user of that exact nickname is there
    void remove(std::string_view nick); // every user of that exact nickname
    void rename(std::string_view oldNick, std::string_view newNick); // the first of that exact nickname
    void setFlag(std::string_view nick, char letter, bool on);       // the first matching ignoring case

private:
    Node* first(const std::string& key, std::string_view exact, bool matchExact) const;
    void add(std::string key, TUser user);
    void applyFlags(Node& n, bool op, bool voice);
    Table::iterator find(const Node& n);
    void markMoved(Node& n);
    void dropMoved(Node& n);
    void resort();
    const Sorted& sorted() const;

    Table users_;
    Node* moved_ = nullptr;           // renamed or re-flagged since the last sort
    std::int64_t low_ = 0, high_ = 0; // stamps handed out before / after all others
    mutable Sorted sorted_;           // the list order, while valid
    mutable bool sortedValid_ = true;
};

class TChannels {
public:
    std::string Name;
    std::string Topic;
    std::string TopicSetBy;
    std::string Key;
    TUserList Users;
    std::int32_t Limit = 0;
    std::int32_t Index = 0;
    // The marks a name in a NAMES list may carry before the nickname, highest first (005 PREFIX).
    std::string PrefixSymbols = DefaultPrefixSymbols;
    static constexpr const char* DefaultPrefixSymbols = "~&@%+";

    void SetName(std::string value) { Name = std::move(value); }
    void SetTopic(std::string value) { Topic = std::move(value); }
    void SetTopicSetBy(std::string value) { TopicSetBy = std::move(value); }
    void SetKey(std::string value) { Key = std::move(value); }
    void SetLimit(std::int32_t value) { Limit = value; }
    void SetIndex(std::int32_t value) { Index = value; }

    // Names separated by blanks or commas, each with its marks ('@' operator, '+' voice, and with
    // multi-prefix several of them). A user already present takes the flags of the new listing
    // instead of being added again, so repeated listings never leave two records of one user.
    void AddNames(std::string_view text);
    // A joining user; one already present stays as they are.
    void AddUser(std::string_view name);
    bool HasUser(std::string_view nick) const; // exact
    void RemoveUser(std::string_view nick);    // every user of that exact nickname
    void RenameUser(std::string_view oldNick, std::string_view newNick);
    void SetUserMode(std::string_view nick, char letter, bool on); // 'o' or 'v'; nick ignoring case
};

// `Channels`: channel names in the order of joining, each with its entry; lookups by name ignore case.
class TChannelList {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    const std::string& Strings(int index) const { return items_.at(index)->Name; }
    TChannels& Objects(int index) { return *items_.at(index); }
    const TChannels& Objects(int index) const { return *items_.at(index); }
    TChannels& operator[](int index) { return Objects(index); }

    int IndexOf(std::string_view name) const; // -1 when absent
    TChannels* Find(std::string_view name);
    const TChannels* Find(std::string_view name) const;
    // Name and Index filled. A channel joined again without a part in between starts afresh: its old
    // entry goes.
    TChannels& Add(std::string_view name);
    void Delete(int index);
    void Clear();
    // The server's marks (005 PREFIX), for the channels joined from now on and those joined already.
    void SetPrefixSymbols(std::string_view symbols);
    const std::string& PrefixSymbols() const { return prefixSymbols_; }

    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.cbegin(); }
    auto end() const { return items_.cend(); }

private:
    std::vector<std::unique_ptr<TChannels>> items_;
    std::string prefixSymbols_ = TChannels::DefaultPrefixSymbols;
};

// A NAMES list as the owner is given it: each name with its highest mark only, as servers without
// multi-prefix send it, so a list that shows one mark per name reads the same either way.
std::string HighestMarkOnly(std::string_view names, std::string_view symbols);
