/*
 * Keeps header fields in a flat vector, so order and repeats survive and each lookup is a linear
 * scan. Lookups and removals go through namesEqual, which ignores case. dictionary() is the one
 * place where repeats are merged; the other readers see the fields one by one.
 */
#include "platform/net/HttpHeaders.h"

#include <algorithm>
#include <cctype>

namespace net {

HttpHeaders::HttpHeaders(std::initializer_list<Field> fields)
    : m_fields(fields)
{
}

bool HttpHeaders::namesEqual(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    // The casts matter because std::tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

void HttpHeaders::add(std::string name, std::string value) { m_fields.emplace_back(std::move(name), std::move(value)); }

void HttpHeaders::set(std::string name, std::string value)
{
    // Removal comes before the add, so a replaced field moves to the end of the order.
    remove(name);
    add(std::move(name), std::move(value));
}

void HttpHeaders::remove(std::string_view name)
{
    std::erase_if(m_fields, [&](const Field& field) { return namesEqual(field.first, name); });
}

bool HttpHeaders::contains(std::string_view name) const { return value(name).has_value(); }

std::optional<std::string> HttpHeaders::value(std::string_view name) const
{
    for (const auto& [key, value] : m_fields) {
        if (namesEqual(key, name))
            return value;
    }
    return std::nullopt;
}

std::vector<std::string> HttpHeaders::values(std::string_view name) const
{
    std::vector<std::string> result;
    for (const auto& [key, value] : m_fields) {
        if (namesEqual(key, name))
            result.push_back(value);
    }
    return result;
}

nlohmann::json HttpHeaders::dictionary() const
{
    nlohmann::json result = nlohmann::json::object();
    std::vector<std::string> names; // first spelling of each name
    for (const auto& [key, value] : m_fields) {
        // A lambda may not capture a structured binding before C++20 support in clang 16.
        auto known = std::find_if(names.begin(), names.end(), [&name = key](const std::string& n) { return namesEqual(n, name); });
        if (known == names.end()) {
            names.push_back(key);
            result[key] = value;
        } else {
            // JSON keys are case-sensitive, so the value is looked up under the first spelling:
            // "Accept: a" followed by "accept: b" gives {"Accept": "a, b"}.
            auto& existing = result[*known];
            existing = existing.get<std::string>() + ", " + value;
        }
    }
    return result;
}

} // namespace net
