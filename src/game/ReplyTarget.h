#pragma once
// Whom an automatic answer may go to, and how many.

#include <cstddef>
#include <string>

// Profile replies in any half minute, one per asker at most (the join handler's TReplyBudget).
inline constexpr std::size_t kProfileRepliesPerWindow = 5;

// A received nickname we may send to: one target, never a channel. A ',' would make the server send
// to several targets, and '#', '&', '+' or '!' in front names a channel.
bool IsReplyTarget(const std::string& nick);
