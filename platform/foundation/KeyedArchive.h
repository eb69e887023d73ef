// Keyed archives: model objects stored as data (in user defaults, files) under string keys, the way
// Foundation's keyed archiver stores objects that adopt NSCoding.
//
// A class takes part by deriving from fnd::Coding (its archive class name and encodeWithCoder) and
// by offering a static initWithCoder that rebuilds it, registered under the same name before
// anything is decoded:
//
//   class Bookmark : public fnd::Coding {
//   public:
//       static constexpr std::string_view kArchiveClassName = "Bookmark";
//       std::string archiveClassName() const override { return std::string(kArchiveClassName); }
//       void encodeWithCoder(fnd::KeyedArchiver& coder) const override { coder.encodeString(m_title, "title"); }
//       static std::shared_ptr<Bookmark> initWithCoder(const fnd::KeyedUnarchiver& coder); // null: unusable
//   };
//   fnd::KeyedUnarchiver::registerClass<Bookmark>(Bookmark::kArchiveClassName);
//   auto data = fnd::KeyedArchiver::archivedDataWithRootObjects(bookmarks);
//   auto back = fnd::KeyedUnarchiver::unarchivedArrayOfObjectsOfClass<Bookmark>(data);
//
// Decoding never throws: data that is not an archive, of another version, of an unregistered class,
// of the wrong class or too deeply nested answers nothing (nullptr / std::nullopt); a key that is
// absent or holds a value of another kind answers nothing for that key. Numbers convert among
// integer, real and boolean (a real read as an integer is truncated toward zero; a boolean reads as
// 0 or 1; a non-zero number reads as true); nothing else converts.
//
// The format (version 1) is UTF-8 JSON text:
//   {"$archiver": "QuillmereKeyedArchiver", "$version": 1, "$root": <object> or [<object>, ...]}
// An object is {"$class": "<archive class name>", "$values": {<key>: <value>, ...}}, and a value is:
//   integer            a JSON integer (64-bit)
//   real, float        a JSON number
//   boolean            true / false
//   string             a JSON string (invalid UTF-8 is stored with U+FFFD in its place)
//   data               {"$data": "<base64>"}
//   date               {"$date": <seconds since 1970-01-01 UTC>}
//   object             an object as above
//   array of objects   a JSON array of objects
//   JSON value         the value itself (arrays and dictionaries nested freely; dates and data inside
//                      in the $date / $data form of PropertyList.h)
// The reader knows which kind each key should hold, so the forms cannot be mistaken for one another.
// A later version number means a form this reader does not know, and is answered with nothing.
//
// Thread-safe: archivers and unarchivers are independent objects; the class registry is locked.
#pragma once

#include "platform/foundation/Date.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fnd {

class KeyedArchiver;
class KeyedUnarchiver;

inline constexpr std::string_view kKeyedArchiverName = "QuillmereKeyedArchiver";
inline constexpr int kKeyedArchiveVersion = 1;

// An object that can be stored in a keyed archive.
class Coding {
public:
    virtual ~Coding() = default;
    // The name under which the class is registered with KeyedUnarchiver::registerClass.
    virtual std::string archiveClassName() const = 0;
    virtual void encodeWithCoder(KeyedArchiver& coder) const = 0;
};

class KeyedArchiver {
public:
    KeyedArchiver() = default;

    static std::vector<uint8_t> archivedDataWithRootObject(const Coding& object);
    // An array of objects as the root (null entries are left out).
    template<typename T>
    static std::vector<uint8_t> archivedDataWithRootObjects(const std::vector<std::shared_ptr<T>>& objects)
    {
        return archivedData(encodeArray(objects));
    }

    // A later value under the same key replaces the earlier one.
    void encodeInteger(int64_t value, std::string_view key);
    void encodeBool(bool value, std::string_view key);
    void encodeDouble(double value, std::string_view key);
    void encodeFloat(float value, std::string_view key);
    void encodeString(std::string_view value, std::string_view key);
    void encodeData(const std::vector<uint8_t>& value, std::string_view key);
    void encodeDate(const Date& value, std::string_view key);
    void encodeJSON(const nlohmann::json& value, std::string_view key);
    void encodeObject(const Coding& object, std::string_view key);
    // Stores nothing for a null pointer (the key then reads as absent).
    void encodeObject(const Coding* object, std::string_view key)
    {
        if (object)
            encodeObject(*object, key);
    }
    template<typename T>
    void encodeObjects(const std::vector<std::shared_ptr<T>>& objects, std::string_view key)
    {
        m_values[std::string(key)] = encodeArray(objects);
    }

    // What has been encoded so far, as an object's "$values".
    const nlohmann::json& values() const { return m_values; }

private:
    static nlohmann::json encodeOne(const Coding& object);
    static std::vector<uint8_t> archivedData(nlohmann::json root);
    template<typename T>
    static nlohmann::json encodeArray(const std::vector<std::shared_ptr<T>>& objects)
    {
        auto array = nlohmann::json::array();
        for (const auto& object : objects) {
            if (object)
                array.push_back(encodeOne(*object));
        }
        return array;
    }

    nlohmann::json m_values = nlohmann::json::object();
};

class KeyedUnarchiver {
public:
    // Rebuilds an object from its archived values; null when they are unusable.
    using Factory = std::function<std::shared_ptr<Coding>(const KeyedUnarchiver&)>;

    // Registers (or replaces) the factory for an archive class name. Thread-safe.
    static void registerClass(std::string_view className, Factory factory);
    // T::initWithCoder(const KeyedUnarchiver&) returns std::shared_ptr<T> (null when unusable).
    template<typename T>
    static void registerClass(std::string_view className)
    {
        registerClass(className, [](const KeyedUnarchiver& coder) -> std::shared_ptr<Coding> { return T::initWithCoder(coder); });
    }

    // The root object when `data` is an archive whose root is a registered class of type T.
    template<typename T>
    static std::shared_ptr<T> unarchivedObjectOfClass(const std::vector<uint8_t>& data)
    {
        auto root = parseRoot(data);
        return root ? std::dynamic_pointer_cast<T>(decodeOne(*root, 0)) : nullptr;
    }
    // The root array when every entry decodes to a T.
    template<typename T>
    static std::optional<std::vector<std::shared_ptr<T>>> unarchivedArrayOfObjectsOfClass(const std::vector<uint8_t>& data)
    {
        auto root = parseRoot(data);
        if (!root)
            return std::nullopt;
        return decodeArray<T>(*root, 0);
    }

    bool containsValueForKey(std::string_view key) const { return find(key) != nullptr; }
    std::vector<std::string> allKeys() const;

    std::optional<int64_t> decodeIntegerForKey(std::string_view key) const;
    std::optional<bool> decodeBoolForKey(std::string_view key) const;
    std::optional<double> decodeDoubleForKey(std::string_view key) const;
    std::optional<float> decodeFloatForKey(std::string_view key) const;
    std::optional<std::string> decodeStringForKey(std::string_view key) const;
    std::optional<std::vector<uint8_t>> decodeDataForKey(std::string_view key) const;
    std::optional<Date> decodeDateForKey(std::string_view key) const;
    std::optional<nlohmann::json> decodeJSONForKey(std::string_view key) const;
    template<typename T>
    std::shared_ptr<T> decodeObjectOfClassForKey(std::string_view key) const
    {
        auto* value = find(key);
        return value ? std::dynamic_pointer_cast<T>(decodeOne(*value, m_depth + 1)) : nullptr;
    }
    template<typename T>
    std::optional<std::vector<std::shared_ptr<T>>> decodeArrayOfObjectsOfClassForKey(std::string_view key) const
    {
        auto* value = find(key);
        if (!value)
            return std::nullopt;
        return decodeArray<T>(*value, m_depth + 1);
    }

private:
    KeyedUnarchiver(const nlohmann::json& values, int depth) : m_values(values), m_depth(depth) {}

    static std::optional<nlohmann::json> parseRoot(const std::vector<uint8_t>& data);
    // The object archived in `value`, or null.
    static std::shared_ptr<Coding> decodeOne(const nlohmann::json& value, int depth);
    template<typename T>
    static std::optional<std::vector<std::shared_ptr<T>>> decodeArray(const nlohmann::json& value, int depth)
    {
        if (!value.is_array())
            return std::nullopt;
        std::vector<std::shared_ptr<T>> objects;
        objects.reserve(value.size());
        for (const auto& entry : value) {
            auto object = std::dynamic_pointer_cast<T>(decodeOne(entry, depth));
            if (!object)
                return std::nullopt;
            objects.push_back(std::move(object));
        }
        return objects;
    }
    const nlohmann::json* find(std::string_view key) const;

    const nlohmann::json& m_values;
    int m_depth = 0;
};

} // namespace fnd
