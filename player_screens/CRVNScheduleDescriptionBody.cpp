/*
 * Builds and fills a programme's description panel: a rating line with a lock badge, the wrapped
 * description and a bar of buttons. loadContent must come first, since the other methods use its
 * views. setContentDescription may run before or after setupConstraints, because the bottom link
 * it chooses waits in m_bottomConstraint until there is a layout to join. A separate access check
 * shows the badge when the watch service replies.
 */
#include "player_screens/CRVNScheduleDescriptionBody.h"

#include "content/CRVNWatchService.h"
#include "platform/graphics/AttributedString.h"
#include "platform/ui/ViewAnimation.h"
#include "player_screens/CRVNScheduleLayout.h"
#include "platform/foundation/TextValues.h"
#include "signin/CRVNAuth.h"

#include <algorithm>

namespace {

// The truth of a reply's value as the platform reads it: a text by its leading characters ("1",
// "true", "YES"), a number when not 0, a boolean as it is; anything else is false.
bool replyTruth(const nlohmann::json& reply, const char* key)
{
    // find also gives end when the reply is not an object, so that reads as false, like a missing
    // key.
    const auto found = reply.find(key);
    if (found == reply.end())
        return false;
    if (found->is_boolean())
        return found->get<bool>();
    if (found->is_number())
        return found->get<double>() != 0;
    if (found->is_string())
        return fnd::boolValue(found->get_ref<const std::string&>());
    return false;
}

} // namespace

void CRVNScheduleDescriptionBody::loadContent()
{
    setBackgroundColor(gfx::Color::whiteColor());
    loadSponsorRow();
    m_lockView = CRVNLockView::create(CRVNLockViewStyleGrey, true);
    m_lockView->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Alpha 0 keeps the badge out of sight, and the flag stops setContentAlpha from bringing it
    // back as the panel scrolls.
    m_lockView->setAlpha(0);
    m_lockViewHidden = true;
    m_ratingLabel = ui::Label::create();
    m_ratingLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_ratingLabel->setTextColor(gfx::Color::rgb255(153, 153, 153));
    m_desc = ui::Label::create();
    m_desc->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_desc->setNumberOfLines(0);
    m_descriptionButtons = CRVNScheduleDescriptionButtons::create();
    m_descriptionButtons->setDelegate(std::dynamic_pointer_cast<CRVNScheduleDescriptionButtonsDelegate>(shared_from_this()));

    if (auto sponsor = sponsorRow())
        addSubview(sponsor);
    addSubview(m_desc);
    addSubview(m_ratingLabel);
    addSubview(m_lockView);
    addSubview(m_descriptionButtons);
    m_descriptionButtons->setupConstraints();
}

void CRVNScheduleDescriptionBody::setupConstraints()
{
    using A = ui::LayoutAttribute;
    auto self = shared_from_this();
    // The description's side margins, 15 and 40, make up the 55 that fittingHeightForWidth takes
    // off the width, and the gaps of 10 and 15 are summed there too. Change them together.
    addConstraints({
        scheduleConstraint(m_ratingLabel, A::Top, self, A::Top, 10),
        scheduleConstraint(m_ratingLabel, A::Left, self, A::Left, 15),
        scheduleConstraint(m_lockView, A::Left, m_ratingLabel, A::Right, 12),
        scheduleConstraint(m_lockView, A::CenterY, m_ratingLabel, A::CenterY, -1),
        scheduleConstraint(m_desc, A::Top, m_ratingLabel, A::Bottom, 15),
        scheduleConstraint(m_desc, A::Left, self, A::Left, 15),
        scheduleConstraint(m_desc, A::Right, self, A::Right, -40),
        scheduleConstraint(m_descriptionButtons, A::Left, self, A::Left),
        scheduleConstraint(m_descriptionButtons, A::Right, self, A::Right),
        scheduleSize(m_descriptionButtons, A::Height, kButtonBarHeight),
    });
    linkButtonBar();
    // The fill before the layout chose the bottom link; it joins now that the views are placed.
    if (m_bottomConstraint && !m_bottomConstraint->isActive())
        addConstraint(m_bottomConstraint);
}

void CRVNScheduleDescriptionBody::linkButtonBar()
{
    // Holds even while the bar is hidden, since withoutDescriptionButtons measures the panel's end
    // from the bar's top.
    addConstraint(scheduleConstraint(m_descriptionButtons, ui::LayoutAttribute::Top, m_desc, ui::LayoutAttribute::Bottom, 20));
}

void CRVNScheduleDescriptionBody::setContentDescription(const std::string& ratingText, const std::optional<std::string>& description,
    bool watchNow, const std::optional<std::string>& pageText)
{
    if (auto font = fontBodyTitle())
        m_ratingLabel->setFont(*font);
    m_ratingLabel->setText(ratingText);

    const std::string text = description.value_or("");
    gfx::TextAttributes attributes;
    // Without a style of its own the panel uses a default one; word wrapping is set on either.
    gfx::ParagraphStyle paragraph = descriptionParagraphStyle().value_or(gfx::ParagraphStyle {});
    paragraph.lineBreakMode = gfx::LineBreakMode::WordWrapping;
    attributes.paragraphStyle = paragraph;
    attributes.font = fontBodyDescription();
    attributes.foregroundColor = gfx::Color::rgb255(37, 37, 37);
    m_desc->setLineBreakMode(gfx::LineBreakMode::WordWrapping);
    m_desc->setAttributedText(gfx::AttributedString(text, attributes));

    if (pageText || watchNow)
        withDescriptionButtons(watchNow, pageText);
    else
        withoutDescriptionButtons();
    // The new text and bottom link can change the panel's height, so the parent is laid out now.
    if (auto parent = superview())
        parent->layoutIfNeeded();
}

void CRVNScheduleDescriptionBody::replaceBottomConstraint(std::shared_ptr<ui::LayoutConstraint> constraint)
{
    // The old link goes first: with both in force the panel would have to end in two places.
    if (m_bottomConstraint)
        removeConstraint(m_bottomConstraint);
    m_bottomConstraint = std::move(constraint);
    // Before the first layout the bar has no links yet; setupConstraints adds this one.
    if (!constraints().empty())
        addConstraint(m_bottomConstraint);
}

void CRVNScheduleDescriptionBody::withDescriptionButtons(bool watchNow, const std::optional<std::string>& pageText)
{
    replaceBottomConstraint(scheduleConstraint(m_descriptionButtons, ui::LayoutAttribute::Bottom, shared_from_this(), ui::LayoutAttribute::Bottom));
    m_descriptionButtons->setHidden(false);
    m_descriptionButtons->addButtonswithWatchNowButton(watchNow, pageText);
}

void CRVNScheduleDescriptionBody::withoutDescriptionButtons()
{
    // The panel ends kEndWithoutButtons below the bar's top, which is 20 points plus that much
    // below the description. The hidden bar keeps its own height but no longer sets the end.
    replaceBottomConstraint(scheduleConstraint(shared_from_this(), ui::LayoutAttribute::Bottom, m_descriptionButtons, ui::LayoutAttribute::Top,
        kEndWithoutButtons));
    m_descriptionButtons->setHidden(true);
}

void CRVNScheduleDescriptionBody::showLockView(bool locked)
{
    m_lockView->setLocked(locked);
    // Cleared before the fade, so from here on the badge follows setContentAlpha along with the
    // texts.
    m_lockViewHidden = false;
    std::weak_ptr<CRVNLockView> badge = m_lockView;
    ui::ViewAnimation::animateWithDuration(kLockFadeDuration, [badge] {
        if (auto view = badge.lock())
            view->setAlpha(1);
    });
}

void CRVNScheduleDescriptionBody::hideLockView()
{
    // Set before the fade, so a scroll in the middle of it cannot raise the badge's alpha again.
    m_lockViewHidden = true;
    std::weak_ptr<CRVNLockView> badge = m_lockView;
    ui::ViewAnimation::animateWithDuration(kLockFadeDuration, [badge] {
        if (auto view = badge.lock())
            view->setAlpha(0);
    });
}

void CRVNScheduleDescriptionBody::setContentAlpha(double alpha)
{
    m_desc->setAlpha(alpha);
    m_ratingLabel->setAlpha(alpha);
    if (!m_lockViewHidden)
        m_lockView->setAlpha(alpha);
}

void CRVNScheduleDescriptionBody::didClickOnWatchNowButton()
{
    if (auto delegate = m_delegate.lock())
        delegate->didClickOnWatchNowButton();
}

void CRVNScheduleDescriptionBody::didClickOnPageButton()
{
    if (auto delegate = m_delegate.lock())
        delegate->didClickOnPageButton();
}

void CRVNScheduleDescriptionBody::checkAccessLevelForVideoId(const std::optional<std::string>& videoId, CRVNAuth& auth,
    CRVNWatchService& watchService)
{
    std::weak_ptr<CRVNScheduleDescriptionBody> weak = std::static_pointer_cast<CRVNScheduleDescriptionBody>(shared_from_this());
    // The service is captured by reference and must outlive this callback; the panel is held
    // weakly and may go first.
    auth.getAuthenticationStatus([weak, videoId, &watchService](CRVNAuthStatus status) {
        // Leaves the badge as it was; nothing here hides one already shown.
        if (status == CRVNAuthStatus::Authenticated || !videoId)
            return;
        watchService.requestVideoInfoForVideoId(videoId, [weak, videoId](const nlohmann::json& reply) {
            auto self = weak.lock();
            // Only a reply naming the requested video counts. Reading *videoId is valid because
            // the outer callback has returned if there is none.
            const auto answered = reply.find("videoId");
            if (!self || answered == reply.end() || !answered->is_string() || answered->get<std::string>() != *videoId)
                return;
            // Either value shows the badge: true as locked, false, also for a missing access
            // level, as unlocked.
            self->showLockView(replyTruth(reply, "videoAccessLevel"));
        });
    });
}

double CRVNScheduleDescriptionBody::fittingHeightForWidth(double width) const
{
    // Repeats the constraints' sums without a layout pass. At width 320 the description wraps at
    // 265; with a rating 20 tall, a description 60 tall, no sponsor height and a hidden bar, the
    // result is 10 + 20 + 15 + 60 + 0 + 20 = 125 plus kEndWithoutButtons.
    constexpr double kTall = 1e6;
    const double rating = m_ratingLabel->sizeThatFits({ kTall, kTall }).height;
    const double description = m_desc->sizeThatFits({ std::max(0.0, width - 55), kTall }).height;
    const double bar = m_descriptionButtons->isHidden() ? kEndWithoutButtons : kButtonBarHeight;
    return 10 + rating + 15 + description + sponsorRowHeight() + 20 + bar;
}

void CRVNScheduleDescriptionBody::layoutSubviews()
{
    // Runs first so that the label's frame is up to date when its width is read below.
    ui::View::layoutSubviews();
    // Only a new width: the same one would ask for another layout pass, and so on for ever.
    if (m_desc->preferredMaxLayoutWidth() != m_desc->frame().width())
        m_desc->setPreferredMaxLayoutWidth(m_desc->frame().width());
}
