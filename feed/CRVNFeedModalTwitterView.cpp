/*
 * Builds the page in two stages and then keeps it in step with its text. create() makes the views
 * from the given values and puts them in the container; setupConstraints() ties them together and
 * needs those views to exist. Each layout pass hands the post label's width back to it for
 * wrapping, and the wrapped height moves everything below it. The footer button and the browser's
 * close call share m_navWebViewController: the first fills it and hands it to the overlay, the
 * second empties it.
 */
#include "feed/CRVNFeedModalTwitterView.h"

#include "feed/QMFeedTweetViews.h"
#include "home/CRVNHomeHeroInfoTitleView.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ParagraphStyle.h"
#include "platform/ui/LayoutConstraint.h"
#include "util/ImageView+CRVNDownloadManager.h"

namespace {

using Attribute = ui::LayoutAttribute;
using Relation = ui::LayoutRelation;

// Near-black shared by the post text, the handle, the footer label and the pressed state of the
// footer button.
const gfx::Color kTweetPageDark = gfx::Color::rgb255(37, 37, 37);

// Ties one edge to another: attribute = otherAttribute + constant. Positions grow rightwards and
// downwards, so an inset from a right or bottom edge is negative: Right with -20 in a container
// 320 wide ends the view at 300. The callers add the result to the page, since it spans two views
// inside it.
std::shared_ptr<ui::LayoutConstraint> tweetPageRule(const std::shared_ptr<ui::View>& view, Attribute attribute,
    const std::shared_ptr<ui::View>& other, Attribute otherAttribute, double constant)
{
    return ui::LayoutConstraint::constraintWithItem(view, attribute, Relation::Equal, other, otherAttribute, 1, constant);
}

// A size rule a view holds on itself.
void tweetPageSize(const std::shared_ptr<ui::View>& view, double width, double height)
{
    // With no second item there is nothing to scale, so the constant alone is the size.
    view->addConstraint(ui::LayoutConstraint::constraintWithItem(view, Attribute::Width, Relation::Equal, nullptr, Attribute::NotAnAttribute, 1, width));
    view->addConstraint(ui::LayoutConstraint::constraintWithItem(view, Attribute::Height, Relation::Equal, nullptr, Attribute::NotAnAttribute, 1, height));
}

} // namespace

// Only stores the values; the view pointers stay null until loadContent() runs. The views can't be
// made here because loadContent() calls shared_from_this(), which needs a shared_ptr to own the
// page already.
CRVNFeedModalTwitterView::CRVNFeedModalTwitterView(std::optional<std::string> tweet, std::optional<fnd::URL> userPhotoURL,
    std::optional<std::string> userName, std::optional<std::string> twitterHandle, std::optional<fnd::URL> tweetLinkURL)
    : m_tweet(std::move(tweet))
    , m_userPhotoURL(std::move(userPhotoURL))
    , m_userName(std::move(userName))
    , m_twitterHandle(std::move(twitterHandle))
    , m_tweetLinkURL(std::move(tweetLinkURL))
{
}

std::shared_ptr<CRVNFeedModalTwitterView> CRVNFeedModalTwitterView::create(std::optional<std::string> tweet, std::optional<fnd::URL> userPhotoURL,
    std::optional<std::string> userName, std::optional<std::string> twitterHandle, std::optional<fnd::URL> tweetLinkURL)
{
    auto page = std::make_shared<CRVNFeedModalTwitterView>(std::move(tweet), std::move(userPhotoURL), std::move(userName),
        std::move(twitterHandle), std::move(tweetLinkURL));
    // The container must be attached first: loadContent() colours it and adds every view to it.
    page->attachContainer();
    page->loadContent();
    return page;
}

void CRVNFeedModalTwitterView::loadContent()
{
    const auto& container = modalContainerView();
    container->setBackgroundColor(gfx::Color::whiteColor());

    m_userPhotoView = makeTweetAuthorPhotoView();
    m_userPhotoView->layer().setCornerRadius(kPhotoCornerRadius);
    crvn_image_view::useCachedImage(m_userPhotoView, m_userPhotoURL);

    m_twitterArrowView = makeTweetImageView(kTwitterArrowImageName);

    m_shareButton = std::make_shared<ui::Button>();
    // Without this the button's autoresizing mask would turn into rules of its own and clash with
    // those from setupShareConstraints().
    m_shareButton->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_shareButton->setImage(gfx::Image::imageNamed(kShareButtonImageName), ui::ControlStateNormal);
    m_shareButton->setHidden(true);

    m_twitterHandleLabel = makeTweetLabel("FlamaSemicondensed-Bold", 16, kTweetPageDark);
    m_twitterHandleLabel->setText(m_twitterHandle.value_or(""));
    m_userNameLabel = makeTweetLabel("FlamaSemicondensed-Bold", 10, gfx::Color::rgb255(153, 153, 153));
    // Only the label gets the capitals; m_userName keeps its spelling, so userName() returns what
    // was passed in.
    m_userNameLabel->setText(CRVNHomeHeroInfoTitleView::uppercased(m_userName.value_or("")));

    m_twitterIconView = makeTweetImageView(kTwitterLogoImageName);

    m_footerButton = std::make_shared<ui::Button>();
    m_footerButton->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_footerButton->setTitle(std::string(kFooterButtonTitle), ui::ControlStateNormal);
    m_footerButton->setTitleColor(gfx::Color::rgb255(9, 183, 194), ui::ControlStateNormal);
    m_footerButton->setTitleColor(kTweetPageDark, ui::ControlStateHighlighted);
    // If the font can't be found, the button keeps its default title font.
    if (auto font = gfx::Font::fontWithName("FlamaSemicondensed-Medium", 11))
        m_footerButton->titleLabel()->setFont(*font);
    // The page owns the button and the button owns this handler, so a strong pointer here would
    // form a cycle and the page would never be freed.
    m_footerButton->addTarget([weak = std::weak_ptr(std::static_pointer_cast<CRVNFeedModalTwitterView>(shared_from_this()))](ui::Control&) {
        if (auto self = weak.lock())
            self->didClickOnFooterButton();
    }, ui::ControlEventTouchUpInside);

    m_footerLabel = makeTweetLabel("FlamaSemicondensed-Medium", 11, kTweetPageDark);
    m_footerLabel->setText("Follow " + m_twitterHandle.value_or(""));
    // The label takes the room the row leaves, so that "OPEN" stays as wide as its title.
    m_footerLabel->setContentHuggingPriority(ui::kLayoutPriorityDefaultLow - 1, ui::LayoutConstraintAxis::Horizontal);

    m_footerLine = ui::View::create();
    m_footerLine->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_footerLine->setBackgroundColor(gfx::Color::rgb255(205, 205, 205));

    m_tweetLabel = makeTweetLabel("FlamaSemicondensed-Basic", 22, kTweetPageDark);
    // Zero means no limit on lines, so a long post grows downwards instead of being cut off.
    m_tweetLabel->setNumberOfLines(0);
    gfx::ParagraphStyle style;
    style.lineSpacing = kTextLineSpacing;
    gfx::TextAttributes attributes;
    attributes.paragraphStyle = style;
    m_tweetLabel->setAttributedText(gfx::AttributedString(m_tweet.value_or(""), attributes));

    // The views must be inside the page before rules between them are added. A new view has to be
    // made above, listed here and given its own rules.
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> { m_userPhotoView, m_twitterArrowView, m_shareButton,
             m_twitterHandleLabel, m_userNameLabel, m_twitterIconView, m_footerButton, m_footerLabel, m_footerLine, m_tweetLabel })
        container->addSubview(view);
}

// The calls can stand in another order, because the rules are solved together. They are added and
// none is removed, so a second call would double them. From top to bottom they give 20 + 46 + 20 +
// text + 24 + 1 + 20 + 13 + 20, so a text 100 high makes a container 264 high.
void CRVNFeedModalTwitterView::setupConstraints()
{
    setupUserPhotoConstraints();
    setupTwitterArrowConstraints();
    setupShareConstraints();
    setupTwitterHandleConstraint();
    setupUserNameConstraints();
    setupTweetConstraints();
    setupFootLineConstraints();
    setupTwitterIconConstraints();
    setupFooterButtonConstraints();
    setupFooterLabelConstraints();
}

void CRVNFeedModalTwitterView::setupUserPhotoConstraints()
{
    const auto& container = modalContainerView();
    tweetPageSize(m_userPhotoView, kPhotoSide, kPhotoSide);
    addConstraint(tweetPageRule(m_userPhotoView, Attribute::Top, container, Attribute::Top, 20));
    addConstraint(tweetPageRule(m_userPhotoView, Attribute::Left, container, Attribute::Left, 20));
}

void CRVNFeedModalTwitterView::setupTwitterArrowConstraints()
{
    const auto& container = modalContainerView();
    tweetPageSize(m_twitterArrowView, 19, 18);
    addConstraint(tweetPageRule(m_twitterArrowView, Attribute::Top, m_userPhotoView, Attribute::Bottom, 15));
    // The arrow spans 27 to 46 from the left, and the post text starts 6 further on, at 52.
    addConstraint(tweetPageRule(m_twitterArrowView, Attribute::Left, container, Attribute::Left, 27));
}

void CRVNFeedModalTwitterView::setupShareConstraints()
{
    // Hidden, the button still holds its place: the handle and the name end beside it.
    const auto& container = modalContainerView();
    tweetPageSize(m_shareButton, 17, 22);
    addConstraint(tweetPageRule(m_shareButton, Attribute::Top, container, Attribute::Top, 20));
    addConstraint(tweetPageRule(m_shareButton, Attribute::Right, container, Attribute::Right, -20));
}

void CRVNFeedModalTwitterView::setupTwitterHandleConstraint()
{
    const auto& container = modalContainerView();
    addConstraint(tweetPageRule(m_twitterHandleLabel, Attribute::Top, container, Attribute::Top, 20));
    // The photo ends at 20 + 46 = 66, so the handle starts at 83. In a container 320 wide the
    // share button starts at 320 - 20 - 17 = 283 and the handle ends at 273.
    addConstraint(tweetPageRule(m_twitterHandleLabel, Attribute::Left, m_userPhotoView, Attribute::Right, 17));
    addConstraint(tweetPageRule(m_twitterHandleLabel, Attribute::Right, m_shareButton, Attribute::Left, -10));
}

void CRVNFeedModalTwitterView::setupUserNameConstraints()
{
    // The name hangs from the handle's bottom, so it moves down if the handle's font grows; its
    // sides match the handle's.
    addConstraint(tweetPageRule(m_userNameLabel, Attribute::Top, m_twitterHandleLabel, Attribute::Bottom, 3));
    addConstraint(tweetPageRule(m_userNameLabel, Attribute::Left, m_userPhotoView, Attribute::Right, 17));
    addConstraint(tweetPageRule(m_userNameLabel, Attribute::Right, m_shareButton, Attribute::Left, -10));
}

void CRVNFeedModalTwitterView::setupTweetConstraints()
{
    const auto& container = modalContainerView();
    addConstraint(tweetPageRule(m_tweetLabel, Attribute::Left, m_twitterArrowView, Attribute::Right, 6));
    addConstraint(tweetPageRule(m_tweetLabel, Attribute::Right, container, Attribute::Right, -20));
    // Measured from the photo, not from the name, so the text starts at 86 whatever the height of
    // the two labels. The arrow's top is at 81, 5 above it.
    addConstraint(tweetPageRule(m_tweetLabel, Attribute::Top, m_userPhotoView, Attribute::Bottom, 20));
}

void CRVNFeedModalTwitterView::setupFootLineConstraints()
{
    const auto& container = modalContainerView();
    // Only the height is fixed, since the width follows from the left and right rules;
    // tweetPageSize() would fix both.
    m_footerLine->addConstraint(
        ui::LayoutConstraint::constraintWithItem(m_footerLine, Attribute::Height, Relation::Equal, nullptr, Attribute::NotAnAttribute, 1, 1));
    addConstraint(tweetPageRule(m_footerLine, Attribute::Left, container, Attribute::Left, 16));
    addConstraint(tweetPageRule(m_footerLine, Attribute::Right, container, Attribute::Right, -16));
    addConstraint(tweetPageRule(m_footerLine, Attribute::Top, m_tweetLabel, Attribute::Bottom, 24));
}

void CRVNFeedModalTwitterView::setupTwitterIconConstraints()
{
    const auto& container = modalContainerView();
    tweetPageSize(m_twitterIconView, 15, 13);
    addConstraint(tweetPageRule(m_twitterIconView, Attribute::Left, container, Attribute::Left, 20));
    addConstraint(tweetPageRule(m_twitterIconView, Attribute::Top, m_footerLine, Attribute::Bottom, 20));
    // This closes the vertical chain from the container's top to its bottom. Without it the text's
    // height would not reach the container's height.
    addConstraint(tweetPageRule(m_twitterIconView, Attribute::Bottom, container, Attribute::Bottom, -20));
}

void CRVNFeedModalTwitterView::setupFooterButtonConstraints()
{
    const auto& container = modalContainerView();
    addConstraint(tweetPageRule(m_footerButton, Attribute::Right, container, Attribute::Right, -20));
    // The button and the footer label are centred on the icon, so the icon alone sets the row's
    // vertical place.
    addConstraint(tweetPageRule(m_footerButton, Attribute::CenterY, m_twitterIconView, Attribute::CenterY, 0));
}

void CRVNFeedModalTwitterView::setupFooterLabelConstraints()
{
    addConstraint(tweetPageRule(m_footerLabel, Attribute::Left, m_twitterIconView, Attribute::Right, 10));
    addConstraint(tweetPageRule(m_footerLabel, Attribute::CenterY, m_twitterIconView, Attribute::CenterY, 0));
    // The label is tied to the button's left edge, so a wider button title takes its room from the
    // label.
    addConstraint(tweetPageRule(m_footerLabel, Attribute::Right, m_footerButton, Attribute::Left, -20));
}

void CRVNFeedModalTwitterView::layoutSubviews()
{
    CRVNModalView::layoutSubviews();
    // The text wraps at the width the page gives it; only a new width asks for another pass.
    const double width = m_tweetLabel->frame().width();
    // The width is known only after the pass above. In a container 320 wide the label gets 320 -
    // 20 - 52 = 248; the nested pass finds 248 already set and stops, so the recursion ends. A
    // width of 0, before the first real layout, is skipped.
    if (width > 0 && m_tweetLabel->preferredMaxLayoutWidth() != width) {
        m_tweetLabel->setPreferredMaxLayoutWidth(width);
        layoutIfNeeded();
    }
}

void CRVNFeedModalTwitterView::didClickOnFooterButton()
{
    // While a browser is kept, a further tap offers the same one again. The link is read only when
    // the browser is made, so a later setTweetLinkURL() takes effect after the browser has been
    // closed.
    if (!m_navWebViewController) {
        auto browser = CRVNWebViewController::create();
        browser->setDelegate(std::static_pointer_cast<CRVNFeedModalTwitterView>(shared_from_this()));
        // Without a link the browser opens empty.
        if (m_tweetLinkURL)
            browser->loadURL(m_tweetLinkURL->absoluteString());
        m_navWebViewController = ui::NavigationController::create(browser);
        m_navWebViewController->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
    }
    // With no overlay nothing is presented, but the browser stays in the field for the next tap.
    if (auto overlay = delegate())
        overlay->modalRequestedToOpenModalViewController(m_navWebViewController);
}

void CRVNFeedModalTwitterView::didWebViewCloseButtonClicked()
{
    // The field is emptied before the dismissal, so a repeated close call finds null and does
    // nothing. The local pointer keeps the controller alive until the call returns.
    if (auto browser = std::exchange(m_navWebViewController, nullptr))
        browser->dismissViewControllerAnimated(true);
}
