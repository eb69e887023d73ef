/*
 * Serves the catalogue's news as paged JSON lists and each story as an HTML page. A list request
 * goes through the key check, the page index check and the source look-up in that order, and the
 * first to fail decides the status: 401, 400 or 404. Each listed item carries an address on this
 * service's origin, which the story route answers by finding the entry again from its source and
 * slug.
 */
#include "tools/local_services/NewsService.h"

#include "tools/local_services/SampleCatalogue.h"

#include <httplib.h>

#include <algorithm>
#include <charconv>

namespace qmlocal {

namespace {

void answerNewsJSON(httplib::Response& response, const nlohmann::json& body, int status = 200)
{
    response.status = status;
    response.set_content(body.dump(), "application/json");
}

// The page index of a query value: a number from 1; nothing otherwise.
std::optional<int> pageIndexOf(const std::string& text)
{
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it can't use without reporting an error, so the end
    // has to be compared too: "2x" parses as 2 but is turned down here. Empty text and numbers too
    // large for an int do come back as errors.
    if (error != std::errc() || end != text.data() + text.size() || value < 1)
        return std::nullopt;
    return value;
}

} // namespace

NewsService::NewsService(const SampleCatalogue& catalogue, std::string origin, std::string images, std::string key)
    : m_catalogue(catalogue)
    , m_origin(std::move(origin))
    , m_images(std::move(images))
    , m_key(std::move(key))
{
}

nlohmann::json NewsService::item(std::string_view sourceId, const nlohmann::json& entry) const
{
    const std::string slug = catalogueText(entry, "slug");
    // Has to match the story route in addRoutes. The slug goes in as it stands, and one with a
    // slash would not match, since each capture there stops at a slash.
    const std::string address = m_origin + "/news/" + std::string(sourceId) + "/" + slug + ".html";
    return { { "parsedTitle", catalogueText(entry, "parsedTitle") }, { "parsedDescription", catalogueText(entry, "parsedDescription") },
        { "contentType", catalogueText(entry, "contentType") },
        { "thumbnailImageUrl", m_images + "/news/" + std::string(sourceId) + "/" + slug + ".png" }, { "embedUrl", address },
        { "url", address } };
}

std::optional<nlohmann::json> NewsService::page(std::string_view sourceId, int pageIndex) const
{
    const nlohmann::json* source = m_catalogue.newsSource(sourceId);
    if (!source || pageIndex < 1)
        return std::nullopt;
    const auto& entries = catalogueList(*source, "items");
    // A page size below 1 counts as 1; with 0, every page of a source with items would be empty
    // and still promise a next one.
    const size_t size = static_cast<size_t>(std::max(1.0, catalogueNumber(*source, "page_size")));
    // Both bounds are clamped to the list. With five items and a page size of 2, page 3 runs from
    // 4 to 5 and has no next page; page 4 starts and ends at 5, which gives an empty list, not a
    // 404.
    const size_t first = std::min(entries.size(), static_cast<size_t>(pageIndex - 1) * size);
    const size_t end = std::min(entries.size(), first + size);
    nlohmann::json items = nlohmann::json::array();
    for (size_t i = first; i < end; ++i)
        items.push_back(item(sourceId, entries[i]));
    return nlohmann::json { { "items", std::move(items) }, { "pageIndex", pageIndex }, { "nextPage", pageIndex + 1 },
        { "hasNextPage", end < entries.size() } };
}

std::optional<std::string> NewsService::itemPage(std::string_view sourceId, std::string_view slug) const
{
    const nlohmann::json* source = m_catalogue.newsSource(sourceId);
    if (!source)
        return std::nullopt;
    for (const auto& entry : catalogueList(*source, "items")) {
        if (catalogueText(entry, "slug") != slug)
            continue;
        const std::string title = htmlEscaped(catalogueText(entry, "parsedTitle"));
        return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body><h1>" + title + "</h1><p>"
            + htmlEscaped(catalogueText(entry, "parsedDescription")) + "</p></body></html>";
    }
    return std::nullopt;
}

void NewsService::addRoutes(httplib::Server& server) const
{
    server.Get(R"(/news/([^/]+))", [this](const httplib::Request& request, httplib::Response& response) {
        if (request.get_header_value(std::string(kNewsKeyHeader)) != m_key)
            return answerNewsJSON(response, { { "error", "unauthorized" }, { "message", "the news key is missing or wrong" } }, 401);
        // Only an absent parameter means page 1; one that is present but unreadable ends in the
        // 400 below.
        std::optional<int> pageIndex = 1;
        if (request.has_param("pageIndex"))
            pageIndex = pageIndexOf(request.get_param_value("pageIndex"));
        if (!pageIndex)
            return answerNewsJSON(response, { { "error", "bad request" }, { "message", "pageIndex is a number from 1" } }, 400);
        // The index is at least 1 by now, so no reply here can only mean an unknown source.
        auto reply = page(request.matches[1].str(), *pageIndex);
        if (!reply)
            return answerNewsJSON(response, { { "error", "not found" }, { "message", "no news source " + request.matches[1].str() } }, 404);
        answerNewsJSON(response, *reply);
    });
    server.Get(R"(/news/([^/]+)/([^/]+)\.html)", [this](const httplib::Request& request, httplib::Response& response) {
        auto page = itemPage(request.matches[1].str(), request.matches[2].str());
        if (!page) {
            response.status = 404;
            response.set_content("<!DOCTYPE html><html><body><p>This story does not exist.</p></body></html>", "text/html; charset=utf-8");
            return;
        }
        response.set_content(std::move(*page), "text/html; charset=utf-8");
    });
}

} // namespace qmlocal
