// Published user activities: which one is current, the trace lines of their steps, and the device
// setting that says whether the system takes them.
#include "platform/foundation/Device.h"
#include "platform/foundation/TraceEvents.h"
#include "platform/ui/PublishedUserActivity.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

// Records user-activity trace events as text while activities become current and are invalidated,
// then compares the text with the expected sequence. Setup installs the sink before a test makes
// its first activity, so every step a test takes can reach the recorded lines. The current
// activity and the device setting are reached through static calls rather than the fixture, so
// teardown clears both for the next test.
class PublishedUserActivityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fnd::setTraceEventSink([this](std::string_view event, const nlohmann::json& payload) {
            if (event == "user-activity")
                lines.push_back(payload["what"].get<std::string>() + " " + payload["type"].get<std::string>() + " " + payload["id"].get<std::string>());
        });
    }
    void TearDown() override
    {
        // The sink captures this fixture, so it is replaced before the fixture is destroyed. Doing
        // it first also keeps the invalidation below out of the recorded lines.
        fnd::setTraceEventSink({});
        // Null when the test has already invalidated its last current activity.
        if (auto current = ui::PublishedUserActivity::currentActivity())
            current->invalidate();
        fnd::Device::currentDevice().reset();
    }

    static std::shared_ptr<ui::PublishedUserActivity> activity(const std::string& type, const std::string& id)
    {
        auto made = std::make_shared<ui::PublishedUserActivity>(type);
        made->setExternalMediaContentIdentifier(id);
        return made;
    }

    std::vector<std::string> lines;
};

TEST_F(PublishedUserActivityTest, EachStepIsTracedOnceAndAnInvalidatedActivityStaysOut)
{
    auto show = activity("com.quillmere.app.show", "QMS100");
    auto movie = activity("com.quillmere.app.movie", "qm5002");
    show->becomeCurrent();
    movie->becomeCurrent(); // replaces the show, which stays valid
    EXPECT_FALSE(show->isCurrent());
    EXPECT_TRUE(show->isValid());
    EXPECT_EQ(ui::PublishedUserActivity::currentActivity(), movie);

    show->invalidate(); // not current: the movie stays
    show->invalidate(); // already invalid: nothing more
    show->becomeCurrent(); // an invalidated activity cannot come back
    EXPECT_EQ(ui::PublishedUserActivity::currentActivity(), movie);

    movie->invalidate();
    EXPECT_EQ(ui::PublishedUserActivity::currentActivity(), nullptr);
    // Six calls give four lines: the show's second invalidate and its late becomeCurrent add none,
    // and being replaced by the movie is not traced as a step of the show.
    EXPECT_EQ(lines, (std::vector<std::string> { "current com.quillmere.app.show QMS100", "current com.quillmere.app.movie qm5002",
                         "invalidated com.quillmere.app.show QMS100", "invalidated com.quillmere.app.movie qm5002" }));
}

TEST_F(PublishedUserActivityTest, TheDeviceSaysWhetherTheSystemTakesActivitiesOnUnlessSet)
{
    auto& device = fnd::Device::currentDevice();
    EXPECT_TRUE(ui::PublishedUserActivity::supportsExternalMediaContentIdentifier());
    device.setSupportsUserActivities(false);
    EXPECT_FALSE(ui::PublishedUserActivity::supportsExternalMediaContentIdentifier());
    // Reset drops the false set above, so support reads true again; teardown relies on the same
    // effect.
    device.reset();
    EXPECT_TRUE(ui::PublishedUserActivity::supportsExternalMediaContentIdentifier());
}

} // namespace
