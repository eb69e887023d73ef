/*
 * Describes how a notification center calls its observers. Registration returns a token that owns
 * the observation: it lasts until the token is reset, replaced or destroyed, so the tests keep
 * tokens in variables they otherwise hardly use. Posting calls the matching observers before it
 * returns, in the order they registered. The trickier tests add, remove and post from inside a
 * running callback, recording the calls in a list whose order is then compared.
 */
#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::string_view kDidChange = "ExampleDidChangeNotification";
constexpr std::string_view kOther = "ExampleOtherNotification";

TEST(NotificationCenterTest, DeliversSynchronouslyInRegistrationOrderWithSenderAndUserInfo)
{
    fnd::NotificationCenter center;
    std::vector<std::string> calls;
    int sender = 0;
    auto first = center.addObserverForName(kDidChange, [&](const fnd::Notification& n) {
        EXPECT_EQ(n.name, kDidChange);
        // The sender is identified by its address alone; its value plays no part.
        EXPECT_EQ(n.object, &sender);
        EXPECT_EQ(n.userInfo.value("count", 0), 3);
        calls.push_back("first");
    });
    auto second = center.addObserverForName(kDidChange, [&](const fnd::Notification&) { calls.push_back("second"); });
    auto other = center.addObserverForName(kOther, [&](const fnd::Notification&) { calls.push_back("other"); });

    center.postNotificationName(kDidChange, &sender, { { "count", 3 } });

    // The list is complete as soon as the post returns, and the observer of the other name is not
    // in it.
    EXPECT_EQ(calls, (std::vector<std::string> { "first", "second" }));
}

TEST(NotificationCenterTest, FiltersBySenderWhenOneIsGiven)
{
    fnd::NotificationCenter center;
    int a = 0, b = 0;
    std::vector<std::string> calls;
    // A sender address limits the observer to posts from that object, while the null pointer of
    // the next one accepts any sender.
    auto fromA = center.addObserverForName(kDidChange, &a, [&](const fnd::Notification&) { calls.push_back("fromA"); });
    auto fromAnyone = center.addObserverForName(kDidChange, nullptr, [&](const fnd::Notification&) { calls.push_back("any"); });
    // Receives notifications of both names, which is why it records the name with each call.
    auto everything = center.addObserverForName("", nullptr, [&](const fnd::Notification& n) { calls.push_back("all:" + n.name); });

    center.postNotificationName(kDidChange, &b);
    center.postNotificationName(kDidChange, &a);
    center.postNotificationName(kOther);

    // The post from b skips the first observer, the post from a reaches all three, and the one
    // under the other name reaches only the last.
    EXPECT_EQ(calls, (std::vector<std::string> { "any", "all:" + std::string(kDidChange), "fromA", "any",
                         "all:" + std::string(kDidChange), "all:" + std::string(kOther) }));
}

TEST(NotificationCenterTest, DroppingTheTokenEndsTheObservation)
{
    fnd::NotificationCenter center;
    int calls = 0;
    {
        auto token = center.addObserverForName(kDidChange, [&](const fnd::Notification&) { ++calls; });
        center.postNotificationName(kDidChange);
        EXPECT_EQ(center.observerCount(), 1u);
    }
    center.postNotificationName(kDidChange);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(center.observerCount(), 0u);

    // Assigning a new registration to a token ends the old one.
    auto token = center.addObserverForName(kDidChange, [&](const fnd::Notification&) { calls += 10; });
    // The old registration goes with the assignment, so the next post adds 100 but not 10: 1 + 100
    // = 101.
    token = center.addObserverForName(kDidChange, [&](const fnd::Notification&) { calls += 100; });
    center.postNotificationName(kDidChange);
    EXPECT_EQ(calls, 101);
    EXPECT_EQ(center.observerCount(), 1u);
}

TEST(NotificationCenterTest, ObserverRemovedDuringAPostIsNotCalledAfterwards)
{
    fnd::NotificationCenter center;
    std::vector<std::string> calls;
    // Declared ahead of the first observer because its callback refers to this token, although the
    // registration comes later.
    std::optional<fnd::NotificationToken> second;
    auto first = center.addObserverForName(kDidChange, [&](const fnd::Notification&) {
        calls.push_back("first");
        second.reset(); // the next observer goes before its turn
    });
    second = center.addObserverForName(kDidChange, [&](const fnd::Notification&) { calls.push_back("second"); });
    // The token must exist before the callback can capture it, so it starts empty and is assigned
    // afterwards.
    fnd::NotificationToken self;
    self = center.addObserverForName(kDidChange, [&](const fnd::Notification&) {
        calls.push_back("self");
        self.reset(); // removes itself while running
    });

    center.postNotificationName(kDidChange);
    center.postNotificationName(kDidChange);

    // In the first post the second observer is gone before its turn, and the third runs once and
    // removes itself. Only the first is left for the second post.
    EXPECT_EQ(calls, (std::vector<std::string> { "first", "self", "first" }));
}

TEST(NotificationCenterTest, ObserverAddedDuringAPostWaitsForTheNextPost)
{
    fnd::NotificationCenter center;
    std::vector<std::string> calls;
    // Keeps the new tokens alive; a token dropped inside the callback would end its observation at
    // once.
    std::vector<fnd::NotificationToken> added;
    auto adder = center.addObserverForName(kDidChange, [&](const fnd::Notification&) {
        calls.push_back("adder");
        added.push_back(center.addObserverForName(kDidChange, [&](const fnd::Notification&) { calls.push_back("added"); }));
    });

    center.postNotificationName(kDidChange);
    EXPECT_EQ(calls, (std::vector<std::string> { "adder" }));
    center.postNotificationName(kDidChange);
    // The second post reaches the observer added during the first. It also adds another one, which
    // again has to wait.
    EXPECT_EQ(calls, (std::vector<std::string> { "adder", "adder", "added" }));
}

TEST(NotificationCenterTest, ObserverMayPostAgainAndTheNestedPostIsDeliveredFirst)
{
    fnd::NotificationCenter center;
    std::vector<std::string> calls;
    auto outer = center.addObserverForName(kDidChange, [&](const fnd::Notification&) {
        calls.push_back("outer-1");
        // This post completes before the callback returns, so "nested" comes before the remaining
        // observer of the outer post.
        center.postNotificationName(kOther);
    });
    auto nested = center.addObserverForName(kOther, [&](const fnd::Notification&) { calls.push_back("nested"); });
    auto later = center.addObserverForName(kDidChange, [&](const fnd::Notification&) { calls.push_back("outer-2"); });

    center.postNotificationName(kDidChange);

    EXPECT_EQ(calls, (std::vector<std::string> { "outer-1", "nested", "outer-2" }));
}

TEST(NotificationCenterTest, TokenOutlivingItsCenterIsHarmless)
{
    // Declared outside the block so that it is still there after the center has been destroyed.
    fnd::NotificationToken token;
    {
        fnd::NotificationCenter center;
        token = center.addObserverForName(kDidChange, [](const fnd::Notification&) {});
    }
    token.reset();
    EXPECT_FALSE(token.isActive());
}

TEST(NotificationCenterTest, DefaultCenterIsShared)
{
    int calls = 0;
    // This center outlives the test, and the callback refers to a local variable. The token ends
    // the observation when the test returns, so no later post can reach that variable.
    auto token = fnd::NotificationCenter::defaultCenter().addObserverForName(kDidChange, [&](const fnd::Notification&) { ++calls; });
    fnd::NotificationCenter::defaultCenter().postNotificationName(kDidChange);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(&fnd::NotificationCenter::defaultCenter(), &fnd::NotificationCenter::defaultCenter());
}

} // namespace
