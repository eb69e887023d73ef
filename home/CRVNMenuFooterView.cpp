/*
 * Builds the menu's footer: schedule and settings buttons above a stroke, and below it one row
 * shared by sign-in, a progress spinner, or the provider logo with sign-out. Building and layout
 * are separate steps: create() makes the subviews and setupConstraints() has to follow to place
 * them. Taps reach small handlers, which pass them to a weakly held delegate if it answers that
 * operation. The handlers change nothing in the footer itself; its state moves through
 * setIsUserSignedIn and beganAuthentication, whose changes are posted to the main run loop.
 */
#include "home/CRVNMenuFooterView.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "signin/CRVNDistributorsDistributorItem.h"
#include "util/CRVNAppFonts.h"

namespace {

const gfx::Color kFooterBottomStripColor = gfx::Color::rgb255(0, 183, 192);

// Layout numbers of the footer (points).
constexpr int kFooterStrokeSideInset = 10;
// Measured up from the footer's bottom edge. At the tablet menu's footer height of 140, the
// 2-point stroke lies from 76 to 78 below the top, and the gaps to its neighbours count from those
// edges.
constexpr int kFooterHorizontalStrokeBottom = 62;
constexpr int kFooterStrokeThickness = 2;
constexpr int kFooterVerticalStrokeTop = 22;
constexpr int kFooterVerticalStrokeGap = 11;
constexpr int kFooterLogoLeft = 19;
// Used above and below the logo, so the logo's height follows from the footer's: at 140 it runs
// from 78 + 16 = 94 to 140 - 16 = 124, which is 30 points.
constexpr int kFooterLogoVerticalGap = 16;
constexpr int kFooterIconButtonSideGap = 4;
constexpr int kFooterIconButtonTop = 22;
constexpr int kFooterIconButtonBottomGap = 16;
constexpr int kFooterSignOutRight = 19;
constexpr int kFooterSignOutHeight = 40;
// Lifts the title within the 40-point button: centred in the upper 20 points, it sits at 110 in a
// footer 140 high, nearly level with the logo's centre at 109.
constexpr double kFooterSignOutTitleBottomInset = 20;
// Measured from the top edge, so the button takes the remaining height, 60 points of 140. It lies
// over the logo and sign-out, and so setIsUserSignedIn shows either one side or the other.
constexpr int kFooterSignInTop = 80;

std::shared_ptr<ui::TapGestureRecognizer> footerSingleTap(std::function<void(ui::GestureRecognizer&)> action)
{
    auto tap = std::make_shared<ui::TapGestureRecognizer>(std::move(action));
    tap->setNumberOfTapsRequired(1);
    return tap;
}

} // namespace

// Content is loaded after make_shared because loadContent() and the posted state change both call
// shared_from_this(), which needs an owning shared_ptr. The signed-out state is only queued here;
// it takes effect when the main run loop gets to it, after create() has returned.
std::shared_ptr<CRVNMenuFooterView> CRVNMenuFooterView::create()
{
    auto footer = std::make_shared<CRVNMenuFooterView>();
    footer->loadContent();
    footer->setIsUserSignedIn(false);
    return footer;
}

std::weak_ptr<CRVNMenuFooterView> CRVNMenuFooterView::weakSelf()
{
    return std::static_pointer_cast<CRVNMenuFooterView>(shared_from_this());
}

void CRVNMenuFooterView::loadContent()
{
    auto weak = weakSelf();
    // Wraps a handler so that it holds the footer weakly. The footer owns the buttons and they
    // hold these actions, so a strong pointer would form a cycle; a tap arriving after the footer
    // is gone does nothing.
    auto whenAlive = [weak](void (CRVNMenuFooterView::*action)(ui::GestureRecognizer&)) {
        return [weak, action](ui::GestureRecognizer& recognizer) {
            if (auto self = weak.lock())
                ((*self).*action)(recognizer);
        };
    };

    setBackgroundColor(gfx::Color::clear());
    m_backgroundView = ui::View::create();
    m_backgroundView->setBackgroundColor(gfx::Color::black().withAlpha(kBackgroundAlpha));

    m_providerWatermark = CRVNProviderWatermarkView::create();
    m_providerWatermark->setAlignment(CRVNProviderWatermarkAlignmentLeft);
    // A tap on the logo comes back through providerWatermarkButtonTappedWithId, which passes it on
    // to the footer's own delegate.
    m_providerWatermark->setDelegate(weak);
    m_providerWatermark->setAccessibilityIdentifier("menuFooterProviderLogo");

    m_horizontalStroke = std::make_shared<ui::ImageView>(gfx::Image::imageNamed("MenuFooterHorizontalStroke"));
    m_verticalStroke = std::make_shared<ui::ImageView>(gfx::Image::imageNamed("MenuFooterVerticalStroke"));

    m_scheduleButton = CRVNFooterButton::create(std::string(kScheduleTitle), gfx::Image::imageNamed("MenuFooter-Schedule-Icon"));
    m_scheduleButton->addGestureRecognizer(footerSingleTap(whenAlive(&CRVNMenuFooterView::handleSingleTapScheduleButton)));
    m_scheduleButton->setAccessibilityIdentifier("menuFooterSchedule");

    m_settingsButton = CRVNFooterButton::create(std::string(kSettingsTitle), gfx::Image::imageNamed("MenuFooter-Settings-Icon"));
    m_settingsButton->addGestureRecognizer(footerSingleTap(whenAlive(&CRVNMenuFooterView::handleSingleTapSettingsButton)));
    m_settingsButton->setAccessibilityIdentifier("menuFooterSettings");

    m_activityIndicator = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::White);
    // Stopping the spinner also hides it, so the authentication methods need no separate setHidden
    // for it.
    m_activityIndicator->setHidesWhenStopped(true);

    const auto buttonFont = gfx::Font::fontWithName(CRVNAppFonts::kAvenirLTProHeavy, kButtonFontSize);
    m_signOutButton = ui::Button::buttonWithType(ui::ButtonType::Custom);
    m_signOutButton->setBackgroundColor(gfx::Color::clear());
    m_signOutButton->setTitleColor(gfx::Color::whiteColor(), ui::ControlStateNormal);
    // The font lookup can come back empty; the title then keeps the font it already has.
    if (buttonFont)
        m_signOutButton->titleLabel()->setFont(*buttonFont);
    m_signOutButton->setTitle(std::string(kSignOutTitle), ui::ControlStateNormal);
    m_signOutButton->addGestureRecognizer(footerSingleTap(whenAlive(&CRVNMenuFooterView::handleSingleTapSignOutButton)));
    m_signOutButton->setAccessibilityIdentifier("menuFooterSignOut");
    // The button keeps to its title at the right edge; the provider logo takes the rest of the row.
    m_signOutButton->setContentHuggingPriority(ui::kLayoutPriorityDefaultHigh, ui::LayoutConstraintAxis::Horizontal);

    m_signInButton = ui::Button::buttonWithType(ui::ButtonType::Custom);
    m_signInButton->setBackgroundColor(gfx::Color::clear());
    m_signInButton->setTitleColor(gfx::Color::whiteColor(), ui::ControlStateNormal);
    if (buttonFont)
        m_signInButton->titleLabel()->setFont(*buttonFont);
    m_signInButton->setTitle(std::string(kSignInTitle), ui::ControlStateNormal);
    m_signInButton->addTarget(
        [weak](ui::Control&) {
            if (auto self = weak.lock())
                self->handleSingleTapSignInButton();
        },
        ui::ControlEventTouchUpInside);
    m_signInButtonImage = gfx::Image::imageNamed("HomeMenuFooter-forward");
    m_signInButton->setImage(m_signInButtonImage, ui::ControlStateNormal);
    m_signInButton->setAccessibilityIdentifier("menuFooterSignIn");

    m_bottomBlueView = ui::View::create();
    m_bottomBlueView->setBackgroundColor(kFooterBottomStripColor);

    // The order is back to front: the background must come first, and the buttons follow the
    // bottom strip so that they stay above it where they overlap. Autoresizing translation is
    // turned off because its generated constraints would conflict with those of
    // setupConstraints().
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> { m_backgroundView, m_horizontalStroke, m_bottomBlueView,
             m_verticalStroke, m_providerWatermark, m_scheduleButton, m_settingsButton, m_signOutButton, m_signInButton, m_activityIndicator }) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        addSubview(view);
    }
}

void CRVNMenuFooterView::setupConstraints()
{
    // The keys are the names used in the format strings below. The spinner is left out because it
    // is placed by explicit constraints alone.
    const ui::LayoutConstraint::ViewMap views {
        { "backgroundView", m_backgroundView },
        { "bottomBlueView", m_bottomBlueView },
        { "horizontalStroke", m_horizontalStroke },
        { "verticalStroke", m_verticalStroke },
        { "logoImageView", m_providerWatermark },
        { "scheduleButton", m_scheduleButton },
        { "settingsButton", m_settingsButton },
        { "signOutButton", m_signOutButton },
        { "signInButton", m_signInButton },
    };
    auto add = [&](const std::string& format) { addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat(format, 0, {}, views)); };

    add("H:|[backgroundView]|");
    add("V:|[backgroundView]|");

    add("H:|[bottomBlueView]|");
    add(fnd::format("V:[bottomBlueView(%d)]|", static_cast<int>(kBottomStripHeight)));

    add(fnd::format("H:|-%d-[horizontalStroke]-%d-|", kFooterStrokeSideInset, kFooterStrokeSideInset));
    add(fnd::format("V:[horizontalStroke]-%d-|", kFooterHorizontalStrokeBottom));
    add(fnd::format("V:[horizontalStroke(==%d)]", kFooterStrokeThickness));

    add(fnd::format("V:|-%d-[verticalStroke]-%d-[horizontalStroke]", kFooterVerticalStrokeTop, kFooterVerticalStrokeGap));
    add(fnd::format("H:[verticalStroke(==%d)]", kFooterStrokeThickness));
    auto self = shared_from_this();
    // The format language cannot express centring, hence the explicit constraint. It also makes
    // the two icon buttons equally wide, as both are pinned to this stroke: in a footer 300 wide
    // each gets 150 - 1 - 4 - 4 = 141.
    addConstraint(ui::LayoutConstraint::constraintWithItem(m_verticalStroke, ui::LayoutAttribute::CenterX, ui::LayoutRelation::Equal, self,
        ui::LayoutAttribute::CenterX, 1.0, 0));

    // Gives the logo no width of its own: it ends where the sign-out button begins, and that
    // button's right edge is fixed further down.
    add(fnd::format("H:|-%d-[logoImageView][signOutButton]", kFooterLogoLeft));
    add(fnd::format("V:[horizontalStroke]-%d-[logoImageView]-%d-|", kFooterLogoVerticalGap, kFooterLogoVerticalGap));

    add(fnd::format("H:|-%d-[scheduleButton]-%d-[verticalStroke]", kFooterIconButtonSideGap, kFooterIconButtonSideGap));
    add(fnd::format("V:|-%d-[scheduleButton]-%d-[horizontalStroke]", kFooterIconButtonTop, kFooterIconButtonBottomGap));
    add(fnd::format("H:[verticalStroke]-%d-[settingsButton]-%d-|", kFooterIconButtonSideGap, kFooterIconButtonSideGap));
    add(fnd::format("V:|-%d-[settingsButton]-%d-[horizontalStroke]", kFooterIconButtonTop, kFooterIconButtonBottomGap));

    add(fnd::format("H:[signOutButton]-%d-|", kFooterSignOutRight));
    add(fnd::format("V:[signOutButton(%d)]|", kFooterSignOutHeight));
    m_signOutButton->setTitleEdgeInsets({ 0, 0, kFooterSignOutTitleBottomInset, 0 });

    add("H:|[signInButton]|");
    add(fnd::format("V:|-%d-[signInButton]|", kFooterSignInTop));

    addConstraint(ui::LayoutConstraint::constraintWithItem(m_activityIndicator, ui::LayoutAttribute::CenterX, ui::LayoutRelation::Equal,
        self, ui::LayoutAttribute::CenterX, 1.0, 0));
    // Centres on the sign-in button, which keeps its frame while hidden, so the spinner appears
    // where that button's title was.
    addConstraint(ui::LayoutConstraint::constraintWithItem(m_activityIndicator, ui::LayoutAttribute::CenterY, ui::LayoutRelation::Equal,
        m_signInButton, ui::LayoutAttribute::CenterY, 1.0, 0));
}

// Runs on each layout pass because the sign-in font size is a fraction of the footer's width. The
// rest puts the arrow to the right of the title, where a button by default has its image on the
// left.
void CRVNMenuFooterView::layoutSubviews()
{
    if (auto font = gfx::Font::fontWithName(CRVNAppFonts::kAvenirLTProHeavy, bounds().width() / kSignInFontWidthDivisor))
        m_signInButton->titleLabel()->setFont(*font);
    // The widths come from the button's own current layout, brought up to date for the new font.
    m_signInButton->setNeedsLayout();
    m_signInButton->layoutIfNeeded();
    const auto titleLabel = m_signInButton->titleLabel();
    const auto arrow = m_signInButton->imageView();
    const double arrowWidth = arrow->frame().width();
    const double titleWidth = titleLabel->frame().width();
    // The insets swap the two parts. With centred content, half the difference between left and
    // right takes effect: for an arrow 12 wide and a title 50 wide, the title moves left by 12
    // plus half the gap and the arrow right by 50 plus half the gap, leaving one full gap between
    // them.
    m_signInButton->setTitleEdgeInsets({ 0, -(arrowWidth + kSignInArrowGap), 0, arrowWidth });
    m_signInButton->setImageEdgeInsets({ 0, titleWidth + kSignInArrowGap, 0, -titleWidth });
    m_signInButton->layoutIfNeeded();
    // Must come after the layout pass above, which sets the arrow's frame and would undo this
    // vertical alignment.
    arrow->setCenter({ arrow->center().x, titleLabel->center().y });
}

// Always posts, even when called on the main thread, so callers cannot rely on the change being
// visible on return. A change whose footer has gone by then is dropped.
void CRVNMenuFooterView::onMainQueue(std::function<void(CRVNMenuFooterView&)> change)
{
    fnd::RunLoop::main().post([weak = weakSelf(), change = std::move(change)] {
        if (auto self = weak.lock())
            change(*self);
    });
}

// Ends any authentication display and picks the lower row's content. The spinner's stop goes
// through a post of its own, made from inside this one.
void CRVNMenuFooterView::setIsUserSignedIn(bool signedIn)
{
    onMainQueue([signedIn](CRVNMenuFooterView& footer) {
        footer.finishedAuthentication();
        footer.m_signOutButton->setHidden(!signedIn);
        footer.m_providerWatermark->setHidden(!signedIn);
        footer.m_signInButton->setHidden(signedIn);
    });
}

// Empties the lower row and shows the spinner. finishedAuthentication() only stops the spinner; it
// takes setIsUserSignedIn to bring the buttons or the logo back.
void CRVNMenuFooterView::beganAuthentication()
{
    onMainQueue([](CRVNMenuFooterView& footer) {
        footer.m_signOutButton->setHidden(true);
        footer.m_providerWatermark->setHidden(true);
        footer.m_signInButton->setHidden(true);
        footer.m_activityIndicator->startAnimating();
    });
}

void CRVNMenuFooterView::finishedAuthentication()
{
    onMainQueue([](CRVNMenuFooterView& footer) { footer.m_activityIndicator->stopAnimating(); });
}

// Takes effect at once in the caller's thread, not through onMainQueue, and leaves visibility
// alone: a hidden logo stays hidden until setIsUserSignedIn(true) has run.
void CRVNMenuFooterView::setWaterMarkWithProviderId(const std::optional<std::string>& providerId,
    const std::shared_ptr<const CRVNDistributorsDistributorItem>& item)
{
    m_providerWatermark->setWaterMarkWithProviderId(providerId, item);
}

// The locked pointer keeps the delegate alive during the call. With no delegate, or one that does
// not answer the operation, the tap is silently dropped.
template<typename Send>
void CRVNMenuFooterView::report(CRVNMenuFooterViewDelegate::Operation operation, Send send)
{
    auto delegate = m_delegate.lock();
    if (delegate && delegate->answers(operation))
        send(*delegate);
}

void CRVNMenuFooterView::providerWatermarkButtonTappedWithId(const std::string& providerId)
{
    // Capturing the id by reference is sound because report() runs the lambda before it returns.
    report(CRVNMenuFooterViewDelegate::Operation::menuFooterViewProviderWatermarkWasPressedWithId,
        [&](CRVNMenuFooterViewDelegate& delegate) { delegate.menuFooterViewProviderWatermarkWasPressedWithId(providerId); });
}

void CRVNMenuFooterView::handleSingleTapScheduleButton(ui::GestureRecognizer&)
{
    report(CRVNMenuFooterViewDelegate::Operation::menuFooterViewScheduleButtonWasPressed,
        [](CRVNMenuFooterViewDelegate& delegate) { delegate.menuFooterViewScheduleButtonWasPressed(); });
}

void CRVNMenuFooterView::handleSingleTapSettingsButton(ui::GestureRecognizer&)
{
    report(CRVNMenuFooterViewDelegate::Operation::menuFooterViewSettingsButtonWasPressed,
        [](CRVNMenuFooterViewDelegate& delegate) { delegate.menuFooterViewSettingsButtonWasPressed(); });
}

// Only reports the wish to sign out; the row changes once setIsUserSignedIn(false) is called.
void CRVNMenuFooterView::handleSingleTapSignOutButton(ui::GestureRecognizer&)
{
    report(CRVNMenuFooterViewDelegate::Operation::menuFooterViewSignOutButtonWasPressed,
        [](CRVNMenuFooterViewDelegate& delegate) { delegate.menuFooterViewSignOutButtonWasPressed(); });
}

// Takes no recognizer, unlike the other handlers, because this button reports through a
// touch-up-inside target.
void CRVNMenuFooterView::handleSingleTapSignInButton()
{
    report(CRVNMenuFooterViewDelegate::Operation::menufooterViewSignInButtonWasPressed,
        [](CRVNMenuFooterViewDelegate& delegate) { delegate.menufooterViewSignInButtonWasPressed(); });
}
