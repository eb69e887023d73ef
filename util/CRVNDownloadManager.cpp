#include "util/CRVNDownloadManager.h"
#include "util/CRVNDownloadManagerTesting.h"

#include "app/CRVNAppNotifications.h"
#include "config/CRVNConfiguration.h"
#include "content/QMDataMediator.h"
#include "platform/av/SegmentReader.h"
#include "platform/foundation/DataDirectory.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/FileContents.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WorkQueue.h"
#include "platform/graphics/Image.h"
#include "platform/net/HttpSession.h"
#include "platform/net/URLError.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <system_error>
#include <utility>

namespace {

// A preview clip: one whole media file (a transport stream or an MP4), as the video engine plays a
// clip from disk; a cut-off download is none.
bool isWholeMediaFile(const std::filesystem::path& path)
{
    const auto bytes = fnd::contentsOfFile(path);
    return bytes && av::SegmentReader::isWholeMediaFile(*bytes);
}

// The index key of a remote file: host (and port, when given) and decoded path.
std::string cacheKey(const fnd::URL& url)
{
    std::string key = url.host().value_or(std::string());
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (url.port())
        key += ":" + std::to_string(*url.port());
    return key + url.path();
}

std::string cacheFileName(const std::string& key) { return fnd::sha256(key); }

// Index entries come from a file on disk: only a bare name may be joined to the folder.
bool isPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
        && name.find('\0') == std::string::npos;
}

std::optional<std::string> entryFileName(const nlohmann::json& entry)
{
    if (!entry.is_object())
        return std::nullopt;
    auto name = entry.find(std::string(kAssetFilenameKey));
    if (name == entry.end() || !name->is_string() || !isPlainFileName(name->get<std::string>()))
        return std::nullopt;
    return name->get<std::string>();
}

double secondsSinceReferenceDate() { return fnd::Date::now().timeIntervalSinceReferenceDate(); }

// Bits per second of a finished download, for the content store's bandwidth average. A reply that
// declares no length is measured by the bytes that arrived.
void recordDownloadSpeed(const std::filesystem::path& body, const net::HttpResponse& response, double start)
{
    const double elapsed = secondsSinceReferenceDate() - start;
    if (!(elapsed > 0))
        return;
    int64_t bytes = response.expectedContentLength;
    if (bytes < 0) {
        std::error_code error;
        auto size = std::filesystem::file_size(body, error);
        if (error)
            return;
        bytes = static_cast<int64_t>(size);
    }
    const double bitsPerSecond = static_cast<double>(bytes) * 8 / elapsed;
    fnd::logMessage(fnd::format("[DOWNLOAD SPEED] Download speed from image download: %@", bitsPerSecond));
    QMDataMediator::sharedMediator().addDownloadSpeedCalculation(bitsPerSecond);
}

// Why a download brought nothing: the trace of a run says why a picture never showed.
void logFailedDownload(const fnd::URL& url, const fnd::Error& error)
{
    if (error.domain == fnd::kURLErrorDomain && error.code == net::kURLErrorDataLengthExceedsMaximum) {
        fnd::logMessage(fnd::format("Image download of %@ is refused: the file is larger than the %lu bytes a cached file may have; nothing stored",
            url.absoluteString(), CRVNDownloadManager::kMaximumFileSize));
        return;
    }
    fnd::logMessage(fnd::format("Image download of %@ failed (%@); nothing stored", url.absoluteString(), error.localizedDescription()));
}

} // namespace

namespace {

// The shared manager, made on first use (initPrivate). A test reset retires it and the next use
// makes a fresh one.
struct SharedDownloadManagerSlot {
    std::mutex mutex;
    std::shared_ptr<CRVNDownloadManager> manager;
    // Retired managers stay alive: objects of earlier tests may still point at them.
    std::vector<std::shared_ptr<CRVNDownloadManager>> retired;
};

SharedDownloadManagerSlot& sharedDownloadManagerSlot()
{
    static SharedDownloadManagerSlot slot;
    return slot;
}

} // namespace

CRVNDownloadManager& CRVNDownloadManager::sharedDownloadManager()
{
    auto& slot = sharedDownloadManagerSlot();
    std::lock_guard lock(slot.mutex);
    if (!slot.manager) {
        const auto& configuration = CRVNConfiguration::sharedConfiguration();
        slot.manager = create(fnd::UserDefaults::suiteNamed(configuration.corvaneCacheUserData()),
            fnd::cachesDirectory() / configuration.corvaneCacheDirectory(), configuration.corvaneCacheTTL());
    }
    return *slot.manager;
}

void resetSharedDownloadManagerForTesting()
{
    auto& slot = sharedDownloadManagerSlot();
    std::lock_guard lock(slot.mutex);
    if (!slot.manager)
        return;
    // A retired manager no longer answers the application's activation: its expiry sweep would
    // remove files from the folder the fresh one keeps.
    slot.manager->m_didBecomeActive.reset();
    slot.manager->m_willResignActive.reset();
    slot.manager->synchronizeUserDefaults();
    slot.retired.push_back(std::exchange(slot.manager, nullptr));
}

std::shared_ptr<CRVNDownloadManager> CRVNDownloadManager::create(std::shared_ptr<fnd::UserDefaults> userDefaults,
    std::filesystem::path cacheDirectory, double cacheTTL)
{
    auto manager = std::make_shared<CRVNDownloadManager>(Key {}, std::move(userDefaults), std::move(cacheDirectory), cacheTTL);
    manager->removeUnindexedFiles();
    manager->observeApplication();
    return manager;
}

CRVNDownloadManager::CRVNDownloadManager(Key, std::shared_ptr<fnd::UserDefaults> userDefaults,
    std::filesystem::path cacheDirectory, double cacheTTL)
    : m_userDefaults(std::move(userDefaults))
    , m_cacheDirectory(std::move(cacheDirectory))
    , m_cacheTTL(cacheTTL)
    , m_manager(std::make_unique<net::HttpSession>())
{
    m_manager->setMaximumBodySize(kMaximumFileSize);
    m_manager->setDownloadDeadline(kDownloadDeadline);
    std::error_code ignored; // a folder that cannot be made shows up as downloads that store nothing
    if (!std::filesystem::exists(m_cacheDirectory, ignored))
        std::filesystem::create_directories(m_cacheDirectory, ignored);
}

CRVNDownloadManager::~CRVNDownloadManager() = default;

void CRVNDownloadManager::observeApplication()
{
    auto& center = fnd::NotificationCenter::defaultCenter();
    // Capturing `this` is safe: the tokens are members and unregister before `this` is gone.
    m_didBecomeActive = center.addObserverForName(kAppDelegateDidBecomeActiveNotification,
        [this](const fnd::Notification&) { removeExpiredAssets(); });
    m_willResignActive = center.addObserverForName(kAppDelegateWillResignActiveNotification,
        [this](const fnd::Notification&) { synchronizeUserDefaults(); });
}

std::optional<std::filesystem::path> CRVNDownloadManager::indexedFileLocked(const std::string& key) const
{
    auto entry = m_userDefaults->objectForKey(key);
    if (!entry)
        return std::nullopt;
    auto name = entryFileName(*entry);
    if (!name)
        return std::nullopt;
    return m_cacheDirectory / *name;
}

void CRVNDownloadManager::removeEntryLocked(const std::string& key)
{
    if (auto file = indexedFileLocked(key)) {
        std::error_code ignored; // a file that is already gone is what we wanted
        std::filesystem::remove(*file, ignored);
    }
    m_userDefaults->removeObjectForKey(key);
}

void CRVNDownloadManager::removeUnindexedFiles()
{
    std::lock_guard lock(m_indexMutex);
    std::set<std::string> named;
    const auto entries = m_userDefaults->dictionaryRepresentation();
    for (const auto& entry : entries) {
        if (auto name = entryFileName(entry))
            named.insert(*name);
    }
    std::vector<std::filesystem::path> strays;
    std::error_code error;
    for (const auto& file : std::filesystem::directory_iterator(m_cacheDirectory, error)) {
        std::error_code ignored;
        if (file.is_regular_file(ignored) && !named.contains(file.path().filename().string()))
            strays.push_back(file.path());
    }
    for (const auto& stray : strays) {
        std::error_code ignored;
        std::filesystem::remove(stray, ignored);
    }
    if (!strays.empty())
        fnd::logMessage(fnd::format("Image cache: removed %lu files that no index entry names", strays.size()));
}

std::optional<std::filesystem::path> CRVNDownloadManager::urlPath(const std::optional<fnd::URL>& url) const
{
    if (!url)
        return std::nullopt;
    std::lock_guard lock(m_indexMutex);
    return indexedFileLocked(cacheKey(*url));
}

void CRVNDownloadManager::removeAssetForURL(const std::optional<fnd::URL>& url)
{
    if (!url)
        return;
    std::lock_guard lock(m_indexMutex);
    const auto key = cacheKey(*url);
    if (!m_userDefaults->objectForKey(key))
        return;
    removeEntryLocked(key);
    m_userDefaults->synchronize();
}

void CRVNDownloadManager::downloadURL(const std::optional<fnd::URL>& url)
{
    if (!url)
        return;
    const auto key = cacheKey(*url);
    {
        std::lock_guard lock(m_indexMutex);
        if (auto file = indexedFileLocked(key)) {
            std::error_code ignored;
            if (std::filesystem::exists(*file, ignored))
                return;
            removeEntryLocked(key); // the file went away: fetch it again
        }
    }

    auto fileName = cacheFileName(key);
    // The body waits under a hidden name of its own (two downloads of one URL may run at once) until
    // the completion renames it over the cache file.
    auto staging = m_cacheDirectory / ("." + fileName + ".part-" + std::to_string(m_nextStagingNumber++));
    const double start = secondsSinceReferenceDate();
    m_manager->download(
        url->absoluteString(),
        [staging, start, remote = url->absoluteString()](
            const std::filesystem::path& body, const net::HttpResponse& response) -> std::optional<std::filesystem::path> {
            recordDownloadSpeed(body, response, start);
            if (!response.isSuccessStatus()) {
                fnd::logMessage(fnd::format("Image download of %@ answered status %ld; nothing stored", remote, response.statusCode));
                return std::nullopt;
            }
            // An error page, a truncated file or random bytes behind a 200 is neither an image nor a
            // clip.
            if (isWholeMediaFile(body))
                return staging;
            // The check keeps none of the picture's pixels.
            if (auto error = gfx::Image::decodingErrorOfFile(body)) {
                if (error->domain == gfx::kImageErrorDomain && error->code == gfx::kImageErrorTooLarge)
                    fnd::logMessage(fnd::format("Image download of %@ is refused (%@); nothing stored", remote, error->localizedDescription()));
                else
                    fnd::logMessage(fnd::format("Image download of %@ is neither an image nor a video clip (%@); nothing stored", remote,
                        error->localizedDescription()));
                return std::nullopt;
            }
            return staging;
        },
        [weak = weak_from_this(), staging, fileName, url = *url](net::DownloadResult result) {
            auto self = weak.lock();
            if (result.location && self && self->setAssetFilename(*result.location, fileName, url))
                return;
            if (result.error)
                logFailedDownload(url, *result.error);
            std::error_code ignored; // a failed move may have left part of the body behind
            std::filesystem::remove(staging, ignored);
            if (self) {
                const std::string why = result.error ? result.error->localizedDescription() : std::string("nothing stored");
                fnd::NotificationCenter::defaultCenter().postNotificationName(
                    kDownloadManagerDidNotStoreItemNotification, self.get(), { { url.absoluteString(), why } });
            }
        });
}

bool CRVNDownloadManager::setAssetFilename(const std::filesystem::path& staged, const std::string& fileName, const fnd::URL& url)
{
    const auto target = m_cacheDirectory / fileName;
    {
        std::lock_guard lock(m_indexMutex);
        std::error_code error;
        std::filesystem::rename(staged, target, error);
        if (error) {
            fnd::logMessage(fnd::format("moveItemAtURL failed: %@", error.message()));
            std::error_code ignored;
            std::filesystem::remove(staged, ignored);
            return false;
        }
        nlohmann::json entry = {
            { kAssetFilenameKey, fileName },
            { kAssetExpirationKey, fnd::PropertyList::makeDate(fnd::Date::now().dateByAddingTimeInterval(m_cacheTTL)) },
        };
        m_userDefaults->setObject(entry, cacheKey(url));
        m_userDefaults->synchronize();
    }
    fnd::NotificationCenter::defaultCenter().postNotificationName(
        kDownloadManagerDownloadedItemNotification, this, { { url.absoluteString(), target.string() } });
    return true;
}

std::vector<std::shared_ptr<net::DownloadTask>> CRVNDownloadManager::downloadTasks() const
{
    return m_manager->downloadTasks();
}

void CRVNDownloadManager::removeExpiredAssets()
{
    fnd::WorkQueue::background().async([self = shared_from_this()] {
        std::lock_guard lock(self->m_indexMutex);
        const auto now = fnd::Date::now();
        const auto entries = self->m_userDefaults->dictionaryRepresentation();
        for (const auto& item : entries.items()) {
            const auto& value = item.value();
            if (!value.is_object())
                continue;
            auto expiration = value.find(std::string(kAssetExpirationKey));
            if (expiration == value.end())
                continue;
            auto expiry = fnd::PropertyList::dateValue(*expiration);
            if (expiry && *expiry < now)
                self->removeEntryLocked(item.key());
        }
        self->m_userDefaults->synchronize();
    });
}

void CRVNDownloadManager::synchronizeUserDefaults()
{
    m_userDefaults->synchronize();
}
