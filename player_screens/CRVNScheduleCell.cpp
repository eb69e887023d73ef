/*
 * A schedule row that folds: a header that stays visible, a description shown only when expanded,
 * and a separator. A row is made through create, filled with setSeries and then folded or unfolded
 * with setExpanded, which also starts the access check for the video. Presses in the header or
 * description are passed to the row's delegate, held weakly, with the row itself as argument. The
 * constraints and sizeThatFits describe the same geometry and must change together.
 */
#include "player_screens/CRVNScheduleCell.h"

#include "content/CRVNWatchService.h"
#include "platform/graphics/Image.h"
#include "player_screens/CRVNScheduleLayout.h"
#include "signin/CRVNAuth.h"

namespace {

const gfx::Color kCollapsedRowColor = gfx::Color::rgb255(235, 235, 235);

} // namespace

// Content is built after construction because loadContent calls shared_from_this, which needs a
// shared_ptr to own the cell already. The constraints come last, as they refer to the views
// loadContent makes.
std::shared_ptr<CRVNScheduleCell> CRVNScheduleCell::create(ui::TableViewCellStyle style, const std::string& reuseIdentifier)
{
    auto cell = std::make_shared<CRVNScheduleCell>(style, reuseIdentifier);
    cell->loadContent();
    cell->setupConstraints();
    return cell;
}

CRVNScheduleCell::CRVNScheduleCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier))
{
}

// Either may be null, in which case requestAccessLevel uses the shared service. Call this before
// expanding, since the check starts there.
void CRVNScheduleCell::setAccessServices(CRVNAuth* auth, CRVNWatchService* watchService)
{
    m_auth = auth;
    m_watchService = watchService;
}

void CRVNScheduleCell::loadContent()
{
    setBackgroundColor(kCollapsedRowColor);
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setAutoresizingMask(ui::AutoresizingFlexibleHeight);
    const auto& content = contentView();
    content->setAutoresizingMask(ui::AutoresizingFlexibleHeight | ui::AutoresizingFlexibleWidth);
    content->setClipsToBounds(true);

    m_cellHeader = CRVNScheduleDescriptionHeader::create(CRVNLivePlayerDescriptionType::Schedule);
    m_cellHeader->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_collapsibleView = ui::View::create();
    m_collapsibleView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_collapsibleView->setBackgroundColor(gfx::Color::clear());
    m_cellDescription = CRVNScheduleDescriptionBodyCell::create("", "");
    m_cellDescription->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_cellDescription->setDelegate(std::dynamic_pointer_cast<CRVNScheduleDescriptionBodyDelegate>(shared_from_this()));
    m_separator = std::make_shared<ui::ImageView>(gfx::Image::imageNamed("live-player-separator"));
    m_separator->setTranslatesAutoresizingMaskIntoConstraints(false);

    content->addSubview(m_cellHeader);
    content->addSubview(m_collapsibleView);
    content->addSubview(m_separator);
    m_collapsibleView->addSubview(m_cellDescription);
}

void CRVNScheduleCell::setupConstraints()
{
    const auto& content = contentView();
    const ui::LayoutConstraint::ViewMap views { { "header", m_cellHeader }, { "collapsibleView", m_collapsibleView }, { "separator", m_separator } };
    // Header, collapsible part and separator fill the row from top to bottom without gaps, so the
    // height of the middle part decides the row's height.
    content->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("V:|[header][collapsibleView][separator]|", 0, {}, views));
    for (const char* format : { "H:|[header]|", "H:|[collapsibleView]|", "H:|[separator]|" })
        content->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat(format, 0, {}, views));
    setupCollapsibleViewConstraints();
}

// The zero height stays installed for good, while the bottom constraint is only created here and
// added by setExpanded. For the row to open, kExpandedBottomPriority has to outrank
// kCollapsedHeightPriority. The negative top offset lifts the description by kDescriptionOverlap
// above the collapsible view.
void CRVNScheduleCell::setupCollapsibleViewConstraints()
{
    using A = ui::LayoutAttribute;
    m_collapsibleView->addConstraints({
        scheduleConstraint(m_cellDescription, A::Left, m_collapsibleView, A::Left),
        scheduleConstraint(m_cellDescription, A::Right, m_collapsibleView, A::Right),
        scheduleConstraint(m_cellDescription, A::Top, m_collapsibleView, A::Top, -kDescriptionOverlap),
        scheduleSize(m_collapsibleView, A::Height, 0, kCollapsedHeightPriority),
    });
    m_collapsibleViewBottomConstraint = scheduleConstraint(m_cellDescription, A::Bottom, m_collapsibleView, A::Bottom, 0, kExpandedBottomPriority);
}

// Stores the video id that the access check reads, so fill the row before expanding it. It does
// not refresh the lock view or start a check itself.
void CRVNScheduleCell::setSeries(const std::optional<std::string>& series, const std::optional<std::string>& episodeName,
    const std::string& info, const std::optional<std::string>& description, const std::string& headerInfo, bool watchNow,
    const std::optional<std::string>& pageText, const std::optional<std::string>& videoId)
{
    m_cellHeader->setSeries(series, episodeName, headerInfo, watchNow);
    m_cellDescription->setContentDescription(info, description, watchNow, pageText);
    m_videoId = videoId;
}

void CRVNScheduleCell::setExpanded(bool expanded)
{
    m_expanded = expanded;
    m_separator->setAlpha(expanded ? 0 : 1);
    // The collapsible view is not set to clip, so at zero height its description is hidden through
    // alpha.
    m_cellDescription->setAlpha(expanded ? 1 : 0);
    m_cellHeader->setRightButtonImage(gfx::Image::imageNamed(expanded ? "ui-icon-arrow-up" : "ui-icon-arrow-down"));
    setBackgroundColor(expanded ? gfx::Color::whiteColor() : kCollapsedRowColor);
    if (expanded) {
        // Guards against adding the constraint twice when an expanded row is expanded again.
        if (!m_collapsibleViewBottomConstraint->isActive())
            m_collapsibleView->addConstraint(m_collapsibleViewBottomConstraint);
    } else {
        m_collapsibleView->removeConstraint(m_collapsibleViewBottomConstraint);
    }
    // Clears the lock left from an earlier state or content before a new check is made. Every call
    // with true starts a check, even if the row was already expanded.
    m_cellDescription->hideLockView();
    if (expanded)
        requestAccessLevel();
}

void CRVNScheduleCell::requestAccessLevel()
{
    m_cellDescription->checkAccessLevelForVideoId(m_videoId, m_auth ? *m_auth : CRVNAuth::sharedAuth(),
        m_watchService ? *m_watchService : CRVNWatchService::sharedService());
}

// The header has one button for two actions, chosen by whether a video id is present. An id
// holding an empty string still counts as present.
void CRVNScheduleCell::headerWatchNowPress()
{
    auto delegate = m_delegate.lock();
    if (!delegate)
        return;
    if (m_videoId)
        delegate->didClickOnWatchNowButtonForCell(*this);
    else
        delegate->didClickOnPageButtonForCell(*this);
}

void CRVNScheduleCell::didClickOnWatchNowButton()
{
    if (auto delegate = m_delegate.lock())
        delegate->didClickOnWatchNowButtonForCell(*this);
}

void CRVNScheduleCell::didClickOnPageButton()
{
    if (auto delegate = m_delegate.lock())
        delegate->didClickOnPageButtonForCell(*this);
}

// The overlap is subtracted because that part of the description lies above the collapsible view.
// For instance, a fitting height of 100 with an overlap of 20 would add 80, and a description
// shorter than the overlap adds 0 rather than shrinking the row.
gfx::Size CRVNScheduleCell::sizeThatFits(gfx::Size size) const
{
    const double header = 2 * CRVNScheduleDescriptionHeader::kVerticalInset + CRVNScheduleDescriptionHeader::kScheduleContainerHeight;
    const double separator = std::max(0.0, m_separator->intrinsicContentSize().height);
    const double description = m_expanded ? std::max(0.0, m_cellDescription->fittingHeightForWidth(size.width) - kDescriptionOverlap) : 0;
    return { size.width, header + description + separator };
}

void CRVNScheduleCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    // Lays out the content at once, so the subviews have their frames when this pass ends.
    contentView()->layoutIfNeeded();
}
