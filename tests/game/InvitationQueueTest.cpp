#include "game/InvitationQueue.h"
#include "game/ReplyTarget.h"
#include "irc/VortexPacing.h"
#include "session/AnswerWait.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::seconds;
using Outcome = InvitationQueue::Outcome;

const Clock::time_point t0{};

TEST(InvitationQueue, KeepsAFewNewestPerSenderAndDropsTheRest)
{
    InvitationQueue q;
    EXPECT_EQ(q.offer("alice", "a1", t0), Outcome::Queued);
    EXPECT_EQ(q.offer("bob", "b1", t0 + seconds(1)), Outcome::Queued);
    // The newest of one sender takes the place of the older one, in its turn; letter case is no
    // other sender.
    EXPECT_EQ(q.offer("ALICE", "a2", t0 + seconds(2)), Outcome::Replaced);
    EXPECT_EQ(q.offer("carol", "c1", t0 + seconds(3)), Outcome::Queued);
    // Alice, bob and carol fill the queue, because the replacement used no extra slot. A fourth
    // sender is turned away rather than pushing out somebody who waits.
    EXPECT_EQ(q.offer("dave", "d1", t0 + seconds(4)), Outcome::DroppedFull);
    ASSERT_EQ(q.size(), InvitationQueue::kCapacity);

    auto next = q.take();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->sender, "ALICE");
    EXPECT_EQ(next->content, "a2");
    EXPECT_EQ(q.take()->content, "b1");
    EXPECT_EQ(q.offer("dave", "d2", t0 + seconds(5)), Outcome::Queued);
    EXPECT_EQ(q.take()->content, "c1");
    EXPECT_EQ(q.take()->content, "d2");
    EXPECT_FALSE(q.take());
}

TEST(InvitationQueue, ASenderFasterThanAnyoneCouldAnswerIsHeld)
{
    InvitationQueue q;
    for (int i = 0; i < InvitationQueue::kBurst; ++i)
        EXPECT_NE(q.offer("mallory", "m", t0 + seconds(i)), Outcome::HoldStarted) << i;
    EXPECT_EQ(q.offer("bob", "b", t0 + seconds(3)), Outcome::Queued);
    // One more within the window: held, and the waiting one of that sender goes too.
    EXPECT_EQ(q.offer("mallory", "m", t0 + seconds(4)), Outcome::HoldStarted);
    EXPECT_EQ(q.size(), 1u);
    EXPECT_EQ(q.take()->sender, "bob");
    EXPECT_EQ(q.offer("Mallory", "m", t0 + seconds(30)), Outcome::DroppedOnHold);
    // After the hold the sender is heard again.
    EXPECT_EQ(q.offer("mallory", "m", t0 + seconds(4) + InvitationQueue::kHoldTime), Outcome::Queued);

    // Invitations spread out more than the window are no burst.
    InvitationQueue calm;
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(calm.offer("alice", "a", t0 + seconds(4 * i)), Outcome::Queued) << i;
        calm.take();
    }

    // A host who invites again after each answer, quicker than the window: each answered one no longer
    // counts.
    InvitationQueue answering;
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(answering.offer("host", "h", t0 + seconds(i)), Outcome::Queued) << i;
        answering.answered(*answering.take());
    }
    // Taken and asked but not answered yet, and replaced while waiting: those count.
    for (int i = 0; i < InvitationQueue::kBurst; ++i)
        EXPECT_NE(answering.offer("host", "h", t0 + seconds(20)), Outcome::HoldStarted) << i;
    ASSERT_TRUE(answering.take());
    EXPECT_EQ(answering.offer("host", "h", t0 + seconds(21)), Outcome::HoldStarted);
}

TEST(InvitationQueue, RemembersABoundedNumberOfSenders)
{
    InvitationQueue q;
    for (int i = 0; i < 100000; ++i)
        q.offer("nick" + std::to_string(i), "x", t0 + std::chrono::milliseconds(i));
    EXPECT_LE(q.rememberedSenders(), InvitationQueue::kMaxSenders);
    EXPECT_LE(q.size(), InvitationQueue::kCapacity);
    // Once they are all quiet for the window, nobody is remembered.
    q.offer("late", "x", t0 + seconds(1000));
    EXPECT_EQ(q.rememberedSenders(), 1u);
}

// Profile replies go by the engine's reply budget with the join handler's figures.
TEST(ReplyBudget, OncePerSenderPerHalfMinuteAndAFewInAll)
{
    constexpr std::size_t kInWindow = kProfileRepliesPerWindow;
    TReplyBudget b(TAnswerWait::kPatience, kInWindow);
    EXPECT_TRUE(b.take("alice", t0));
    EXPECT_FALSE(b.take("ALICE", t0 + seconds(29)));
    EXPECT_TRUE(b.take("alice", t0 + seconds(30)));

    TReplyBudget all(TAnswerWait::kPatience, kInWindow);
    std::size_t answered = 0;
    for (int i = 0; i < 1000; ++i)
        answered += all.take("nick" + std::to_string(i), t0 + std::chrono::milliseconds(i)) ? 1 : 0;
    EXPECT_EQ(answered, kInWindow);
    EXPECT_LE(all.remembered(), kInWindow);
    EXPECT_TRUE(all.take("someone", t0 + seconds(31)));
}

TEST(IsReplyTarget, OneNicknameNeverAChannel)
{
    struct Case {
        std::string nick;
        bool ok;
    };
    const Case cases[] = {
        {"alice", true},
        {"[bob]", true},
        {"a^b|c", true},
        {"", false},
        {"alice,#Kestrune", false},
        {"#Kestrune", false},
        {"&local", false},
        {"+modeless", false},
        {"!chan", false},
        {"al ice", false},
        {std::string("al\0ice", 6), false},
        {"al\rice", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsReplyTarget(c.nick), c.ok) << c.nick;
}

} // namespace
