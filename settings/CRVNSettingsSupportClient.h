// The support service as the help and feedback screens use it: one XML document that carries the
// help topics (help/issue, each with topics/topic questions) and the feedback form (feedback/form/
// select/option issue types and the feedback/ticket template), and the support-ticket post.
//
// Every request is new (no cache), runs with the XML reply handling (a status outside 200..299, or
// a non-empty body that is not "application/xml" or "text/xml", fails) and, with "sslPinning" on,
// the service security policy. Each is reported to telemetry through its request report (service
// type "config"; sections "0309" help document, "0306" feedback document, "0307" ticket): a
// received reply sends the API event first, then, when the reply is not usable, the "603"
// "invalid format" error event; a failure sends the error event, then the API event. The ticket's
// error events carry "" as "api_request" (the ticket holds the viewer's own data). The completion
// runs on the main queue after the reports; callers hold their screen weakly in it.
//
// The readers take the document as the XML-to-dictionary parser gives it, where one child is the
// child itself and several are a list: listOf reads either as a list. Main thread only.
#pragma once

#include "tracking/QMTRequestReport.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CRVNSettingsSupportClient {
public:
    enum class Request { HelpDocument, FeedbackDocument, Ticket };
    enum class Outcome { Usable, InvalidFormat, Failed };
    // The outcome and, when usable, the document (or the ticket reply).
    using Completion = std::function<void(Outcome, const nlohmann::json&)>;

    // One question of a help topic: "title" and "desc" as the document has them.
    struct HelpTopic {
        std::string title;
        std::vector<nlohmann::json> questions;
    };
    struct IssueType {
        std::string value;
        std::string text;
    };

    CRVNSettingsSupportClient() = delete;

    static const QMTRequestReport& report(Request request);

    // GET of the support document (configuration's supportEndpointURL), usable as the request's
    // document kind (help or feedback).
    static void fetchDocument(Request request, Completion completion);
    // POST of the form fields ("ticket", "brand", "device") to supportPostTicketURL; usable when the
    // reply's response carries a status.
    static void postTicket(const nlohmann::json& fields, Completion completion);

    // help/issue present.
    static bool isHelpDocument(const nlohmann::json& document);
    // feedback/form/select/option and feedback/ticket present.
    static bool isFeedbackDocument(const nlohmann::json& document);
    // response/_status present.
    static bool isTicketReply(const nlohmann::json& reply);

    // A list as it is, a single value as a list of one, nothing as an empty list.
    static std::vector<nlohmann::json> listOf(const nlohmann::json& value);
    // The topics in document order, one per issue; an issue without a text title or without
    // questions is left out.
    static std::vector<HelpTopic> helpTopics(const nlohmann::json& document);
    // The issue types in document order; an option without a value or a text is left out.
    static std::vector<IssueType> issueTypes(const nlohmann::json& document);
    // An answer as shown: each "<br>" becomes a line feed, then each run of blanks becomes one blank
    // (taking a run out whole would join the words on either side of it).
    static std::string normalisedAnswer(std::string_view answer);
    // The text of a document value; "" when it is not text.
    static std::string text(const nlohmann::json& value);

private:
    static void run(Request request, const nlohmann::json& fields, Completion completion);
};
