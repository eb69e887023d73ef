// Feeds arbitrary bytes as the URLs the application meets from outside (links opened by the system,
// links in replies and pages, references in playlists): the first line is a base (a fixed stream URL
// when it is none), the rest a URL text or a reference to resolve against it. The text goes through
// what handling a link does: parsing, its decoded parts, its query, the deep-link routes' splits,
// resolving, escaping and decoding. A URL's own text must parse back to the same URL, a resolved
// reference must be absolute, escaping then decoding must give the text back. Any crash, sanitizer
// report, escaping exception or time out (work out of proportion to a long URL) is a fault.
#include "app/CRVNDeepLinkHandler.h"
#include "platform/foundation/URL.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

void useParts(const fnd::URL& url)
{
    (void)url.host();
    (void)url.user();
    (void)url.password();
    (void)url.path();
    (void)url.pathComponents();
    (void)url.lastPathComponent();
    (void)url.pathExtension();
    if (url.query())
        (void)fnd::parseQuery(*url.query(), fnd::QueryPlus::Space);
    (void)CRVNDeepLinkHandler::queryDictionaryForURL(url);
    // A URL's own text is a URL, the same one.
    auto again = fnd::URL::parse(url.absoluteString());
    if (!again || !(*again == url))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t newline = input.find('\n');
    const std::string_view baseText = newline == std::string_view::npos ? std::string_view() : input.substr(0, newline);
    const std::string_view text = newline == std::string_view::npos ? input : input.substr(newline + 1);

    std::optional<fnd::URL> base = fnd::URL::parse(baseText);
    if (!base || !base->scheme())
        base = fnd::URL::parse("https://cdn.test/streams/a/b.m3u8?pbs=1");

    if (auto url = fnd::URL::parse(text)) {
        useParts(*url);
        useParts(url->appendingPathComponent(text));
    }
    if (auto resolved = fnd::URL::resolve(text, *base)) {
        if (!resolved->scheme())
            __builtin_trap();
        useParts(*resolved);
    }
    (void)CRVNDeepLinkHandler::pathComponentsForString(std::string(text));
    (void)fnd::parseQuery(text);
    (void)fnd::percentDecode(text);
    for (auto set : { fnd::URLCharacterSet::QueryAllowed, fnd::URLCharacterSet::PathAllowed, fnd::URLCharacterSet::QueryValueAllowed }) {
        const std::string escaped = fnd::percentEncode(text, set);
        auto decoded = fnd::percentDecode(escaped);
        if (decoded && *decoded != text)
            __builtin_trap();
    }
    return 0;
}
