// An activity the application publishes to the system while the viewer does something it can hand
// over (watching a video): its type, the external media content id, and whether it is the current
// one. At most one activity is current; becoming current replaces the previous one; an invalidated
// activity is no longer current and cannot become current again. Whether the system takes the
// external media content id at all is the device's setting (fnd::Device::supportsUserActivities).
//
// Each step is a "user-activity" trace event: {"what": "current"} when the activity becomes current
// and {"what": "invalidated"} when a valid activity is invalidated, both with its "type" and "id".
// Main thread only.
#pragma once

#include <memory>
#include <string>

namespace ui {

class PublishedUserActivity : public std::enable_shared_from_this<PublishedUserActivity> {
public:
    explicit PublishedUserActivity(std::string activityType)
        : m_activityType(std::move(activityType))
    {
    }

    const std::string& activityType() const { return m_activityType; }
    // The system takes the external media content id of activities (the device's setting).
    static bool supportsExternalMediaContentIdentifier();
    const std::string& externalMediaContentIdentifier() const { return m_externalMediaContentIdentifier; }
    void setExternalMediaContentIdentifier(std::string identifier) { m_externalMediaContentIdentifier = std::move(identifier); }

    void becomeCurrent();
    void invalidate();
    bool isValid() const { return m_valid; }
    bool isCurrent() const;

    // The current activity, if any.
    static std::shared_ptr<PublishedUserActivity> currentActivity();

private:
    void trace(const char* what) const;

    std::string m_activityType;
    std::string m_externalMediaContentIdentifier;
    bool m_valid = true;
};

} // namespace ui
