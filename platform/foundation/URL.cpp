/*
 * Splits URL text into parts that are stored still escaped, resolves references, and converts
 * between plain and percent-encoded text. parseReference checks the parts against 256-entry tables
 * of permitted bytes and keeps the text itself as the absolute string; resolve and
 * appendingPathComponent change parts instead and must end in recompose, because equality compares
 * only that string. Accessors that return decoded text go through decodedOrAsWritten, which falls
 * back to the stored text. formEncode flattens JSON recursively and parseQuery splits queries,
 * both on top of the same percent coding. The lookup tables are function-local statics, built once
 * on first use and then only read.
 */
#include "platform/foundation/URL.h"

#include "platform/foundation/Format.h"

#include <array>
#include <cstdint>

namespace fnd {

namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isUnreserved(char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool isSubDelim(char c) { return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos; }

int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

using CharacterTable = std::array<bool, 256>;

// The unreserved characters, the sub-delimiters and `extra`.
CharacterTable allowedIn(std::string_view extra)
{
    CharacterTable table {};
    // Bytes from 0x80 up match none of the ASCII tests, so they stay false and non-ASCII text is
    // refused unless escaped.
    for (int c = 0; c < 256; ++c)
        table[static_cast<size_t>(c)] = isUnreserved(static_cast<char>(c)) || isSubDelim(static_cast<char>(c));
    for (char c : extra)
        table[static_cast<unsigned char>(c)] = true;
    return table;
}

// The characters each part of a URL may hold as they are (besides "%XX" escapes).
const CharacterTable& userInfoCharacters()
{
    static const CharacterTable table = allowedIn(":");
    return table;
}
const CharacterTable& hostCharacters()
{
    static const CharacterTable table = allowedIn("");
    return table;
}
const CharacterTable& pathCharacters()
{
    static const CharacterTable table = allowedIn(":@/");
    return table;
}
const CharacterTable& queryCharacters()
{
    // Also used for fragments, which permit the same characters.
    static const CharacterTable table = allowedIn(":@/?");
    return table;
}

// True when every character is in the table or a valid "%XX".
bool isValidPart(std::string_view text, const CharacterTable& allowed)
{
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (allowed[static_cast<unsigned char>(c)])
            continue;
        // An escape needs two more characters: in "a%4" the percent sign is at index 1 and 1 + 2
        // reaches the size 3, so the part is refused before reading past its end.
        if (c != '%' || i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2]))
            return false;
        i += 2;
    }
    return true;
}

bool isValidScheme(std::string_view text)
{
    if (text.empty() || !isAlpha(text.front()))
        return false;
    for (char c : text) {
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

// The lead byte gives the sequence length and the top bits, and each following byte adds six more.
// Truncated sequences, overlong forms, surrogates and values above 0x10FFFF are refused.
bool isValidUTF8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        std::uint32_t codePoint = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0) {
            length = 2;
            codePoint = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            codePoint = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            codePoint = c & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        // Indexed by sequence length: the smallest code point that needs that many bytes. The
        // bytes C0 AF decode to 0x2F, below 0x80 for length 2, so this second spelling of a slash
        // is refused.
        static constexpr std::uint32_t kSmallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (codePoint < kSmallest[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

std::string decodedOrAsWritten(std::string_view text)
{
    auto decoded = percentDecode(text);
    return decoded ? std::move(*decoded) : std::string(text);
}

// RFC 3986 section 5.2.4.
std::string removeDotSegments(std::string_view input)
{
    // Moves segments from input to output, dropping "." and letting ".." delete the last one
    // written. "/a/b/../c" first yields "/a/b", the "/../" step cuts that to "/a", and "/c" then
    // gives "/a/c".
    std::string output;
    while (!input.empty()) {
        if (input.starts_with("../")) {
            input.remove_prefix(3);
        } else if (input.starts_with("./")) {
            input.remove_prefix(2);
        } else if (input.starts_with("/./")) {
            input.remove_prefix(2);
        } else if (input == "/.") {
            input = "/";
        } else if (input.starts_with("/../") || input == "/..") {
            if (input == "/..")
                input = "/";
            else
                input.remove_prefix(3);
            // Drops the last output segment with its slash. Without a slash the output is emptied,
            // so surplus ".." at the root have no effect.
            auto slash = output.rfind('/');
            output.erase(slash == std::string::npos ? 0 : slash);
        } else if (input == "." || input == "..") {
            input = {};
        } else {
            size_t end = input.find('/', input.front() == '/' ? 1 : 0);
            if (end == std::string_view::npos)
                end = input.size();
            output.append(input.substr(0, end));
            input.remove_prefix(end);
        }
    }
    return output;
}

CharacterTable makeTable(std::string_view extra)
{
    CharacterTable table {};
    for (int c = 0; c < 256; ++c)
        table[static_cast<size_t>(c)] = isAlpha(static_cast<char>(c)) || isDigit(static_cast<char>(c));
    for (char c : extra)
        table[static_cast<unsigned char>(c)] = true;
    return table;
}

const CharacterTable& tableFor(URLCharacterSet set)
{
    // Foundation's sets, spelled out (letters and digits are in all of them).
    static const CharacterTable query = makeTable("!$&'()*+,-./:;=?@_~");
    static const CharacterTable path = makeTable("!$&'()*+,-./:=@_~");
    static const CharacterTable host = makeTable("!$&'()*+,-.:;=[]_~");
    static const CharacterTable user = makeTable("!$&'()*+,-.;=_~");
    static const CharacterTable queryValue = makeTable("-._~");
    switch (set) {
    case URLCharacterSet::QueryAllowed:
    case URLCharacterSet::FragmentAllowed:
        return query;
    case URLCharacterSet::PathAllowed:
        return path;
    case URLCharacterSet::HostAllowed:
        return host;
    case URLCharacterSet::UserAllowed:
    case URLCharacterSet::PasswordAllowed:
        return user;
    case URLCharacterSet::QueryValueAllowed:
        return queryValue;
    }
    return queryValue;
}

std::string formValueText(const nlohmann::json& value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::string:
        return value.get_ref<const std::string&>();
    case nlohmann::json::value_t::boolean:
        return value.get<bool>() ? "1" : "0";
    case nlohmann::json::value_t::null:
        return {};
    default:
        return format_detail::describeJSON(value);
    }
}

// Recurses until it reaches a scalar, carrying the bracketed name built so far, and writes one
// pair there. {"a":{"b":[1,2]}} writes the name a[b][] twice, with its brackets escaped:
// a%5Bb%5D%5B%5D=1&a%5Bb%5D%5B%5D=2. An empty object or array writes nothing.
void appendFormPairs(std::string& out, const std::string& name, const nlohmann::json& value, bool topLevel = false)
{
    if (value.is_object()) {
        for (const auto& [key, member] : value.items())
            appendFormPairs(out, topLevel ? key : name + "[" + key + "]", member);
        return;
    }
    if (value.is_array()) {
        for (const auto& element : value)
            appendFormPairs(out, name + "[]", element);
        return;
    }
    // out is shared by the whole recursion, so every pair but the first needs a separator.
    if (!out.empty())
        out += '&';
    out += percentEncode(name, URLCharacterSet::QueryValueAllowed);
    out += '=';
    out += percentEncode(formValueText(value), URLCharacterSet::QueryValueAllowed);
}

} // namespace

std::optional<URL> URL::parseReference(std::string_view text)
{
    URL url;
    std::string_view rest = text;

    size_t delimiter = rest.find_first_of(":/?#");
    if (delimiter != std::string_view::npos && rest[delimiter] == ':') {
        // A colon before any "/", "?" or "#": a scheme, or else no valid relative reference.
        std::string_view scheme = rest.substr(0, delimiter);
        if (!isValidScheme(scheme))
            return std::nullopt;
        url.m_scheme = std::string(scheme);
        rest.remove_prefix(delimiter + 1);
    }

    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        size_t end = rest.find_first_of("/?#");
        std::string_view authority = rest.substr(0, end);
        rest.remove_prefix(authority.size());
        url.m_authority = std::string(authority);

        std::string_view hostAndPort = authority;
        // The last "@" ends the user information, so an earlier one falls inside it and is refused
        // there, as the user table lacks "@".
        if (auto at = authority.rfind('@'); at != std::string_view::npos) {
            std::string_view userInfo = authority.substr(0, at);
            if (!isValidPart(userInfo, userInfoCharacters()))
                return std::nullopt;
            url.m_userInfo = std::string(userInfo);
            hostAndPort = authority.substr(at + 1);
        }
        std::string_view host;
        std::string_view portText;
        bool hasPort = false;
        // A bracketed host is handled apart because its own colons must not be taken for the port
        // separator.
        if (hostAndPort.starts_with('[')) {
            size_t close = hostAndPort.find(']');
            if (close == std::string_view::npos)
                return std::nullopt;
            host = hostAndPort.substr(0, close + 1);
            std::string_view literal = host.substr(1, host.size() - 2);
            // The user table is borrowed because it adds the colon; it lets escapes through as
            // well, so a percent sign is refused separately.
            if (literal.empty() || !isValidPart(literal, userInfoCharacters()) || literal.find('%') != std::string_view::npos)
                return std::nullopt;
            std::string_view after = hostAndPort.substr(close + 1);
            if (!after.empty()) {
                if (after.front() != ':')
                    return std::nullopt;
                hasPort = true;
                portText = after.substr(1);
            }
        } else {
            // A second colon fails later: "h:1:2" leaves "1:2" as port text, whose colon is no
            // digit.
            size_t colon = hostAndPort.find(':');
            host = hostAndPort.substr(0, colon);
            if (colon != std::string_view::npos) {
                hasPort = true;
                portText = hostAndPort.substr(colon + 1);
            }
            if (!isValidPart(host, hostCharacters()))
                return std::nullopt;
        }
        // A colon with nothing after it, as in "h:", is accepted and leaves m_port empty.
        if (hasPort && !portText.empty()) {
            long port = 0;
            for (char c : portText) {
                if (!isDigit(c))
                    return std::nullopt;
                port = port * 10 + (c - '0');
                // Checked after each digit, so port never exceeds 655359 and a long run of digits
                // cannot overflow.
                if (port > 65535)
                    return std::nullopt;
            }
            url.m_port = static_cast<int>(port);
        }
        url.m_host = std::string(host);
    }

    size_t pathEnd = rest.find_first_of("?#");
    std::string_view path = rest.substr(0, pathEnd);
    if (!isValidPart(path, pathCharacters()))
        return std::nullopt;
    url.m_path = std::string(path);
    rest.remove_prefix(path.size());

    if (rest.starts_with('?')) {
        size_t end = rest.find('#');
        // end counts from the "?", so the length without it is end - 1: in "?ab#c" end is 3 and
        // the query is "ab".
        std::string_view query = rest.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
        if (!isValidPart(query, queryCharacters()))
            return std::nullopt;
        url.m_query = std::string(query);
        rest.remove_prefix(query.size() + 1);
    }
    if (rest.starts_with('#')) {
        std::string_view fragment = rest.substr(1);
        if (!isValidPart(fragment, queryCharacters()))
            return std::nullopt;
        url.m_fragment = std::string(fragment);
    }
    // The parts put together again are the text itself.
    url.m_absoluteString = std::string(text);
    return url;
}

std::optional<URL> URL::parse(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    return parseReference(text);
}

std::optional<URL> URL::resolve(std::string_view reference, const URL& base)
{
    auto parsed = parseReference(reference);
    if (!parsed)
        return std::nullopt;
    const URL& r = *parsed;
    URL target;
    // These four fields describe one authority and are copied together, so host() and port() agree
    // with the recomposed text.
    auto takeAuthority = [&target](const URL& from) {
        target.m_authority = from.m_authority;
        target.m_userInfo = from.m_userInfo;
        target.m_host = from.m_host;
        target.m_port = from.m_port;
    };

    if (r.m_scheme) {
        target.m_scheme = r.m_scheme;
        takeAuthority(r);
        target.m_path = removeDotSegments(r.m_path);
        target.m_query = r.m_query;
    } else {
        if (r.m_authority) {
            takeAuthority(r);
            target.m_path = removeDotSegments(r.m_path);
            target.m_query = r.m_query;
        } else {
            if (r.m_path.empty()) {
                target.m_path = base.m_path;
                target.m_query = r.m_query ? r.m_query : base.m_query;
            } else {
                if (r.m_path.starts_with('/')) {
                    target.m_path = removeDotSegments(r.m_path);
                } else {
                    // Merge (section 5.2.3).
                    std::string merged;
                    if (base.m_authority && base.m_path.empty()) {
                        merged = "/" + r.m_path;
                    } else {
                        auto slash = base.m_path.rfind('/');
                        merged = (slash == std::string::npos ? std::string() : base.m_path.substr(0, slash + 1)) + r.m_path;
                    }
                    target.m_path = removeDotSegments(merged);
                }
                target.m_query = r.m_query;
            }
            takeAuthority(base);
        }
        target.m_scheme = base.m_scheme;
    }
    target.m_fragment = r.m_fragment;
    target.recompose();
    return target;
}

// Tests presence rather than emptiness, so an empty query keeps its "?" and an empty authority its
// "//".
void URL::recompose()
{
    std::string text;
    if (m_scheme)
        text += *m_scheme + ":";
    if (m_authority)
        text += "//" + *m_authority;
    text += m_path;
    if (m_query)
        text += "?" + *m_query;
    if (m_fragment)
        text += "#" + *m_fragment;
    m_absoluteString = std::move(text);
}

std::optional<std::string> URL::user() const
{
    if (!m_userInfo)
        return std::nullopt;
    return decodedOrAsWritten(std::string_view(*m_userInfo).substr(0, m_userInfo->find(':')));
}

std::optional<std::string> URL::password() const
{
    if (!m_userInfo)
        return std::nullopt;
    // Splits at the first colon before decoding, so an escaped colon stays inside its part:
    // "a%3Ab:c" gives the user "a:b" and the password "c".
    auto colon = m_userInfo->find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    return decodedOrAsWritten(std::string_view(*m_userInfo).substr(colon + 1));
}

std::optional<std::string> URL::host() const
{
    if (!m_authority)
        return std::nullopt;
    if (m_host.starts_with('['))
        return m_host.substr(1, m_host.size() - 2);
    return decodedOrAsWritten(m_host);
}

std::string URL::path() const
{
    std::string decoded = decodedOrAsWritten(m_path);
    // The size check keeps the root "/" from becoming empty. Only one trailing slash is removed,
    // so "/a//" gives "/a/".
    if (decoded.size() > 1 && decoded.ends_with('/'))
        decoded.pop_back();
    return decoded;
}

std::vector<std::string> URL::pathComponents() const
{
    std::vector<std::string> components;
    if (m_path.starts_with('/'))
        components.emplace_back("/");
    std::string_view rest = m_path;
    // Splits before decoding, so "a%2Fb" stays one component, "a/b". Empty segments from doubled
    // or trailing slashes are dropped.
    while (!rest.empty()) {
        size_t slash = rest.find('/');
        std::string_view segment = rest.substr(0, slash);
        if (!segment.empty())
            components.push_back(decodedOrAsWritten(segment));
        rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
    }
    return components;
}

std::string URL::lastPathComponent() const
{
    auto components = pathComponents();
    return components.empty() ? std::string() : components.back();
}

std::string URL::pathExtension() const
{
    std::string last = lastPathComponent();
    auto dot = last.rfind('.');
    // A leading dot starts no extension, so ".profile" gives "", while "a.tar.gz" gives "gz".
    if (dot == std::string::npos || dot == 0 || last == "/")
        return {};
    return last.substr(dot + 1);
}

URL URL::appendingPathComponent(std::string_view component) const
{
    URL url = *this;
    std::string escaped = percentEncode(component, URLCharacterSet::PathAllowed);
    std::string_view addition = escaped;
    std::string path = url.m_path;
    if (path.empty() && url.m_authority)
        path.push_back('/'); // the root of an authority
    bool endsInSlash = !path.empty() && path.back() == '/';
    bool startsWithSlash = !addition.empty() && addition.front() == '/';
    // Joins "/a/" and "/b" by dropping the second slash, and "/a" and "b" by adding one. An empty
    // path without an authority gets no slash, so the result stays relative.
    if (endsInSlash && startsWithSlash)
        addition.remove_prefix(1);
    else if (!path.empty() && !endsInSlash && !startsWithSlash)
        path.push_back('/');
    path.append(addition.data(), addition.size());
    url.m_path = std::move(path);
    url.recompose();
    return url;
}

// Works byte by byte, so U+00E9, stored as C3 A9, becomes "%C3%A9". The percent sign is in none of
// the sets, so encoding twice turns "%20" into "%2520".
std::string percentEncode(std::string_view text, URLCharacterSet allowed)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const CharacterTable& table = tableFor(allowed);
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Goes through unsigned char because a negative char would index outside the table.
        auto byte = static_cast<unsigned char>(c);
        if (table[byte]) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
    return out;
}

std::optional<std::string> percentDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size())
            return std::nullopt;
        if (!isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2]))
            return std::nullopt;
        out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
        i += 2;
    }
    // Checked on the finished output, because one character can be spread over several escapes.
    if (!isValidUTF8(out))
        return std::nullopt;
    return out;
}

std::vector<URLQueryItem> parseQuery(std::string_view query, QueryPlus plus)
{
    auto decode = [plus](std::string_view text) {
        std::string raw(text);
        // Plus signs are replaced before decoding, so an escaped plus survives: "a+b%2Bc" gives "a
        // b+c" in Space mode. If decoding fails, the result is text rather than raw, so its plus
        // signs stay.
        if (plus == QueryPlus::Space) {
            for (char& c : raw) {
                if (c == '+')
                    c = ' ';
            }
        }
        auto decoded = percentDecode(raw);
        return decoded ? std::move(*decoded) : std::string(text);
    };
    std::vector<URLQueryItem> items;
    while (!query.empty()) {
        size_t amp = query.find('&');
        std::string_view piece = query.substr(0, amp);
        query.remove_prefix(amp == std::string_view::npos ? query.size() : amp + 1);
        if (piece.empty())
            continue;
        size_t equals = piece.find('=');
        URLQueryItem item;
        // Without a "=", substr takes the whole piece, so "flag" is a name without a value while
        // "flag=" gets the value "".
        item.name = decode(piece.substr(0, equals));
        if (equals != std::string_view::npos)
            item.value = decode(piece.substr(equals + 1));
        items.push_back(std::move(item));
    }
    return items;
}

std::string formEncode(const nlohmann::json& parameters)
{
    std::string out;
    if (parameters.is_object())
        appendFormPairs(out, std::string(), parameters, /*topLevel=*/true);
    return out;
}

} // namespace fnd
