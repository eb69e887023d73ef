// The ad-service wrapper: the one door of the application to the video-ad decisioning client. It
// owns the client's manager (network id and ad server from the configuration), keeps the current
// show's ad section value with its availability flag, announces their changes, and makes the ad
// contexts of the two kinds of ads: site-section (display) contexts for the sponsor slots and video
// contexts for the on-demand player.
//
// The show value is set from outside: the on-demand player screen and the show page reset it and
// set it from the video information's "cshowFreeWheelId", or mark it unavailable when none will
// come. "-1" stands for a show value that a player gave up waiting for.
//
// Notifications go to the default notification center synchronously, object the wrapper, no
// payload: "kFreeWheelCShowAvailable" from every setFreeWheelCShow (also an empty or absent value),
// "kFreeWheelCShowUnavailable" from every setFreeWheelCShowUnavailable (either value), so also from
// resetFreeWheelSection and from the wrapper's creation.
//
// A video context carries the given site section, or else the section of the context made last
// (`currentSectionId`: a show page's or the schedule's sponsor), or none before any. Main thread
// only.
#pragma once

#include "platform/sdk/AdDecisioning.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ui {
class ViewController;
}

inline constexpr std::string_view kFreeWheelCShowAvailable = "kFreeWheelCShowAvailable";
inline constexpr std::string_view kFreeWheelCShowUnavailable = "kFreeWheelCShowUnavailable";
// The show value of a player that stopped waiting for one.
inline constexpr std::string_view kFreeWheelCShowGivenUp = "-1";

class CRVNFreeWheelAdManager {
public:
    // Created on first use; lives for the process.
    static CRVNFreeWheelAdManager& sharedManager();

    // The application uses sharedManager(); a test may make a wrapper of its own. Resets the show
    // value (posting "kFreeWheelCShowUnavailable") and creates the client's manager.
    CRVNFreeWheelAdManager();
    CRVNFreeWheelAdManager(const CRVNFreeWheelAdManager&) = delete;
    CRVNFreeWheelAdManager& operator=(const CRVNFreeWheelAdManager&) = delete;

    // Registers the client's linear-ad and interactive-ad renderers, in that order, logging one
    // line for each. Once, at process start.
    static void registerAdRenderers();

    const std::shared_ptr<sdk::AdManager>& adManager() const { return m_adManager; }
    void setAdManager(std::shared_ptr<sdk::AdManager> manager) { m_adManager = std::move(manager); }

    const std::optional<std::string>& freeWheelCShow() const { return m_freeWheelCShow; }
    void setFreeWheelCShow(std::optional<std::string> show);
    // The show value from a video information dictionary (CRVNVideoInfo): its "cshowFreeWheelId"
    // text, none when it has none; announced like setFreeWheelCShow.
    void setFreeWheelCShowFromVideoInfo(const nlohmann::json& videoInfo);
    bool freeWheelCShowUnavailable() const { return m_freeWheelCShowUnavailable; }
    void setFreeWheelCShowUnavailable(bool unavailable);
    // Forgets the show value and clears the flag (posting "kFreeWheelCShowUnavailable").
    void resetFreeWheelSection();

    // The site section of the most recent display context.
    const std::optional<std::string>& currentSectionId() const { return m_currentSectionId; }
    void setCurrentSectionId(std::optional<std::string> sectionId) { m_currentSectionId = std::move(sectionId); }

    // The screen that presents the ads' click-through pages.
    void setCurrentViewController(std::weak_ptr<ui::ViewController> controller);

    // A context for a site-section (display) request of that section, which becomes the current one.
    std::shared_ptr<sdk::AdContext> generateAdContextWithSectionId(const std::string& sectionId);
    // A context for a video-ad request: the given section, else the show's (none without a show
    // value), and the nine key-values of the request, "auth" and "accesslevel" the access level.
    std::shared_ptr<sdk::AdContext> generateVideoAdContextWithSectionId(const std::optional<std::string>& sectionId, const std::string& accessLevel);

private:
    std::shared_ptr<sdk::AdContext> makeContext(const std::optional<std::string>& sectionId) const;

    std::shared_ptr<sdk::AdManager> m_adManager;
    std::optional<std::string> m_freeWheelCShow;
    bool m_freeWheelCShowUnavailable = false;
    std::optional<std::string> m_currentSectionId;
};
