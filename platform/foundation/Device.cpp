/*
 * Holds the settings of the one process-wide device, guarded by a single mutex. That mutex is not
 * recursive, so methods that build on a locking accessor, such as foundationVersionNumber() and
 * screenBounds(), call it while they hold no lock. identifierForVendor() reads its file, or draws
 * and stores a new value, and then answers from memory while the data directory stays the same.
 */
#include "platform/foundation/Device.h"

#include "platform/foundation/DataDirectory.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UUID.h"

#include <fstream>
#include <system_error>

namespace fnd {

namespace {

// The line is parsed and rendered again rather than returned as read, so text that is no UUID
// counts as no identifier and the caller draws a new one.
std::optional<std::string> readIdentifier(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::string text;
    if (!in || !std::getline(in, text))
        return std::nullopt;
    auto uuid = UUID::fromString(text);
    if (!uuid)
        return std::nullopt;
    return uuid->uuidString();
}

// Written to a temporary file and renamed, so a crash never leaves half an identifier.
bool writeIdentifier(const std::filesystem::path& path, const std::string& identifier)
{
    // A failure to create the folder is not checked separately, because opening the temporary file
    // then fails too; rename() sets the code anew.
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    auto temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << identifier << '\n';
        // Flushing brings buffered write errors to light before the rename, so a partly written
        // file does not replace a good one.
        if (!out.flush())
            return false;
    }
    std::filesystem::rename(temporary, path, error);
    return !error;
}

} // namespace

Device& Device::currentDevice()
{
    static Device device;
    return device;
}

UserInterfaceIdiom Device::userInterfaceIdiom() const
{
    std::lock_guard lock(m_mutex);
    return m_idiom;
}

// Choosing an idiom discards earlier screen overrides, even when it is the same one, so a custom
// scale or phone size has to be set afterwards.
void Device::setUserInterfaceIdiom(UserInterfaceIdiom idiom)
{
    std::lock_guard lock(m_mutex);
    m_idiom = idiom;
    m_screenScale = nativeScreenScale(idiom);
    m_phoneScreenSize.reset();
}

std::string Device::model() const { return isPad() ? "iPad" : "iPhone"; }

std::string Device::systemName() const { return "iOS"; }

std::string Device::systemVersion() const
{
    std::lock_guard lock(m_mutex);
    return m_systemVersion;
}

double Device::foundationVersionNumber() const
{
    const std::string version = systemVersion();
    // Only the leading digits count: "17.5" gives 17 and so 1348 + 100 * 7 = 2048. Text without
    // leading digits leaves 0, which falls in the oldest group.
    int major = 0;
    for (char c : version) {
        if (c < '0' || c > '9')
            break;
        major = major * 10 + (c - '0');
        // Ends long runs of digits before the int can overflow.
        if (major > 1000)
            break;
    }
    if (major <= 7)
        return 1047.25;
    if (major == 8)
        return 1140.11;
    if (major == 9)
        return 1240.1;
    // 10.0 is 1348.0; each later major release raised the number by about a hundred.
    return 1348.0 + 100.0 * static_cast<double>(major - 10);
}

void Device::setSystemVersion(std::string version)
{
    std::lock_guard lock(m_mutex);
    m_systemVersion = std::move(version);
}

std::filesystem::path Device::identifierForVendorPath()
{
    return applicationDataDirectory() / "Library" / "identifierForVendor";
}

std::string Device::identifierForVendor()
{
    // Held through the file work, so two threads asking for the first time cannot draw different
    // identifiers.
    std::lock_guard lock(m_mutex);
    auto path = identifierForVendorPath();
    // The value in memory counts only for the file it came from; after the data directory moves,
    // the new location is read.
    if (m_identifierForVendor && m_identifierForVendorPath == path)
        return *m_identifierForVendor;
    auto identifier = readIdentifier(path);
    if (!identifier) {
        identifier = UUID::create().uuidString();
        // Without the file the identifier still holds for this run; it changes on the next launch.
        if (!writeIdentifier(path, *identifier))
            logMessage("Device: cannot store the identifier for vendor in " + path.string());
    }
    m_identifierForVendor = identifier;
    m_identifierForVendorPath = path;
    return *identifier;
}

gfx::Rect Device::screenBounds() const
{
    // isPad() locks the mutex itself, so it has to run before the lock below. The tablet ignores a
    // phone size that was set.
    if (isPad())
        return { 0, 0, 1024, 768 };
    std::lock_guard lock(m_mutex);
    return { { 0, 0 }, m_phoneScreenSize.value_or(gfx::Size { 375, 667 }) };
}

void Device::setPhoneScreenSize(gfx::Size size)
{
    std::lock_guard lock(m_mutex);
    m_phoneScreenSize = size;
}

double Device::screenScale() const
{
    std::lock_guard lock(m_mutex);
    return m_screenScale;
}

void Device::setScreenScale(double scale)
{
    std::lock_guard lock(m_mutex);
    m_screenScale = scale;
}

std::string Device::advertisingIdentifier() const
{
    std::lock_guard lock(m_mutex);
    return m_advertisingIdentifier;
}

bool Device::isAdvertisingTrackingEnabled() const
{
    std::lock_guard lock(m_mutex);
    return m_advertisingTrackingEnabled;
}

void Device::setAdvertisingIdentifier(std::string uuid, bool trackingEnabled)
{
    std::lock_guard lock(m_mutex);
    m_advertisingIdentifier = std::move(uuid);
    m_advertisingTrackingEnabled = trackingEnabled;
}

std::optional<std::string> Device::currentRadioAccessTechnology() const
{
    std::lock_guard lock(m_mutex);
    return m_radioAccessTechnology;
}

void Device::setCurrentRadioAccessTechnology(std::optional<std::string> technology)
{
    std::lock_guard lock(m_mutex);
    m_radioAccessTechnology = std::move(technology);
}

bool Device::supportsUserActivities() const
{
    std::lock_guard lock(m_mutex);
    return m_supportsUserActivities;
}

void Device::setSupportsUserActivities(bool supported)
{
    std::lock_guard lock(m_mutex);
    m_supportsUserActivities = supported;
}

void Device::reset()
{
    std::lock_guard lock(m_mutex);
    m_idiom = UserInterfaceIdiom::Phone;
    m_systemVersion = "17.5";
    m_screenScale = nativeScreenScale(UserInterfaceIdiom::Phone);
    m_phoneScreenSize.reset();
    m_advertisingIdentifier = std::string(kDeviceZeroUUIDString);
    m_advertisingTrackingEnabled = false;
    m_radioAccessTechnology.reset();
    m_supportsUserActivities = true;
    // Drops only the copy in memory; the next identifierForVendor() reads the same UUID back from
    // an intact file.
    m_identifierForVendor.reset();
    m_identifierForVendorPath.clear();
}

} // namespace fnd
