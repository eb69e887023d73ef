#include "platform/foundation/Device.h"

#include "platform/foundation/DataDirectory.h"
#include "platform/foundation/Log.h"

#include <openssl/rand.h>

#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <system_error>

namespace fnd {

namespace {

// A random (version 4) UUID as upper-case text.
std::string makeUUIDString()
{
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        std::abort(); // no randomness means no identifiers at all: nothing sensible to go on with
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
        bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9],
        bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

bool isUUIDString(const std::string& text)
{
    if (text.size() != 36)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

std::optional<std::string> readIdentifier(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::string text;
    if (!in || !std::getline(in, text) || !isUUIDString(text))
        return std::nullopt;
    for (auto& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Written to a temporary file and renamed, so a crash never leaves half an identifier.
bool writeIdentifier(const std::filesystem::path& path, const std::string& identifier)
{
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    auto temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << identifier << '\n';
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

void Device::setUserInterfaceIdiom(UserInterfaceIdiom idiom)
{
    std::lock_guard lock(m_mutex);
    m_idiom = idiom;
}

std::string Device::model() const { return isPad() ? "iPad" : "iPhone"; }

std::string Device::systemName() const { return "iOS"; }

std::string Device::systemVersion() const
{
    std::lock_guard lock(m_mutex);
    return m_systemVersion;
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
    std::lock_guard lock(m_mutex);
    auto path = identifierForVendorPath();
    if (m_identifierForVendor && m_identifierForVendorPath == path)
        return *m_identifierForVendor;
    auto identifier = readIdentifier(path);
    if (!identifier) {
        identifier = makeUUIDString();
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
    return isPad() ? gfx::Rect(0, 0, 1024, 768) : gfx::Rect(0, 0, 375, 667);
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

void Device::reset()
{
    std::lock_guard lock(m_mutex);
    m_idiom = UserInterfaceIdiom::Phone;
    m_systemVersion = "17.5";
    m_screenScale = 2;
    m_advertisingIdentifier = std::string(kDeviceZeroUUIDString);
    m_advertisingTrackingEnabled = false;
    m_radioAccessTechnology.reset();
    m_identifierForVendor.reset();
    m_identifierForVendorPath.clear();
}

} // namespace fnd
