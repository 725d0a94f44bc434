/*
 * Looks up, adds and removes nicknames in a list the caller owns; all three go through one search,
 * so they agree on which entries count as the same name.
 */
#include "session/IgnoreList.h"

#include "irc/VortexCommon.h"
#include "platform/TextBytes.h"

#include <algorithm>

namespace {

auto Matching(const TStringList& list, const std::string& nick)
{
    // Every channel line asks, and the list is mostly empty.
    if (list.empty()) return list.end();
    const QString wanted = FromWire(nick);
    // The second comparison is on decoded text, where Qt also folds the case of letters beyond
    // ASCII.
    return std::find_if(list.begin(), list.end(), [&](const std::string& entry) {
        return SameText(entry, nick) || FromWire(entry).compare(wanted, Qt::CaseInsensitive) == 0;
    });
}

} // namespace

bool IsIgnored(const TStringList& ignoreList, const std::string& nick)
{
    return Matching(ignoreList, nick) != ignoreList.end();
}

bool AddIgnored(TStringList& ignoreList, const std::string& nick)
{
    if (IsIgnored(ignoreList, nick)) return false;
    ignoreList.push_back(nick);
    return true;
}

bool RemoveIgnored(TStringList& ignoreList, const std::string& nick)
{
    auto it = Matching(ignoreList, nick);
    if (it == ignoreList.end()) return false;
    // Later duplicates stay, and the nickname then still counts as ignored.
    ignoreList.erase(it);
    return true;
}
