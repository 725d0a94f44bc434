#pragma once
// The registry of joined channels: topic, key, limit and the users with their operator and voice flags.
// Fed only by server lines; the owner reads it and empties it when the connection closes.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct TUser {
    std::string Nick;
    bool IsOp = false;
    bool IsVoice = false;
    bool operator==(const TUser&) const = default;
};

class TChannels {
public:
    std::string Name;
    std::string Topic;
    std::string TopicSetBy;
    std::string Key;
    std::vector<TUser> Users; // operators, then voiced, then the rest; ties by nickname ignoring case
    std::int32_t Limit = 0;
    std::int32_t Index = 0;

    void SetName(std::string value) { Name = std::move(value); }
    void SetTopic(std::string value) { Topic = std::move(value); }
    void SetTopicSetBy(std::string value) { TopicSetBy = std::move(value); }
    void SetKey(std::string value) { Key = std::move(value); }
    void SetLimit(std::int32_t value) { Limit = value; }
    void SetIndex(std::int32_t value) { Index = value; }

    // Names separated by blanks or commas, each with an optional '@' or '+'; users already present are
    // added again, as servers repeat them.
    void AddNames(std::string_view text);
    void AddUser(std::string_view name);
    bool HasUser(std::string_view nick) const; // exact
    void RemoveUser(std::string_view nick);    // every user of that exact nickname
    void RenameUser(std::string_view oldNick, std::string_view newNick);
    void SetUserMode(std::string_view nick, char letter, bool on); // 'o' or 'v'; nick ignoring case

private:
    void insertUser(TUser user);
    bool sorted_ = true; // renames and mode changes do not re-sort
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
    TChannels& Add(std::string_view name); // Name and Index filled
    void Delete(int index);
    void Clear();

    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.cbegin(); }
    auto end() const { return items_.cend(); }

private:
    std::vector<std::unique_ptr<TChannels>> items_;
};
