#pragma once
// Membership in the ignore list: a whole entry equal to the nickname, ignoring letter case.

#include "lobby/TokenList.h"

#include <string>

bool IsIgnored(const TStringList& ignoreList, const std::string& nick);
// Appends nick unless it is listed already; true when it was added.
bool AddIgnored(TStringList& ignoreList, const std::string& nick);
// Removes the first entry matching nick; true when one was removed.
bool RemoveIgnored(TStringList& ignoreList, const std::string& nick);
