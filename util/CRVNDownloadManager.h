// The image file cache: downloads a remote file once and keeps it on disk for a day (the
// configuration's corvaneCacheTTL) in a folder under the Caches directory ("crvncached"), with an
// index in a user-defaults suite ("crvndownloadmanager"). Images of feed items, shows, heroes,
// providers and end-slate cells come through it, and so do the home hero's preview clips.
//
// Index: one entry per remote file, under the key made of the URL's host (with its port when the URL
// names one) and its decoded path, "cdn.example.com/images/a.jpg": the query and the fragment are not
// part of it, so the same image asked for with other size parameters is one entry. An entry is a
// dictionary {"kAssetFilenameKey": file name, "kAssetExpirationKey": date}. The file name is the
// SHA-256 of the key, so two keys never share a file, and no URL can name a path outside the folder.
//
// A download is recorded only when the server answered with a success status, the whole body
// arrived within kDownloadDeadline and kMaximumFileSize, and it decodes as an image (PNG or JPEG)
// or is a whole MPEG transport stream, a clip (every 188-byte packet starts with the sync byte; an
// HTML page, random bytes or a cut-off file behind a 200 are dropped): the body lands in a hidden staging file
// in the folder and is renamed over the cache file as the entry is written, so the folder never
// holds half an image under a cache name. Each stored
// file posts kDownloadManagerDownloadedItemNotification (object: the manager, user info:
// {<the remote URL as given>: <the local file path>}). Every download that ends without a stored file
// (a failure, a refusal, an answer that is no image) posts kDownloadManagerDidNotStoreItemNotification
// (object: the manager, user info: {<the remote URL as given>: <why>}) once it has left
// downloadTasks(): it is an answer too, and whoever waits for the downloads waits no longer for it.
// Every download that finishes also hands the content store a download-speed sample.
//
// Sweeps: entries whose expiry has passed go, with their files, each time the application becomes
// active (on the background queue); when the manager is set up, files of the folder that no entry
// names (left by a crash, or by an index that could not be read and was set aside) are deleted.
// Index changes and the files they name are changed under one lock, so a sweep and a finished
// download never undo each other.
//
// Called on the main thread, apart from the sweep's own work.
#pragma once

#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URL.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fnd {
class UserDefaults;
}

namespace net {
class DownloadTask;
class HttpSession;
}

inline constexpr std::string_view kDownloadManagerDownloadedItemNotification = "kDownloadManagerDownloadedItemNotification";
inline constexpr std::string_view kDownloadManagerDidNotStoreItemNotification = "kDownloadManagerDidNotStoreItemNotification";
inline constexpr std::string_view kAssetFilenameKey = "kAssetFilenameKey";
inline constexpr std::string_view kAssetExpirationKey = "kAssetExpirationKey";

class CRVNDownloadManager : public std::enable_shared_from_this<CRVNDownloadManager> {
public:
    // The largest file a download may bring; a bigger one fails as the download.
    static constexpr size_t kMaximumFileSize = 10 * 1024 * 1024;
    // A download that takes longer fails like any other, so that a server trickling its reply
    // cannot hold one of the few connections to its host for the life of the process.
    static constexpr fnd::Duration kDownloadDeadline = std::chrono::seconds(60);

    // Created on first use from the configuration (initPrivate); lives for the process (tests may
    // retire it, see CRVNDownloadManagerTesting.h).
    static CRVNDownloadManager& sharedDownloadManager();

    // A cache over the suite, in the folder (created when missing), keeping files for `cacheTTL`
    // seconds. It sweeps unindexed files at once and observes the application's activation (expiry
    // sweep) and resignation (index written to disk).
    static std::shared_ptr<CRVNDownloadManager> create(std::shared_ptr<fnd::UserDefaults> userDefaults,
        std::filesystem::path cacheDirectory, double cacheTTL);

    ~CRVNDownloadManager();
    CRVNDownloadManager(const CRVNDownloadManager&) = delete;
    CRVNDownloadManager& operator=(const CRVNDownloadManager&) = delete;

    const std::shared_ptr<fnd::UserDefaults>& userDefaults() const { return m_userDefaults; }
    const std::filesystem::path& cacheDirectory() const { return m_cacheDirectory; }
    double cacheTTL() const { return m_cacheTTL; }

    // Starts a download of the URL into the cache, unless the cache holds its file already (expired
    // or not: only the sweep ends an entry). An entry whose file has gone is dropped and downloaded
    // again. Two calls for a URL that is not cached yet start two downloads.
    void downloadURL(const std::optional<fnd::URL>& url);
    // The cache file of the URL when the index has an entry for it; neither the file's presence nor
    // the expiry is checked.
    std::optional<std::filesystem::path> urlPath(const std::optional<fnd::URL>& url) const;
    // Deletes the URL's file and entry, and writes the index.
    void removeAssetForURL(const std::optional<fnd::URL>& url);
    // The downloads that have not finished.
    std::vector<std::shared_ptr<net::DownloadTask>> downloadTasks() const;

    // Removes, on the background queue, every entry whose expiry has passed, with its file, and
    // writes the index. Values of another shape are left alone.
    void removeExpiredAssets();
    void synchronizeUserDefaults();

private:
    struct Key {};

public:
    CRVNDownloadManager(Key, std::shared_ptr<fnd::UserDefaults> userDefaults, std::filesystem::path cacheDirectory,
        double cacheTTL);

private:
    friend void resetSharedDownloadManagerForTesting();

    // The cache file named by the index entry of `key`, when the entry is well formed.
    std::optional<std::filesystem::path> indexedFileLocked(const std::string& key) const;
    void removeEntryLocked(const std::string& key);
    void removeUnindexedFiles();
    void observeApplication();
    // The completion step: puts the staged body in place and records it; false when it could not.
    bool setAssetFilename(const std::filesystem::path& staged, const std::string& fileName, const fnd::URL& url);

    std::shared_ptr<fnd::UserDefaults> m_userDefaults;
    std::filesystem::path m_cacheDirectory;
    double m_cacheTTL;
    std::unique_ptr<net::HttpSession> m_manager;
    mutable std::mutex m_indexMutex; // one change of the index and its files at a time
    std::atomic<uint64_t> m_nextStagingNumber { 1 };
    fnd::NotificationToken m_didBecomeActive;
    fnd::NotificationToken m_willResignActive;
};
