// Turns a link into a screen. Two kinds of link reach it: URLs of the application's own scheme
// (opened by the system or followed inside the application), routed by host, and dynamic or
// universal links resolved by the app-analytics service, routed by their "type" query key.
//
// One link is handled at a time across every handler: the content store's handlingDeeplink flag is
// set when a link passes the guard and cleared when its presentation runs, its failure alert shows
// or the home route reaches the home screen. A link whose look-up or sign-in check does not answer
// within kHandlingTimeOut ends in the failure alert, so it cannot block every later link; whatever
// it would still have done is then dropped.
//
// Once a route is chosen the handler finds the content the link names (in the content store,
// through the store's requests, or through the content server's look-up API), checks the viewer's
// sign-in for locked content, and hands over a presentation: a callback run with the home screen,
// either kept by the launch screen until it has shown the home screen, or run once the visible
// screens have been unwound to the home screen. A handler is a small value: its look-ups and
// presentations carry a copy of it, so a link is seen through after the handler that took it is
// gone (in-app callers make one per link and drop it).
//
// Ids taken from a link are percent-encoded where they enter a request path, and an empty id ends
// in the failure alert without a request. Main thread only.
#pragma once

#include "content/QMForward.h"
#include "platform/foundation/URL.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fnd {
template<typename T>
class Promise;
}
namespace ui {
class Window;
}
class CRVNHomeViewController;
class CRVNShowViewController;
class QMDataMediator;

class CRVNDeepLinkHandler {
public:
    // A presentation: run once, on the main thread, with the home screen.
    using Presentation = std::function<void(const std::shared_ptr<CRVNHomeViewController>&)>;
    using ShowPageCompletion = std::function<void(const std::shared_ptr<CRVNShowViewController>&)>;

    // The application's own URL scheme.
    static constexpr std::string_view kURLScheme = "rivozodorovud";
    // The wait before the unwinding to the home screen starts, unless skipDelay is set.
    static constexpr double kPresentationDelay = 0.8;
    // How long a link may wait for its look-up or sign-in check before it fails.
    static constexpr double kHandlingTimeOut = 30.0;
    static constexpr std::string_view kUnableToDeepLinkTitle = "Unable to deep link";
    static constexpr std::string_view kUnableToDeepLinkMessage = "No matching content for deep linking.";

    // A handler of the shared content store.
    CRVNDeepLinkHandler();
    // A handler of the given store, which must outlive the links it handles.
    explicit CRVNDeepLinkHandler(QMDataMediator& store);

    // When set, the presentation starts at once instead of after 0.8 s.
    bool skipDelay() const { return m_skipDelay; }
    void setSkipDelay(bool skip) { m_skipDelay = skip; }

    // The custom-scheme route: answers whether the link was taken.
    bool handleURL(const std::optional<fnd::URL>& url, const std::shared_ptr<ui::Window>& window);
    // The dynamic-link route: answers whether the link was taken.
    bool handleDynamicUrl(const std::optional<fnd::URL>& url, const std::shared_ptr<ui::Window>& window);

    // The query split at "&" and "="; none for a URL without query pairs. Nothing is percent-decoded.
    static std::optional<std::map<std::string, std::string>> queryDictionaryForURL(const fnd::URL& url);
    // Text split at "/", empty parts dropped.
    static std::vector<std::string> pathComponentsForString(const std::string& text);

    // The home route: unwinds the visible screen to the home screen.
    void deeplinkToHomeWithWindow(const std::shared_ptr<ui::Window>& window) const;

    // MARK: - Look-ups, started by the routes

    // show/<show id>[/video/<video id>]?resumeTime=<seconds>
    void deepLinkToShowWithURL(const fnd::URL& url, const std::shared_ptr<ui::Window>& window) const;
    // movie/<movie id>?resumeTime=<seconds>
    void deepLinkToMovieWithURL(const fnd::URL& url, const std::shared_ptr<ui::Window>& window) const;
    // collection/<collection id>[/video/<video id>]
    void deepLinkToCollectionWithURL(const fnd::URL& url, const std::shared_ptr<ui::Window>& window) const;
    void dynamicLinkToShow(const std::string& showId, const std::optional<std::string>& episodeId,
        const std::shared_ptr<ui::Window>& window) const;
    void dynamicLinkToMovie(const std::string& movieId, const std::shared_ptr<ui::Window>& window) const;
    void dynamicLinkToCollection(const std::string& collectionId, const std::shared_ptr<ui::Window>& window) const;

    // MARK: - Presenters: each builds a presentation and hands it over

    void deepLinkToShowWithId(const std::string& showId, const std::shared_ptr<ui::Window>& window, bool animated,
        ShowPageCompletion completion) const;
    // The player over the show page of the store's current selected content.
    void deeplinkToEpisodeId(const std::string& episodeId, const std::string& showId, int64_t resumeTime,
        const std::shared_ptr<ui::Window>& window) const;
    // The player over the movie's show page.
    void deeplinkToMovie(const std::shared_ptr<QMMovie>& movie, int64_t resumeTime, const std::shared_ptr<ui::Window>& window) const;
    // The show page of the content.
    void deeplinkToMovieLanding(const std::shared_ptr<QMContent>& content, const std::shared_ptr<ui::Window>& window) const;
    void deepLinkToCollectionWithId(const std::string& collectionId, const std::shared_ptr<ui::Window>& window) const;
    // The player over the home screen.
    void deepLinkToVideoWithId(const std::string& videoId, int64_t resumeTime, const std::shared_ptr<ui::Window>& window) const;
    void deepLinkToLiveInAppWindow(const std::shared_ptr<ui::Window>& window) const;

    // MARK: - Hand-over and failure

    // Keeps the presentation in the launch screen while that is the visible screen; otherwise
    // unwinds the visible screen to the home screen (after the delay) and runs it there. While a
    // screen reset is under way or comes due (the application returning from a long absence), this
    // waits for the reset's new launch screen.
    void deepLinkHomePresentationBlock(Presentation presentation, const std::shared_ptr<ui::Window>& window) const;
    // Frees the handling flag and shows the "Unable to deep link" alert.
    void unableToDeepLinkContentAlert() const;

private:
    struct Handling;

    // The hand-over with the screens as they are now.
    void handOverPresentation(Presentation presentation, const std::shared_ptr<ui::Window>& window) const;

    // The guard's first step: a URL with a scheme and a host, while no other link is handled.
    bool passesGuard(const std::optional<fnd::URL>& url) const;
    // The decoded segments of the URL's path.
    static std::vector<std::string> pathSegments(const fnd::URL& url);
    // (Re)starts the link's time-out.
    void armTimeOut() const;

    // Ends this handler's link: frees the handling flag and stops its time-out. False when the link
    // has ended already (its time-out fired): the caller then does nothing more.
    bool finishHandling() const;
    // Whether this handler's link is still being handled.
    bool isHandling() const;
    // The guard's second step: the flag is set and a new link begins with its time-out.
    void beginHandling();
    // Selects the content in the store, when this link is still being handled.
    void selectContent(std::shared_ptr<QMContent> content) const;
    // The content-server look-up at an absolute URL: the reply when it is a JSON object, else
    // nothing. Answers only while this link is being handled.
    void lookUp(const std::string& url, bool pinned, std::function<void(const std::optional<nlohmann::json>&)> done) const;
    // Calls `found` with the content the request brings back while this link is being handled; no
    // content, or a rejection, ends in the failure alert.
    template<typename Content>
    void whenRequested(fnd::Promise<std::shared_ptr<Content>> request, std::function<void(const std::shared_ptr<Content>&)> found) const;
    // The sign-in status, while this link is being handled.
    void checkSignIn(std::function<void(bool signedIn)> done) const;
    // The home screen presents the show page of the store's current selected content.
    void presentShowPage(const std::shared_ptr<CRVNHomeViewController>& home, bool animated, ShowPageCompletion completion) const;
    // The episode look-up's reply: the three-way choice of movie, episode or failure.
    void presentLookedUpVideo(const nlohmann::json& reply, const std::shared_ptr<QMContent>& foundShow, const std::string& showId,
        const std::string& videoId, int64_t resumeTime, const std::shared_ptr<ui::Window>& window) const;
    // The show for an episode: selected, then the episode presenter; a show the store does not
    // hold is requested.
    void selectShowThenPresentEpisode(const std::shared_ptr<QMContent>& found, const std::string& showId,
        const std::string& episodeId, int64_t resumeTime, const std::shared_ptr<ui::Window>& window) const;

    QMDataMediator* m_store;
    bool m_skipDelay = false;
    // The link this handler took last; shared with the look-ups and presentations of that link.
    std::shared_ptr<Handling> m_handling;
};
