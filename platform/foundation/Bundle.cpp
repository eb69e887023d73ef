/*
 * Finds the resources folder, resolves resource names to paths inside it and serves the string
 * values of its Info.plist. The main bundle is one static object, built on first use from the
 * folder search; pointing it elsewhere assigns a new value to that same object. The information
 * dictionary is read on first request and then kept in the bundle.
 */
#include "platform/foundation/Bundle.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"

#include <mutex>
#include <system_error>

namespace fnd {

namespace {

// Reads the Linux link to the running program. A failure gives an empty path, which makes the
// search skip the two folders near the executable.
std::filesystem::path executableDirectory()
{
    std::error_code error;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : exe.parent_path();
}

std::filesystem::path findResourcesFolder()
{
    std::vector<std::filesystem::path> candidates;
    if (auto dir = executableDirectory(); !dir.empty()) {
        candidates.push_back(dir / "resources");
        candidates.push_back(dir.parent_path() / "resources");
    }
    candidates.push_back(std::filesystem::path(QM_SOURCE_DIR) / "resources");
    for (const auto& candidate : candidates) {
        std::error_code error;
        if (std::filesystem::is_directory(candidate, error))
            return candidate.lexically_normal();
    }
    // No candidate exists: the source tree's folder is returned all the same, and lookups in it
    // then find nothing.
    return candidates.back();
}

// Guards the filling of the dictionary, for every bundle and not just the main one, and the
// replacement of the main bundle. It is not recursive, so code run under it must not call
// infoDictionary().
std::mutex g_mainBundleMutex;

} // namespace

Bundle& Bundle::mainBundle()
{
    static Bundle bundle(findResourcesFolder());
    return bundle;
}

void Bundle::setMainBundleResourcePath(std::filesystem::path resourcePath)
{
    std::lock_guard lock(g_mainBundleMutex);
    // References to the main bundle stay valid, as the object is assigned in place. The new value
    // has no dictionary yet, so the next request reads the new folder's.
    mainBundle() = Bundle(std::move(resourcePath));
}

Bundle::Bundle(std::filesystem::path resourcePath) : m_resourcePath(std::move(resourcePath)) {}

std::optional<std::filesystem::path> Bundle::pathForResource(std::string_view name, std::string_view extension) const
{
    if (name.empty())
        return std::nullopt;
    std::string fileName(name);
    if (!extension.empty())
        fileName += "." + std::string(extension);
    // Names come from code and from outside data (a configuration file name); never leave the folder.
    std::filesystem::path relative(fileName);
    // Joining an absolute path with operator/ would discard the resources folder and keep only
    // that path.
    if (relative.is_absolute())
        return std::nullopt;
    // Compares whole path components: "a/../b" is refused even though it stays inside, while
    // "a..b" is an ordinary name.
    for (const auto& part : relative)
        if (part == "..")
            return std::nullopt;
    auto path = m_resourcePath / relative;
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return std::nullopt;
    return path;
}

const nlohmann::json& Bundle::infoDictionary() const
{
    std::lock_guard lock(g_mainBundleMutex);
    if (!m_infoDictionary) {
        // The empty dictionary is stored before reading, so a missing or unreadable file is not
        // tried again on each call and is logged at most once.
        m_infoDictionary = nlohmann::json::object();
        if (auto path = pathForResource("Info", "plist")) {
            auto info = PropertyList::readFile(*path);
            if (info.ok() && info.value().is_object())
                m_infoDictionary = std::move(info).value();
            else // the bundle still works without its information values
                logMessage("Bundle: cannot read " + path->string());
        }
    }
    return *m_infoDictionary;
}

std::optional<std::string> Bundle::objectForInfoDictionaryKey(std::string_view key) const
{
    const auto& info = infoDictionary();
    auto it = info.find(key);
    if (it == info.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

} // namespace fnd
