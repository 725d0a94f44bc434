#include "session/AutoNotices.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
const VortexClock::time_point t0 = VortexClock::time_point{} + 1000h;

TEST(AutoNotices, ABurstOfThreeThenOneEveryTwoSeconds)
{
    TAutoNotices out;
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(out.push({"#Kestrune", "line " + std::to_string(i), i % 2 ? "odd" : "even"}));
    // Lines no longer true go before they are sent.
    out.drop("odd");
    std::vector<std::pair<std::string, VortexClock::duration>> sent;
    VortexClock::time_point now = t0;
    while (const auto next = out.nextAt()) {
        now = std::max(now, *next);
        while (const auto line = out.take(now))
            sent.emplace_back(line->text, now - t0);
    }
    const std::vector<std::pair<std::string, VortexClock::duration>> expected = {
        {"line 0", 0s}, {"line 2", 0s}, {"line 4", 0s}, {"line 6", 2s}};
    EXPECT_EQ(sent, expected);
    // Over the next minute the pace holds to one line every 2 s however much waits: at 4 s, 6 s ... 60 s.
    for (int i = 0; i < 60; ++i)
        out.push({"x", "more", ""});
    std::size_t inMinute = 0;
    for (auto t = now; t < now + 60s; t += 100ms)
        while (out.take(t))
            ++inMinute;
    EXPECT_EQ(inMinute, 29u);
}

TEST(AutoNotices, WhatWaitsIsBounded)
{
    TAutoNotices out;
    for (std::size_t i = 0; i < TAutoNotices::kMostWaiting; ++i)
        ASSERT_TRUE(out.push({"x", "y", ""}));
    EXPECT_FALSE(out.push({"x", "y", ""}));
    EXPECT_EQ(out.waiting(), TAutoNotices::kMostWaiting);
}

} // namespace
