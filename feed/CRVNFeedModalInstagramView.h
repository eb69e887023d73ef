// The modal page of an Instagram card: the post's photo across the page's width, the author's name,
// the caption (line spacing 3), and a footer row inviting to follow the author with an "OPEN" button
// that shows the post's page in the in-app browser. The page also keeps the profile picture and the
// time text it is given, in views that stay hidden (the profile picture takes no width). The page
// keeps what it is given; a value the card did not have is nothing (an absent text lays out as "").
//
// The photo has no height rule until its image arrives through the image cache (only a weak one that
// keeps it 0 high while empty); then its height is the page's width times the image's height over
// its width (0 for an image without width). A photo that never arrives leaves the rest of the page
// laid out without it. On tablets the content is
// 0.488 of the page's width, centred.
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
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"

#include <memory>
#include <optional>
#include <string>

class CRVNFeedModalInstagramView : public CRVNModalView, public CRVNWebViewControllerDelegate {
public:
    static constexpr double kMaxTabletModalWidthPercentage = 0.488;
    static constexpr const char* kInstagramIconImageName = "ShowFeed-InstagramIcon";
    static constexpr const char* kShareButtonImageName = "ShowFeedModule-ShareButton";
    static constexpr const char* kFooterButtonTitle = "OPEN";
    static constexpr double kProfilePhotoSide = 46;
    static constexpr double kProfilePhotoCornerRadius = 10;
    static constexpr double kCaptionLineSpacing = 3;
    // The weak rule that keeps an empty photo 0 high; the image's height rule overrides it.
    static constexpr ui::LayoutPriority kEmptyPhotoPriority = ui::kLayoutPriorityFittingSizeLevel;

    CRVNFeedModalInstagramView(std::optional<std::string> instagramHandler, std::optional<std::string> description,
        std::optional<fnd::URL> photoURL, std::shared_ptr<gfx::Image> profilePhoto, std::optional<std::string> timePosted,
        std::optional<fnd::URL> instagramPostURL);
    // initWithInstagramHandler:andDescription:andPhotoURL:andProfilePhoto:andTimePosted:andInstragramPostURL:
    static std::shared_ptr<CRVNFeedModalInstagramView> create(std::optional<std::string> instagramHandler,
        std::optional<std::string> description, std::optional<fnd::URL> photoURL, std::shared_ptr<gfx::Image> profilePhoto,
        std::optional<std::string> timePosted, std::optional<fnd::URL> instagramPostURL);

    std::string className() const override { return "CRVNFeedModalInstagramView"; }

    const std::optional<std::string>& instagramHandler() const { return m_instagramHandler; }
    const std::optional<std::string>& postDescription() const { return m_description; }
    const std::optional<fnd::URL>& photoURL() const { return m_photoURL; }
    const std::shared_ptr<gfx::Image>& profilePhoto() const { return m_profilePhoto; }
    const std::optional<std::string>& timePosted() const { return m_timePosted; }
    const std::optional<fnd::URL>& instagramPostURL() const { return m_instagramPostURL; }
    void setInstagramPostURL(std::optional<fnd::URL> url) { m_instagramPostURL = std::move(url); }

    const std::shared_ptr<ui::Label>& descriptionLabel() const { return m_descriptionLabel; }
    const std::shared_ptr<ui::ImageView>& profilePhotoView() const { return m_profilePhotoView; }
    const std::shared_ptr<ui::Label>& instagramHandlerLabel() const { return m_instagramHandlerLabel; }
    const std::shared_ptr<ui::Label>& postTimeLabel() const { return m_postTimeLabel; }
    const std::shared_ptr<ui::Button>& shareButton() const { return m_shareButton; }
    const std::shared_ptr<ui::ImageView>& photoView() const { return m_photoView; }
    const std::shared_ptr<ui::ImageView>& instagramIconView() const { return m_instagramIconView; }
    const std::shared_ptr<ui::Label>& footerLabel() const { return m_footerLabel; }
    const std::shared_ptr<ui::Button>& footerButton() const { return m_footerButton; }
    const std::shared_ptr<ui::View>& footerLine() const { return m_footerLine; }
    const std::shared_ptr<ui::NavigationController>& navWebViewController() const { return m_navWebViewController; }
    // The photo's height rule; nothing until the photo has arrived.
    const std::shared_ptr<ui::LayoutConstraint>& photoHeightConstraint() const { return m_photoHeightConstraint; }

    // Shows the photo through the image cache and, once it is there, gives it its height.
    void loadPhoto(const std::optional<fnd::URL>& url);

    void setupConstraints() override;
    double maxTabletModalWidthPercentage() const override { return kMaxTabletModalWidthPercentage; }
    void layoutSubviews() override;

    // "OPEN": makes the browser when the page has none, then offers it to the overlay.
    void didClickOnFooterButton();
    // CRVNWebViewControllerDelegate: dismisses the browser and forgets it.
    void didWebViewCloseButtonClicked() override;

private:
    void loadContent();
    void setupPhotoConstraints();
    void setupProfilePhotoConstraints();
    void setupShareConstraints();
    void setupInstagramHandlerConstraint();
    void setupPostTimeConstraints();
    void setupDescriptionConstraints();
    void setupFootLineConstraints();
    void setupInstagramIconConstraints();
    void setupFooterButtonConstraints();
    void setupFooterLabelConstraints();

    std::optional<std::string> m_instagramHandler;
    std::optional<std::string> m_description;
    std::optional<fnd::URL> m_photoURL;
    std::shared_ptr<gfx::Image> m_profilePhoto;
    std::optional<std::string> m_timePosted;
    std::optional<fnd::URL> m_instagramPostURL;

    std::shared_ptr<ui::Label> m_descriptionLabel;
    std::shared_ptr<ui::ImageView> m_profilePhotoView;
    std::shared_ptr<ui::Label> m_instagramHandlerLabel;
    std::shared_ptr<ui::Label> m_postTimeLabel;
    std::shared_ptr<ui::Button> m_shareButton;
    std::shared_ptr<ui::ImageView> m_photoView;
    std::shared_ptr<ui::ImageView> m_instagramIconView;
    std::shared_ptr<ui::Label> m_footerLabel;
    std::shared_ptr<ui::Button> m_footerButton;
    std::shared_ptr<ui::View> m_footerLine;
    std::shared_ptr<ui::NavigationController> m_navWebViewController;
    std::shared_ptr<ui::LayoutConstraint> m_photoHeightConstraint;
};
