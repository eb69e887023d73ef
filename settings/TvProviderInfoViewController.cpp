/*
 * Tells the viewer which TV provider verified them and by what means. viewDidLoad builds the
 * elements, puts them in a waiting state and asks the sign-in session for the selected provider;
 * the answer leads to updateViewForDistributor, which fills in logo, check mark and sentence. The
 * provider comes from the session or, when it has none, from values stored in the user defaults.
 * The session is reached through auth() throughout, so one given to the constructor serves the
 * whole screen.
 */
#include "settings/TvProviderInfoViewController.h"

#include "content/CRVNRequestPath.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/ParagraphStyle.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ViewAnimation.h"
#include "signin/CRVNAuth.h"
#include "signin/CRVNDistributorsDistributorItem.h"
#include "signin/CRVNDistributorsThumbnails.h"
#include "tracking/QMTPageEvent.h"
#include "tracking/QMTelemetryTracker.h"
#include "util/CRVNAppFonts.h"
#include "util/CRVNCustomButtons.h"
#include "util/ImageView+CRVNDownloadManager.h"

namespace {

// Two full sentences for one way of verification, because taking the tag out of the named one
// would leave a hole in the text.
struct VerificationSentences {
    std::string_view withoutName;
    std::string_view withName;
};

constexpr VerificationSentences kHomeNetworkSentences { "You have been automatically verified through your home network.",
    "You have been automatically verified with [%NAME%] through your home network." };
constexpr VerificationSentences kSingleSignOnSentences { "You have been automatically verified through Single Sign-On.",
    "You have been automatically verified with [%NAME%] through Single Sign-On." };
// These two end without a full stop.
constexpr VerificationSentences kSubscriptionSentences { "You have been verified through your cable subscription",
    "You have been verified with [%NAME%] through your cable subscription" };

// Ties one attribute to another as first = second + constant; with a constant of 0 the two simply
// line up.
std::shared_ptr<ui::LayoutConstraint> tvProviderConstraint(const std::shared_ptr<ui::View>& first, ui::LayoutAttribute firstAttribute,
    const std::shared_ptr<ui::View>& second, ui::LayoutAttribute secondAttribute, double constant)
{
    return ui::LayoutConstraint::constraintWithItem(first, firstAttribute, ui::LayoutRelation::Equal, second, secondAttribute, 1, constant);
}

} // namespace

TvProviderInfoViewController::TvProviderInfoViewController() = default;

TvProviderInfoViewController::TvProviderInfoViewController(std::shared_ptr<CRVNAuth> auth)
    : m_ownAuth(std::move(auth))
{
}

CRVNAuth& TvProviderInfoViewController::auth() const
{
    // A null pointer given to the constructor also ends up at the shared session.
    return m_ownAuth ? *m_ownAuth : CRVNAuth::sharedAuth();
}

std::string TvProviderInfoViewController::messageForSignIn(bool signedInWithHBA, bool signedInWithSSO, const std::optional<std::string>& name)
{
    // The home network wins when both flags are set. With neither flag and no name the result is
    // "You have been verified through your cable subscription".
    const auto& sentences = signedInWithHBA ? kHomeNetworkSentences : signedInWithSSO ? kSingleSignOnSentences : kSubscriptionSentences;
    // A missing and an empty name are treated alike; stored names reach this unchecked.
    if (!name || name->empty())
        return std::string(sentences.withoutName);
    return CRVNRequestPath::replacingTag(sentences.withName, kNameTag, *name);
}

void TvProviderInfoViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    loadElements();

    // The waiting state: no sentence, a running spinner and no check mark. It is set before the
    // provider is asked for, so an answer that comes at once is not overwritten.
    providerMessage()->setText("");
    activityIndicator()->startAnimating();
    checkImageView()->setHidden(true);

    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The two strings of the answer are not used: the distributor is read from the session when
    // the answer arrives, and a null one makes the update turn to the stored values. The weak
    // pointer lets the screen go while the request is still running.
    auth().getSelectedProviderUsingBlock([weak](const std::optional<std::string>&, const std::optional<std::string>&) {
        auto self = std::static_pointer_cast<TvProviderInfoViewController>(weak.lock());
        if (self)
            self->updateViewForDistributor(self->auth().cableProviderDistributor());
    });
    setupNavigationBar();
}

// The four elements and where they sit: the logo centred near the top, the spinner on it, the
// check mark and the sentence below.
void TvProviderInfoViewController::loadElements()
{
    auto root = view();
    root->setBackgroundColor(gfx::Color::whiteColor());

    auto logo = ui::ImageView::create();
    logo->setContentMode(ui::ContentMode::ScaleAspectFit);
    logo->setAccessibilityIdentifier("tvProviderLogo");
    auto message = ui::Label::create();
    message->setNumberOfLines(0);
    message->setTextAlignment(gfx::TextAlignment::Center);
    message->setTextColor(gfx::Color::rgb255(37, 37, 37));
    // Without this font the label keeps its own, which updateViewForDistributor later reads back
    // for the styled sentence.
    if (auto font = CRVNAppFonts::fontWithName(CRVNAppFonts::kAvenirLTProBook, 16, 18))
        message->setFont(*font);
    message->setAccessibilityIdentifier("tvProviderMessage");
    auto spinner = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::Gray);
    // Stopping the spinner is therefore enough to take it off the logo.
    spinner->setHidesWhenStopped(true);
    auto check = ui::ImageView::create();
    check->setImage(gfx::Image::imageNamed(kCheckImageName));
    check->setContentMode(ui::ContentMode::ScaleAspectFit);
    check->setAccessibilityIdentifier("tvProviderCheck");

    for (const std::shared_ptr<ui::View>& element : { std::static_pointer_cast<ui::View>(logo), std::static_pointer_cast<ui::View>(message),
             std::static_pointer_cast<ui::View>(spinner), std::static_pointer_cast<ui::View>(check) }) {
        // Constraints made from the autoresizing mask would conflict with the ones below. Each
        // element joins the root first, since constraints may only tie views of one hierarchy.
        element->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(element);
    }
    // The spinner is not in the map because it is placed by the logo's centre alone.
    const ui::LayoutConstraint::ViewMap views { { "logo", logo }, { "message", message }, { "check", check } };
    // The content runs under the navigation bar.
    const ui::LayoutConstraint::MetricMap metrics { { "top", ui::NavigationBar::kHeight + kLogoTop }, { "logoWidth", kLogoWidth }, { "logoHeight", kLogoHeight },
        { "gap", kMessageGap }, { "margin", kMessageMargin }, { "check", kCheckSize } };
    // In "[check(check)]" the first name is the view and the second the metric. The check mark's
    // top is thus bar height + kLogoTop + kLogoHeight + kMessageGap. The chain has no bottom end,
    // so the sentence takes the height its text needs.
    for (const char* format : { "V:|-top-[logo(logoHeight)]-gap-[check(check)]-gap-[message]", "H:[logo(logoWidth)]", "H:[check(check)]",
             "H:|-margin-[message]-margin-|" })
        root->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat(format, 0, metrics, views));
    // The visual format cannot express centring, so these constraints do it one by one.
    root->addConstraint(tvProviderConstraint(logo, ui::LayoutAttribute::CenterX, root, ui::LayoutAttribute::CenterX, 0));
    root->addConstraint(tvProviderConstraint(check, ui::LayoutAttribute::CenterX, root, ui::LayoutAttribute::CenterX, 0));
    root->addConstraint(tvProviderConstraint(spinner, ui::LayoutAttribute::CenterX, logo, ui::LayoutAttribute::CenterX, 0));
    root->addConstraint(tvProviderConstraint(spinner, ui::LayoutAttribute::CenterY, logo, ui::LayoutAttribute::CenterY, 0));

    m_providerImageView = logo;
    m_providerMessage = message;
    m_activityIndicator = spinner;
    m_checkImageView = check;
}

void TvProviderInfoViewController::setupNavigationBar()
{
    auto& item = navigationItem();
    item.setTitle(std::string(kTitle));
    if (auto navigation = navigationController()) {
        auto bar = navigation->navigationBar();
        // Starts from the bar's present attributes, so only the font changes and a title colour
        // already set stays.
        gfx::TextAttributes attributes = bar->titleTextAttributes();
        if (auto font = gfx::Font::fontWithName(CRVNAppFonts::kUniversLTUltraCondensed, kTitleFontSize))
            attributes.font = *font;
        bar->setTitleTextAttributes(attributes);
        bar->setBarTintColor(gfx::Color::whiteColor());
    }
    // The item belongs to this screen and keeps the handler, so a strong pointer would keep the
    // screen alive for good.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    item.setLeftBarButtonItems(leftBarButtonItemsWithImage(gfx::Image::imageNamed(kBackImageName), [weak](ui::Control&) {
        if (auto self = std::static_pointer_cast<TvProviderInfoViewController>(weak.lock()))
            self->backButtonClicked();
    }));
}

void TvProviderInfoViewController::viewDidAppear(bool animated)
{
    QMTelemetryTracker::sharedManager().trackPageEventWithCode(QMTPageEventCodePageView, {
        { "page_name", QMTelemetryTracker::pageNameForGenericPage(std::string(kPageName)) },
        { "layout_type", "settings" },
        { "module_type", kPageName },
    });
    ui::ViewController::viewDidAppear(animated);
    // Applies pending layout now, so that the sentence is wrapped at its real width.
    view()->layoutIfNeeded();
}

void TvProviderInfoViewController::viewDidLayoutSubviews()
{
    ui::ViewController::viewDidLayoutSubviews();
    // The sentence wraps at the width it was given.
    auto message = providerMessage();
    // The comparison ends the recursion, since the layout asked for here can call this method
    // again. With a label 335 wide and a preferred width of 0, the first pass sets 335 and lays
    // out; the next finds them equal and stops.
    if (message && message->preferredMaxLayoutWidth() != message->bounds().width()) {
        message->setPreferredMaxLayoutWidth(message->bounds().width());
        view()->layoutIfNeeded();
    }
}

void TvProviderInfoViewController::updateViewForDistributor(const std::shared_ptr<const CRVNDistributorsDistributorItem>& item)
{
    // The elements exist only once the view has loaded.
    if (!isViewLoaded())
        return;
    activityIndicator()->stopAnimating();
    auto check = checkImageView();
    // Transparent before it is unhidden, so the check mark does not flash up ahead of its fade.
    check->setAlpha(0);
    check->setHidden(false);
    ui::ViewAnimation::animateWithDuration(kCheckFadeDuration, [&check] { check->setAlpha(1); });

    std::optional<fnd::URL> logoURL;
    std::optional<std::string> name;
    // Logo and name come from one source and are not mixed: a distributor without thumbnails shows
    // no logo, even when a stored address exists.
    if (item) {
        if (item->thumbnails())
            logoURL = item->thumbnails()->thumbnailURLWithType(CRVNDistributorThumbnailTypeSelector);
        name = item->name();
    } else {
        const auto& defaults = fnd::UserDefaults::standardUserDefaults();
        // An empty stored address counts as none.
        if (auto stored = defaults.stringForKey(kHBADistributorThumbnailKey); stored && !stored->empty())
            logoURL = fnd::URL::parse(*stored);
        name = defaults.stringForKey(kHBADistributorNameKey);
    }
    auto logo = providerImageView();
    // Clearing the image keeps a logo from an earlier update from standing beside another
    // provider's sentence.
    if (logoURL)
        crvn_image_view::useCachedImage(logo, logoURL);
    else
        logo->setImage(nullptr);

    auto message = providerMessage();
    gfx::ParagraphStyle style;
    style.paragraphSpacing = kTextSpacing;
    style.lineSpacing = kTextSpacing;
    // Centring is repeated here because the paragraph style of an attributed text takes the place
    // of the label's own alignment.
    style.alignment = gfx::TextAlignment::Center;
    gfx::TextAttributes attributes = gfx::TextAttributes::withFont(message->font());
    attributes.paragraphStyle = style;
    // The sign-in flags are read at this point, so the sentence matches the session as it is when
    // the answer arrives.
    message->setAttributedText(gfx::AttributedString(messageForSignIn(auth().signedInWithHBA(), auth().signedInWithSSO(), name), attributes));
}

void TvProviderInfoViewController::backButtonClicked()
{
    if (auto navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}
