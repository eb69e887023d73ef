/*
 * Keeps small JSON key-value stores in memory and mirrors each one to its own file. A registry
 * loads a file when its suite is first asked for and then hands out that same object. Typed
 * getters copy a value out through objectForKey and convert it; setters end in setObject or
 * removeObjectForKey, which count the change and post a write to the main run loop. synchronize
 * takes a snapshot under m_mutex and writes it holding m_fileMutex alone, so readers do not wait
 * for the disk. A detached instance still answers and accepts values but starts no more writes.
 */
#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/DataDirectory.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TextValues.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <unistd.h>

namespace fnd {

namespace {

constexpr std::string_view kFormatKey = "format";
constexpr std::string_view kFormatName = "QuillmereUserDefaults";
constexpr std::string_view kVersionKey = "version";
constexpr int kVersion = 1;
constexpr std::string_view kValuesKey = "values";
constexpr std::string_view kStandardFileName = "standard";

struct Registry {
    // Taken before any instance lock: resetForTesting holds it while it takes m_fileMutex and
    // m_mutex, so code holding either of those must not call into the registry.
    std::mutex mutex;
    // Keyed by file stem, so two names that map to one file can never get two instances writing
    // over each other.
    std::map<std::string, std::shared_ptr<UserDefaults>, std::less<>> instances;
    // Instances dropped by resetForTesting stay alive: callers may still hold references.
    std::vector<std::shared_ptr<UserDefaults>> retired;
};

Registry& registry()
{
    static auto* registry = new Registry; // lives for the process: writes happen at exit
    return *registry;
}

std::filesystem::path preferencesDirectory() { return applicationDataDirectory() / "Preferences"; }

// A file name for a suite: letters, digits, '-', '_' and '.' stay, anything else (and a leading
// dot) is percent-escaped, so no name can leave the folder or clash with another.
std::string fileStem(std::string_view suiteName)
{
    if (suiteName.empty())
        return std::string(kStandardFileName);
    std::string stem;
    for (size_t i = 0; i < suiteName.size(); ++i) {
        // isalnum is undefined for negative values, which a plain char above 0x7F can be.
        auto c = static_cast<unsigned char>(suiteName[i]);
        // '%' is not in the plain set, so it is escaped too and an escape cannot be imitated:
        // "a/b" gives "a%2Fb", while a suite really named "a%2Fb" gives "a%252Fb". ".x" becomes
        // "%2Ex".
        bool plain = std::isalnum(c) || c == '-' || c == '_' || (c == '.' && i > 0);
        if (plain) {
            stem += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            stem += escaped;
        }
    }
    return stem;
}

// Truncates toward zero (2.9 gives 2, -2.9 gives -2) and saturates, because casting a double
// outside the range of long long is undefined behaviour.
long long integerFromReal(double value)
{
    if (std::isnan(value))
        return 0;
    // The literal rounds to 2^63 as a double, one more than the largest long long, so >= is needed
    // to keep 2^63 itself away from the cast.
    if (value >= 9223372036854775807.0)
        return std::numeric_limits<long long>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<long long>::min();
    return static_cast<long long>(value);
}

// MARK: Files

bool writeFileDurably(const std::filesystem::path& path, const std::string& contents, std::string& failure)
{
    // The result is not checked here: if the folder could not be made, the open below fails and
    // supplies the message.
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    auto temporary = path;
    // Beside the target, so the rename stays within one file system and replaces the old file in
    // one step. The name is fixed, which relies on the caller holding m_fileMutex.
    temporary += ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        failure = std::strerror(errno);
        return false;
    }
    size_t written = 0;
    // write may take only part of the data, so each round continues from the bytes already
    // accepted; an interrupted call is simply repeated.
    while (written < contents.size()) {
        auto n = ::write(fd, contents.data() + written, contents.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failure = std::strerror(errno);
            ::close(fd);
            ::unlink(temporary.c_str());
            return false;
        }
        written += static_cast<size_t>(n);
    }
    // The contents must reach the disk before the rename; otherwise a crash could leave the final
    // name pointing at incomplete data.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        failure = std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        failure = std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    // Make the rename itself durable; a failure here leaves a correct file, so it is not reported.
    int directory = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
    return true;
}

// Moves a damaged file aside as "<name>.damaged", "<name>.damaged-2", ... and answers where it went.
std::filesystem::path keepDamagedFile(const std::filesystem::path& path)
{
    // Tries names until one is free, so earlier damaged copies are not overwritten. An empty path
    // tells the caller that the file is still in its old place.
    for (int attempt = 1;; ++attempt) {
        auto target = path;
        target += attempt == 1 ? std::string(".damaged") : ".damaged-" + std::to_string(attempt);
        std::error_code error;
        if (std::filesystem::exists(target, error))
            continue;
        std::filesystem::rename(path, target, error);
        return error ? std::filesystem::path() : target;
    }
}

} // namespace

// MARK: - Shared instances

UserDefaults::UserDefaults(Key, std::string suiteName, std::filesystem::path filePath)
    : m_suiteName(std::move(suiteName))
    , m_filePath(std::move(filePath))
{
}

UserDefaults::~UserDefaults() = default;

// The registry lock is held through load(), so two threads asking for a new suite at once get one
// instance and the file is read once. The registry's own reference keeps the instance alive after
// the caller drops the returned pointer.
std::shared_ptr<UserDefaults> UserDefaults::instanceNamed(std::string_view name)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    if (name == kStandardFileName)
        name = {}; // the standard defaults' own file
    auto stem = fileStem(name);
    if (auto it = r.instances.find(stem); it != r.instances.end())
        return it->second;
    // A static initializer runs once, so the exit hook is registered with the first instance and
    // not again for later ones.
    static const bool flushAtExit = [] { return std::atexit(&UserDefaults::synchronizeAll) == 0; }();
    (void)flushAtExit;
    // make_shared needs a public constructor, hence the Key argument. Shared ownership is also
    // what makes weak_from_this() work in changed().
    auto instance = std::make_shared<UserDefaults>(Key {}, std::string(name), preferencesDirectory() / (stem + ".json"));
    instance->load();
    r.instances.emplace(stem, instance);
    return instance;
}

// The reference outlives the temporary pointer because the registry holds the instance, in
// `retired` after a reset.
UserDefaults& UserDefaults::standardUserDefaults() { return *instanceNamed(""); }

std::shared_ptr<UserDefaults> UserDefaults::suiteNamed(std::string_view name) { return instanceNamed(name); }

void UserDefaults::synchronizeAll()
{
    // The list is copied so that the registry lock is not held during the disk writes.
    std::vector<std::shared_ptr<UserDefaults>> instances;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        for (auto& [stem, instance] : r.instances)
            instances.push_back(instance);
    }
    for (auto& instance : instances)
        (void)instance->synchronize(); // a failure has been logged; nothing more can be done at exit
}

void UserDefaults::resetForTesting()
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    for (auto& [stem, instance] : r.instances) {
        (void)instance->synchronize(); // as a process ending normally would; failures are logged
        // Detaching comes after the write, since synchronize() does nothing on a detached
        // instance.
        instance->detach();
        r.retired.push_back(instance);
    }
    r.instances.clear();
}

// Taking m_fileMutex waits for a write in progress. synchronize() checks m_detached under the same
// lock, so no write starts once this returns.
void UserDefaults::detach()
{
    std::scoped_lock lock(m_fileMutex, m_mutex);
    m_detached = true;
    if (auto write = std::exchange(m_scheduledWrite, nullptr))
        write->cancel();
}

// MARK: - Loading and saving

void UserDefaults::load()
{
    std::error_code error;
    // No file is the normal state of a new suite; the first change creates it.
    if (!std::filesystem::exists(m_filePath, error))
        return;

    std::string reason;
    nlohmann::json document;
    {
        std::ifstream in(m_filePath, std::ios::binary);
        std::stringstream contents;
        contents << in.rdbuf();
        if (!in) {
            // An unreadable (rather than damaged) file: start empty for now, but leave the file be
            // and never write over it, so that nothing in it is lost.
            logMessage("UserDefaults: could not read " + m_filePath.string() + "; the suite starts empty and is not saved");
            m_detached = true;
            return;
        }
        // With exceptions off, a parse error yields a discarded value instead of throwing. A file
        // of zero length ends up here as well and counts as damaged.
        document = nlohmann::json::parse(contents.str(), nullptr, /*allow_exceptions=*/false);
    }
    // The order matters: value() throws on anything but an object, so that is ruled out before the
    // keys are read. A missing key reads as null, which matches neither the format name nor the
    // version.
    if (document.is_discarded())
        reason = "it is not valid JSON";
    else if (!document.is_object() || document.value(kFormatKey, nlohmann::json()) != kFormatName)
        reason = "it is not a user-defaults file";
    else if (document.value(kVersionKey, nlohmann::json()) != kVersion)
        reason = "its version is unknown";
    else if (auto values = document.find(kValuesKey); values == document.end() || !values->is_object())
        reason = "it has no values";
    else {
        // Neither change count moves, so loading alone never causes a write.
        m_values = std::move(*values);
        return;
    }

    // Once the file is moved aside its path is free, so the instance stays attached and the next
    // change writes a new file there.
    auto keptAs = keepDamagedFile(m_filePath);
    if (keptAs.empty()) {
        logMessage("UserDefaults: " + m_filePath.string() + " is damaged (" + reason
            + ") and could not be moved aside; the suite starts empty and is not saved");
        m_detached = true; // never overwrite the only copy
        return;
    }
    logMessage("UserDefaults: " + m_filePath.string() + " is damaged (" + reason + "); kept as " + keptAs.string()
        + ", the suite starts empty");
}

// Marks the values as differing from the file and makes sure a write is on its way. Each method
// that alters m_values calls this before it releases the lock.
void UserDefaults::changed()
{
    // Called with m_mutex held.
    ++m_changeCount;
    // A write already waiting will pick up this change too, because it takes its snapshot when it
    // runs: ten changes in one turn make one write.
    if (m_detached || (m_scheduledWrite && !m_scheduledWrite->isCancelled()))
        return;
    // Coalesce: one write on the next turn of the main run loop, whatever thread made the change.
    m_scheduledWrite = RunLoop::main().postAfter(Duration::zero(), [weak = weak_from_this()] {
        if (auto self = weak.lock())
            (void)self->synchronize(); // a failure is logged and retried with the next change
    });
}

// Holds m_fileMutex from snapshot to rename, so an older snapshot cannot replace a newer one.
// m_mutex is always taken second.
bool UserDefaults::synchronize()
{
    std::lock_guard fileLock(m_fileMutex);
    std::string contents;
    uint64_t snapshot = 0;
    {
        std::lock_guard lock(m_mutex);
        // Clearing the pointer lets a change made during the write below schedule another one;
        // when the scheduled call itself runs this, it also marks that call as done.
        if (auto write = std::exchange(m_scheduledWrite, nullptr))
            write->cancel();
        // A detached instance reports success although nothing is written.
        if (m_detached || m_changeCount == m_savedChangeCount)
            return true;
        snapshot = m_changeCount;
        nlohmann::json document {
            { std::string(kFormatKey), std::string(kFormatName) },
            { std::string(kVersionKey), kVersion },
            { std::string(kValuesKey), m_values },
        };
        // Invalid UTF-8 from outside is stored with replacement characters rather than lost.
        contents = document.dump(1, '\t', false, nlohmann::json::error_handler_t::replace);
    }
    std::string failure;
    if (!writeFileDurably(m_filePath, contents, failure)) {
        logMessage("UserDefaults: could not write " + m_filePath.string() + ": " + failure);
        // m_savedChangeCount is left as it was, so the changes still count as pending.
        return false;
    }
    std::lock_guard lock(m_mutex);
    // Records the snapshot, not the current count. If the snapshot was 5 and a setter made it 6
    // during the write, 6 != 5 keeps the newer change pending.
    m_savedChangeCount = snapshot;
    return true;
}

// MARK: - Values

std::optional<nlohmann::json> UserDefaults::objectForKey(std::string_view key) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_values.find(key);
    if (it == m_values.end())
        return std::nullopt;
    // Returns a copy made under the lock, so the caller and the typed getters can use it while
    // other threads change the store.
    return *it;
}

void UserDefaults::setObject(const nlohmann::json& value, std::string_view key)
{
    // Handled before locking, because removeObjectForKey takes m_mutex itself and the mutex is not
    // recursive.
    if (value.is_null()) {
        removeObjectForKey(key);
        return;
    }
    std::lock_guard lock(m_mutex);
    m_values[std::string(key)] = value;
    changed();
}

void UserDefaults::removeObjectForKey(std::string_view key)
{
    std::lock_guard lock(m_mutex);
    auto it = m_values.find(key);
    // Removing an absent key is not a change and causes no write.
    if (it == m_values.end())
        return;
    m_values.erase(it);
    changed();
}

long long UserDefaults::integerForKey(std::string_view key) const
{
    auto value = objectForKey(key);
    if (!value)
        return 0;
    // Tested first because is_number_integer() is also true for unsigned numbers. Values above the
    // signed maximum are capped: 18446744073709551615 gives 9223372036854775807.
    if (value->is_number_unsigned()) {
        auto unsignedValue = value->get<unsigned long long>();
        return unsignedValue > static_cast<unsigned long long>(std::numeric_limits<long long>::max())
            ? std::numeric_limits<long long>::max()
            : static_cast<long long>(unsignedValue);
    }
    if (value->is_number_integer())
        return value->get<long long>();
    if (value->is_number_float())
        return integerFromReal(value->get<double>());
    if (value->is_boolean())
        return value->get<bool>() ? 1 : 0;
    if (value->is_string())
        return longLongValue(value->get_ref<const std::string&>());
    return 0;
}

bool UserDefaults::boolForKey(std::string_view key) const
{
    auto value = objectForKey(key);
    if (!value)
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    // Any number other than zero is true, fractions included: 0.5 is true here, while
    // integerForKey gives 0 for it.
    if (value->is_number())
        return value->get<double>() != 0;
    if (value->is_string())
        return boolValue(value->get_ref<const std::string&>());
    return false;
}

double UserDefaults::doubleForKey(std::string_view key) const
{
    auto value = objectForKey(key);
    if (!value)
        return 0;
    if (value->is_number())
        return value->get<double>();
    if (value->is_boolean())
        return value->get<bool>() ? 1 : 0;
    if (value->is_string())
        return doubleValue(value->get_ref<const std::string&>());
    return 0;
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const
{
    auto value = objectForKey(key);
    if (!value)
        return std::nullopt;
    if (value->is_string())
        return value->get<std::string>();
    if (value->is_boolean())
        return value->get<bool>() ? "1" : "0"; // as a boolean number's text
    // Covers signed and unsigned integers, with every digit kept.
    if (value->is_number_integer())
        return value->dump();
    if (value->is_number_float()) {
        char text[32];
        // Sixteen significant digits without trailing zeros: 0.1 gives "0.1" and 2.0 gives "2".
        // The longest result, with sign, point and exponent, fits in 32 characters.
        std::snprintf(text, sizeof text, "%0.16g", value->get<double>());
        return std::string(text);
    }
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> UserDefaults::dataForKey(std::string_view key) const
{
    auto value = objectForKey(key);
    // Values that are not in the data form are left to PropertyList to turn down.
    return value ? PropertyList::dataValue(*value) : std::nullopt;
}

std::optional<Date> UserDefaults::dateForKey(std::string_view key) const
{
    auto value = objectForKey(key);
    return value ? PropertyList::dateValue(*value) : std::nullopt;
}

std::optional<nlohmann::json> UserDefaults::arrayForKey(std::string_view key) const
{
    auto value = objectForKey(key);
    if (!value || !value->is_array())
        return std::nullopt;
    return value;
}

std::optional<nlohmann::json> UserDefaults::dictionaryForKey(std::string_view key) const
{
    auto value = objectForKey(key);
    // Dates and data are stored as JSON objects too, so they have to be excluded or {"$date": ...}
    // would pass for a dictionary.
    if (!value || !value->is_object() || PropertyList::isDate(*value) || PropertyList::isData(*value))
        return std::nullopt;
    return value;
}

// The typed setters all go through setObject, which keeps locking, change counting and scheduling
// in one place.
void UserDefaults::setInteger(long long value, std::string_view key) { setObject(value, key); }
void UserDefaults::setBool(bool value, std::string_view key) { setObject(value, key); }
void UserDefaults::setDouble(double value, std::string_view key) { setObject(value, key); }
void UserDefaults::setString(std::string_view value, std::string_view key) { setObject(std::string(value), key); }
void UserDefaults::setData(const std::vector<uint8_t>& value, std::string_view key) { setObject(PropertyList::makeData(value), key); }
void UserDefaults::setDate(const Date& value, std::string_view key) { setObject(PropertyList::makeDate(value), key); }

nlohmann::json UserDefaults::dictionaryRepresentation() const
{
    std::lock_guard lock(m_mutex);
    // A copy: later changes to the store do not show in it.
    return m_values;
}

} // namespace fnd
