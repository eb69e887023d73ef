/*
 * Sends the schedule and content requests and turns each reply into a promise. A request builds
 * its address from the shared configuration and starts a GET, and the completion made by settling
 * reports the outcome and then resolves or rejects. Content requests share one session that
 * decodes JSON, while each schedule request makes a session that decodes XML.
 */
#include "content/CRVNDataAccessManager.h"

#include "config/CRVNConfiguration.h"
#include "content/CRVNRequestPath.h"
#include "content/CRVNServiceSecurityPolicy.h"
#include "platform/net/JsonResponseDecoder.h"
#include "platform/net/XmlDictionaryResponseDecoder.h"
#include "tracking/QMTErrorEvent.h"
#include "tracking/QMTRequestReport.h"

namespace {

// A function-local static, because settling keeps only a reference to the report, and the reply
// may arrive after the request method has returned.
const QMTRequestReport& scheduleReport()
{
    static const QMTRequestReport report("schedule", "0313", QMTErrorEventCodeApiError, std::nullopt, false);
    return report;
}

const QMTRequestReport& contentsReport()
{
    static const QMTRequestReport report("contents", "0200", QMTErrorEventCodeApiError, std::nullopt, false);
    return report;
}

// The completion of a request: reports it and settles the promise with the reply's value, or with
// the received error rebuilt to name the request and its reply.
net::HttpCompletion settling(const QMTRequestReport& report, fnd::Resolver<nlohmann::json> resolver)
{
    // The report is captured by reference and must outlive the request; the resolver is copied in,
    // as the parameter is gone once this function returns.
    return [&report, resolver](net::HttpReply reply) {
        if (!reply.ok()) {
            report.reportFailure(reply);
            resolver.reject(QMTRequestReport::rebuiltError(*reply.error, reply));
            return;
        }
        // Reported first, because the next step hands the reply's value away.
        report.reportSuccess(reply);
        resolver.resolve(std::move(reply.value));
    };
}

} // namespace

CRVNDataAccessManager::CRVNDataAccessManager()
{
    setupRequestManager();
}

void CRVNDataAccessManager::setupRequestManager()
{
    const auto& baseURL = CRVNConfiguration::sharedConfiguration().corvaneAPIBaseURL();
    // Without a configured base URL a session is still made, so the pointer is set once the
    // constructor has run. Calling this method again replaces the session.
    m_corvaneAPIRequestManager = baseURL ? std::make_shared<net::HttpSession>(*baseURL) : std::make_shared<net::HttpSession>();
    m_corvaneAPIRequestManager->setRequestEncoding(net::RequestEncoding::Form);
    m_corvaneAPIRequestManager->setResponseDecoder(std::make_shared<net::JsonResponseDecoder>(true));
    m_corvaneAPIRequestManager->setSecurityPolicy(CRVNServiceSecurityPolicy::policy());
}

fnd::Promise<nlohmann::json> CRVNDataAccessManager::requestScheduleForCurrentDayWithTimeZone(std::string_view timeZone)
{
    // An identifier such as "America/New_York" holds a slash, so it is encoded before it goes into
    // the URL.
    auto url = CRVNConfiguration::sharedConfiguration().getScheduleURLForCurrentDateWithTimeZone(CRVNRequestPath::encodedValue(timeZone));
    // A request operation of its own, reading XML.
    auto operation = std::make_shared<net::HttpSession>();
    operation->setResponseDecoder(std::make_shared<net::XmlDictionaryResponseDecoder>());
    operation->setSecurityPolicy(CRVNServiceSecurityPolicy::policy());
    net::HttpHeaders headers { { "Accept", "application/xml" } };
    // The lambda borrows url, operation and headers by reference, so it must run before this
    // method returns.
    return fnd::Promise<nlohmann::json>([&](fnd::Resolver<nlohmann::json> resolver) {
        // Without a URL the session fails the request as a bad URL, reported like any failure.
        operation->get(url ? url->absoluteString() : std::string(), nullptr, settling(scheduleReport(), resolver), headers);
    });
}

fnd::Promise<nlohmann::json> CRVNDataAccessManager::requestFeedPlacement()
{
    return requestContents(CRVNConfiguration::sharedConfiguration().corvaneAPIPlacementEndPoint());
}

fnd::Promise<nlohmann::json> CRVNDataAccessManager::requestFeedDataWithId(std::string_view feedId)
{
    const auto& configuration = CRVNConfiguration::sharedConfiguration();
    return requestContents(CRVNRequestPath::fillingTag(configuration.corvaneAPIFeedEndPoint(), configuration.corvaneAPIFeedEndPointFeedIdTag(), feedId));
}

fnd::Promise<nlohmann::json> CRVNDataAccessManager::requestContents(const std::string& path)
{
    return fnd::Promise<nlohmann::json>([&](fnd::Resolver<nlohmann::json> resolver) {
        m_corvaneAPIRequestManager->get(path, nullptr, settling(contentsReport(), resolver));
    });
}
