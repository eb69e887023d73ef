// URLs as the application handles them: parsing a URL text into its parts (RFC 3986), resolving a
// relative reference against a base URL (RFC 3986 section 5), percent-escaping with the character
// sets that Foundation offers, percent-decoding, and query strings (form encoding of a JSON object,
// parsing a query into name/value pairs).
//
// Parsing is strict like Foundation's URLWithString: a text holding a character that a URL does not
// allow (a blank, a non-ASCII byte, a "%" without two hexadecimal digits, ...) is no URL. Build such
// texts with percentEncode first. A URL is an immutable value; every accessor is cheap.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fnd {

class URL {
public:
    // The text parsed as a URL or a relative reference; nothing when it is empty or holds a
    // character that its part does not allow, or when the port is not a number up to 65535.
    static std::optional<URL> parse(std::string_view text);
    // The reference resolved against the base by RFC 3986 section 5.2 (strict: a reference with a
    // scheme is taken as it stands, so "http:g" stays "http:g"). The empty reference is the base
    // without its fragment. Nothing when the reference is not a valid reference.
    static std::optional<URL> resolve(std::string_view reference, const URL& base);
    std::optional<URL> resolvingReference(std::string_view reference) const { return resolve(reference, *this); }

    // The whole URL as text, recomposed from its parts (RFC 3986 section 5.3).
    const std::string& absoluteString() const { return m_absoluteString; }

    // The scheme as written ("http", "HTTPS", "mailto"); nothing for a relative reference.
    const std::optional<std::string>& scheme() const { return m_scheme; }
    bool hasAuthority() const { return m_authority.has_value(); }
    // The user and password of the authority, percent-decoded; nothing when absent.
    std::optional<std::string> user() const;
    std::optional<std::string> password() const;
    // The host, percent-decoded (an IPv6 literal without its brackets); nothing without an authority.
    std::optional<std::string> host() const;
    // The host as written (still percent-encoded, an IPv6 literal in its brackets); "" without an
    // authority. Cheap: no decoding.
    const std::string& percentEncodedHost() const { return m_host; }
    std::optional<int> port() const { return m_port; }

    // The path as written (percent-encoded, possibly empty).
    const std::string& percentEncodedPath() const { return m_path; }
    // The path percent-decoded, without a trailing "/" unless it is the root, as Foundation's
    // path answers it. A path whose escapes do not decode to UTF-8 is answered as written.
    std::string path() const;
    // The decoded path components as Foundation lists them: "/" first for an absolute path, then
    // the non-empty segments of path() ("/a/b/" -> "/", "a", "b"; "" -> none).
    std::vector<std::string> pathComponents() const;
    // The last of pathComponents() ("" for an empty path, "/" for the root, "b" for "/a/b/").
    std::string lastPathComponent() const;
    // The extension of the last component after its last "." ("" when there is none).
    std::string pathExtension() const;

    // The query and fragment as written (still percent-encoded); nothing when absent, "" when the
    // URL ends in a bare "?" or "#".
    const std::optional<std::string>& query() const { return m_query; }
    const std::optional<std::string>& fragment() const { return m_fragment; }

    // This URL with the text appended to its path as one more component: percent-escaped with
    // URLCharacterSet::PathAllowed (a "/" inside it stays a separator, a "%" becomes "%25") and
    // joined with exactly one "/". Query and fragment stay.
    URL appendingPathComponent(std::string_view component) const;

    bool operator==(const URL& other) const { return m_absoluteString == other.m_absoluteString; }

private:
    URL() = default;
    void recompose();
    static std::optional<URL> parseReference(std::string_view text);

    std::optional<std::string> m_scheme;
    std::optional<std::string> m_authority; // as written: [userinfo "@"] host [":" port]
    std::optional<std::string> m_userInfo; // as written
    std::string m_host; // as written
    std::optional<int> m_port;
    std::string m_path;
    std::optional<std::string> m_query;
    std::optional<std::string> m_fragment;
    std::string m_absoluteString;
};

// The sets of characters left as they are by percentEncode. The first six are Foundation's
// (URLQueryAllowedCharacterSet and its siblings); QueryValueAllowed is the RFC 3986 unreserved set
// (letters, digits and "-._~") for a name or value inside a query, where "&", "=", "+" and "/"
// must be escaped.
enum class URLCharacterSet {
    QueryAllowed,
    PathAllowed,
    HostAllowed,
    FragmentAllowed,
    UserAllowed,
    PasswordAllowed,
    QueryValueAllowed,
};

// Every byte of the UTF-8 text outside the set as "%XX" (upper-case hexadecimal).
std::string percentEncode(std::string_view text, URLCharacterSet allowed);
// The text with every "%XX" decoded; nothing when an escape is not "%" and two hexadecimal digits
// or the decoded bytes are not UTF-8 (like Foundation's stringByRemovingPercentEncoding).
std::optional<std::string> percentDecode(std::string_view text);

// A name/value pair of a query. A pair written without "=" ("?flag") has no value.
struct URLQueryItem {
    std::string name;
    std::optional<std::string> value;
    bool operator==(const URLQueryItem&) const = default;
};

enum class QueryPlus {
    Literal, // "+" stays "+" (URL queries, as Foundation's query items read them)
    Space, // "+" is a blank (bodies of HTML form posts)
};

// The query (without its "?") split at "&" into pairs split at the first "=", names and values
// percent-decoded, in the order written. Empty pieces ("a=1&&b=2") are skipped; a piece whose escapes
// do not decode is kept as written, so nothing is lost.
std::vector<URLQueryItem> parseQuery(std::string_view query, QueryPlus plus = QueryPlus::Literal);

// The members of a JSON object as "name=value" pairs joined by "&", for a query string or the body
// of an application/x-www-form-urlencoded POST:
// - keys in sorted order (the order nlohmann::json keeps its objects in), so the text is stable;
// - names and values escaped with URLCharacterSet::QueryValueAllowed (a blank becomes "%20");
// - strings as they are; integers in decimal; other numbers in their shortest exact decimal form;
//   booleans as "1" and "0" (what form servers read as true and false; "false" would read as
//   true in most of them); null as an empty value ("name=");
// - a nested object as name[key]=value, an array as name[]=value for each element, recursively.
// A value that is not an object gives "".
std::string formEncode(const nlohmann::json& parameters);

} // namespace fnd
