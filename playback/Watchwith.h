// The interactive overlay's client (shared, living for the process): the overlay page in a
// transparent web view over the video, the script interface exported into that page under
// "WwInterface", and the viewer's reduced-ads state (ReducedAds) with the key-values it gives the
// ad requests.
//
// An overlay application runs from startApplication (the page loads with a 60 s time-out) to
// stopApplication (the web view shows "about:blank"). Every finished load of the web view whose
// status is below 400 exports a fresh interface when none exists and makes it the web view's
// active-area checker; the completion hears of every finished or failed load until the next start
// or the stop (a status of 400 or more fails with the domain "HTTP Error", the status as code and
// the response under "response").
//
// Main thread only.
#pragma once

#include "playback/ReducedAds.h"
#include "platform/ui/WebView.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace av {
class Player;
}
class JSInterface;
class WwUIWebView;

inline constexpr std::string_view kWatchwithHTTPErrorDomain = "HTTP Error";
inline constexpr std::string_view kWatchwithInterfaceName = "WwInterface";

class Watchwith : public ui::WebViewDelegate, public std::enable_shared_from_this<Watchwith> {
public:
    using Completion = std::function<void(std::optional<fnd::Error> error)>;

    static Watchwith& sharedInstance();
    // A client of its own (tests); the application uses the shared one.
    static std::shared_ptr<Watchwith> create();

    const std::shared_ptr<WwUIWebView>& webView() const { return m_webView; }
    const std::shared_ptr<JSInterface>& jsInterface() const { return m_jsInterface; }
    const std::string& mediaId() const { return m_mediaId; }

    // Loads the page (with the player the page controls and the media id it is told) and calls
    // the completion with the outcome of every load until the next start or the stop.
    void startApplication(std::string_view url, std::weak_ptr<av::Player> player, std::string mediaId, Completion completion);
    void stopApplication();
    // Tells the page whether the native player controls are visible ("WNG.playerBuiltInControl(true);"
    // or "(false);"); without a loaded page the script runs in an empty page, without effect.
    void updateControlVisibility(bool visible);

    // The reduced-ads operations.
    std::shared_ptr<ReducedAds> getReducedAdsState() const { return ReducedAds::getLocalData(); }
    void updateReducedAdsState(ReducedAds::Callback callback = {}) { ReducedAds::updateReducedAds(std::move(callback)); }
    // "t_grp" (when the state has a group), "reduced" (the ad state's string value) and "cbp" (the
    // pattern, when the state allows it and it is not empty); the state is read afresh every call.
    std::map<std::string, std::string> getFreewheelContext(const std::optional<std::string>& pattern, bool exclusion) const;

    // The script text that calls the page's function with true or false.
    static std::string createJavascriptString(std::string_view functionName, bool parameter);

    void webViewDidFinishLoad(ui::WebView& webView) override;
    void webViewDidFailLoadWithError(ui::WebView& webView, const fnd::Error& error) override;

private:
    Watchwith() = default;
    void initializeWebView();
    void loadUrl(std::string_view url);
    void startCommunication();
    void dropInterface();

    std::shared_ptr<WwUIWebView> m_webView;
    std::weak_ptr<av::Player> m_player;
    std::string m_mediaId;
    std::shared_ptr<JSInterface> m_jsInterface;
    Completion m_onCompletion;
};
