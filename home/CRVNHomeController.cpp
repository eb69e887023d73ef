/*
 * Builds and runs the home screen: a hero, rows of featured shows, a menu, a header, a watermark
 * and a cast slot. The scroll view's own scrolling is off; the pan and the wheel both go through
 * handlePanState(), which moves the rows, stretches the page or gives the drag to the phone menu,
 * after which the hero controller snaps the rows. On tablets the rows form a ring. Sign-in answers
 * reach the hero, rows, menu and watermark, and the delegate hears the user's choices.
 * loadContent() must run before the screen is used.
 */
#include "home/CRVNHomeController.h"

#include "content/QMContent.h"
#include "content/QMDataMediator.h"
#include "content/QMFeed.h"
#include "content/QMFeedItem.h"
#include "home/CRVNAnimator.h"
#include "home/CRVNMenuControllerPhone.h"
#include "home/CRVNMenuControllerTablet.h"
#include "platform/foundation/Device.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/AnimationProperties.h"
#include "platform/ui/SpringAnimation.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewAnimation.h"
#include "signin/CRVNAuth.h"
#include "tracking/CRVNAmplitudeTracker.h"
#include "tracking/CRVNAppScreen.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "tracking/QMOmnitureTracker.h"
#include "tracking/QMTPageEvent.h"
#include "tracking/QMTelemetryTracker.h"
#include "util/CRVNFloatingPointUtil.h"
#include "util/CRVNHelperFunctions.h"

#include <algorithm>
#include <cmath>
#include <map>

using ui::LayoutAttribute;
using ui::LayoutConstraint;
using ui::LayoutRelation;

namespace {

// Gives an empty list when the mediator has no featured feed, so callers need no null test.
std::vector<std::shared_ptr<QMFeedItem>> featuredItems()
{
    if (const auto& feed = QMDataMediator::sharedMediator().getFeaturedShows())
        return feed->feedItems();
    return {};
}

// The place of a featured item in the feed, as the trackers take it ("-1" when it is not there).
std::string featuredPosition(const std::shared_ptr<QMFeedItem>& item)
{
    // Items are compared by pointer, so only the object the feed itself holds is found. Positions
    // count from 0: the row made from the feed's second item reports "1".
    const auto items = featuredItems();
    const auto found = std::find(items.begin(), items.end(), item);
    return std::to_string(found == items.end() ? -1 : static_cast<int>(found - items.begin()));
}

void dispatchHomeCustomEvent(std::string_view name, std::map<std::string, std::string> data)
{
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchCustomEvent(std::string(name), std::move(data));
}

// "ShowClicked" from the home screen ("Home") or its menu ("Menu").
void dispatchShowClicked(const QMContent& content, const char* source)
{
    dispatchHomeCustomEvent(kCRVNCustomTrackEventShowClicked,
        { { "source", source }, { "show_name", content.name() }, { "show_id", content._id() } });
}

std::shared_ptr<ui::View> plainView()
{
    // With the mask translation left on, the view's frame would be turned into constraints that
    // compete with those of setupConstraints().
    auto view = ui::View::create();
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    return view;
}

// The phone menu's container, over the rows' area. While the menu is open it takes touches as any
// view does. While the menu is closed (user interaction off) touches pass to the hero and the rows
// under it, except where the closed menu shows below the last row: a tap there is meant for the
// menu, so the menu view itself takes the touch (its tap recognizer opens the menu), and not the
// list inside it, so that a drag from there still moves the rows through the home screen's pan.
class PhoneMenuContainerView final : public ui::View {
public:
    // Set once the menu controller has made its view. Until then the closed container takes no
    // touch at all.
    void setMenuView(std::weak_ptr<ui::View> menuView) { m_menuView = std::move(menuView); }

    std::shared_ptr<ui::View> hitTest(gfx::Point point) override
    {
        if (isUserInteractionEnabled())
            return ui::View::hitTest(point);
        auto menu = m_menuView.lock();
        // Null means no hit here, so the search goes on to the views under the container. The menu
        // has to be a direct child of this container, and a view with alpha below 0.01 counts as
        // invisible and takes no touch.
        if (!menu || menu->superview().get() != this || isHidden() || alpha() < 0.01 || !pointInside(point))
            return nullptr;
        if (menu->isHidden() || !menu->isUserInteractionEnabled() || menu->alpha() < 0.01)
            return nullptr;
        // pointInside() expects a point in the menu's own coordinates, hence the conversion from
        // the container's.
        return menu->pointInside(menu->convertPointFromView(point, this)) ? menu : nullptr;
    }

private:
    std::weak_ptr<ui::View> m_menuView;
};

} // namespace

std::shared_ptr<CRVNHomeController> CRVNHomeController::create(CRVNAuth* auth, CRVNMenuController::Sources menuSources)
{
    // A null auth selects the shared one. The controller has to be owned by a shared_ptr, because
    // loadContent() and the asynchronous calls use shared_from_this().
    return std::shared_ptr<CRVNHomeController>(new CRVNHomeController(auth ? *auth : CRVNAuth::sharedAuth(), std::move(menuSources)));
}

CRVNHomeController::CRVNHomeController(CRVNAuth& auth, CRVNMenuController::Sources menuSources)
    : m_auth(&auth)
    , m_menuSources(std::move(menuSources))
{
}

CRVNHomeController::~CRVNHomeController() = default;

bool CRVNHomeController::isTablet()
{
    return fnd::Device::currentDevice().isPad();
}

// The order of the steps matters. The views exist before setupConstraints() names them; the rows
// are made before the menu, which on phones hangs below the last one; and the sign-in state is
// asked for at the end, when there are rows and a menu to show it. Without a content view nothing
// is built.
void CRVNHomeController::loadContent()
{
    if (!m_contentView)
        return;
    auto self = std::static_pointer_cast<CRVNHomeController>(shared_from_this());

    createSnapAnimation();
    m_homeHeroController = CRVNHomeHeroController::create(m_contentView);
    m_homeHeroController->setDelegate(std::static_pointer_cast<CRVNHomeHeroDelegate>(self));
    // As a managed child, the hero controller hears each transition step through the base class,
    // before this class acts on the step itself.
    manageChildAnimatableController(m_homeHeroController);
    m_heroView = m_homeHeroController->contentView();
    m_heroView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_heroView->setBackgroundColor(gfx::Color::whiteColor());
    m_heroView->setAccessibilityIdentifier(std::string(kHeroAccessibilityIdentifier));
    // The hero controller may already have put its view into the content view, so it is added only
    // when it is not there.
    if (m_heroView->superview() != m_contentView)
        m_contentView->addSubview(m_heroView);

    m_phoneMenuContainer = std::make_shared<PhoneMenuContainerView>();
    m_phoneMenuContainer->setTranslatesAutoresizingMaskIntoConstraints(false);
    // A closed menu must let touches through. didOpenMenu() and didCloseMenu() switch this flag on
    // phones, and the container's hitTest() reads it.
    m_phoneMenuContainer->setUserInteractionEnabled(false);
    m_phoneMenuContainer->setBackgroundColor(gfx::Color::clear());

    m_headerView = CRVNHomeHeaderView::create();
    m_headerView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_headerView->setDelegate(std::static_pointer_cast<CRVNHomeHeaderViewDelegate>(self));

    m_scrollView = ui::ScrollView::create();
    m_scrollView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_scrollContainer = plainView();
    m_scrollView->setUserInteractionEnabled(true);
    m_scrollView->setShowsVerticalScrollIndicator(true);
    m_scrollView->setBounces(false);
    // The platform's own scrolling is off because handlePanState() sets the offset itself, which
    // lets it dampen the drag and share it with the phone menu.
    m_scrollView->setScrollEnabled(false);
    // The hero controller hears the scroll view directly, besides the calls this class makes to it
    // by hand when a pan begins and ends.
    m_scrollView->setDelegate(m_homeHeroController);
    m_scrollView->setClipsToBounds(true);
    m_scrollView->setAccessibilityIdentifier(std::string(kRowsAccessibilityIdentifier));

    m_castMiniControllerContainer = plainView();
    m_castMiniControllerContainer->setClipsToBounds(true);
    m_horizontalStroke = std::make_shared<ui::ImageView>(gfx::Image::imageNamed("MenuFooterHorizontalStroke"));
    m_horizontalStroke->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_castMiniControllerContainer->addSubview(m_horizontalStroke);

    m_providerWaterMarkView = CRVNProviderWatermarkView::create();
    m_providerWaterMarkView->setAlignment(CRVNProviderWatermarkAlignmentLeft);
    m_providerWaterMarkView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_providerWaterMarkView->setAlpha(kWatermarkAlpha);
    m_providerWaterMarkView->setDelegate(std::static_pointer_cast<CRVNProviderWatermarkViewDelegate>(self));

    // Later subviews lie over earlier ones: the phone menu's container covers the rows and the
    // watermark, and the header is raised above them all at the end.
    m_contentView->addSubview(m_headerView);
    m_contentView->addSubview(m_scrollView);
    m_contentView->addSubview(m_providerWaterMarkView);
    m_contentView->addSubview(m_phoneMenuContainer);
    m_contentView->addSubview(m_castMiniControllerContainer);
    m_scrollView->addSubview(m_scrollContainer);
    m_contentView->bringSubviewToFront(*m_headerView);

    setupConstraints();
    // The first layout runs at once, so that the hero and the rows are filled into a page that
    // already has its sizes.
    m_contentView->setNeedsLayout();
    m_contentView->layoutIfNeeded();

    m_homeHeroController->updateHerosContent();
    m_currentFirstFeedViewIndex = 0;
    addItemsToScrollView();

    // The content view keeps the recognizer and the wheel handler, and this controller keeps the
    // content view, so a strong capture in either would close a cycle and neither would be freed.
    std::weak_ptr<CRVNHomeController> weak = self;
    m_scrollRecognizer = std::make_shared<ui::PanGestureRecognizer>([weak](ui::GestureRecognizer& recognizer) {
        if (auto controller = weak.lock())
            controller->handlePan(static_cast<ui::PanGestureRecognizer&>(recognizer));
    });
    // The views under the finger keep their touches when the pan begins.
    m_scrollRecognizer->setCancelsTouchesInView(false);
    m_contentView->addGestureRecognizer(m_scrollRecognizer);
    m_contentView->setWheelHandler([weak](gfx::Point notches) {
        auto controller = weak.lock();
        return controller && controller->wheelTurned(notches.y);
    });

    // A failed sign-in and a sign-out lead to the same change. The observations are kept as
    // members, so they last as long as the controller.
    auto& center = fnd::NotificationCenter::defaultCenter();
    auto onSignedOut = [weak](const fnd::Notification&) {
        if (auto controller = weak.lock())
            controller->userIsNotAuthenticated();
    };
    m_authFailedObservation = center.addObserverForName(kAuthAuthenticationFailed, onSignedOut);
    m_loggedOutObservation = center.addObserverForName(kAuthLoggedOut, onSignedOut);

    verifyIfUserIsAuthenticated();
}

// Stacks the hero, the rows and the cast slot in a column that fills the content view. The rows'
// area has no height of its own and takes what the other two leave, so opening the cast slot
// shrinks the rows. The header is pinned to the top edge and lies over the hero.
void CRVNHomeController::setupConstraints()
{
    const bool tablet = isTablet();
    auto& content = *m_contentView;
    LayoutConstraint::ViewMap views { { "heroView", m_heroView }, { "headerView", m_headerView },
        { "scrollView", m_scrollView }, { "castControlContainer", m_castMiniControllerContainer },
        { "scrollContainer", m_scrollContainer }, { "horizontalStroke", m_horizontalStroke },
        { "watermark", m_providerWaterMarkView } };
    auto format = [&](ui::View& target, const std::string& text, LayoutConstraint::MetricMap metrics = {}) {
        target.addConstraints(LayoutConstraint::constraintsWithVisualFormat(text, 0, metrics, views));
    };
    auto equal = [](const std::shared_ptr<ui::View>& a, LayoutAttribute attributeA, const std::shared_ptr<ui::View>& b,
                     LayoutAttribute attributeB, double multiplier = 1, double constant = 0) {
        return LayoutConstraint::constraintWithItem(a, attributeA, LayoutRelation::Equal, b, attributeB, multiplier, constant);
    };

    content.addConstraint(equal(m_heroView, LayoutAttribute::Left, m_contentView, LayoutAttribute::Left));
    content.addConstraint(equal(m_heroView, LayoutAttribute::Right, m_contentView, LayoutAttribute::Right));
    if (tablet) {
        content.addConstraint(equal(m_heroView, LayoutAttribute::Height, m_contentView, LayoutAttribute::Height, kTabletHeroHeightShare));
    } else {
        // The height follows the hero's own width: a phone 390 points wide gets a hero 390 points
        // high, unless a stronger constraint forbids it.
        auto square = equal(m_heroView, LayoutAttribute::Height, m_heroView, LayoutAttribute::Width);
        square->setPriority(kPhoneHeroSquarePriority);
        content.addConstraint(square);
    }

    format(content, "H:|[headerView]|");
    format(content, "V:|[headerView]");
    format(content, "V:[headerView(==h)]", { { "h", kHeaderHeight } });

    format(content, "H:|[scrollView]|");
    format(content, "H:|[castControlContainer]|");
    format(content, "V:|[heroView][scrollView][castControlContainer]|");

    // The container reaches from the top of the page to the bottom of the rows, so an open menu
    // can cover the hero and the rows but not the cast slot.
    content.addConstraint(equal(m_phoneMenuContainer, LayoutAttribute::Top, m_contentView, LayoutAttribute::Top));
    content.addConstraint(equal(m_phoneMenuContainer, LayoutAttribute::Bottom, m_scrollView, LayoutAttribute::Bottom));
    content.addConstraint(equal(m_phoneMenuContainer, LayoutAttribute::Left, m_scrollView, LayoutAttribute::Left));
    content.addConstraint(equal(m_phoneMenuContainer, LayoutAttribute::Right, m_scrollView, LayoutAttribute::Right));

    format(*m_castMiniControllerContainer, "H:|[horizontalStroke]|");
    // Kept as a member because updateCastControllerShouldAppear() opens and closes the slot by
    // changing its constant.
    m_castControllerContainerHeightConstraint = LayoutConstraint::constraintWithItem(m_castMiniControllerContainer,
        LayoutAttribute::Height, LayoutRelation::Equal, nullptr, LayoutAttribute::NotAnAttribute, 1, kCastSlotClosedHeight);
    content.addConstraint(m_castControllerContainerHeightConstraint);

    // The sides are tied to the content view and not to the scroll view, which fixes the
    // container's width to the page, so the rows can scroll only vertically.
    content.addConstraint(equal(m_scrollContainer, LayoutAttribute::Left, m_contentView, LayoutAttribute::Left));
    content.addConstraint(equal(m_scrollContainer, LayoutAttribute::Right, m_contentView, LayoutAttribute::Right));
    // Pinned to the scroll view's content edges: the rows (on tablets the bottom row's pin, on
    // phones the menu's place after the last row) give the container its height, and the container
    // gives the scroll view its content size.
    format(*m_scrollView, "V:|[scrollContainer]|");

    if (m_providerWaterMarkView) {
        content.addConstraint(equal(m_providerWaterMarkView, LayoutAttribute::Left, m_contentView, LayoutAttribute::Left, 1, kWatermarkLeft));
        // Layout attributes grow downwards, so the negative constant lifts the watermark above the
        // rows' bottom edge. Being tied to that edge, it also moves up when the cast slot opens.
        content.addConstraint(equal(m_providerWaterMarkView, LayoutAttribute::Bottom, m_scrollView, LayoutAttribute::Bottom, 1, -kWatermarkBottom));
        format(content, "V:[watermark(==h)]", { { "h", tablet ? kWatermarkTabletHeight : kWatermarkPhoneHeight } });
        format(content, "H:[watermark(==w)]", { { "w", kWatermarkWidth } });
    }
}

// MARK: Rows

std::shared_ptr<CRVNHomeShowFeedView> CRVNHomeController::makeFeedView(const std::shared_ptr<QMFeedItem>& item, bool showLock)
{
    auto feedView = CRVNHomeShowFeedView::create(item);
    // Without showLock the row keeps the lock state it was created with, until the next sign-in
    // answer sets the lock on all rows.
    if (showLock)
        feedView->updateLockViewForUserAuthenticated(m_isUserAuthenticated);
    std::weak_ptr<CRVNHomeController> weak = std::static_pointer_cast<CRVNHomeController>(shared_from_this());
    // The row keeps its own recognizer, so a strong capture of the row in the handler would keep
    // it alive for good.
    std::weak_ptr<CRVNHomeShowFeedView> weakRow = feedView;
    feedView->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak, weakRow](ui::GestureRecognizer&) {
        auto controller = weak.lock();
        auto row = weakRow.lock();
        if (controller && row)
            controller->didSelectHomeShowFeedView(*row);
    }));
    // This list keeps the row alive while the ring takes it out of its superview, and its order is
    // the order of the ring.
    m_allFeedViews.push_back(feedView);
    addFeedViewToTheBottom(feedView);
    feedView->loadContent();
    return feedView;
}

void CRVNHomeController::addItemsToScrollView()
{
    m_allFeedViews.clear();
    const auto items = featuredItems();
    // The loop starts at the feed's second item. The first item gets rows only on tablets, below.
    if (items.size() >= 2) {
        for (size_t i = 1; i < items.size(); ++i)
            makeFeedView(items[i], true);
    }

    auto self = std::static_pointer_cast<CRVNHomeController>(shared_from_this());
    if (isTablet()) {
        if (!items.empty()) {
            // Brings the tablet's ring to at least two rows, so there is always another row next
            // to the one that moves. One item gives two rows of that item; three items give rows
            // for the second, the third and then the first.
            const int extraRows = items.size() == 1 ? 2 : 1;
            for (int i = 0; i < extraRows; ++i)
                makeFeedView(items[0], false);
            pinToBottom(m_lastAddedFeed);
        }
        m_homeMenuController = CRVNMenuControllerTablet::create(m_contentView, gfx::Image::imageNamed("ui_icon_close-color"), m_menuSources);
    } else {
        // With fewer than two items no row has been added on a phone, so the menu is given no row
        // to hang from.
        m_homeMenuController = CRVNMenuControllerPhone::create(m_phoneMenuContainer, m_scrollContainer,
            items.size() >= 2 ? m_lastAddedFeed : nullptr, m_menuSources);
        if (auto* container = dynamic_cast<PhoneMenuContainerView*>(m_phoneMenuContainer.get()))
            container->setMenuView(m_homeMenuController->menuView());
    }
    m_homeMenuController->setDelegate(std::static_pointer_cast<CRVNMenuControllerDelegate>(self));
    m_homeMenuController->setupConstraints();
}

double CRVNHomeController::feedRowHeightForWidth(double width, bool tablet)
{
    // The product is taken in double precision, then narrowed to single precision and rounded up
    // to a whole point. With a share of 0.5, a width of 375 would give 187.5 and so a row of 188.
    const float share = tablet ? kTabletRowHeightShare : kPhoneRowHeightShare;
    return std::ceil(static_cast<float>(static_cast<double>(share) * width));
}

void CRVNHomeController::addFeedViewToTheBottom(const std::shared_ptr<CRVNHomeShowFeedView>& feedView)
{
    feedView->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Counted before the new row is added. An empty container means that this row is the first, so
    // it is pinned to the container's top instead of to a row above it.
    const size_t existing = m_scrollContainer->subviews().size();
    m_scrollContainer->addSubview(feedView);
    addHeightAndWidthConstraintsToFeedView(feedView);
    if (existing > 0 && m_lastAddedFeed) {
        m_scrollContainer->addConstraints(LayoutConstraint::constraintsWithVisualFormat("V:[lastAddedFeed][item]", 0, {},
            { { "lastAddedFeed", m_lastAddedFeed }, { "item", feedView } }));
    } else {
        addFirstItemTopConstraintToView(feedView, 0);
    }
    // On tablets this is also the row just before the first one in the ring, and
    // sendLastFeedViewToTop() relies on that.
    m_lastAddedFeed = feedView;
}

void CRVNHomeController::addHeightAndWidthConstraintsToFeedView(const std::shared_ptr<ui::View>& feedView)
{
    // The height is a fixed number worked out from the page's width now; a later change of width
    // does not reach the row until it is placed again.
    const double height = feedRowHeightForWidth(m_contentView->frame().size.width, isTablet());
    m_contentView->addConstraint(LayoutConstraint::constraintWithItem(feedView, LayoutAttribute::Height,
        LayoutRelation::Equal, nullptr, LayoutAttribute::NotAnAttribute, 1, height));
    // Both the height and the side constraints are held by the content view and not by the row's
    // container, which is why removeFeedView() searches the two views.
    if (auto superview = m_scrollView->superview())
        superview->addConstraints(LayoutConstraint::constraintsWithVisualFormat("H:|[item]|", 0, {}, { { "item", feedView } }));
}

void CRVNHomeController::addFirstItemTopConstraintToView(const std::shared_ptr<ui::View>& feedView, double constant)
{
    // Kept so that addToTheTopFeedView() can remove it before another row becomes the first. The
    // constant is the row's distance from the container's top, and it stops being zero once the
    // ring has turned.
    m_feedViewFirstItemTopConstraint = LayoutConstraint::constraintWithItem(feedView, LayoutAttribute::Top,
        LayoutRelation::Equal, m_scrollContainer, LayoutAttribute::Top, 1, constant);
    m_scrollContainer->addConstraint(m_feedViewFirstItemTopConstraint);
}

void CRVNHomeController::addToTheTopFeedView(const std::shared_ptr<CRVNHomeShowFeedView>& feedView,
    const std::shared_ptr<ui::View>& nextFeedView, double constant)
{
    feedView->setTranslatesAutoresizingMaskIntoConstraints(false);
    nextFeedView->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The old constraint pins the former first row to its place below the container's top. The new
    // row gets a top constraint of its own, and the former first row now hangs from it.
    if (m_feedViewFirstItemTopConstraint)
        m_scrollContainer->removeConstraint(m_feedViewFirstItemTopConstraint);
    m_scrollContainer->addSubview(feedView);
    addFirstItemTopConstraintToView(feedView, constant);
    addHeightAndWidthConstraintsToFeedView(feedView);
    m_scrollContainer->addConstraints(LayoutConstraint::constraintsWithVisualFormat("V:[item][nextFeedView]", 0, {},
        { { "item", feedView }, { "nextFeedView", nextFeedView } }));
    // Laid out at once, so that the frames which the next reorder test reads are up to date.
    m_scrollContainer->setNeedsLayout();
    m_scrollContainer->layoutIfNeeded();
}

void CRVNHomeController::pinToBottom(const std::shared_ptr<ui::View>& feedView)
{
    // Closes the chain of rows down to the container's bottom. Only tablets use it, and the
    // constraints are kept so that the next turn of the ring can take them out.
    m_bottomIpadConstraints = LayoutConstraint::constraintsWithVisualFormat("V:[item]|", 0, {}, { { "item", feedView } });
    m_scrollContainer->addConstraints(m_bottomIpadConstraints);
}

void CRVNHomeController::removeFeedView(const std::shared_ptr<ui::View>& feedView)
{
    // Constraints stay with the view that holds them and come back into force when a removed row
    // returns: drop every one that names the row, as a row always gets fresh ones when it is placed.
    for (ui::View* holder : { m_scrollContainer.get(), m_contentView.get() }) {
        // Collected first and removed afterwards, since removing inside the loop could change the
        // list while it is being walked.
        std::vector<std::shared_ptr<LayoutConstraint>> naming;
        for (const auto& constraint : holder->constraints()) {
            if (constraint->firstItem() == feedView || constraint->secondItem() == feedView)
                naming.push_back(constraint);
        }
        holder->removeConstraints(naming);
    }
    feedView->removeFromSuperview();
}

void CRVNHomeController::reorderFeedViewIfNeeded()
{
    if (!isTablet() || m_allFeedViews.empty())
        return;
    const auto& first = m_allFeedViews[static_cast<size_t>(m_currentFirstFeedViewIndex)];
    // Take rows 200 high with the first at y 0. At offset 201 the first row is out of sight and
    // goes to the end, which leaves the next one first at y 200. If the offset falls back to 199,
    // the last row returns to the top at y 0. At exactly 200 nothing moves, and one call moves at
    // most one row.
    const gfx::Rect frame = first->frame();
    const double offset = m_scrollView->contentOffset().y;
    if (offset > frame.origin.y + frame.size.height)
        sendFirstFeedViewToBottom();
    else if (offset < frame.origin.y)
        sendLastFeedViewToTop();
}

void CRVNHomeController::sendFirstFeedViewToBottom()
{
    const int count = static_cast<int>(m_allFeedViews.size());
    auto first = m_allFeedViews[static_cast<size_t>(m_currentFirstFeedViewIndex)];
    // Read before the row is removed, because its lower edge is where the next row has to stay.
    const gfx::Rect frame = first->frame();
    // The index wraps round: with three rows, 2 is followed by 0.
    m_currentFirstFeedViewIndex = (m_currentFirstFeedViewIndex + 1) % count;
    removeFeedView(first);
    // Pins the new first row where it already is, so the remaining rows do not jump and the scroll
    // offset still fits them. The space above it stays empty.
    addFirstItemTopConstraintToView(m_allFeedViews[static_cast<size_t>(m_currentFirstFeedViewIndex)], frame.origin.y + frame.size.height);
    addFeedViewToTheBottom(first);
    // The old pin held the former last row to the container's bottom, which cannot hold now that
    // another row follows it.
    if (!m_bottomIpadConstraints.empty())
        m_scrollContainer->removeConstraints(m_bottomIpadConstraints);
    pinToBottom(first);
}

void CRVNHomeController::sendLastFeedViewToTop()
{
    const int count = static_cast<int>(m_allFeedViews.size());
    auto first = m_allFeedViews[static_cast<size_t>(m_currentFirstFeedViewIndex)];
    const double firstY = first->frame().origin.y;
    // With three rows and index 0 the index becomes 2, and the new last row is (2 + 3 − 1) % 3 =
    // 1.
    m_currentFirstFeedViewIndex = m_currentFirstFeedViewIndex <= 0 ? count - 1 : m_currentFirstFeedViewIndex - 1;
    auto moving = m_allFeedViews[static_cast<size_t>(m_currentFirstFeedViewIndex)];
    auto newLast = m_allFeedViews[static_cast<size_t>((m_currentFirstFeedViewIndex + count - 1) % count)];
    const double lastHeight = m_lastAddedFeed ? m_lastAddedFeed->frame().size.height : 0;
    // The last added row is the same row as the one that moves. Removing it also drops the bottom
    // pin, since the pin names it.
    if (m_lastAddedFeed)
        removeFeedView(m_lastAddedFeed);
    // The row goes in its own height above the old first row: with that row at y 600 and a height
    // of 200, it is placed at 400 and the other rows keep their places.
    addToTheTopFeedView(moving, first, firstY - lastHeight);
    m_lastAddedFeed = newLast;
    pinToBottom(newLast);
}

// MARK: Dampened pan progress

double CRVNHomeController::dampenedProgress(double initialYPos, double yPos, double rowHeight)
{
    const double distance = initialYPos - yPos;
    // A row height of 0 skips the division, and the product at the end is then 0 as well.
    const double rows = rowHeight > 0 ? distance / rowHeight : distance;
    const float single = static_cast<float>(rows);
    // The sign is kept apart because pow() gives no number for a negative base with a fractional
    // exponent. A finger moving up gives a positive sign, and so a growing offset.
    const double sign = single > 0 ? 1 : (single < 0 ? -1 : 0);
    const double exponent = static_cast<double>(0.333f);
    // A cube-root curve: adding 0.125 and subtracting its root, 0.5, makes it start at about 0.
    // With rows of 200, a drag of 175 is 0.875 of a row, which gives (1 − 0.5) × 200 = 100. Small
    // drags move the rows about as far as the finger, and longer ones move them less and less.
    return (std::pow(std::fabs(rows) + 0.125, exponent) - 0.5) * sign * rowHeight;
}

double CRVNHomeController::getDampenedProgressWithYPos(double yPos) const
{
    // Before the hero controller exists, the row height counts as 0, and so does the progress.
    return dampenedProgress(m_initialYPos, yPos, m_homeHeroController ? m_homeHeroController->homeFeedItemHeight() : 0);
}

// MARK: The pan

void CRVNHomeController::createSnapAnimation()
{
    // One animation object serves every bounce; handlePanState() gives it a new target before each
    // use.
    m_contentViewAnimation = ui::BasicAnimation::animationWithProperty(ui::AnimationProperties::viewFrame());
    m_contentViewAnimation->setTimingFunction(ui::AnimationTimingFunction::easeOut());
    m_contentViewAnimation->setDuration(kBounceDuration);
}

void CRVNHomeController::handlePan(ui::PanGestureRecognizer& recognizer)
{
    handlePanState(recognizer.state(), recognizer.locationInView(m_contentView.get()));
}

void CRVNHomeController::initializePanGestureWithLocation(gfx::Point location)
{
    m_initialYPos = m_lastYPos = location.y;
    m_initialPanTime = ui::AnimationEngine::currentMediaTime();
    // The dampened progress is added to this starting offset and not to the current one, so the
    // curve applies once to the whole drag instead of piling up with each move.
    m_initialContentYPos = m_scrollView->contentOffset().y;
    // Noted when the pan begins, so that dragMenuIfNeededWithLocation() can work out from the drag
    // alone when the menu reaches the hero.
    if (auto* phone = dynamic_cast<CRVNMenuControllerPhone*>(m_homeMenuController.get()))
        m_afterLastFeedMenuYPosition = phone->afterLastFeedMenuPositionRelativeToView(m_contentView.get()).y;
    // The scroll view does not track this drag itself, so the hero controller is told by hand that
    // one has begun.
    m_homeHeroController->scrollViewWillBeginDragging(*m_scrollView);
}

// The single path for finger and wheel. Began has to come first, since it sets the starting values
// that the other states work with. While the menu is open, no state has an effect.
void CRVNHomeController::handlePanState(ui::GestureRecognizerState state, gfx::Point location)
{
    if (!m_scrollView || (m_homeMenuController && m_homeMenuController->isMenuOn()))
        return;
    const bool phone = !isTablet();
    switch (state) {
    case ui::GestureRecognizerState::Began:
        initializePanGestureWithLocation(location);
        break;
    case ui::GestureRecognizerState::Changed: {
        // The phone menu has the first claim on a drag. Once it is being pulled, the rows must
        // stay still.
        if (phone && dragMenuIfNeededWithLocation(location))
            return;
        const gfx::Point offset = m_scrollView->contentOffset();
        gfx::Rect frame = m_contentView->frame();
        // A pull beyond the top: at offset 0, a finger going from 100 to 110 gives 0 + 100 − 110 =
        // −10, so the page itself moves down by 10 times the share. The second test keeps the drag
        // in this branch while the page is still stretched, so that it goes back before the rows
        // scroll.
        if (offset.y + m_lastYPos - location.y < 0 || frame.origin.y > 0) {
            frame.origin.y += (location.y - m_lastYPos) * kRubberBandShare;
            m_contentView->setFrame(frame);
            m_lastYPos = location.y;
            // Held at 0, so that the rows do not scroll while the whole page is displaced.
            m_scrollView->setContentOffset({ offset.x, 0 });
            return;
        }
        m_scrollView->setContentOffset({ offset.x, m_initialContentYPos + getDampenedProgressWithYPos(location.y) });
        // The menu hangs below the last row, so it has to follow every change of the offset.
        if (auto* phoneMenu = dynamic_cast<CRVNMenuControllerPhone*>(m_homeMenuController.get()))
            phoneMenu->updateMenuPositionRelativeToLastFeedMenuPosition();
        // Comes after the offset is set, since the test compares the first row's frame with it.
        reorderFeedViewIfNeeded();
        m_lastYPos = location.y;
        break;
    }
    case ui::GestureRecognizerState::Ended: {
        if (phone && stopDraggingMenuIfNeddedWithLocation(location))
            return;
        gfx::Rect frame = m_contentView->frame();
        if (frame.origin.y > 0) {
            // An empty start value lets the bounce begin from the frame the page has now, wherever
            // the finger left it. The fixed key makes a new bounce take the place of one still
            // running.
            m_contentViewAnimation->setFromValue(std::nullopt);
            frame.origin.y = 0;
            m_contentViewAnimation->setToValue(frame);
            ui::AnimationEngine::shared().addAnimation(m_contentView, m_contentViewAnimation, std::string(kBounceAnimationKey));
        } else {
            animateScrollViewIfNeeded();
        }
        break;
    }
    default:
        break;
    }
}

bool CRVNHomeController::wheelTurned(double notches)
{
    // False tells the caller that the turn was not used: nothing is built yet, there was no
    // movement, or the menu is open.
    if (!m_scrollView || notches == 0 || (m_homeMenuController && m_homeMenuController->isMenuOn()))
        return false;
    // The snap of the notch before, still running, ends on its row: this one goes a row further.
    m_homeHeroController->finishSnap(*m_scrollView);
    // A swipe of a few points made at once: the rows snap a whole row on, or back.
    const gfx::Point from = m_contentView->bounds().center();
    // Positive notches move the point up, like a finger dragging upwards, so the rows go forward.
    const gfx::Point to { from.x, from.y + (notches > 0 ? -kWheelSwipeDistance : kWheelSwipeDistance) };
    // The three states follow each other within one call, so almost no time passes between them
    // and isDragASwipe() takes the release for a swipe.
    handlePanState(ui::GestureRecognizerState::Began, from);
    handlePanState(ui::GestureRecognizerState::Changed, to);
    handlePanState(ui::GestureRecognizerState::Ended, to);
    return true;
}

bool CRVNHomeController::isDragASwipe() const
{
    // Judged only by the time since the pan began; distance and speed play no part.
    return ui::AnimationEngine::currentMediaTime() - m_initialPanTime <= kSwipeDuration;
}

bool CRVNHomeController::checkIfNextFeedIsNotTheLastFeedView() const
{
    // On phones with two or more items the rows hold every item but the first, so the last feed
    // index equals the number of rows: four items make three rows, and the last index is 3.
    return m_homeHeroController->currentFeedItemIndex() < static_cast<int>(m_allFeedViews.size());
}

void CRVNHomeController::animateScrollViewIfNeeded()
{
    // At offset 0 the rows already rest at their top, so there is nothing to snap.
    if (m_scrollView->contentOffset().y == 0)
        return;
    const auto direction = static_cast<CRVNHomeScrollDirection>(scrollDirectionFromPositions(m_lastYPos, m_initialYPos));
    // A drag too slow for a swipe ends as an ordinary scroll view drag does; false says that no
    // slowing down follows.
    if (!isDragASwipe()) {
        m_homeHeroController->scrollViewDidEndDragging(*m_scrollView, false);
        return;
    }
    // A forward swipe on a phone at the last feed index has no further row to go to, so the rows
    // are sent to that last index. The tablet's ring has no end, so it needs no such stop.
    if (direction == CRVNHomeScrollDirectionBackward || checkIfNextFeedIsNotTheLastFeedView() || isTablet())
        m_homeHeroController->scrollViewDidEndSwipeGesture(*m_scrollView, direction);
    else
        m_homeHeroController->animateScrollToFeedItemIndex(*m_scrollView, static_cast<int>(m_allFeedViews.size()));
}

// Returns true when the menu has taken the drag, and the caller must then leave the rows alone. A
// closed menu takes it over at the moment its top would reach the hero's lower edge; from then on
// the menu follows the finger until it drops below that edge again.
bool CRVNHomeController::dragMenuIfNeededWithLocation(gfx::Point location)
{
    auto* menu = dynamic_cast<CRVNMenuControllerPhone*>(m_homeMenuController.get());
    if (!menu)
        return false;
    if (menu->isMenuOn())
        return true;
    const auto& util = CRVNFloatingPointUtil::sharedUtility();
    if (menu->menuIsTransitioning()) {
        // Both values go through the same rounding, so that a tiny floating-point difference does
        // not end the drag.
        const double menuY = util.normalizeByRoundingDownFloatingPoint(menu->menuView()->frame().origin.y);
        const double heroHeight = util.normalizeByRoundingDownFloatingPoint(m_heroView->frame().size.height);
        if (menuY > heroHeight)
            menu->menuDidStopOpeningByDragWithEndTouchLocation(location);
        else
            menu->menuIsBeingOpenedByDragWithCurrentTouchLocation(location);
        // Kept up to date while the menu moves too, because the release reads it to tell an upward
        // flick from a downward one.
        m_lastYPos = location.y;
        return true;
    }
    // Works out where the menu's top would be after this move. If it began at 500 and the progress
    // is 120, it would be at 380; with a hero 390 high that is past the edge, so the menu takes
    // over.
    if (m_afterLastFeedMenuYPosition - getDampenedProgressWithYPos(location.y) <= m_heroView->frame().size.height) {
        const gfx::Point offset = m_scrollView->contentOffset();
        // Sets the offset to the menu's own place in the rows, so its top meets the hero's lower
        // edge exactly before it starts to move by itself.
        m_scrollView->setContentOffset({ offset.x, menu->afterLastFeedMenuPositionRelativeToView(m_scrollView.get()).y });
        menu->menuDidStartOpeningByDragdWithInitialTouchLocation(location);
        bringHeaderToFront();
        m_lastYPos = location.y;
        return true;
    }
    return false;
}

bool CRVNHomeController::stopDraggingMenuIfNeddedWithLocation(gfx::Point /*location*/)
{
    auto* menu = dynamic_cast<CRVNMenuControllerPhone*>(m_homeMenuController.get());
    if (!menu || !menu->menuIsTransitioning())
        return false;
    // A quick upward flick toggles the menu at once, however short the drag was.
    if (isDragASwipe() && m_lastYPos < m_initialYPos) {
        menu->toggleMenuWithDuration(CRVNMenuControllerPhone::kToggleDuration);
        return true;
    }
    // Any other release, a quick downward one included, opens or closes the menu by the threshold.
    const float lastRowHeight = m_lastAddedFeed ? static_cast<float>(m_lastAddedFeed->frame().size.height) : 0.0f;
    // The threshold is a share of the last row's height, and 0 when there is no row.
    menu->checkMenuStateForOpenDragThreshold(kMenuDragThresholdShare * lastRowHeight);
    bringHeaderToFront();
    return true;
}

// MARK: Transitions

void CRVNHomeController::animatorAnimateTransitionType(CRVNAnimator& animator, CRVNTransitionType type)
{
    // The base runs first, so the hero controller hears the step before this page adds its own
    // animations.
    CRVNAnimatableController::animatorAnimateTransitionType(animator, type);
    if (!m_contentView)
        return;
    auto spring = [](std::shared_ptr<ui::AnimationProperty> property, ui::AnimationValue to, double speed) {
        auto animation = ui::SpringAnimation::animationWithProperty(std::move(property));
        animation->setToValue(std::move(to));
        animation->setSpringBounciness(5);
        animation->setSpringSpeed(speed);
        return animation;
    };
    auto& engine = ui::AnimationEngine::shared();
    // Chosen by the exact name: an animator with any other name leaves the page as it is.
    const std::string name = animator.className();
    if (name == "CRVNHomeToShowAnimator") {
        // The page is left at 0.8 of its size and an alpha of 0.4, from which the way back brings
        // it to 1. Nothing here ends the transition, so that is up to the other side's controller.
        engine.addAnimation(m_contentView, spring(ui::AnimationProperties::viewScaleXY(), gfx::Point { 0.8, 0.8 }, 20), "scaleDownAnimation");
        engine.addAnimation(m_contentView, spring(ui::AnimationProperties::viewAlpha(), 0.4, 17), "fadeOutAnimation");
    } else if (name == "CRVNShowToHomeAnimator") {
        // One start time serves both animations, so that the scale and the fade begin together 0.1
        // s from now.
        const double begin = ui::AnimationEngine::currentMediaTime() + 0.1;
        auto scale = spring(ui::AnimationProperties::viewScaleXY(), gfx::Point { 1.0, 1.0 }, 20);
        scale->setBeginTime(begin);
        std::weak_ptr<CRVNAnimator> weakAnimator = animator.weak_from_this();
        // Only the scale ends the transition; if the fade did so too, endTransition() would run
        // twice. The animator is held weakly, as it may be gone when the animation completes.
        scale->setCompletionBlock([weakAnimator](ui::Animation&, bool) {
            if (auto target = weakAnimator.lock())
                target->endTransition();
        });
        auto fade = spring(ui::AnimationProperties::viewAlpha(), 1.0, 17);
        fade->setBeginTime(begin);
        engine.addAnimation(m_contentView, scale, "scaleUpAnimation");
        engine.addAnimation(m_contentView, fade, "fadeInAnimation");
    }
}

void CRVNHomeController::animatorDidAnimateWithTransitionType(CRVNAnimator& animator, CRVNTransitionType type)
{
    CRVNAnimatableController::animatorDidAnimateWithTransitionType(animator, type);
    // The sign-in state may have changed while a show was open, so it is asked for again on the
    // way back.
    if (animator.className() == "CRVNShowToHomeAnimator")
        verifyIfUserIsAuthenticated();
}

// MARK: Sign-in state

void CRVNHomeController::verifyIfUserIsAuthenticated()
{
    // The menu is told before the question is asked, so that an answer given within the call
    // itself still comes after it.
    if (m_homeMenuController)
        m_homeMenuController->beganAuthentication();
    std::weak_ptr<CRVNHomeController> weak = std::static_pointer_cast<CRVNHomeController>(shared_from_this());
    auth().getAuthenticationStatus([weak](CRVNAuthStatus status) {
        if (auto self = weak.lock())
            self->authenticationStatusDidArrive(status);
    });
}

void CRVNHomeController::authenticationStatusDidArrive(CRVNAuthStatus status)
{
    // Any other status leaves the screen as it is.
    if (status == CRVNAuthStatus::LoggedOut) {
        setUserIsNotAuthenticated();
    } else if (status == CRVNAuthStatus::Authenticated) {
        m_isUserAuthenticated = true;
        updateViewUserIsAuthenticated();
    }
}

void CRVNHomeController::updateViewUserIsAuthenticated()
{
    // The hero, the rows and the menu change at once, while the watermarks wait for the provider,
    // which arrives through a block.
    updateAuthenticationDependetUIWithUserAuthenticated(true);
    if (m_homeMenuController)
        m_homeMenuController->setUserIsAuthenticated(true);
    std::weak_ptr<CRVNHomeController> weak = std::static_pointer_cast<CRVNHomeController>(shared_from_this());
    auth().getSelectedProviderUsingBlock([weak](const std::optional<std::string>& providerId, const std::optional<std::string>&) {
        auto self = weak.lock();
        if (!self)
            return;
        // Read inside the block, so it is the distributor known when the provider arrives and not
        // the one known when it was asked for.
        const auto distributor = self->auth().cableProviderDistributor();
        if (self->m_homeMenuController)
            self->m_homeMenuController->setWaterMarkWithProviderId(providerId, distributor);
        if (self->m_providerWaterMarkView)
            self->m_providerWaterMarkView->setWaterMarkWithProviderId(providerId, distributor);
    });
}

void CRVNHomeController::setUserIsNotAuthenticated()
{
    // Covers the four places that show the sign-in state. userIsNotAuthenticated(), by contrast,
    // changes the stored flag, the hero and the rows.
    updateAuthenticationDependetUIWithUserAuthenticated(false);
    if (m_homeMenuController) {
        m_homeMenuController->setUserIsAuthenticated(false);
        m_homeMenuController->setWaterMarkWithProviderId(std::string(), nullptr);
    }
    if (m_providerWaterMarkView)
        m_providerWaterMarkView->setWaterMarkWithProviderId(std::string(), nullptr);
}

void CRVNHomeController::updateAuthenticationDependetUIWithUserAuthenticated(bool authenticated)
{
    // Both outcomes go through here, so the hero and the rows cannot show different states.
    if (m_homeHeroController)
        m_homeHeroController->setIsUserAuthenticated(authenticated);
    for (const auto& feedView : m_allFeedViews)
        feedView->updateLockViewForUserAuthenticated(authenticated);
}

void CRVNHomeController::userIsNotAuthenticated()
{
    m_isUserAuthenticated = false;
    updateAuthenticationDependetUIWithUserAuthenticated(false);
}

void CRVNHomeController::setUserIsAuthenticated()
{
    // The flag and the views change before the auth object is told, so whatever that call sets off
    // finds the screen signed in already.
    m_isUserAuthenticated = true;
    updateViewUserIsAuthenticated();
    auth().setIsAuthenticated();
}

void CRVNHomeController::setAuthenticationFailed()
{
    auth().setAuthenticationFailed();
}

void CRVNHomeController::setCableProvider(std::optional<std::string> providerId)
{
    auth().setCableProviderId(std::move(providerId));
}

void CRVNHomeController::didClickOnSignIn()
{
    // Stays true while the provider list or the sign-in page is being shown; signInDidReport()
    // clears it on any other status.
    m_userIsAuthenticating = true;
    // Set before the attempt starts, so that the attempt can carry its source.
    auth().setAuthenticationAttemptSource(std::string("settings"));
    std::weak_ptr<CRVNHomeController> weak = std::static_pointer_cast<CRVNHomeController>(shared_from_this());
    auth().authenticateUsingBlock([weak](CRVNAuthStatus status, const std::optional<nlohmann::json>& info) {
        if (auto self = weak.lock())
            self->signInDidReport(status, info);
    });
}

void CRVNHomeController::signInDidReport(CRVNAuthStatus status, const std::optional<nlohmann::json>& info)
{
    switch (status) {
    case CRVNAuthStatus::DisplayProvidersNeeded: {
        // A missing or malformed list becomes an empty one, and the delegate is still told.
        std::vector<nlohmann::json> providers;
        if (info && info->contains("providers") && (*info)["providers"].is_array())
            providers.assign((*info)["providers"].begin(), (*info)["providers"].end());
        sendToDelegate(CRVNHomeControllerDelegate::Operation::displayProviders,
            [&](CRVNHomeControllerDelegate& delegate) { delegate.displayProviders(providers); });
        break;
    }
    case CRVNAuthStatus::NavigateToURLNeeded: {
        // The type is tested before the read because get<std::string>() throws on a value that is
        // not a string. Without a usable value the delegate gets an empty URL.
        const std::string url = info && info->contains("url") && (*info)["url"].is_string() ? (*info)["url"].get<std::string>() : std::string();
        sendToDelegate(CRVNHomeControllerDelegate::Operation::navigateToURL,
            [&](CRVNHomeControllerDelegate& delegate) { delegate.navigateToURL(url); });
        break;
    }
    case CRVNAuthStatus::Authenticated:
        m_isUserAuthenticated = true;
        updateViewUserIsAuthenticated();
        m_userIsAuthenticating = false;
        break;
    // Every status not named above ends the attempt, and the menu goes back to its signed-out
    // state.
    default:
        if (m_homeMenuController)
            m_homeMenuController->setUserIsAuthenticated(false);
        m_userIsAuthenticating = false;
        break;
    }
}

void CRVNHomeController::didClickOnSignOut()
{
    // The views change first, then the delegate hears of it, and the auth object is told last, so
    // the delegate runs before the auth object has handled the sign-out.
    setUserIsNotAuthenticated();
    sendToDelegate(CRVNHomeControllerDelegate::Operation::didLogOut, [](CRVNHomeControllerDelegate& delegate) { delegate.didLogOut(); });
    auth().setLogout();
}

// MARK: Cast slot

void CRVNHomeController::addSubviewToCastControllerContainer(const std::shared_ptr<ui::View>& castController)
{
    if (!castController || !m_castMiniControllerContainer)
        return;
    // The frame fills the slot right away; the constraints below then keep the controller to the
    // slot's width and under the stroke.
    castController->setFrame(m_castMiniControllerContainer->bounds());
    m_castMiniControllerContainer->addSubview(castController);
    LayoutConstraint::ViewMap views { { "castController", castController }, { "horizontalStroke", m_horizontalStroke } };
    m_castMiniControllerContainer->addConstraints(LayoutConstraint::constraintsWithVisualFormat("H:|[castController]|", 0, {}, views));
    m_castMiniControllerContainer->addConstraints(LayoutConstraint::constraintsWithVisualFormat(
        "V:|[horizontalStroke(h)][castController]|", 0, { { "h", kCastStrokeHeight } }, views));
    m_castMiniControllerContainer->bringSubviewToFront(*m_horizontalStroke);
    m_castMiniControllerContainer->layoutIfNeeded();
}

void CRVNHomeController::updateCastControllerShouldAppear(bool shouldAppear, double minimumHeight)
{
    if (!m_castControllerContainerHeightConstraint)
        return;
    // With a minimum height of 64 the slot becomes 64 plus the stroke's height, which leaves the
    // controller its full 64 under the stroke.
    m_castControllerContainerHeightConstraint->setConstant(shouldAppear ? minimumHeight + kCastStrokeHeight : kCastSlotClosedHeight);
    std::weak_ptr<CRVNHomeController> weak = std::static_pointer_cast<CRVNHomeController>(shared_from_this());
    ui::ViewAnimation::animateWithDuration(kCastSlotDuration, [weak, shouldAppear] {
        auto self = weak.lock();
        if (!self)
            return;
        // The new constant moves nothing by itself. Running the layout inside the animation block
        // is what makes the slot grow and the rows' area shrink smoothly.
        self->m_contentView->layoutIfNeeded();
        self->m_castMiniControllerContainer->setAlpha(shouldAppear ? 1.0 : 0.0);
        // The phone menu's container ends at the bottom of the rows, so it and the menu are laid
        // out in the same animation and move along with them.
        if (!isTablet()) {
            self->m_phoneMenuContainer->layoutIfNeeded();
            if (self->m_homeMenuController && self->m_homeMenuController->menuView())
                self->m_homeMenuController->menuView()->layoutIfNeeded();
        }
    });
}

// MARK: Header, hero, rows

void CRVNHomeController::bringHeaderToFront()
{
    // The phone menu's container was added above the rows, so the header is raised again after the
    // menu's steps to keep its buttons over it.
    if (m_contentView && m_headerView)
        m_contentView->bringSubviewToFront(*m_headerView);
}

void CRVNHomeController::homeHeaderViewMenuButtonWasPressed()
{
    if (!m_homeMenuController)
        return;
    m_homeMenuController->toggleMenu();
    // On tablets the header plays its opening here, and didClickOnCloseButton() plays the way
    // back. On phones it is only raised here, and its look follows menuTransitionWithProgress().
    if (isTablet())
        m_headerView->tabletMenuOpenAnimation();
    else
        bringHeaderToFront();
}

void CRVNHomeController::homeHeaderViewSearchButtonWasPressed()
{
    // The header's button serves two pages: with the menu open, the tap counts for the menu's
    // page, though its source is still "Home".
    const bool menuOn = m_homeMenuController && m_homeMenuController->isMenuOn();
    trackSearchTapAndForward(menuOn ? kMenuPage : kHomePage, "Home");
}

void CRVNHomeController::trackSearchTapAndForward(std::string_view page, const char* source)
{
    // Without a delegate that takes the tap, nothing is tracked either.
    auto target = m_delegate.lock();
    if (!target || !target->answers(CRVNHomeControllerDelegate::Operation::didClickOnSearch))
        return;
    const std::string pageName(page);
    dispatchHomeCustomEvent(kSearchClickedEvent, { { "source", source } });
    QMOmnitureTracker::trackGeneralClickWithCTA("search", pageName);
    CRVNAmplitudeTracker::sharedManager().trackButtonClickWithInfoPageName(
        CRVNAmplitudeTracker::stringForAppScreen(page == kMenuPage ? CRVNAppScreen::Menu : CRVNAppScreen::Home), std::string("search"));
    QMTelemetryTracker::sharedManager().trackPageEventWithCode(QMTPageEventCodeClick,
        nlohmann::json {
            { "page_name", QMTelemetryTracker::pageNameForGenericPage(pageName) },
            { "layout_type", pageName },
            { "click_element_type", "button" },
            { "click_content_locked", "0" },
            { "click_title", "search" },
        });
    // Forwarded last, after the trackers have noted the page on which the tap was made.
    target->didClickOnSearch();
}

void CRVNHomeController::didSelectHeroView(CRVNHomeHeroView& heroView)
{
    // A hero without an item or content ignores the tap.
    auto item = heroView.model();
    auto content = item ? item->content() : nullptr;
    if (!content)
        return;
    // These first records are made even when no delegate takes the tap; the last one below is made
    // only after the delegate has been called.
    dispatchShowClicked(*content, "Home");
    const std::string position = featuredPosition(item);
    QMOmnitureTracker::trackClickedShow(content, "home", position);
    auto target = m_delegate.lock();
    if (!target || !target->answers(CRVNHomeControllerDelegate::Operation::didSelectContent))
        return;
    target->didSelectContent(content);
    CRVNAmplitudeTracker::sharedManager().trackButtonClickWithInfoPageName(std::string("Home"), position);
}

void CRVNHomeController::scrollIsAnimating()
{
    // Does for an animated scroll what handlePanState() does after each step of a drag: it turns
    // the ring and moves the menu along with the rows.
    reorderFeedViewIfNeeded();
    if (auto* phone = dynamic_cast<CRVNMenuControllerPhone*>(m_homeMenuController.get()))
        phone->updateMenuPositionRelativeToLastFeedMenuPosition();
}

void CRVNHomeController::didSelectHomeShowFeedView(CRVNHomeShowFeedView& feedView)
{
    auto target = m_delegate.lock();
    auto item = feedView.feedItem();
    if (!target || !target->answers(CRVNHomeControllerDelegate::Operation::didSelectContent) || !item)
        return;
    const auto content = item->content();
    // Stored before the delegate is called, so that whatever the delegate opens finds the
    // selection in place.
    QMDataMediator::sharedMediator().setCurrentSelectedContent(content);
    // The event needs the content's name and id, so it is left out for an item without content,
    // while the delegate is still called with null.
    if (content)
        dispatchShowClicked(*content, "Home");
    target->didSelectContent(content);
    const std::string position = featuredPosition(item);
    QMOmnitureTracker::trackClickedShow(content, "home", position);
    CRVNAmplitudeTracker::sharedManager().trackButtonClickWithInfoPageName(std::string("Home"), position);
}

// MARK: Menu

void CRVNHomeController::didTapOnMenuWhileClosed()
{
    if (m_homeMenuController)
        m_homeMenuController->toggleMenu();
    bringHeaderToFront();
}

void CRVNHomeController::menuTransitionOpenDidStart()
{
    // The home screen's pan stays off from here until menuTransitionCloseDidComplete(), so that a
    // drag in the open menu does not move the rows behind it.
    if (m_scrollRecognizer)
        m_scrollRecognizer->setEnabled(false);
}

void CRVNHomeController::menuTransitionOpenDidComplete()
{
    bringHeaderToFront();
}

void CRVNHomeController::menuTransitionCloseDidComplete()
{
    if (m_scrollRecognizer)
        m_scrollRecognizer->setEnabled(true);
    bringHeaderToFront();
}

void CRVNHomeController::menuTransitionWithProgress(float progress)
{
    if (!m_headerView)
        return;
    // The header's own state is tested as well, so that an animation starts when the limit is
    // crossed and not at every step. For progress 0.90, 0.96 and 0.99 the opening starts at 0.96,
    // and the header then reports itself open.
    if (progress > 0.95f && !m_headerView->headerInMenuOpenState())
        m_headerView->menuOpenAnimation();
    else if (progress <= 0.95f && m_headerView->headerInMenuOpenState())
        m_headerView->menuCloseAnimation();
}

void CRVNHomeController::didSelectMenuItemWithContent(const std::shared_ptr<QMContent>& content)
{
    // Missing content is not tracked, but the choice is still passed on.
    if (content) {
        dispatchShowClicked(*content, "Menu");
        QMOmnitureTracker::trackSelectedMenuOption(content->name(), 0);
    }
    sendToDelegate(CRVNHomeControllerDelegate::Operation::didSelectContent, [&](CRVNHomeControllerDelegate& delegate) { delegate.didSelectContent(content); });
}

void CRVNHomeController::didClickOnLiveTvButton()
{
    sendToDelegate(CRVNHomeControllerDelegate::Operation::didClickOnTvLive, [](CRVNHomeControllerDelegate& delegate) {
        // The tracking sits inside the block, so it runs only together with the delegate call and
        // just before it.
        dispatchHomeCustomEvent(kCRVNCustomTrackEventLiveClicked, { { "source", "Menu" } });
        QMOmnitureTracker::trackLiveButtonClicked("live");
        delegate.didClickOnTvLive();
    });
}

void CRVNHomeController::didClickOnSearch()
{
    // Here both the page and the source name the menu, unlike a tap on the header's search button.
    trackSearchTapAndForward(kMenuPage, "Menu");
}

void CRVNHomeController::didClickOnSchedule()
{
    sendToDelegate(CRVNHomeControllerDelegate::Operation::didClickOnSchedule, [](CRVNHomeControllerDelegate& delegate) { delegate.didClickOnSchedule(); });
}

void CRVNHomeController::didClickOnResumeWatching()
{
    sendToDelegate(CRVNHomeControllerDelegate::Operation::didClickOnResumeWatching, [](CRVNHomeControllerDelegate& delegate) { delegate.didClickOnResumeWatching(); });
}

void CRVNHomeController::didClickOnSettings()
{
    sendToDelegate(CRVNHomeControllerDelegate::Operation::didClickOnSettings, [](CRVNHomeControllerDelegate& delegate) { delegate.didClickOnSettings(); });
}

void CRVNHomeController::didClickOnSignOutFromSSO()
{
    sendToDelegate(CRVNHomeControllerDelegate::Operation::didLogOutFromSSO, [](CRVNHomeControllerDelegate& delegate) { delegate.didLogOutFromSSO(); });
}

void CRVNHomeController::didClickOnProviderWatermarkWithProviderId(const std::string& providerId)
{
    sendToDelegate(CRVNHomeControllerDelegate::Operation::didClickOnProviderWatermarkWithProviderId,
        [&](CRVNHomeControllerDelegate& delegate) { delegate.didClickOnProviderWatermarkWithProviderId(providerId); });
}

void CRVNHomeController::addViewController(const std::shared_ptr<ui::ViewController>& viewController)
{
    sendToDelegate(CRVNHomeControllerDelegate::Operation::addViewController, [&](CRVNHomeControllerDelegate& delegate) { delegate.addViewController(viewController); });
}

void CRVNHomeController::didClickOnCloseButton()
{
    // The tablet menu is closed by its own button, so this is where the header learns that it has
    // to return to its normal look.
    if (isTablet() && m_headerView)
        m_headerView->tabletMenuCloseAnimation();
}

bool CRVNHomeController::answers(CRVNMenuControllerDelegate::Operation operation) const
{
    // Every menu operation but this one is taken, so the menu can ask before it makes a call.
    return operation != CRVNMenuControllerDelegate::Operation::didClickOnLeftButton;
}

void CRVNHomeController::didOpenMenu()
{
    // From now on the container takes touches like any other view. The tablet's menu lies in the
    // content view instead, so it needs no switch.
    if (!isTablet() && m_phoneMenuContainer)
        m_phoneMenuContainer->setUserInteractionEnabled(true);
    sendToDelegate(CRVNHomeControllerDelegate::Operation::didOpenMenu, [](CRVNHomeControllerDelegate& delegate) { delegate.didOpenMenu(); });
}

void CRVNHomeController::didCloseMenu()
{
    // Touches pass through to the hero and the rows again, except where the closed menu shows.
    if (!isTablet() && m_phoneMenuContainer)
        m_phoneMenuContainer->setUserInteractionEnabled(false);
    sendToDelegate(CRVNHomeControllerDelegate::Operation::didCloseMenu, [](CRVNHomeControllerDelegate& delegate) { delegate.didCloseMenu(); });
}

void CRVNHomeController::providerWatermarkButtonTappedWithId(const std::string& providerId)
{
    // The home screen's own watermark takes the same way as the menu's, so the delegate has one
    // call for both.
    didClickOnProviderWatermarkWithProviderId(providerId);
}
