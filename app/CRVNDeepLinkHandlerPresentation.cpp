// The look-ups and presenters of the deep-link handler. A look-up finds the content a link names and
// checks the sign-in for locked content; a presenter builds the presentation that shows it over the
// home screen and hands it over. Every step after a reply or a sign-in answer first checks that
// its link is still being handled (the time-out may have ended it).
#include "app/CRVNDeepLinkHandler.h"

#include "content/CRVNRequestPath.h"
#include "content/CRVNServiceSecurityPolicy.h"
#include "content/QMCollection.h"
#include "content/QMDataMediator.h"
#include "content/QMMovie.h"
#include "content/QMShow.h"
#include "content/QMVideo.h"
#include "home/CRVNHomeViewController.h"
#include "platform/foundation/TextValues.h"
#include "platform/net/HttpSession.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "player_screens/CRVNLivePlayerViewController.h"
#include "player_screens/CRVNVideoOnDemandPlayerViewController.h"
#include "show/CRVNShowViewController.h"
#include "signin/CRVNAuth.h"
#include "tracking/CRVNTrackableEventDispatcher.h"

namespace {

// The start type given to the on-demand and live players alike, so both report a link as what
// started them.
constexpr std::string_view kDeepLinkStartType = "deeplink";

// The access level is text and only exactly "1" counts as locked; an empty or other value lets the
// link play without a sign-in check.
bool isLocked(const QMVideo& video) { return video.accessLevel() == "1"; }
// An exact, case-sensitive match: "movie" would be taken for an episode and sent down the show
// route.
bool isMovie(const QMVideo& video) { return video.type_for_feed() == "Movie"; }

// The video id of a link whose path goes on with "video" and the id ("<id>/video/<video id>").
std::optional<std::string> videoIdOf(const std::vector<std::string>& segments)
{
    // The segments 12, video, 34 give 34. The segments 12, video give none, as do 12, clip, 34,
    // and whatever follows the third segment is ignored.
    if (segments.size() >= 3 && segments[1] == "video")
        return segments[2];
    return std::nullopt;
}

// An empty string stands for a missing id, which saves the routes a second kind of absence: they
// test for empty before they ask for content.
std::string firstSegmentOf(const std::vector<std::string>& segments) { return segments.empty() ? std::string() : segments[0]; }

// The "resumeTime" query value read as an integer; 0 without one.
int64_t resumeTimeOf(const fnd::URL& url)
{
    // The query is parsed into a map, so with "resumeTime=90&resumeTime=30" the later pair wins
    // and 30 is returned. A link without any query pairs gives no map at all, hence the separate
    // test before the search.
    auto query = CRVNDeepLinkHandler::queryDictionaryForURL(url);
    if (!query)
        return 0;
    auto found = query->find("resumeTime");
    return found == query->end() ? 0 : fnd::longLongValue(found->second);
}

// The on-demand player as a deep link starts it.
std::shared_ptr<CRVNVideoOnDemandPlayerViewController> makePlayer(const std::string& videoId, int64_t resumeTime)
{
    // Sets up everything but the delegates, which depend on the screen the player goes over: the
    // caller sets them before it presents the player.
    auto player = std::make_shared<CRVNVideoOnDemandPlayerViewController>(videoId, resumeTime);
    player->setSource("manual");
    player->setStartType(std::string(kDeepLinkStartType));
    player->setAmplitudeStartType(std::string(kDeepLinkStartType));
    player->setTelemetryStartType(std::string(kDeepLinkStartType));
    player->setShouldChangeFreeWheelCShow(true);
    player->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
    return player;
}

// The player over a show page, which is its delegate and transitioning delegate.
void presentPlayerFromShowPage(const std::shared_ptr<CRVNShowViewController>& showPage, const std::string& videoId, int64_t resumeTime)
{
    // Both callers run this from the completion of the show page's own presentation, so the player
    // is presented from a page that is already up.
    auto player = makePlayer(videoId, resumeTime);
    player->setDelegate(showPage);
    player->setTransitioningDelegate(showPage);
    showPage->presentViewController(player, true);
}

// "ShowClicked" for the content: a show's partner id, a collection's id.
void dispatchShowClicked(const std::shared_ptr<QMContent>& content)
{
    // The episode presenter passes the store's current selection, which can be null; nothing is
    // reported then.
    if (!content)
        return;
    // The content's own id stands unless one of the casts below finds a show or a video, whose
    // partner id then replaces it. A collection matches neither cast and keeps this one.
    std::string showId = content->_id();
    if (auto show = std::dynamic_pointer_cast<QMShow>(content))
        showId = show->partner_api_id();
    else if (auto video = std::dynamic_pointer_cast<QMVideo>(content))
        showId = video->partner_api_id();
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchCustomEvent(std::string(kCRVNCustomTrackEventShowClicked),
        std::map<std::string, std::string> { { "source", "Promo" }, { "show_name", content->name() }, { "show_id", showId } });
}

} // namespace

// MARK: - Steps shared by the look-ups

void CRVNDeepLinkHandler::selectContent(std::shared_ptr<QMContent> content) const
{
    // Stores without asking isHandling(), because the presenters select after finishHandling() has
    // already ended the link, and such a test would drop their selection. Callers that run after a
    // reply have made the check before they get here. Null is allowed and clears the selection.
    m_store->setCurrentSelectedContent(std::move(content));
}

// A failed request and a reply that is not a JSON object (an array, say) look the same to the
// caller: `done` gets nothing. When the link has ended in the meantime `done` is not called at
// all, so no clean-up may depend on it.
void CRVNDeepLinkHandler::lookUp(const std::string& url, bool pinned, std::function<void(const std::optional<nlohmann::json>&)> done) const
{
    auto session = std::make_shared<net::HttpSession>();
    if (pinned)
        session->setSecurityPolicy(CRVNServiceSecurityPolicy::policy());
    // The copy shares the link's Handling with the original, so the completion sees a time-out
    // that fires while the request runs, even after the original handler is gone.
    auto handler = *this;
    // The completion holds the session for as long as the request runs.
    session->get(url, nullptr, [session, handler, done = std::move(done)](net::HttpReply reply) {
        if (!handler.isHandling())
            return;
        if (reply.ok() && reply.value.is_object())
            done(reply.value);
        else
            done(std::nullopt);
    });
}

// The callers name the content type explicitly, since it can't be deduced from a lambda passed as
// a std::function. The template is defined in this source file, so it can be used only from here
// unless it moves to the header.
template<typename Content>
void CRVNDeepLinkHandler::whenRequested(fnd::Promise<std::shared_ptr<Content>> request,
    std::function<void(const std::shared_ptr<Content>&)> found) const
{
    auto handler = *this;
    request
        .then([handler, found = std::move(found)](const std::shared_ptr<Content>& content) {
            // Without this test a late reply would still select content and present a screen after
            // the user has seen the failure alert.
            if (!handler.isHandling())
                return;
            // A request can succeed and still bring no content; that counts as a failure.
            // unableToDeepLinkContentAlert() checks for itself whether the link has ended, so
            // neither this path nor the rejection shows a second alert after the time-out.
            if (content)
                found(content);
            else
                handler.unableToDeepLinkContentAlert();
        })
        .catchError([handler](const fnd::Error&) { handler.unableToDeepLinkContentAlert(); });
}

// Every status other than Authenticated is answered as not signed in. If the link has ended by the
// time the status arrives, `done` is not called.
void CRVNDeepLinkHandler::checkSignIn(std::function<void(bool signedIn)> done) const
{
    auto handler = *this;
    CRVNAuth::sharedAuth().getAuthenticationStatus([handler, done = std::move(done)](CRVNAuthStatus status) {
        if (handler.isHandling())
            done(status == CRVNAuthStatus::Authenticated);
    });
}

// The page is built from the store's selection at the moment of the call, so the caller must have
// selected the content first; otherwise the page would show whatever was selected before.
void CRVNDeepLinkHandler::presentShowPage(const std::shared_ptr<CRVNHomeViewController>& home, bool animated,
    ShowPageCompletion completion) const
{
    auto showPage = std::make_shared<CRVNShowViewController>(m_store->currentSelectedContent());
    showPage->setContentStore(*m_store);
    showPage->setDelegate(home);
    showPage->setTransitioningDelegate(home);
    showPage->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
    // The block holds the page so that it can pass it on once the presentation is complete.
    // Callers with nothing to add pass an empty completion, and calling an empty std::function
    // would throw, hence the test.
    home->presentViewController(showPage, animated, [showPage, completion = std::move(completion)] {
        if (completion)
            completion(showPage);
    });
}

// The episode presenter is not given the show: it reads the store's selection when the home screen
// runs it. The selection therefore has to come before the hand-over on both paths.
void CRVNDeepLinkHandler::selectShowThenPresentEpisode(const std::shared_ptr<QMContent>& found, const std::string& showId,
    const std::string& episodeId, int64_t resumeTime, const std::shared_ptr<ui::Window>& window) const
{
    if (found) {
        selectContent(found);
        deeplinkToEpisodeId(episodeId, showId, resumeTime, window);
        return;
    }
    auto handler = *this;
    // A pending request should not keep the window alive. If the window is gone when the reply
    // arrives, lock() gives null and the hand-over ends in the failure alert, as there is no
    // screen to present from.
    std::weak_ptr<ui::Window> weakWindow = window;
    whenRequested<QMShow>(m_store->requestShowWithId(showId), [handler, weakWindow, showId, episodeId, resumeTime](const std::shared_ptr<QMShow>& show) {
        handler.selectContent(show);
        handler.deeplinkToEpisodeId(episodeId, showId, resumeTime, weakWindow.lock());
    });
}

// Called once playback is allowed: the video is unlocked or the viewer is signed in. A movie needs
// neither the show nor the ids, because its own object is built from the reply; they serve the
// episode branch only.
void CRVNDeepLinkHandler::presentLookedUpVideo(const nlohmann::json& reply, const std::shared_ptr<QMContent>& foundShow,
    const std::string& showId, const std::string& videoId, int64_t resumeTime, const std::shared_ptr<ui::Window>& window) const
{
    if (isMovie(QMVideo(reply))) {
        deeplinkToMovie(std::make_shared<QMMovie>(reply), resumeTime, window);
        return;
    }
    selectShowThenPresentEpisode(foundShow, showId, videoId, resumeTime, window);
}

// MARK: - Look-ups

void CRVNDeepLinkHandler::deepLinkToShowWithURL(const fnd::URL& url, const std::shared_ptr<ui::Window>& window) const
{
    // For the path /12/video/34 with "resumeTime=90" the show id is 12, the video id 34 and the
    // resume time 90. The host has already chosen the route and is not among the segments.
    const auto segments = pathSegments(url);
    const auto showId = firstSegmentOf(segments);
    const auto videoId = videoIdOf(segments);
    // Without a video there is nothing to play, so the resume time is not read and the show page
    // opens without the episode look-up. An empty show id is caught in deepLinkToShowWithId().
    if (!videoId) {
        deepLinkToShowWithId(showId, window, true, {});
        return;
    }
    const auto resumeTime = resumeTimeOf(url);
    // What the store holds now decides the episode's show page, whatever it holds once the reply is in.
    auto found = m_store->getContentWithId(showId);
    auto handler = *this;
    std::weak_ptr<ui::Window> weakWindow = window;
    // Only the video id is encoded, as it is text from the link, while "episodes/" is a fixed part
    // of the path whose slash must stay a separator.
    const auto address = m_store->itemURL("shows", showId, "episodes/" + CRVNRequestPath::encodedValue(*videoId));
    lookUp(address, /*pinned=*/true, [handler, weakWindow, found, showId, videoId = *videoId, resumeTime](const std::optional<nlohmann::json>& reply) {
        auto window = weakWindow.lock();
        // A failed episode look-up does not fail the link: the show may still be found, so the
        // link falls back to its page. The alert comes only if the show can't be had either.
        if (!reply) {
            handler.deepLinkToShowWithId(showId, window, true, {});
            return;
        }
        const QMVideo video(*reply);
        if (!isLocked(video)) {
            handler.presentLookedUpVideo(*reply, found, showId, videoId, resumeTime, window);
            return;
        }
        // The reply is copied into the block because the reference is valid only during this
        // callback, while the sign-in answer may come later. A signed-out viewer gets a page
        // instead of the player: the movie's landing page or the show page.
        handler.checkSignIn([handler, weakWindow, lookedUp = *reply, movie = isMovie(video), found, showId, videoId, resumeTime](bool signedIn) {
            // Locked again rather than captured from above, so that the wait for the sign-in
            // answer does not hold the window either.
            auto window = weakWindow.lock();
            if (signedIn)
                handler.presentLookedUpVideo(lookedUp, found, showId, videoId, resumeTime, window);
            else if (movie)
                handler.deeplinkToMovieLanding(std::make_shared<QMMovie>(lookedUp), window);
            else
                handler.deepLinkToShowWithId(showId, window, true, {});
        });
    });
}

// Asks the server even when the store already holds the movie, since the decision to play rests on
// the access level in the reply. Unlike an episode link, it has no show to fall back to, so a
// failed look-up ends in the alert.
void CRVNDeepLinkHandler::deepLinkToMovieWithURL(const fnd::URL& url, const std::shared_ptr<ui::Window>& window) const
{
    const auto movieId = firstSegmentOf(pathSegments(url));
    if (movieId.empty()) {
        unableToDeepLinkContentAlert();
        return;
    }
    const auto resumeTime = resumeTimeOf(url);
    auto handler = *this;
    std::weak_ptr<ui::Window> weakWindow = window;
    lookUp(m_store->itemURL("movies", movieId), /*pinned=*/true, [handler, weakWindow, resumeTime](const std::optional<nlohmann::json>& reply) {
        if (!reply) {
            handler.unableToDeepLinkContentAlert();
            return;
        }
        auto movie = std::make_shared<QMMovie>(*reply);
        // Shared by the unlocked and the signed-in branch. The window is locked only when the
        // block runs, which may be well after the look-up.
        auto play = [handler, weakWindow, movie, resumeTime] {
            // Clears the earlier selection before the hand-over; deeplinkToMovie() selects the
            // movie itself once the home screen runs its presentation.
            handler.selectContent(nullptr);
            handler.deeplinkToMovie(movie, resumeTime, weakWindow.lock());
        };
        if (!isLocked(*movie)) {
            play();
            return;
        }
        // A viewer who is not signed in still reaches the movie, but on its landing page, where
        // the link's resume time is not used.
        handler.checkSignIn([handler, weakWindow, movie, play](bool signedIn) {
            if (signedIn)
                play();
            else
                handler.deeplinkToMovieLanding(movie, weakWindow.lock());
        });
    });
}

void CRVNDeepLinkHandler::deepLinkToCollectionWithURL(const fnd::URL& url, const std::shared_ptr<ui::Window>& window) const
{
    const auto segments = pathSegments(url);
    const auto collectionId = firstSegmentOf(segments);
    const auto videoId = videoIdOf(segments);
    if (!videoId) {
        deepLinkToCollectionWithId(collectionId, window);
        return;
    }
    // The video plays from its start, whatever the link's "resumeTime".
    if (auto found = m_store->getContentWithId(collectionId)) {
        // Selected here because deepLinkToVideoWithId() selects nothing itself. The player then
        // opens over the home screen, without a page for the collection in between.
        selectContent(found);
        deepLinkToVideoWithId(*videoId, 0, window);
        return;
    }
    auto handler = *this;
    std::weak_ptr<ui::Window> weakWindow = window;
    whenRequested<QMCollection>(m_store->requestCollectionWithId(collectionId),
        [handler, weakWindow, videoId = *videoId](const std::shared_ptr<QMCollection>& collection) {
            // The same order as for a collection found in the store: select, then hand over the
            // player.
            handler.selectContent(collection);
            handler.deepLinkToVideoWithId(videoId, 0, weakWindow.lock());
        });
}

void CRVNDeepLinkHandler::dynamicLinkToShow(const std::string& showId, const std::optional<std::string>& episodeId,
    const std::shared_ptr<ui::Window>& window) const
{
    // A missing episode id asks for the show page, but one that is present and empty is a broken
    // link. For example, "type=episode&showId=" with an id in the path arrives here with an empty
    // show id and ends in the alert.
    if (showId.empty() || (episodeId && episodeId->empty())) {
        unableToDeepLinkContentAlert();
        return;
    }
    if (!episodeId) {
        deepLinkToShowWithId(showId, window, true, {});
        return;
    }
    // No sign-in check here: the player screen handles locked episodes.
    selectShowThenPresentEpisode(m_store->getContentWithId(showId), showId, *episodeId, 0, window);
}

// The access level is not looked at, as nothing is played from here.
void CRVNDeepLinkHandler::dynamicLinkToMovie(const std::string& movieId, const std::shared_ptr<ui::Window>& window) const
{
    if (movieId.empty()) {
        unableToDeepLinkContentAlert();
        return;
    }
    // A dynamic movie link always opens the landing page, never the player.
    if (auto found = m_store->getContentWithId(movieId)) {
        // The store's content is passed on as it is, whatever its type, because the landing
        // presenter takes any QMContent.
        deeplinkToMovieLanding(found, window);
        return;
    }
    auto handler = *this;
    std::weak_ptr<ui::Window> weakWindow = window;
    lookUp(m_store->itemURL("movies", movieId), /*pinned=*/false, [handler, weakWindow](const std::optional<nlohmann::json>& reply) {
        if (reply)
            handler.deeplinkToMovieLanding(std::make_shared<QMMovie>(*reply), weakWindow.lock());
        else
            handler.unableToDeepLinkContentAlert();
    });
}

// The collection is requested even when the store holds it, and the screens are left as they are
// until it arrives. deepLinkToCollectionWithId() works the other way round: it unwinds to the home
// screen first and then looks in the store.
void CRVNDeepLinkHandler::dynamicLinkToCollection(const std::string& collectionId, const std::shared_ptr<ui::Window>& window) const
{
    if (collectionId.empty()) {
        unableToDeepLinkContentAlert();
        return;
    }
    auto handler = *this;
    std::weak_ptr<ui::Window> weakWindow = window;
    whenRequested<QMCollection>(m_store->requestCollectionWithId(collectionId), [handler, weakWindow](const std::shared_ptr<QMCollection>& collection) {
        handler.deepLinkHomePresentationBlock([handler, collection](const std::shared_ptr<CRVNHomeViewController>& home) {
            // Ending the link comes first: it frees the guard and stops the time-out, and when the
            // time-out has already fired it answers false and nothing is shown.
            if (!handler.finishHandling())
                return;
            handler.selectContent(collection);
            dispatchShowClicked(collection);
            handler.presentShowPage(home, true, {});
        }, weakWindow.lock());
    });
}

// MARK: - Presenters

void CRVNDeepLinkHandler::deepLinkToShowWithId(const std::string& showId, const std::shared_ptr<ui::Window>& window, bool animated,
    ShowPageCompletion completion) const
{
    // Caught before the hand-over, so that a link without an id does not unwind the user's screens
    // for nothing.
    if (showId.empty()) {
        unableToDeepLinkContentAlert();
        return;
    }
    auto handler = *this;
    // The link is ended here, once the show is at hand, and not when the home screen is reached.
    // Ended any earlier, whenRequested() would find it over and drop the requested show, and the
    // time-out would no longer cover the request.
    auto present = [handler, animated, completion](const std::shared_ptr<CRVNHomeViewController>& home, const std::shared_ptr<QMShow>& show) {
        if (!handler.finishHandling())
            return;
        // Must come before presentShowPage(), which builds the page from the selection.
        handler.selectContent(show);
        handler.presentShowPage(home, animated, completion);
        dispatchShowClicked(show);
    };
    deepLinkHomePresentationBlock([handler, showId, present](const std::shared_ptr<CRVNHomeViewController>& home) {
        // The look-up waits until the home screen is up, so it sees what the store holds by then.
        // Content of another type under this id fails the cast and is treated as missing, which
        // leads to the request.
        if (auto show = std::dynamic_pointer_cast<QMShow>(handler.m_store->getContentWithId(showId))) {
            present(home, show);
            return;
        }
        // The screens have already been unwound at this point, so a failed request shows its alert
        // over the home screen.
        handler.whenRequested<QMShow>(handler.m_store->requestShowWithId(showId),
            [home, present](const std::shared_ptr<QMShow>& show) { present(home, show); });
    }, window);
}

// The show must already be selected in the store: selectShowThenPresentEpisode() does this before
// it calls here. Between the hand-over and the presentation the selection is all that names the
// show, so nothing else may change it meanwhile.
void CRVNDeepLinkHandler::deeplinkToEpisodeId(const std::string& episodeId, const std::string& /*showId*/, int64_t resumeTime,
    const std::shared_ptr<ui::Window>& window) const
{
    auto handler = *this;
    deepLinkHomePresentationBlock([handler, episodeId, resumeTime](const std::shared_ptr<CRVNHomeViewController>& home) {
        if (!handler.finishHandling())
            return;
        // The show page of the content the look-up selected.
        handler.presentShowPage(home, true, [episodeId, resumeTime](const std::shared_ptr<CRVNShowViewController>& showPage) {
            // Runs when the show page has finished presenting, so closing the player leaves the
            // viewer on the episode's show page.
            presentPlayerFromShowPage(showPage, episodeId, resumeTime);
        });
        // Reads the same selection the page was built from, so the event and the page name the
        // same content.
        dispatchShowClicked(handler.m_store->currentSelectedContent());
    }, window);
}

// The movie must not be null, since its partner id is read when the presentation runs. It is
// captured whole and selected only then, so a link that ends while it waits leaves the selection
// alone.
void CRVNDeepLinkHandler::deeplinkToMovie(const std::shared_ptr<QMMovie>& movie, int64_t resumeTime, const std::shared_ptr<ui::Window>& window) const
{
    auto handler = *this;
    deepLinkHomePresentationBlock([handler, movie, resumeTime](const std::shared_ptr<CRVNHomeViewController>& home) {
        if (!handler.finishHandling())
            return;
        handler.selectContent(movie);
        // The player gets the movie's partner id, not the id that stood in the link. It is copied
        // out now, so the completion does not need the movie.
        handler.presentShowPage(home, true, [videoId = movie->partner_api_id(), resumeTime](const std::shared_ptr<CRVNShowViewController>& showPage) {
            presentPlayerFromShowPage(showPage, videoId, resumeTime);
        });
    }, window);
}

// Takes any content, because it serves movies built from a reply as well as whatever the store
// held under the id. Sign-in plays no part, as only the page opens.
void CRVNDeepLinkHandler::deeplinkToMovieLanding(const std::shared_ptr<QMContent>& content, const std::shared_ptr<ui::Window>& window) const
{
    auto handler = *this;
    deepLinkHomePresentationBlock([handler, content](const std::shared_ptr<CRVNHomeViewController>& home) {
        if (!handler.finishHandling())
            return;
        handler.selectContent(content);
        handler.presentShowPage(home, true, {});
    }, window);
}

void CRVNDeepLinkHandler::deepLinkToCollectionWithId(const std::string& collectionId, const std::shared_ptr<ui::Window>& window) const
{
    if (collectionId.empty()) {
        unableToDeepLinkContentAlert();
        return;
    }
    auto handler = *this;
    // Shared by the stored and the requested collection. As with a show, the link ends only once
    // the content is there, so that the time-out still covers the request.
    auto present = [handler](const std::shared_ptr<CRVNHomeViewController>& home, const std::shared_ptr<QMContent>& collection) {
        if (!handler.finishHandling())
            return;
        handler.selectContent(collection);
        dispatchShowClicked(collection);
        handler.presentShowPage(home, true, {});
    };
    deepLinkHomePresentationBlock([handler, collectionId, present](const std::shared_ptr<CRVNHomeViewController>& home) {
        // Unlike the show presenter this does not check the type: any content the store holds
        // under the id is shown.
        if (auto found = handler.m_store->getContentWithId(collectionId)) {
            present(home, found);
            return;
        }
        handler.whenRequested<QMCollection>(handler.m_store->requestCollectionWithId(collectionId),
            [home, present](const std::shared_ptr<QMCollection>& collection) { present(home, collection); });
    }, window);
}

// Leaves the store's selection as it is; the collection route has set it before the hand-over.
void CRVNDeepLinkHandler::deepLinkToVideoWithId(const std::string& videoId, int64_t resumeTime, const std::shared_ptr<ui::Window>& window) const
{
    auto handler = *this;
    deepLinkHomePresentationBlock([handler, videoId, resumeTime](const std::shared_ptr<CRVNHomeViewController>& home) {
        if (!handler.finishHandling())
            return;
        // Built only once the home screen is ready, so a link that times out while waiting never
        // creates a player.
        auto player = makePlayer(videoId, resumeTime);
        player->setDelegate(home);
        home->presentViewController(player, true);
    }, window);
}

// There is no content to find, so the route goes straight to the hand-over, and this method makes
// no sign-in check of its own.
void CRVNDeepLinkHandler::deepLinkToLiveInAppWindow(const std::shared_ptr<ui::Window>& window) const
{
    auto handler = *this;
    deepLinkHomePresentationBlock([handler](const std::shared_ptr<CRVNHomeViewController>& home) {
        if (!handler.finishHandling())
            return;
        auto live = std::make_shared<CRVNLivePlayerViewController>();
        live->setDelegate(home);
        live->setTransitioningDelegate(home);
        live->setPlayAutomatically(true);
        live->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
        live->setAmplitudeStartType(std::string(kDeepLinkStartType));
        live->setTelemetryStartType(std::string(kDeepLinkStartType));
        // The block holds the home screen weakly, so a presentation still under way does not keep
        // it alive.
        std::weak_ptr<CRVNHomeViewController> weakHome = home;
        // The home view is hidden in the completion and not before, so that it stays visible
        // behind the player while the transition runs.
        home->presentViewController(live, true, [weakHome] {
            if (auto home = weakHome.lock())
                home->view()->setHidden(true);
        });
    }, window);
}
