// User defaults: small persistent key-value stores, the standard one and named suites, each a
// process-wide shared instance backed by one file.
//
// Values are JSON values in the convention of PropertyList.h: integers, reals, booleans, strings,
// arrays and dictionaries as themselves, dates as {"$date": seconds since 1970} and data as
// {"$data": "<base64>"} (PropertyList::makeDate/makeData build them; the typed setters do it for
// you). Typed getters answer Foundation's defaults when a key is absent or holds something else
// (0, false, nothing) and make Foundation's conversions: integerForKey of "12" is 12, boolForKey of
// "YES" is true, stringForKey of 5 is "5".
//
// Storage: <applicationDataDirectory()>/Preferences/<suite>.json (the standard defaults in
// "standard.json"; characters other than letters, digits, '-', '_' and '.' of a suite name are
// percent-escaped), a JSON document
//   {"format": "QuillmereUserDefaults", "version": 1, "values": {<key>: <value>, ...}}
// written to a temporary file, flushed and renamed over the old one, so a crash leaves either the
// old or the new file. Changes are written together on the next turn of the main run loop, at once
// by synchronize(), and at process exit.
//
// A file that cannot be read as such a document does not stop the application: the suite starts
// empty, the file is kept beside it as "<suite>.json.damaged" (then ".damaged-2", ...), and the
// system log says so.
//
// Thread-safe: every method may be called from any thread.
#pragma once

#include "platform/foundation/Date.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fnd {

class DelayedCall;

class UserDefaults : public std::enable_shared_from_this<UserDefaults> {
public:
    // The application's standard defaults.
    static UserDefaults& standardUserDefaults();
    // The shared instance of the suite `name` (an empty name, or "standard": the standard defaults).
    static std::shared_ptr<UserDefaults> suiteNamed(std::string_view name);
    // Writes every instance's pending changes and forgets the instances, so that the next
    // standardUserDefaults()/suiteNamed() reads the files afresh as a new process would. Instances
    // still held elsewhere stay usable but no longer write to disk. For tests.
    static void resetForTesting();

    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // "" for the standard defaults.
    const std::string& suiteName() const { return m_suiteName; }
    const std::filesystem::path& filePath() const { return m_filePath; }

    std::optional<nlohmann::json> objectForKey(std::string_view key) const;
    // A null value removes the key.
    void setObject(const nlohmann::json& value, std::string_view key);
    void removeObjectForKey(std::string_view key);

    long long integerForKey(std::string_view key) const;
    bool boolForKey(std::string_view key) const;
    double doubleForKey(std::string_view key) const;
    float floatForKey(std::string_view key) const { return static_cast<float>(doubleForKey(key)); }
    std::optional<std::string> stringForKey(std::string_view key) const;
    std::optional<std::vector<uint8_t>> dataForKey(std::string_view key) const;
    std::optional<Date> dateForKey(std::string_view key) const;
    std::optional<nlohmann::json> arrayForKey(std::string_view key) const;
    std::optional<nlohmann::json> dictionaryForKey(std::string_view key) const;

    void setInteger(long long value, std::string_view key);
    void setBool(bool value, std::string_view key);
    void setDouble(double value, std::string_view key);
    void setFloat(float value, std::string_view key) { setDouble(value, key); }
    void setString(std::string_view value, std::string_view key);
    void setData(const std::vector<uint8_t>& value, std::string_view key);
    void setDate(const Date& value, std::string_view key);

    // Every key and value, as one JSON dictionary.
    nlohmann::json dictionaryRepresentation() const;

    // Writes pending changes now. False when the file could not be written (the changes stay
    // pending and the next change or call tries again).
    bool synchronize();

private:
    struct Key {};

public:
    UserDefaults(Key, std::string suiteName, std::filesystem::path filePath);

private:
    static std::shared_ptr<UserDefaults> instanceNamed(std::string_view name);
    static void synchronizeAll();

    void load();
    void changed();
    void detach();

    std::string m_suiteName;
    std::filesystem::path m_filePath;

    mutable std::mutex m_mutex; // guards the members below
    nlohmann::json m_values = nlohmann::json::object();
    uint64_t m_changeCount = 0;
    uint64_t m_savedChangeCount = 0;
    std::shared_ptr<DelayedCall> m_scheduledWrite; // the coalesced write on the main run loop
    bool m_detached = false;

    std::mutex m_fileMutex; // one writer of the file at a time, in the order of the snapshots
};

} // namespace fnd
