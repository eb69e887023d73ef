/*
 * Saves objects as JSON text under string keys and rebuilds them by class name. Encoding gives
 * each object its own KeyedArchiver, wraps the collected values with the class name, and puts the
 * root in an envelope with archiver name and version. Reading reverses this: parseRoot checks the
 * envelope, decodeOne looks up the factory registered for the class, and the factory receives a
 * KeyedUnarchiver over that object's values. A class must therefore be registered before its
 * objects are decoded. Bad input yields an empty result from the checks here, not an exception.
 */
#include "platform/foundation/KeyedArchive.h"

#include "platform/foundation/PropertyList.h"

#include <cmath>
#include <limits>
#include <map>
#include <mutex>

namespace fnd {

namespace {

// These names are part of the stored format and are shared by writing and reading; changing one
// makes existing archives unreadable.
constexpr std::string_view kArchiverKey = "$archiver";
constexpr std::string_view kVersionKey = "$version";
constexpr std::string_view kRootKey = "$root";
constexpr std::string_view kClassKey = "$class";
constexpr std::string_view kValuesKey = "$values";

// Objects nested deeper than this are refused: decoding recurses once per level, and a crafted
// archive must not exhaust the stack.
constexpr int kMaxDepth = 200;

struct Registry {
    std::mutex mutex;
    // The transparent comparator allows lookup by string_view without building a string.
    std::map<std::string, KeyedUnarchiver::Factory, std::less<>> factories;
};

Registry& registry()
{
    // Created on first use, so classes can be registered during static initialization in whatever
    // order that runs.
    static auto* registry = new Registry; // lives for the process: decoding may run during exit
    return *registry;
}

// Returns a copy, so the lock is released before the factory runs. A factory that decodes nested
// objects comes back here, and the mutex is not recursive. An unknown class gives an empty
// function.
KeyedUnarchiver::Factory factoryFor(std::string_view className)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.factories.find(className);
    return it == r.factories.end() ? KeyedUnarchiver::Factory {} : it->second;
}

std::optional<int64_t> integerFromReal(double value)
{
    // Out of range or not a number: no integer answers it faithfully.
    if (!std::isfinite(value) || value >= 9223372036854775808.0 || value < -9223372036854775808.0)
        return std::nullopt;
    // The fraction is dropped toward zero: 2.9 gives 2 and -2.9 gives -2. The upper bound above
    // excludes 2^63 itself, because the int64 maximum is one less and has no exact double.
    return static_cast<int64_t>(value);
}

} // namespace

// MARK: - KeyedArchiver

void KeyedArchiver::encodeInteger(int64_t value, std::string_view key) { m_values[std::string(key)] = value; }
// As with the other encode methods, writing a key again replaces its earlier value.
void KeyedArchiver::encodeBool(bool value, std::string_view key) { m_values[std::string(key)] = value; }
void KeyedArchiver::encodeDouble(double value, std::string_view key) { m_values[std::string(key)] = value; }
// JSON has one floating-point type here; widening a float to double is exact, so decodeFloatForKey
// gets the same number back.
void KeyedArchiver::encodeFloat(float value, std::string_view key) { m_values[std::string(key)] = static_cast<double>(value); }
void KeyedArchiver::encodeString(std::string_view value, std::string_view key) { m_values[std::string(key)] = std::string(value); }
void KeyedArchiver::encodeData(const std::vector<uint8_t>& value, std::string_view key) { m_values[std::string(key)] = PropertyList::makeData(value); }
void KeyedArchiver::encodeDate(const Date& value, std::string_view key) { m_values[std::string(key)] = PropertyList::makeDate(value); }
void KeyedArchiver::encodeJSON(const nlohmann::json& value, std::string_view key) { m_values[std::string(key)] = value; }
void KeyedArchiver::encodeObject(const Coding& object, std::string_view key) { m_values[std::string(key)] = encodeOne(object); }

// A fresh archiver collects the object's values, so a nested object may use the same keys as the
// one that contains it.
nlohmann::json KeyedArchiver::encodeOne(const Coding& object)
{
    KeyedArchiver coder;
    object.encodeWithCoder(coder);
    return nlohmann::json { { std::string(kClassKey), object.archiveClassName() }, { std::string(kValuesKey), std::move(coder.m_values) } };
}

std::vector<uint8_t> KeyedArchiver::archivedDataWithRootObject(const Coding& object)
{
    return archivedData(encodeOne(object));
}

std::vector<uint8_t> KeyedArchiver::archivedData(nlohmann::json root)
{
    nlohmann::json archive {
        { std::string(kArchiverKey), std::string(kKeyedArchiverName) },
        { std::string(kVersionKey), kKeyedArchiveVersion },
        { std::string(kRootKey), std::move(root) },
    };
    // Strings from outside may hold invalid UTF-8; they are stored with replacement characters
    // rather than making the archive fail.
    auto text = archive.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// MARK: - KeyedUnarchiver

void KeyedUnarchiver::registerClass(std::string_view className, Factory factory)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // A later registration under the same name replaces the earlier one.
    r.factories.insert_or_assign(std::string(className), std::move(factory));
}

std::optional<nlohmann::json> KeyedUnarchiver::parseRoot(const std::vector<uint8_t>& data)
{
    // With exceptions off, malformed text gives a discarded value, which is not an object and so
    // fails the next test.
    auto archive = nlohmann::json::parse(data.begin(), data.end(), nullptr, /*allow_exceptions=*/false);
    if (!archive.is_object())
        return std::nullopt;
    auto archiver = archive.find(kArchiverKey);
    auto version = archive.find(kVersionKey);
    auto root = archive.find(kRootKey);
    if (archiver == archive.end() || version == archive.end() || root == archive.end())
        return std::nullopt;
    if (!archiver->is_string() || archiver->get_ref<const std::string&>() != kKeyedArchiverName)
        return std::nullopt;
    // Only the exact version is accepted, and it must be stored as an integer: a real number is
    // refused even if equal.
    if (!version->is_number_integer() || *version != kKeyedArchiveVersion)
        return std::nullopt;
    return std::move(*root);
}

// Returns null for excessive depth, a malformed wrapper or an unregistered class, so callers must
// test the result.
std::shared_ptr<Coding> KeyedUnarchiver::decodeOne(const nlohmann::json& value, int depth)
{
    if (depth > kMaxDepth || !value.is_object())
        return nullptr;
    auto className = value.find(kClassKey);
    auto values = value.find(kValuesKey);
    if (className == value.end() || values == value.end() || !className->is_string() || !values->is_object())
        return nullptr;
    auto factory = factoryFor(className->get_ref<const std::string&>());
    if (!factory)
        return nullptr;
    // The depth travels with the unarchiver, so that nested decoding can continue the count toward
    // kMaxDepth.
    return factory(KeyedUnarchiver(*values, depth));
}

// The pointer refers to the element inside m_values. A stored JSON null is found like other
// values; only a missing key gives nullptr.
const nlohmann::json* KeyedUnarchiver::find(std::string_view key) const
{
    auto it = m_values.find(key);
    return it == m_values.end() ? nullptr : &*it;
}

std::vector<std::string> KeyedUnarchiver::allKeys() const
{
    std::vector<std::string> keys;
    for (auto it = m_values.begin(); it != m_values.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

std::optional<int64_t> KeyedUnarchiver::decodeIntegerForKey(std::string_view key) const
{
    auto* value = find(key);
    if (!value)
        return std::nullopt;
    // The library reports unsigned numbers as integers too, so they are handled first. Values
    // above the int64 maximum give nothing, where a plain conversion would wrap to a negative
    // number.
    if (value->is_number_integer() && value->is_number_unsigned()) {
        auto unsignedValue = value->get<uint64_t>();
        if (unsignedValue > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return std::nullopt;
        return static_cast<int64_t>(unsignedValue);
    }
    if (value->is_number_integer())
        return value->get<int64_t>();
    if (value->is_number_float())
        return integerFromReal(value->get<double>());
    // Booleans and numbers stand in for each other when decoding: true reads as 1, and
    // decodeBoolForKey takes a nonzero number as true.
    if (value->is_boolean())
        return value->get<bool>() ? 1 : 0;
    return std::nullopt;
}

std::optional<bool> KeyedUnarchiver::decodeBoolForKey(std::string_view key) const
{
    auto* value = find(key);
    if (!value)
        return std::nullopt;
    if (value->is_boolean())
        return value->get<bool>();
    if (value->is_number())
        return value->get<double>() != 0;
    return std::nullopt;
}

std::optional<double> KeyedUnarchiver::decodeDoubleForKey(std::string_view key) const
{
    auto* value = find(key);
    if (!value)
        return std::nullopt;
    if (value->is_number())
        return value->get<double>();
    if (value->is_boolean())
        return value->get<bool>() ? 1.0 : 0.0;
    return std::nullopt;
}

// Goes through the double decoder, so integers and booleans are accepted here as well; the
// narrowing may round.
std::optional<float> KeyedUnarchiver::decodeFloatForKey(std::string_view key) const
{
    auto value = decodeDoubleForKey(key);
    if (!value)
        return std::nullopt;
    return static_cast<float>(*value);
}

// Strict, unlike the numeric decoders: a number or boolean is not turned into text.
std::optional<std::string> KeyedUnarchiver::decodeStringForKey(std::string_view key) const
{
    auto* value = find(key);
    if (!value || !value->is_string())
        return std::nullopt;
    return value->get<std::string>();
}

std::optional<std::vector<uint8_t>> KeyedUnarchiver::decodeDataForKey(std::string_view key) const
{
    auto* value = find(key);
    // PropertyList reads the form that its makeData produced in encodeData, and decodeDateForKey
    // pairs with makeDate in the same way.
    return value ? PropertyList::dataValue(*value) : std::nullopt;
}

std::optional<Date> KeyedUnarchiver::decodeDateForKey(std::string_view key) const
{
    auto* value = find(key);
    return value ? PropertyList::dateValue(*value) : std::nullopt;
}

std::optional<nlohmann::json> KeyedUnarchiver::decodeJSONForKey(std::string_view key) const
{
    auto* value = find(key);
    if (!value)
        return std::nullopt;
    return *value;
}

} // namespace fnd
