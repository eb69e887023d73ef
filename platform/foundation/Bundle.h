// The application's bundle: its resources folder (property lists, images, fonts, certificates, HTML)
// and the information dictionary read from the resource Info.plist. The main bundle's folder is the
// first of <executable dir>/resources, <executable dir>/../resources and the source tree's resources
// that exists; the runner or a test may point it elsewhere.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace fnd {

class Bundle {
public:
    static Bundle& mainBundle();
    // Points the main bundle at another resources folder (tests, the runner); its information
    // dictionary is read again on next use.
    static void setMainBundleResourcePath(std::filesystem::path resourcePath);

    explicit Bundle(std::filesystem::path resourcePath);

    const std::filesystem::path& resourcePath() const { return m_resourcePath; }

    // The file <resources>/<name>.<extension> (or <name> when the extension is empty) when it
    // exists; nothing otherwise.
    std::optional<std::filesystem::path> pathForResource(std::string_view name, std::string_view extension) const;

    // The dictionary in Info.plist, read once (values as PropertyList gives them); an empty
    // dictionary when the file is missing or unreadable.
    const nlohmann::json& infoDictionary() const;
    // The string under `key` in the information dictionary, if it is a string.
    std::optional<std::string> objectForInfoDictionaryKey(std::string_view key) const;

    // "CFBundleShortVersionString" (the version) and "CFBundleVersion" (the build).
    std::optional<std::string> shortVersionString() const { return objectForInfoDictionaryKey("CFBundleShortVersionString"); }
    std::optional<std::string> bundleVersion() const { return objectForInfoDictionaryKey("CFBundleVersion"); }

private:
    std::filesystem::path m_resourcePath;
    mutable std::optional<nlohmann::json> m_infoDictionary;
};

} // namespace fnd
