/*
 * Arranges the live screen on a phone and keeps it in step with scrolling and rotation. The
 * description body sits in a clipping container laid over the schedule table; as the table
 * scrolls, new constants go into two stored constraints, the container's height and the shadow's
 * top. Both depend on the body height measured when the schedule loads, so that measurement has to
 * come before the scroll layout. A third stored constraint sizes the player and is swapped on
 * rotation. The full-screen buttons switch the session's mode and ask for a rotation, leaving that
 * swap to the rotation handlers.
 */
#include "player_screens/CRVNLivePlayerControllerPhone.h"

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewAnimation.h"
#include "player_screens/CRVNRotationHandler.h"
#include "player_screens/CRVNScheduleDescriptionBody.h"
#include "player_screens/CRVNScheduleDescriptionHeader.h"

using ui::LayoutAttribute;
using ui::LayoutConstraint;
using ui::LayoutRelation;

CRVNLivePlayerControllerPhone::~CRVNLivePlayerControllerPhone() = default;

void CRVNLivePlayerControllerPhone::loadContent()
{
    // The container has to exist before the inherited loadContent, which lays the views out:
    // addViewsToParentView and setupConstraints both use it without a null check.
    m_descriptionBodyContainer = ui::View::create();
    m_descriptionBodyContainer->setBackgroundColor(gfx::Color::clear());
    // Clipping is what hides the lower part of the body once the container becomes shorter than
    // it.
    m_descriptionBodyContainer->setClipsToBounds(true);
    m_descriptionBodyContainer->setTranslatesAutoresizingMaskIntoConstraints(false);

    CRVNLivePlayerController::loadContent();

    // The shadow waits until after the inherited call because it goes inside the schedule table,
    // which that call builds. It starts invisible and fades in when the schedule has loaded.
    m_dropShadowView = std::make_shared<ui::ImageView>(gfx::Image::imageNamed(kDropShadowImageName));
    m_dropShadowView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_dropShadowView->setAlpha(0);
    if (const auto& list = scheduleListController())
        list->tableView()->addSubview(m_dropShadowView);
    setupShadowConstraints();
    rebuildClearHeaderView();
}

void CRVNLivePlayerControllerPhone::addViewsToParentView()
{
    auto root = contentView();
    const auto& list = scheduleListController();
    const auto& session = videoController();
    if (!root || !list || !session)
        return;
    // The order sets what covers what, later views lying on top: the body's container covers the
    // table, and the player covers them all, so it can fill the screen in landscape without
    // removing the others.
    m_descriptionBodyContainer->addSubview(list->descriptionBody());
    root->addSubview(list->descriptionHeader());
    root->addSubview(list->tableView());
    root->addSubview(m_descriptionBodyContainer);
    root->addSubview(session->videoView());
}

void CRVNLivePlayerControllerPhone::setupConstraints()
{
    auto root = contentView();
    const auto& list = scheduleListController();
    const auto& session = videoController();
    if (!root || !list || !session)
        return;
    const std::shared_ptr<ui::View> player = session->videoView();
    const std::shared_ptr<ui::View> header = list->descriptionHeader();
    const std::shared_ptr<ui::View> body = list->descriptionBody();
    const std::shared_ptr<ui::View> table = list->tableView();
    const auto& container = m_descriptionBodyContainer;
    // The container is absent from this list because loadContent has already switched its
    // autoresizing off.
    for (const auto& view : { player, header, body, table })
        view->setTranslatesAutoresizingMaskIntoConstraints(false);

    const LayoutConstraint::ViewMap views {
        { "playerHero", player }, { "header", header }, { "bodyContainer", container }, { "tableView", table }, { "body", body }
    };
    const auto format = [&views](const char* text) { return LayoutConstraint::constraintsWithVisualFormat(text, 0, {}, views); };

    // Only the top edge is pinned here. The player's height comes from the replaceable rule below,
    // so a fixed bottom edge would clash with it in portrait.
    root->addConstraints(format("V:|[playerHero]"));
    auto headerTop = LayoutConstraint::constraintWithItem(header, LayoutAttribute::Top, LayoutRelation::Equal, player, LayoutAttribute::Bottom, 1, 0);
    // This rule may give way. In landscape the player reaches the bottom of the root, where the
    // table ends too, so a header with any height can't also fit between them; at required
    // priority the rules would conflict.
    headerTop->setPriority(ui::kLayoutPriorityDefaultHigh);
    root->addConstraint(headerTop);
    root->addConstraint(LayoutConstraint::constraintWithItem(container, LayoutAttribute::Top, LayoutRelation::Equal, header,
        LayoutAttribute::Bottom, 1, -kBodyOverlap));
    // Portrait is the starting state: a root 320 points wide gives a player 320 * 0.5625 = 180
    // points high.
    m_videoLandscapeBottomAndHeightConstraint = LayoutConstraint::constraintWithItem(player, LayoutAttribute::Height,
        LayoutRelation::Equal, root, LayoutAttribute::Width, kVideoAspect, 0);
    root->addConstraint(m_videoLandscapeBottomAndHeightConstraint);
    root->addConstraint(LayoutConstraint::constraintWithItem(table, LayoutAttribute::Top, LayoutRelation::Equal, header, LayoutAttribute::Bottom, 1, 0));
    root->addConstraint(LayoutConstraint::constraintWithItem(table, LayoutAttribute::Bottom, LayoutRelation::Equal, root, LayoutAttribute::Bottom, 1, 0));
    for (const char* text : { "H:|[playerHero]|", "H:|[header]|", "H:|[bodyContainer]|", "H:|[tableView]|" })
        root->addConstraints(format(text));

    container->addConstraints(format("H:|[body]|"));
    container->addConstraints(format("V:|[body]"));
    // The low priority lets this rule break when the container's height constant drops below the
    // body's height. The body then keeps its own height, pinned at the top, and is clipped rather
    // than squeezed.
    auto bodyBottom = LayoutConstraint::constraintWithItem(body, LayoutAttribute::Bottom, LayoutRelation::Equal, container,
        LayoutAttribute::Bottom, 1, 0);
    bodyBottom->setPriority(ui::kLayoutPriorityDefaultLow);
    container->addConstraint(bodyBottom);
}

void CRVNLivePlayerControllerPhone::setupShadowConstraints()
{
    auto root = contentView();
    const auto& list = scheduleListController();
    if (!root || !list || !m_dropShadowView)
        return;
    const std::shared_ptr<ui::View> shadow = m_dropShadowView;
    const std::shared_ptr<ui::View> table = list->tableView();
    // The side edges are tied to the root, not to the table that holds the shadow, so these two
    // constraints belong to the root, an ancestor of both views. The right edge runs 10 points
    // past the root's.
    root->addConstraint(LayoutConstraint::constraintWithItem(shadow, LayoutAttribute::Left, LayoutRelation::Equal, root, LayoutAttribute::Left, 1, 0));
    root->addConstraint(LayoutConstraint::constraintWithItem(shadow, LayoutAttribute::Right, LayoutRelation::Equal, root, LayoutAttribute::Right, 1, 10));
    m_dropShadowTopConstraint = LayoutConstraint::constraintWithItem(shadow, LayoutAttribute::Top, LayoutRelation::Equal, table,
        LayoutAttribute::Top, 1, bodyHeight());
    table->addConstraint(m_dropShadowTopConstraint);
    // A plain constant with no second item, so applyScrollLayout can change it in place without
    // removing the constraint.
    m_bodyDescriptionContainerHeightConstraint = LayoutConstraint::constraintWithItem(m_descriptionBodyContainer, LayoutAttribute::Height,
        LayoutRelation::Equal, nullptr, LayoutAttribute::NotAnAttribute, 1, bodyHeight());
    m_descriptionBodyContainer->addConstraint(m_bodyDescriptionContainerHeightConstraint);
}

void CRVNLivePlayerControllerPhone::rebuildClearHeaderView()
{
    const auto& list = scheduleListController();
    if (!list)
        return;
    // The table starts at the panel header's bottom edge while the container starts 13 points
    // higher. A body 113 points high therefore ends 100 points below the table's top, which is the
    // clear header's height. The size is fixed at creation, so the view is rebuilt whenever the
    // body is laid out again.
    const auto frame = list->descriptionBody()->frame();
    auto header = ui::View::create({ 0, 0, frame.width(), frame.height() - kBodyOverlap });
    header->setBackgroundColor(gfx::Color::clear());
    list->tableView()->setTableHeaderView(header);
}

void CRVNLivePlayerControllerPhone::replacePlayerSizeRule(std::shared_ptr<LayoutConstraint> rule)
{
    auto root = contentView();
    if (!root)
        return;
    // The old rule goes first: a required height and a required bottom edge together would
    // over-constrain the player. It must also be removed before the field is overwritten, since
    // the field is the handle used to find it.
    if (m_videoLandscapeBottomAndHeightConstraint)
        root->removeConstraint(m_videoLandscapeBottomAndHeightConstraint);
    m_videoLandscapeBottomAndHeightConstraint = std::move(rule);
    root->addConstraint(m_videoLandscapeBottomAndHeightConstraint);
}

void CRVNLivePlayerControllerPhone::willRotateToLandscape()
{
    CRVNLivePlayerController::willRotateToLandscape();
    auto root = contentView();
    const auto& session = videoController();
    if (!root || !session)
        return;
    // With the top edge still pinned from setupConstraints, pinning the bottom makes the player as
    // high as the root, whatever the screen's proportions.
    replacePlayerSizeRule(LayoutConstraint::constraintWithItem(session->videoView(), LayoutAttribute::Bottom, LayoutRelation::Equal,
        root, LayoutAttribute::Bottom, 1, 0));
    session->setToFullScreenMode();
}

void CRVNLivePlayerControllerPhone::willRotateToPortrait()
{
    CRVNLivePlayerController::willRotateToPortrait();
    auto root = contentView();
    const auto& session = videoController();
    if (!root || !session)
        return;
    replacePlayerSizeRule(LayoutConstraint::constraintWithItem(session->videoView(), LayoutAttribute::Height, LayoutRelation::Equal,
        root, LayoutAttribute::Width, kVideoAspect, 0));
    session->setToReduceScreenMode();
}

void CRVNLivePlayerControllerPhone::didClickFullScreenButton()
{
    trackFullScreen(true);
    if (const auto& session = videoController())
        session->setToFullScreenMode();
    auto& rotation = CRVNRotationHandler::sharedHandler();
    // Every value other than 4 turns the device left, so that is also the default direction.
    if (lastLandScapeOrientation() == 4)
        rotation.forceRotationToRight();
    else
        rotation.forceRotationToLeft();
}

void CRVNLivePlayerControllerPhone::didClickReduceScreenButton()
{
    trackFullScreen(false);
    if (const auto& session = videoController())
        session->setToReduceScreenMode();
    CRVNRotationHandler::sharedHandler().forceRotationToPortrait();
}

void CRVNLivePlayerControllerPhone::scheduleListDidLoad()
{
    CRVNLivePlayerController::scheduleListDidLoad();
    if (m_dropShadowView) {
        // The animation block holds the shadow weakly, so a pending animation doesn't keep the
        // view alive after the controller has gone.
        std::weak_ptr<ui::ImageView> shadow = m_dropShadowView;
        ui::ViewAnimation::animateWithDuration(kShadowFadeDuration, [shadow] {
            if (auto view = shadow.lock())
                view->setAlpha(1);
        });
    }
    // The order matters: applyScrollLayout reads the stored height, and rebuildClearHeaderView
    // reads the frame this layout produces.
    setBodyHeight(layoutDescriptionBody());
    applyScrollLayout();
    rebuildClearHeaderView();
}

void CRVNLivePlayerControllerPhone::scheduleListDidUpdate()
{
    // The height stored at load is reused; the body is not measured again and the clear header is
    // left alone.
    applyScrollLayout();
}

void CRVNLivePlayerControllerPhone::applyScrollLayout()
{
    const auto& list = scheduleListController();
    // Both constraints come from setupShadowConstraints, so a schedule callback that arrives
    // before it has run changes nothing here.
    if (!list || !m_dropShadowTopConstraint || !m_bodyDescriptionContainerHeightConstraint)
        return;
    const auto& body = list->descriptionBody();
    // Both heights are passed because they can differ: bodyHeight() is the value saved at load,
    // while the frame is the body's size now.
    const auto layout = scrollLayout(list->tableView()->contentOffset().y, bodyHeight(), body->frame().height());
    body->setContentAlpha(layout.contentAlpha);
    m_dropShadowTopConstraint->setConstant(layout.shadowTop);
    m_bodyDescriptionContainerHeightConstraint->setConstant(layout.containerHeight);
}
