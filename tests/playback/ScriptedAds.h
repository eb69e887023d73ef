// Scripted stand-ins of the ad client for the session controller's tests: ads, slots and a
// context whose state moves only when the test says so, recording what the controller asks of them.
#pragma once

#include "platform/sdk/AdDecisioning.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace adtest {

// An ad whose length, rendition and click URLs are fixed when it is made. Time does not pass for
// it: a test sets the playhead itself and reads the number of clicks.
class ScriptedAd : public sdk::AdInstance {
public:
    ScriptedAd(uint64_t id, double duration, std::optional<sdk::AdRendition> rendition = std::nullopt, std::vector<std::string> clicks = {})
        : m_id(id)
        , m_duration(duration)
        , m_rendition(std::move(rendition))
        , m_clicks(std::move(clicks))
    {
    }
    uint64_t uniqueId() const override { return m_id; }
    // Derived from the ad's id so that the two always differ: ad 7 has creative 1007, and code
    // that mixes them up is caught.
    uint64_t creativeId() const override { return m_id + 1000; }
    double duration() const override { return m_duration; }
    double playheadTime() const override { return playhead; }
    const std::optional<sdk::AdRendition>& primaryCreativeRendition() const override { return m_rendition; }
    const std::vector<std::string>& clickThroughURLs() const override { return m_clicks; }
    // Counts the click and opens nothing, not even when click URLs were given.
    void defaultClick() override { ++clicks; }
    double playhead = 0;
    int clicks = 0;

private:
    uint64_t m_id;
    double m_duration;
    std::optional<sdk::AdRendition> m_rendition;
    std::vector<std::string> m_clicks;
};

// A slot that never advances by itself. Playing it selects the first ad; moving to the next ad, or
// past the last, is done by the test through the current index and the playhead.
class ScriptedSlot : public sdk::AdSlot {
public:
    ScriptedSlot(std::string id, sdk::AdTimePositionClass kind, std::vector<std::shared_ptr<sdk::AdInstance>> ads, double position = 0)
        : m_id(std::move(id))
        , m_kind(kind)
        , m_position(position)
        , m_ads(std::move(ads))
    {
    }
    const std::string& customId() const override { return m_id; }
    sdk::AdTimePositionClass timePositionClass() const override { return m_kind; }
    double timePosition() const override { return m_position; }
    // Summed from the ads at each call: ads of 15 and 30 s give 45, and a slot without ads gives
    // 0.
    double totalDuration() const override
    {
        double total = 0;
        for (const auto& ad : m_ads)
            total += ad->duration();
        return total;
    }
    double playheadTime() const override { return playhead; }
    const std::vector<std::shared_ptr<sdk::AdInstance>>& adInstances() const override { return m_ads; }
    std::shared_ptr<sdk::AdInstance> currentAdInstance() const override
    {
        // Null outside the list: with two ads, -1 (not yet played) and 2 (past the last) both give
        // no ad. The sign is checked before the cast, which would turn -1 into a huge index.
        return current >= 0 && current < static_cast<long>(m_ads.size()) ? m_ads[static_cast<size_t>(current)] : nullptr;
    }
    void play() override
    {
        ++plays;
        // A second play starts at the first ad again. In an empty slot the index is 0 too, but
        // there is still no current ad.
        current = 0;
    }
    // Only counted: the current ad and the playhead stay as they were until the test changes them.
    void stop() override { ++stops; }
    void preload() override {}
    void pause() override { ++pauses; }
    void resume() override { ++resumes; }
    std::shared_ptr<ui::View> slotBase() const override { return nullptr; }

    int plays = 0;
    int stops = 0;
    int pauses = 0;
    int resumes = 0;
    long current = -1;
    double playhead = 0;

private:
    std::string m_id;
    sdk::AdTimePositionClass m_kind;
    double m_position;
    std::vector<std::shared_ptr<sdk::AdInstance>> m_ads;
};

// Takes the whole setup of a request and keeps none of it. What it answers comes from the slots
// the test puts in, and what it records is the video states and timeline requests.
class ScriptedContext : public sdk::AdContext {
public:
    void setProfile(std::string_view, std::optional<std::string>, std::optional<std::string>, std::optional<std::string>) override {}
    void setSiteSection(std::string_view, int, uint64_t, uint64_t, std::string_view) override {}
    void addKeyValue(std::string_view, std::string_view) override {}
    void setParameter(std::string_view, std::string_view, int) override {}
    // Has no value even for a name that was set before, because setting a parameter stores
    // nothing.
    std::optional<std::string> parameter(std::string_view) const override { return std::nullopt; }
    void setVideoAsset(std::string_view, int, double, int, std::optional<std::string>, bool, uint64_t, uint64_t, std::string_view) override {}
    void setVideoDisplayBase(std::weak_ptr<ui::View>) override {}
    void loadExtension(std::string_view) override {}
    void setVisitor(std::string_view, std::string_view, uint64_t, std::string_view) override {}
    void addSiteSectionNonTemporalSlot(std::string_view, std::optional<std::string>, unsigned, unsigned, std::optional<std::string>, bool, int,
        std::optional<std::string>, std::optional<std::string>, std::vector<std::string>) override
    {
    }
    // Sends nothing and announces no reply, so the test must fill the slots and report the answer
    // itself.
    void submitRequest(double) override {}
    nlohmann::json requestDescription() const override { return nlohmann::json::object(); }
    std::optional<std::string> transactionId() const override { return "t-9"; }
    // Keeps the order in which the test added the slots and shares them, so plays and stops made
    // through the result show in the test's own objects.
    std::vector<std::shared_ptr<sdk::AdSlot>> slotsByTimePositionClass(sdk::AdTimePositionClass kind) const override
    {
        std::vector<std::shared_ptr<sdk::AdSlot>> found;
        for (const auto& slot : slots)
            if (slot->timePositionClass() == kind)
                found.push_back(slot);
        return found;
    }
    // With two slots of the same id the first one added is found.
    std::shared_ptr<sdk::AdSlot> slotByCustomId(std::string_view id) const override
    {
        for (const auto& slot : slots)
            if (slot->customId() == id)
                return slot;
        return nullptr;
    }
    size_t replySize() const override { return 0; }
    void setVideoState(sdk::AdVideoState state) override { states.push_back(state); }
    // Written down in the order of the calls; no slot is paused or resumed by it.
    void requestTimelinePause() override { timeline.push_back("pause"); }
    void requestTimelineResume() override { timeline.push_back("resume"); }
    void closeInAppView() override {}

    // Held by their scripted type so that a test can reach the counters and the current index,
    // which the interface does not offer.
    std::vector<std::shared_ptr<ScriptedSlot>> slots;
    std::vector<sdk::AdVideoState> states;
    std::vector<std::string> timeline;
};

} // namespace adtest
