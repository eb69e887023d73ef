// The device the application believes it runs on: a phone or a tablet, chosen at start (the runner's
// --device, or a test), with the model, system, screen and identifiers that the platform reports for
// such a device. The advertising identifier, its tracking flag and the radio access technology are
// settings of the device that tests and the runner change through setters, and so is whether the
// system takes the user activities the application publishes.
//
// The identifier for vendor is drawn once and kept in a small file under the data directory, so it
// stays the same across launches. Thread-safe.
#pragma once

#include "platform/graphics/Geometry.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace fnd {

enum class UserInterfaceIdiom {
    Phone = 0,
    Pad = 1,
};

// Radio access technologies, as the telephony network information names them.
inline constexpr std::string_view CTRadioAccessTechnologyGPRS = "CTRadioAccessTechnologyGPRS";
inline constexpr std::string_view CTRadioAccessTechnologyEdge = "CTRadioAccessTechnologyEdge";
inline constexpr std::string_view CTRadioAccessTechnologyWCDMA = "CTRadioAccessTechnologyWCDMA";
inline constexpr std::string_view CTRadioAccessTechnologyHSDPA = "CTRadioAccessTechnologyHSDPA";
inline constexpr std::string_view CTRadioAccessTechnologyHSUPA = "CTRadioAccessTechnologyHSUPA";
inline constexpr std::string_view CTRadioAccessTechnologyCDMA1x = "CTRadioAccessTechnologyCDMA1x";
inline constexpr std::string_view CTRadioAccessTechnologyCDMAEVDORev0 = "CTRadioAccessTechnologyCDMAEVDORev0";
inline constexpr std::string_view CTRadioAccessTechnologyCDMAEVDORevA = "CTRadioAccessTechnologyCDMAEVDORevA";
inline constexpr std::string_view CTRadioAccessTechnologyCDMAEVDORevB = "CTRadioAccessTechnologyCDMAEVDORevB";
inline constexpr std::string_view CTRadioAccessTechnologyeHRPD = "CTRadioAccessTechnologyeHRPD";
inline constexpr std::string_view CTRadioAccessTechnologyLTE = "CTRadioAccessTechnologyLTE";

inline constexpr std::string_view kDeviceZeroUUIDString = "00000000-0000-0000-0000-000000000000";

class Device {
public:
    static Device& currentDevice();

    UserInterfaceIdiom userInterfaceIdiom() const;
    // The screen follows: screenBounds() and screenScale() answer that device's bounds and scale.
    void setUserInterfaceIdiom(UserInterfaceIdiom idiom);
    bool isPad() const { return userInterfaceIdiom() == UserInterfaceIdiom::Pad; }

    // "iPhone" or "iPad", as the platform names the device's model.
    std::string model() const;
    std::string systemName() const; // "iOS"
    std::string systemVersion() const; // "17.5" unless set
    void setSystemVersion(std::string version);
    // The Foundation framework's version number that ships with the system version, as the
    // platform's NSFoundationVersionNumber gives it (7.1: 1047.25, 8.0: 1140.11, 9.0: 1240.1,
    // 10.0: 1348.0, later majors higher still).
    double foundationVersionNumber() const;

    // Upper-case UUID text, drawn on first use and kept in <data dir>/Library/identifierForVendor.
    std::string identifierForVendor();
    // Where identifierForVendor() keeps its value.
    static std::filesystem::path identifierForVendorPath();

    // Points; phone 375 x 667 unless set, tablet 1024 x 768 (landscape).
    gfx::Rect screenBounds() const;
    // A phone with another screen (the 320 x 568 one of the smaller models, say); choosing the
    // device starts over with its default screen.
    void setPhoneScreenSize(gfx::Size size);
    // Pixels per point: the device's own (nativeScreenScale) from the moment it is chosen, unless
    // set. Named images, image contexts and snapshots are drawn at this scale.
    double screenScale() const;
    void setScreenScale(double scale);
    // The phone and the tablet both have 2x screens.
    static constexpr double nativeScreenScale(UserInterfaceIdiom) { return 2; }

    // The advertising identifier's UUID text: all zeros until set. Tracking is off until set.
    std::string advertisingIdentifier() const;
    bool isAdvertisingTrackingEnabled() const;
    void setAdvertisingIdentifier(std::string uuid, bool trackingEnabled);

    // The current radio access technology (one of the constants above), or nothing (no cellular
    // radio, or none known).
    std::optional<std::string> currentRadioAccessTechnology() const;
    void setCurrentRadioAccessTechnology(std::optional<std::string> technology);

    // The system takes published user activities with an external media content id (its TV-provider
    // integration); on unless set.
    bool supportsUserActivities() const;
    void setSupportsUserActivities(bool supported);

    // Back to a phone with every setting at its default (tests start from here). The identifier
    // for vendor stays in its file.
    void reset();

private:
    Device() = default;

    mutable std::mutex m_mutex;
    UserInterfaceIdiom m_idiom = UserInterfaceIdiom::Phone;
    std::string m_systemVersion = "17.5";
    double m_screenScale = nativeScreenScale(UserInterfaceIdiom::Phone);
    std::optional<gfx::Size> m_phoneScreenSize;
    std::string m_advertisingIdentifier { kDeviceZeroUUIDString };
    bool m_advertisingTrackingEnabled = false;
    std::optional<std::string> m_radioAccessTechnology;
    bool m_supportsUserActivities = true;
    std::optional<std::string> m_identifierForVendor;
    std::filesystem::path m_identifierForVendorPath; // the file m_identifierForVendor came from
};

} // namespace fnd
