/*
 * Builds an Instagram post page from optional texts, URLs and a picture, then keeps its layout in
 * step with a photo that arrives later. create() makes the page, gives it its container, and has
 * loadContent() fill that container and ask for the photo; setupConstraints() ties the views into
 * one chain from the container's top to its bottom, so the content sets the page's height. Hidden
 * flags set while loading decide several of those rules, so loading has to come first. The photo
 * callback later swaps the photo's height rule and asks for a new placement. The footer button
 * opens a browser that the page holds until it is closed.
 */
#include "feed/CRVNFeedModalInstagramView.h"

#include "feed/QMFeedTweetViews.h"
#include "home/CRVNHomeHeroInfoTitleView.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/ParagraphStyle.h"
#include "util/ImageView+CRVNDownloadManager.h"

namespace {

using Attribute = ui::LayoutAttribute;
using Relation = ui::LayoutRelation;

// Shared by the name, the caption, the footer text and the pressed state of the footer button, so
// a change here recolours all four.
const gfx::Color kInstagramPageDark = gfx::Color::rgb255(37, 37, 37);

// Builds view.attribute = other.otherAttribute * multiplier + constant, and leaves it to the
// caller to install the rule. Right and bottom insets need a negative constant: Right to Right
// with -20 ends the view 20 inside the container. The constant comes before the multiplier here,
// the reverse of constraintWithItem, because nearly every caller wants a multiplier of 1.
std::shared_ptr<ui::LayoutConstraint> instagramPageRule(const std::shared_ptr<ui::View>& view, Attribute attribute,
    const std::shared_ptr<ui::View>& other, Attribute otherAttribute, double constant, double multiplier = 1)
{
    return ui::LayoutConstraint::constraintWithItem(view, attribute, Relation::Equal, other, otherAttribute, multiplier, constant);
}

// A size rule a view holds on itself.
void instagramPageSize(const std::shared_ptr<ui::View>& view, Attribute attribute, double constant)
{
    view->addConstraint(ui::LayoutConstraint::constraintWithItem(view, attribute, Relation::Equal, nullptr, Attribute::NotAnAttribute, 1, constant));
}

} // namespace

// Stores the values and nothing more. Views are built in loadContent(), which calls
// shared_from_this(); that needs an owning shared_ptr, and none exists yet while a constructor
// runs.
CRVNFeedModalInstagramView::CRVNFeedModalInstagramView(std::optional<std::string> instagramHandler, std::optional<std::string> description,
    std::optional<fnd::URL> photoURL, std::shared_ptr<gfx::Image> profilePhoto, std::optional<std::string> timePosted,
    std::optional<fnd::URL> instagramPostURL)
    : m_instagramHandler(std::move(instagramHandler))
    , m_description(std::move(description))
    , m_photoURL(std::move(photoURL))
    , m_profilePhoto(std::move(profilePhoto))
    , m_timePosted(std::move(timePosted))
    , m_instagramPostURL(std::move(instagramPostURL))
{
}

std::shared_ptr<CRVNFeedModalInstagramView> CRVNFeedModalInstagramView::create(std::optional<std::string> instagramHandler,
    std::optional<std::string> description, std::optional<fnd::URL> photoURL, std::shared_ptr<gfx::Image> profilePhoto,
    std::optional<std::string> timePosted, std::optional<fnd::URL> instagramPostURL)
{
    // The order matters: the shared_ptr must exist before loadContent() takes weak references to
    // the page, and the container must be attached before loadContent() adds views to it.
    auto page = std::make_shared<CRVNFeedModalInstagramView>(std::move(instagramHandler), std::move(description), std::move(photoURL),
        std::move(profilePhoto), std::move(timePosted), std::move(instagramPostURL));
    page->attachContainer();
    page->loadContent();
    return page;
}

// Creates every view, puts them in the container and starts the photo request last, when the views
// its callback may touch are in place. Absent texts become empty strings here, so the labels exist
// and the rules can refer to them whatever the card supplied.
void CRVNFeedModalInstagramView::loadContent()
{
    const auto& container = modalContainerView();
    container->setBackgroundColor(gfx::Color::whiteColor());

    m_photoView = makeTweetImageView(nullptr);

    m_profilePhotoView = std::make_shared<ui::ImageView>(m_profilePhoto);
    m_profilePhotoView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_profilePhotoView->layer().setCornerRadius(kProfilePhotoCornerRadius);
    m_profilePhotoView->setClipsToBounds(true);
    // This flag is read again when the constraints are set up: it decides the picture's width, the
    // gap before the name and what the caption hangs from. Changing it after that leaves the old
    // rules in force.
    m_profilePhotoView->setHidden(true);

    m_shareButton = std::make_shared<ui::Button>();
    m_shareButton->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_shareButton->setImage(gfx::Image::imageNamed(kShareButtonImageName), ui::ControlStateNormal);
    m_shareButton->setHidden(true);

    m_instagramHandlerLabel = makeTweetLabel("AvenirLTPro-Black", 16, kInstagramPageDark);
    m_instagramHandlerLabel->setText(m_instagramHandler.value_or(""));
    m_postTimeLabel = makeTweetLabel("AvenirLTPro-Black", 10, gfx::Color::rgb255(153, 153, 153));
    m_postTimeLabel->setText(CRVNHomeHeroInfoTitleView::uppercased(m_timePosted.value_or("")));
    m_postTimeLabel->setHidden(true);

    m_descriptionLabel = makeTweetLabel("AvenirLTPro-Book", 12, kInstagramPageDark);
    // Zero lifts the limit on lines, so a long caption grows downwards and pushes the footer row
    // with it.
    m_descriptionLabel->setNumberOfLines(0);
    // Line spacing is a paragraph attribute, so the caption is set as attributed text rather than
    // with setText() like the other labels.
    gfx::ParagraphStyle style;
    style.lineSpacing = kCaptionLineSpacing;
    gfx::TextAttributes attributes;
    attributes.paragraphStyle = style;
    m_descriptionLabel->setAttributedText(gfx::AttributedString(m_description.value_or(""), attributes));

    m_instagramIconView = makeTweetImageView(kInstagramIconImageName);

    m_footerButton = std::make_shared<ui::Button>();
    m_footerButton->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_footerButton->setTitle(std::string(kFooterButtonTitle), ui::ControlStateNormal);
    m_footerButton->setTitleColor(gfx::Color::rgb255(9, 183, 194), ui::ControlStateNormal);
    m_footerButton->setTitleColor(kInstagramPageDark, ui::ControlStateHighlighted);
    // If the font isn't available the title keeps the button's own font instead of failing.
    if (auto font = gfx::Font::fontWithName("AvenirLTPro-Heavy", 11))
        m_footerButton->titleLabel()->setFont(*font);
    // The page owns the button and the button owns this handler, so a strong reference to the page
    // would form a cycle and keep both alive. The weak one is locked for the length of the call.
    m_footerButton->addTarget([weak = std::weak_ptr(std::static_pointer_cast<CRVNFeedModalInstagramView>(shared_from_this()))](ui::Control&) {
        if (auto self = weak.lock())
            self->didClickOnFooterButton();
    }, ui::ControlEventTouchUpInside);

    m_footerLabel = makeTweetLabel("AvenirLTPro-Heavy", 11, kInstagramPageDark);
    // Without a handler the label reads just "Follow " and still takes part in the footer row.
    m_footerLabel->setText("Follow " + m_instagramHandler.value_or(""));
    // The label takes the room the row leaves, so that "OPEN" stays as wide as its title.
    m_footerLabel->setContentHuggingPriority(ui::kLayoutPriorityDefaultLow - 1, ui::LayoutConstraintAxis::Horizontal);

    m_footerLine = ui::View::create();
    m_footerLine->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_footerLine->setBackgroundColor(gfx::Color::rgb255(205, 205, 205));

    // The views must share the container as an ancestor before the rules between them are added,
    // since a constraint can only join views of one hierarchy.
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> { m_photoView, m_profilePhotoView, m_shareButton,
             m_instagramHandlerLabel, m_postTimeLabel, m_descriptionLabel, m_instagramIconView, m_footerButton, m_footerLabel, m_footerLine })
        container->addSubview(view);

    loadPhoto(m_photoURL);
}

// Can be called again with another URL: each image that arrives replaces the height rule of the
// one before. The height is tied to the photo's own width, so it follows a change in page width
// without a new calculation.
void CRVNFeedModalInstagramView::loadPhoto(const std::optional<fnd::URL>& url)
{
    // The image may arrive after the page is gone; a weak reference lets the page be released
    // while the request is still running.
    auto weak = std::weak_ptr(std::static_pointer_cast<CRVNFeedModalInstagramView>(shared_from_this()));
    crvn_image_view::useCachedImage(m_photoView, url, [weak](const std::shared_ptr<gfx::Image>& image) {
        auto self = weak.lock();
        // A failed load ends here, leaving whatever height rule was in force: the weak zero height
        // if no image has arrived before.
        if (!self || !image)
            return;
        const gfx::Size size = image->size();
        // A 640 x 800 image gives 800 / 640 = 1.25, so on a page 320 wide the photo is 400 high.
        // The test for width avoids a division by zero, and such an image gets height 0.
        const double ratio = size.width > 0 ? size.height / size.width : 0;
        const auto& photo = self->m_photoView;
        // The earlier rule has to go before the new one is added; two height rules with different
        // ratios on the same view would contradict each other.
        if (auto earlier = std::exchange(self->m_photoHeightConstraint, nullptr))
            photo->removeConstraint(earlier);
        self->m_photoHeightConstraint = instagramPageRule(photo, Attribute::Height, photo, Attribute::Width, 0, ratio);
        photo->addConstraint(self->m_photoHeightConstraint);
        // The page grows with its photo: the overlay lays it out and places it again (a page
        // grown taller than the screen goes under the header and scrolls).
        self->setNeedsModalPlacement();
        // An image can arrive while the page has no superview; then the placement request above is
        // all that is recorded here.
        if (auto holder = self->superview())
            holder->setNeedsLayout();
    });
}

// Installs one vertical chain: photo, name, caption, line, icon, container bottom. With the
// profile picture hidden its fixed parts add up to 20 + 8 + 24 + 1 + 20 + 13 + 20 = 106, so the
// page is 106 high plus the photo, the name and the caption. Removing a link leaves the
// container's height undetermined. The steps add to the installed rules and remove none, so a
// second run would duplicate them.
void CRVNFeedModalInstagramView::setupConstraints()
{
    setupPhotoConstraints();
    setupProfilePhotoConstraints();
    setupShareConstraints();
    setupInstagramHandlerConstraint();
    setupPostTimeConstraints();
    setupDescriptionConstraints();
    setupFootLineConstraints();
    setupInstagramIconConstraints();
    setupFooterButtonConstraints();
    setupFooterLabelConstraints();
}

void CRVNFeedModalInstagramView::setupPhotoConstraints()
{
    // The height comes with the image (loadPhoto). Until then an empty photo takes no room: left
    // free, its height would be whatever the overlay's weakest wish makes it, even below zero.
    const auto& container = modalContainerView();
    addConstraint(instagramPageRule(m_photoView, Attribute::Top, container, Attribute::Top, 0));
    addConstraint(instagramPageRule(m_photoView, Attribute::Left, container, Attribute::Left, 0));
    addConstraint(instagramPageRule(m_photoView, Attribute::Width, container, Attribute::Width, 0));
    // Sits on the photo next to the later ratio rule and is never removed; its lower priority lets
    // it give way once that rule exists.
    auto empty = ui::LayoutConstraint::constraintWithItem(m_photoView, Attribute::Height, Relation::Equal, nullptr, Attribute::NotAnAttribute, 1, 0);
    empty->setPriority(kEmptyPhotoPriority);
    m_photoView->addConstraint(empty);
}

void CRVNFeedModalInstagramView::setupProfilePhotoConstraints()
{
    const auto& container = modalContainerView();
    // A hidden view still takes part in layout, so hiding alone would leave a 46 wide hole. With
    // width 0 its right edge falls on its left edge, 20 from the container, and the name can hang
    // from it in both cases.
    instagramPageSize(m_profilePhotoView, Attribute::Width, m_profilePhotoView->isHidden() ? 0 : kProfilePhotoSide);
    instagramPageSize(m_profilePhotoView, Attribute::Height, kProfilePhotoSide);
    addConstraint(instagramPageRule(m_profilePhotoView, Attribute::Top, m_photoView, Attribute::Bottom, 20));
    addConstraint(instagramPageRule(m_profilePhotoView, Attribute::Left, container, Attribute::Left, 20));
}

void CRVNFeedModalInstagramView::setupShareConstraints()
{
    // Hidden, the button still holds its place: the name and the time end beside it.
    const auto& container = modalContainerView();
    instagramPageSize(m_shareButton, Attribute::Width, 17);
    instagramPageSize(m_shareButton, Attribute::Height, 22);
    addConstraint(instagramPageRule(m_shareButton, Attribute::Top, m_photoView, Attribute::Bottom, 20));
    addConstraint(instagramPageRule(m_shareButton, Attribute::Right, container, Attribute::Right, -20));
}

void CRVNFeedModalInstagramView::setupInstagramHandlerConstraint()
{
    // Hidden picture: the name starts at 20 + 0 + 0 = 20. Visible: at 20 + 46 + 17 = 83. On a
    // container 320 wide the share button starts at 320 - 20 - 17 = 283, so the name ends at 273
    // either way.
    const double gap = m_profilePhotoView->isHidden() ? 0 : 17;
    addConstraint(instagramPageRule(m_instagramHandlerLabel, Attribute::Top, m_photoView, Attribute::Bottom, 20));
    addConstraint(instagramPageRule(m_instagramHandlerLabel, Attribute::Left, m_profilePhotoView, Attribute::Right, gap));
    addConstraint(instagramPageRule(m_instagramHandlerLabel, Attribute::Right, m_shareButton, Attribute::Left, -10));
}

void CRVNFeedModalInstagramView::setupPostTimeConstraints()
{
    addConstraint(instagramPageRule(m_postTimeLabel, Attribute::Top, m_instagramHandlerLabel, Attribute::Bottom, 3));
    addConstraint(instagramPageRule(m_postTimeLabel, Attribute::Left, m_profilePhotoView, Attribute::Right, 17));
    addConstraint(instagramPageRule(m_postTimeLabel, Attribute::Right, m_shareButton, Attribute::Left, -10));
}

void CRVNFeedModalInstagramView::setupDescriptionConstraints()
{
    const auto& container = modalContainerView();
    // The caption goes below the picture when it shows, otherwise below the name, so a hidden 46
    // high picture does not push it down. Both branches are cast to the base pointer because the
    // conditional needs one common type; the reference keeps the resulting temporary alive to the
    // end of the method.
    const auto& above = m_profilePhotoView->isHidden() ? std::static_pointer_cast<ui::View>(m_instagramHandlerLabel)
                                                        : std::static_pointer_cast<ui::View>(m_profilePhotoView);
    addConstraint(instagramPageRule(m_descriptionLabel, Attribute::Left, container, Attribute::Left, 20));
    addConstraint(instagramPageRule(m_descriptionLabel, Attribute::Right, container, Attribute::Right, -20));
    addConstraint(instagramPageRule(m_descriptionLabel, Attribute::Top, above, Attribute::Bottom, 8));
}

void CRVNFeedModalInstagramView::setupFootLineConstraints()
{
    const auto& container = modalContainerView();
    instagramPageSize(m_footerLine, Attribute::Height, 1);
    addConstraint(instagramPageRule(m_footerLine, Attribute::Left, container, Attribute::Left, 16));
    addConstraint(instagramPageRule(m_footerLine, Attribute::Right, container, Attribute::Right, -16));
    addConstraint(instagramPageRule(m_footerLine, Attribute::Top, m_descriptionLabel, Attribute::Bottom, 24));
}

void CRVNFeedModalInstagramView::setupInstagramIconConstraints()
{
    const auto& container = modalContainerView();
    instagramPageSize(m_instagramIconView, Attribute::Width, 15);
    instagramPageSize(m_instagramIconView, Attribute::Height, 13);
    addConstraint(instagramPageRule(m_instagramIconView, Attribute::Left, container, Attribute::Left, 20));
    addConstraint(instagramPageRule(m_instagramIconView, Attribute::Top, m_footerLine, Attribute::Bottom, 20));
    // Closes the vertical chain: with the icon's fixed height and the rule to the line above, this
    // makes the container as tall as its content. The footer label and button are centred on the
    // icon and do not affect the height.
    addConstraint(instagramPageRule(m_instagramIconView, Attribute::Bottom, container, Attribute::Bottom, -20));
}

// No width rule: the button takes the width of its title, and the footer label fills what lies
// between it and the icon.
void CRVNFeedModalInstagramView::setupFooterButtonConstraints()
{
    const auto& container = modalContainerView();
    addConstraint(instagramPageRule(m_footerButton, Attribute::Right, container, Attribute::Right, -20));
    addConstraint(instagramPageRule(m_footerButton, Attribute::CenterY, m_instagramIconView, Attribute::CenterY, 0));
}

void CRVNFeedModalInstagramView::setupFooterLabelConstraints()
{
    addConstraint(instagramPageRule(m_footerLabel, Attribute::Left, m_instagramIconView, Attribute::Right, 10));
    addConstraint(instagramPageRule(m_footerLabel, Attribute::CenterY, m_instagramIconView, Attribute::CenterY, 0));
    addConstraint(instagramPageRule(m_footerLabel, Attribute::Right, m_footerButton, Attribute::Left, -20));
}

void CRVNFeedModalInstagramView::layoutSubviews()
{
    // The base pass comes first because the caption's frame, read below, is a result of it.
    CRVNModalView::layoutSubviews();
    // The caption wraps at the width the page gives it; only a new width asks for another pass.
    const double width = m_descriptionLabel->frame().width();
    if (width > 0 && m_descriptionLabel->preferredMaxLayoutWidth() != width) {
        m_descriptionLabel->setPreferredMaxLayoutWidth(width);
        // Lays out again at once so the caption's new height reaches the footer in this same pass.
        // If that comes back into this method with the width unchanged, the test above stops it
        // from repeating.
        layoutIfNeeded();
    }
}

// The controller is kept between clicks, so a click with no overlay to take it is not lost work:
// the next one offers the same browser. The post URL is read when the browser is made, so
// setInstagramPostURL() has no effect on a browser already held.
void CRVNFeedModalInstagramView::didClickOnFooterButton()
{
    if (!m_navWebViewController) {
        auto browser = CRVNWebViewController::create();
        browser->setDelegate(std::static_pointer_cast<CRVNFeedModalInstagramView>(shared_from_this()));
        // Without a post URL the browser opens empty.
        if (m_instagramPostURL)
            browser->loadURL(m_instagramPostURL->absoluteString());
        m_navWebViewController = ui::NavigationController::create(browser);
        m_navWebViewController->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
    }
    if (auto overlay = delegate())
        overlay->modalRequestedToOpenModalViewController(m_navWebViewController);
}

void CRVNFeedModalInstagramView::didWebViewCloseButtonClicked()
{
    // The member is cleared before the dismissal, so a repeated close finds nothing and does
    // nothing, while the local pointer keeps the controller alive for the call.
    if (auto browser = std::exchange(m_navWebViewController, nullptr))
        browser->dismissViewControllerAnimated(true);
}
