/*
 * Fetches the help and feedback documents, posts support tickets, and turns decoded replies into
 * plain lists. Both kinds of request go through run, which reports the outcome, checks the reply's
 * shape and hands the completion either the usable value or null. helpTopics and issueTypes then
 * read an accepted document, skipping entries that lack what they need, and normalisedAnswer
 * tidies the text of an answer.
 */
#include "settings/CRVNSettingsSupportClient.h"

#include "config/CRVNConfiguration.h"
#include "content/CRVNServiceSecurityPolicy.h"
#include "platform/net/HttpSession.h"
#include "platform/net/XmlDictionaryResponseDecoder.h"
#include "tracking/QMTErrorEvent.h"

namespace {

using json = nlohmann::json;

// The result points into value, so it is valid only while that document lives unmodified. A key
// holding JSON null still gives a non-null pointer; an absent key or a non-object gives nullptr.
const json* child(const json& value, std::string_view key)
{
    if (!value.is_object())
        return nullptr;
    auto found = value.find(std::string(key));
    return found == value.end() ? nullptr : &*found;
}

// Descends through objects only: an array met before the last key ends the search with nullptr,
// while one at the last key is returned whole.
const json* path(const json& value, std::initializer_list<std::string_view> keys)
{
    const json* node = &value;
    for (auto key : keys) {
        node = child(*node, key);
        if (!node)
            return nullptr;
    }
    return node;
}

} // namespace

const QMTRequestReport& CRVNSettingsSupportClient::report(Request request)
{
    static const QMTRequestReport help("config", "0309", QMTErrorEventCodeApiError, QMTErrorEventCodePageError, false);
    static const QMTRequestReport feedback("config", "0306", QMTErrorEventCodeApiError, QMTErrorEventCodePageError, false);
    static const QMTRequestReport ticket("config", "0307", QMTErrorEventCodeApiError, QMTErrorEventCodePageError, false);
    switch (request) {
    case Request::HelpDocument:
        return help;
    case Request::FeedbackDocument:
        return feedback;
    case Request::Ticket:
        break;
    }
    return ticket;
}

void CRVNSettingsSupportClient::fetchDocument(Request request, Completion completion)
{
    run(request, nullptr, std::move(completion));
}

void CRVNSettingsSupportClient::postTicket(const nlohmann::json& fields, Completion completion)
{
    run(Request::Ticket, fields, std::move(completion));
}

void CRVNSettingsSupportClient::run(Request request, const nlohmann::json& fields, Completion completion)
{
    const auto& configuration = CRVNConfiguration::sharedConfiguration();
    // A session of its own per request; it may go while the request runs.
    auto session = std::make_shared<net::HttpSession>();
    session->setRequestEncoding(net::RequestEncoding::Form);
    session->setResponseDecoder(std::make_shared<net::XmlDictionaryResponseDecoder>());
    session->setSecurityPolicy(CRVNServiceSecurityPolicy::policy());
    // Captures the request and the completion but not the client, so a reply can still be handled
    // after the client has gone.
    auto done = [request, completion = std::move(completion)](net::HttpReply reply) {
        const auto& requestReport = report(request);
        // The ticket is the viewer's e-mail, text and network location: it stays out of the
        // error events' "api_request".
        if (request == Request::Ticket)
            reply.request.body.clear();
        if (!reply.ok()) {
            requestReport.reportFailure(reply);
            if (completion)
                completion(Outcome::Failed, nullptr);
            return;
        }
        // Success here covers the transfer alone; a reply of the wrong shape is reported twice,
        // first as a success and then as a wrong form.
        requestReport.reportSuccess(reply);
        bool usable = request == Request::HelpDocument ? isHelpDocument(reply.value)
            : request == Request::FeedbackDocument     ? isFeedbackDocument(reply.value)
                                                       : isTicketReply(reply.value);
        if (!usable)
            requestReport.reportWrongForm(reply);
        if (completion)
            completion(usable ? Outcome::Usable : Outcome::InvalidFormat, usable ? reply.value : json(nullptr));
    };
    if (request == Request::Ticket)
        session->post(configuration.supportPostTicketURL(), fields, std::move(done));
    else
        session->get(configuration.supportEndpointURL(), nullptr, std::move(done));
}

bool CRVNSettingsSupportClient::isHelpDocument(const nlohmann::json& document)
{
    // Tests presence only: an issue that decoded to null or bare text still passes, and helpTopics
    // then drops it.
    return path(document, { "help", "issue" }) != nullptr;
}

bool CRVNSettingsSupportClient::isFeedbackDocument(const nlohmann::json& document)
{
    return path(document, { "feedback", "form", "select", "option" }) && path(document, { "feedback", "ticket" });
}

bool CRVNSettingsSupportClient::isTicketReply(const nlohmann::json& reply)
{
    return path(reply, { "response", "_status" }) != nullptr;
}

// Evens out an element that may arrive as one value or as an array: a single topic object gives a
// list of one, an array of three gives three, and null gives none.
std::vector<nlohmann::json> CRVNSettingsSupportClient::listOf(const nlohmann::json& value)
{
    if (value.is_array())
        return value.get<std::vector<json>>();
    if (value.is_null())
        return {};
    return { value };
}

std::string CRVNSettingsSupportClient::text(const nlohmann::json& value)
{
    return value.is_string() ? value.get<std::string>() : std::string();
}

std::vector<CRVNSettingsSupportClient::HelpTopic> CRVNSettingsSupportClient::helpTopics(const nlohmann::json& document)
{
    std::vector<HelpTopic> topics;
    const json* issues = path(document, { "help", "issue" });
    if (!issues)
        return topics;
    for (const auto& issue : listOf(*issues)) {
        const json* title = child(issue, "title");
        const json* questions = path(issue, { "topics", "topic" });
        // An issue without a text title or a topic node is dropped on its own, so one incomplete
        // entry does not cost the rest.
        if (!title || !title->is_string() || !questions)
            continue;
        topics.push_back({ title->get<std::string>(), listOf(*questions) });
    }
    return topics;
}

std::vector<CRVNSettingsSupportClient::IssueType> CRVNSettingsSupportClient::issueTypes(const nlohmann::json& document)
{
    std::vector<IssueType> types;
    const json* options = path(document, { "feedback", "form", "select", "option" });
    if (!options)
        return types;
    for (const auto& option : listOf(*options)) {
        // The decoder puts an attribute under its name with a leading underscore and the element's
        // text under "__text". An option with value 3 and text Video becomes the pair "3",
        // "Video"; one lacking either is skipped.
        const json* value = child(option, "_value");
        const json* label = child(option, "__text");
        if (!value || !label || !value->is_string() || !label->is_string())
            continue;
        types.push_back({ value->get<std::string>(), label->get<std::string>() });
    }
    return types;
}

// Works in two passes: each lower-case break tag becomes a newline, then each run of spaces
// shrinks to one. Newlines do not count as spaces, so a break with two spaces on both sides keeps
// one on each side.
std::string CRVNSettingsSupportClient::normalisedAnswer(std::string_view answer)
{
    std::string lines;
    for (size_t at = 0; at < answer.size();) {
        if (answer.substr(at, 4) == "<br>") {
            lines += '\n';
            at += 4;
        } else {
            lines += answer[at++];
        }
    }
    std::string shown;
    for (size_t at = 0; at < lines.size();) {
        size_t end = at;
        while (end < lines.size() && lines[end] == ' ')
            ++end;
        if (end > at) {
            shown += ' ';
            at = end;
        } else {
            shown += lines[at++];
        }
    }
    return shown;
}
