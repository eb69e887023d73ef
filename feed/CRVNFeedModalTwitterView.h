// The modal page of a tweet card: the author's photo (46 x 46, rounded), handle and display name in
// capitals, the post's text in large type, and a footer row inviting to follow the author with an
// "OPEN" button that shows the post's permanent link in the in-app browser. The page's height follows
// from its content; on tablets the content is 0.366 of the page's width, centred. The page keeps
// what it is given; a value the card did not have is nothing (an absent text lays out as "").
//
// "OPEN" makes the browser once (a navigation controller around it, custom presentation) and offers
// it to the overlay, which has the show page present it; the browser's close button dismisses it
// and the page forgets it, so that the next "OPEN" makes a new one. The share button is hidden and
// does nothing, but holds its place.
//
// Main thread only. Made with create().
#pragma once

#include "home/CRVNModalView.h"
#include "home/CRVNWebViewController.h"
#include "platform/foundation/URL.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

#include <memory>
#include <optional>
#include <string>

class CRVNFeedModalTwitterView : public CRVNModalView, public CRVNWebViewControllerDelegate {
public:
    static constexpr double kMaxTabletModalWidthPercentage = 0.366;
    static constexpr const char* kTwitterArrowImageName = "ShowFeedModule-TwitterArrow";
    static constexpr const char* kTwitterLogoImageName = "ShowFeed-TwitterLogo";
    static constexpr const char* kShareButtonImageName = "ShowFeedModule-ShareButton";
    static constexpr const char* kFooterButtonTitle = "OPEN";
    static constexpr double kPhotoSide = 46;
    static constexpr double kPhotoCornerRadius = 10;
    static constexpr double kTextLineSpacing = 1;

    CRVNFeedModalTwitterView(std::optional<std::string> tweet, std::optional<fnd::URL> userPhotoURL, std::optional<std::string> userName,
        std::optional<std::string> twitterHandle, std::optional<fnd::URL> tweetLinkURL);
    // initWithTweet:andUserPhotoURL:userName:twitterHandle:andTweetLinkURL:
    static std::shared_ptr<CRVNFeedModalTwitterView> create(std::optional<std::string> tweet, std::optional<fnd::URL> userPhotoURL,
        std::optional<std::string> userName, std::optional<std::string> twitterHandle, std::optional<fnd::URL> tweetLinkURL);

    std::string className() const override { return "CRVNFeedModalTwitterView"; }

    const std::optional<std::string>& tweet() const { return m_tweet; }
    const std::optional<fnd::URL>& userPhotoURL() const { return m_userPhotoURL; }
    const std::optional<std::string>& userName() const { return m_userName; }
    const std::optional<std::string>& twitterHandle() const { return m_twitterHandle; }
    const std::optional<fnd::URL>& tweetLinkURL() const { return m_tweetLinkURL; }
    void setTweetLinkURL(std::optional<fnd::URL> url) { m_tweetLinkURL = std::move(url); }

    const std::shared_ptr<ui::Label>& tweetLabel() const { return m_tweetLabel; }
    const std::shared_ptr<ui::Label>& twitterHandleLabel() const { return m_twitterHandleLabel; }
    const std::shared_ptr<ui::Label>& userNameLabel() const { return m_userNameLabel; }
    const std::shared_ptr<ui::ImageView>& userPhotoView() const { return m_userPhotoView; }
    const std::shared_ptr<ui::ImageView>& twitterArrowView() const { return m_twitterArrowView; }
    const std::shared_ptr<ui::ImageView>& twitterIconView() const { return m_twitterIconView; }
    const std::shared_ptr<ui::Button>& shareButton() const { return m_shareButton; }
    const std::shared_ptr<ui::Label>& footerLabel() const { return m_footerLabel; }
    const std::shared_ptr<ui::Button>& footerButton() const { return m_footerButton; }
    const std::shared_ptr<ui::View>& footerLine() const { return m_footerLine; }
    const std::shared_ptr<ui::NavigationController>& navWebViewController() const { return m_navWebViewController; }

    void setupConstraints() override;
    double maxTabletModalWidthPercentage() const override { return kMaxTabletModalWidthPercentage; }
    void layoutSubviews() override;

    // "OPEN": makes the browser when the page has none, then offers it to the overlay.
    void didClickOnFooterButton();
    // CRVNWebViewControllerDelegate: dismisses the browser and forgets it.
    void didWebViewCloseButtonClicked() override;

private:
    void loadContent();
    void setupUserPhotoConstraints();
    void setupTwitterArrowConstraints();
    void setupShareConstraints();
    void setupTwitterHandleConstraint();
    void setupUserNameConstraints();
    void setupTweetConstraints();
    void setupFootLineConstraints();
    void setupTwitterIconConstraints();
    void setupFooterButtonConstraints();
    void setupFooterLabelConstraints();

    std::optional<std::string> m_tweet;
    std::optional<fnd::URL> m_userPhotoURL;
    std::optional<std::string> m_userName;
    std::optional<std::string> m_twitterHandle;
    std::optional<fnd::URL> m_tweetLinkURL;

    std::shared_ptr<ui::Label> m_tweetLabel;
    std::shared_ptr<ui::Label> m_twitterHandleLabel;
    std::shared_ptr<ui::Label> m_userNameLabel;
    std::shared_ptr<ui::ImageView> m_userPhotoView;
    std::shared_ptr<ui::ImageView> m_twitterArrowView;
    std::shared_ptr<ui::ImageView> m_twitterIconView;
    std::shared_ptr<ui::Button> m_shareButton;
    std::shared_ptr<ui::Label> m_footerLabel;
    std::shared_ptr<ui::Button> m_footerButton;
    std::shared_ptr<ui::View> m_footerLine;
    std::shared_ptr<ui::NavigationController> m_navWebViewController;
};
