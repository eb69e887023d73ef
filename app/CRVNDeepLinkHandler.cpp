// The routes of the deep-link handler: the one-link-at-a-time guard with its time-out, the choice
// of route, the query, the home route and the hand-over of a presentation to the home screen. The
// look-ups and presenters are in CRVNDeepLinkHandlerPresentation.cpp.
#include "app/CRVNDeepLinkHandler.h"

#include "app/CRVNAppRefreshHandler.h"
#include "app/CRVNLoadingViewController.h"
#include "app/CRVNScreenStack.h"
#include "content/QMDataMediator.h"
#include "home/CRVNHomeViewController.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Window.h"
#include "tracking/CRVNAmplitudeTracker.h"

#include <typeinfo>
#include <utility>

// One link, from the guard to its presentation or failure.
struct CRVNDeepLinkHandler::Handling {
    // The presentation ran, the failure alert showed, the home route arrived, or the time-out fired.
    bool ended = false;
    // The run loop keeps the timer while it is scheduled; its block holds this link.
    std::weak_ptr<fnd::Timer> timeOut;

    void stopTimeOut()
    {
        if (auto timer = timeOut.lock())
            timer->invalidate();
        timeOut.reset();
    }
};

namespace {

void showUnableToDeepLinkAlert()
{
    ui::AlertView::create(std::string(CRVNDeepLinkHandler::kUnableToDeepLinkTitle),
        std::string(CRVNDeepLinkHandler::kUnableToDeepLinkMessage), {}, "OK")
        ->show();
}

// The parts of a text between the separator, empty ones kept ("a==b" -> "a", "", "b").
std::vector<std::string> split(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
        parts.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.emplace_back(text.substr(start));
    return parts;
}

bool isLaunchScreen(const ui::ViewController& screen) { return typeid(screen) == typeid(CRVNLoadingViewController); }

} // namespace

CRVNDeepLinkHandler::CRVNDeepLinkHandler()
    : CRVNDeepLinkHandler(QMDataMediator::sharedMediator())
{
}

CRVNDeepLinkHandler::CRVNDeepLinkHandler(QMDataMediator& store)
    : m_store(&store)
{
}

// MARK: - Handling

void CRVNDeepLinkHandler::beginHandling()
{
    m_store->setHandlingDeeplink(true);
    m_handling = std::make_shared<Handling>();
    armTimeOut();
}

void CRVNDeepLinkHandler::armTimeOut() const
{
    if (!m_handling)
        return;
    m_handling->stopTimeOut();
    QMDataMediator* store = m_store;
    m_handling->timeOut = fnd::Timer::scheduledTimerWithTimeInterval(kHandlingTimeOut, /*repeats=*/false,
        [handling = m_handling, store](fnd::Timer&) {
            if (handling->ended)
                return;
            // Whatever the link is still waiting for finds it ended and does nothing.
            handling->ended = true;
            store->setHandlingDeeplink(false);
            showUnableToDeepLinkAlert();
        });
}

bool CRVNDeepLinkHandler::isHandling() const { return !m_handling || !m_handling->ended; }

bool CRVNDeepLinkHandler::finishHandling() const
{
    if (m_handling) {
        if (m_handling->ended)
            return false;
        m_handling->ended = true;
        m_handling->stopTimeOut();
    }
    m_store->setHandlingDeeplink(false);
    return true;
}

void CRVNDeepLinkHandler::unableToDeepLinkContentAlert() const
{
    if (finishHandling())
        showUnableToDeepLinkAlert();
}

bool CRVNDeepLinkHandler::passesGuard(const std::optional<fnd::URL>& url) const
{
    if (!url || !url->scheme() || url->scheme()->empty())
        return false;
    auto host = url->host();
    return host && !host->empty() && !m_store->handlingDeeplink();
}

// MARK: - Routes

bool CRVNDeepLinkHandler::handleURL(const std::optional<fnd::URL>& url, const std::shared_ptr<ui::Window>& window)
{
    if (!passesGuard(url))
        return false;
    beginHandling();

    auto query = queryDictionaryForURL(*url);
    CRVNAmplitudeTracker::sharedManager().trackOpenDynamicLinkWithParameter(query ? nlohmann::json(*query) : nlohmann::json());

    const auto host = *url->host();
    if (host == "shows")
        deeplinkToHomeWithWindow(window);
    else if (host == "show")
        deepLinkToShowWithURL(*url, window);
    else if (host == "collection")
        deepLinkToCollectionWithURL(*url, window);
    else if (host == "movie")
        deepLinkToMovieWithURL(*url, window);
    else if (host == "live")
        deepLinkToLiveInAppWindow(window);
    else {
        finishHandling();
        return false;
    }
    return true;
}

bool CRVNDeepLinkHandler::handleDynamicUrl(const std::optional<fnd::URL>& url, const std::shared_ptr<ui::Window>& window)
{
    if (!passesGuard(url))
        return false;
    beginHandling();

    const auto segments = pathSegments(*url);
    const auto query = queryDictionaryForURL(*url);
    auto queryValue = [&query](const std::string& key) -> std::optional<std::string> {
        if (!query)
            return std::nullopt;
        auto found = query->find(key);
        return found == query->end() ? std::nullopt : std::optional<std::string>(found->second);
    };
    const auto type = queryValue("type");
    // The id is the path's second segment; the types that need one go home without it.
    const std::optional<std::string> id = segments.size() >= 2 ? std::optional<std::string>(segments[1]) : std::nullopt;
    const auto showId = queryValue("showId");

    if (type == "live-east" || type == "live-west")
        deepLinkToLiveInAppWindow(window);
    else if (type == "show" && id)
        dynamicLinkToShow(*id, std::nullopt, window);
    else if (type == "episode" && id && showId)
        dynamicLinkToShow(*showId, *id, window);
    else if (type == "movie" && id)
        dynamicLinkToMovie(*id, window);
    else if (type == "collection" && id)
        dynamicLinkToCollection(*id, window);
    else
        deeplinkToHomeWithWindow(window); // "home", no type, an unknown one, or a link without its id

    CRVNAmplitudeTracker::sharedManager().trackOpenDynamicLinkWithParameter(query ? nlohmann::json(*query) : nlohmann::json());
    return true;
}

std::optional<std::map<std::string, std::string>> CRVNDeepLinkHandler::queryDictionaryForURL(const fnd::URL& url)
{
    if (!url.query())
        return std::nullopt;
    std::map<std::string, std::string> pairs;
    for (const auto& piece : split(*url.query(), '&')) {
        auto parts = split(piece, '=');
        if (parts.size() >= 2)
            pairs[parts[0]] = parts[1];
    }
    if (pairs.empty())
        return std::nullopt;
    return pairs;
}

std::vector<std::string> CRVNDeepLinkHandler::pathComponentsForString(const std::string& text)
{
    std::vector<std::string> components;
    for (auto& part : split(text, '/')) {
        if (!part.empty())
            components.push_back(std::move(part));
    }
    return components;
}

std::vector<std::string> CRVNDeepLinkHandler::pathSegments(const fnd::URL& url)
{
    std::vector<std::string> segments;
    for (auto& component : url.pathComponents()) {
        if (component != "/")
            segments.push_back(std::move(component));
    }
    return segments;
}

void CRVNDeepLinkHandler::deeplinkToHomeWithWindow(const std::shared_ptr<ui::Window>& window) const
{
    auto visible = window ? visibleViewController(*window) : nullptr;
    // While the launch screen is up there is no home screen to unwind to: the launch screen
    // presents it by itself.
    if (!visible || isLaunchScreen(*visible)) {
        finishHandling();
        return;
    }
    auto handler = *this;
    dismissViewControllerToRootHomeViewControllerRecursivelyOnCompletion(visible,
        [handler](const std::shared_ptr<CRVNHomeViewController>&) { handler.finishHandling(); },
        m_skipDelay ? 0.0 : kPresentationDelay);
}

// MARK: - Hand-over

void CRVNDeepLinkHandler::deepLinkHomePresentationBlock(Presentation presentation, const std::shared_ptr<ui::Window>& window) const
{
    if (!isHandling())
        return;
    // A link that comes as the application returns from a long absence waits for the screen reset
    // that the return brings: over the old screens it would be thrown away with them (or its
    // unwinding would find the reset's launch screen and stop). It then waits in the new launch
    // screen for the new home screen.
    auto handler = *this;
    std::weak_ptr<ui::Window> weakWindow = window;
    CRVNAppRefreshHandler::sharedHandler().afterScreenReset([handler, presentation = std::move(presentation), weakWindow]() mutable {
        handler.handOverPresentation(std::move(presentation), weakWindow.lock());
    });
}

void CRVNDeepLinkHandler::handOverPresentation(Presentation presentation, const std::shared_ptr<ui::Window>& window) const
{
    if (!isHandling())
        return;
    auto visible = window ? visibleViewController(*window) : nullptr;
    if (!visible) {
        unableToDeepLinkContentAlert(); // no screen to present from
        return;
    }
    auto handler = *this;
    if (isLaunchScreen(*visible)) {
        // The launch may take longer than the time-out (it waits for the network); the wait starts
        // again when the home screen runs the presentation.
        if (m_handling)
            m_handling->stopTimeOut();
        // A launch screen that goes away without showing the home screen (a screen reset, a later
        // link's presentation in its place) takes the link with it: the guard is freed then.
        struct KeptLink {
            CRVNDeepLinkHandler handler;
            Presentation presentation;
            bool ran = false;
            ~KeptLink()
            {
                if (!ran && handler.isHandling())
                    handler.finishHandling();
            }
        };
        // Built in place: a moved-from temporary's destructor would free the guard at once.
        std::shared_ptr<KeptLink> kept(new KeptLink { handler, std::move(presentation) });
        std::static_pointer_cast<CRVNLoadingViewController>(visible)->setHomePresentationOnCompleteBlock(
            [kept](const std::shared_ptr<CRVNHomeViewController>& home) {
                kept->ran = true;
                if (!kept->handler.isHandling())
                    return;
                kept->handler.armTimeOut();
                kept->presentation(home);
            });
        return;
    }
    dismissViewControllerToRootHomeViewControllerRecursivelyOnCompletion(visible,
        [handler, presentation = std::move(presentation)](const std::shared_ptr<CRVNHomeViewController>& home) {
            if (handler.isHandling())
                presentation(home);
        },
        m_skipDelay ? 0.0 : kPresentationDelay);
}
