/*
 * Arranges the live screen on a tablet as a container holding the player and panel beside the
 * schedule table, and switches it to full screen by replacing two constraints rather than by
 * rotating. One sets the player's share of the container's height, the other ties the container's
 * right edge to the table or to the root. The container and close button are built before the
 * inherited loadContent, which lays the views out; the menu follows it. That menu later shows and
 * hides the preferences screen.
 */
#include "player_screens/CRVNLivePlayerControllerTablet.h"

#include "app/CRVNStatusBarHandler.h"
#include "home/CRVNMenuControllerTablet.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "player_screens/CRVNScheduleDescriptionBody.h"
#include "player_screens/CRVNScheduleDescriptionHeader.h"
#include "settings/CRVNSettingsPreferencesViewController.h"

#include <cstdio>

using ui::LayoutAttribute;
using ui::LayoutConstraint;
using ui::LayoutRelation;

CRVNLivePlayerControllerTablet::~CRVNLivePlayerControllerTablet() = default;

void CRVNLivePlayerControllerTablet::loadContent()
{
    // Built before the inherited loadContent because the layout methods place the other views in
    // this container and pin the close button without checking either for null.
    m_container = ui::View::create();
    m_container->setBackgroundColor(gfx::Color::whiteColor());
    m_container->setTranslatesAutoresizingMaskIntoConstraints(false);

    m_closeButton = ui::Button::buttonWithType(ui::ButtonType::Custom);
    m_closeButton->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_closeButton->setImage(gfx::Image::imageNamed(kCloseImageName), ui::ControlStateNormal);
    // The insets keep the image away from the corner; setupConstraints pins the button itself to
    // the container's left and top edges with no offset.
    m_closeButton->setContentEdgeInsets({ 30, 14, 5, 30 });
    // The controller owns the button and the button keeps this handler, so a strong pointer would
    // form a cycle and neither would be freed. The controller must already be held by a shared_ptr
    // here, or the weak pointer is empty and taps do nothing.
    std::weak_ptr<CRVNAnimatableController> weakSelf = weak_from_this();
    m_closeButton->addTarget([weakSelf](ui::Control&) {
        if (auto self = std::static_pointer_cast<CRVNLivePlayerControllerTablet>(weakSelf.lock()))
            self->didClickBackButton();
    }, ui::ControlEventTouchUpInside);
    m_container->addSubview(m_closeButton);

    CRVNLivePlayerController::loadContent();

    if (auto root = contentView()) {
        // Only the preferences panel uses the menu: it gets no delegate.
        m_menuController = CRVNMenuControllerTablet::create(root, gfx::Image::imageNamed(kMenuButtonImageName));
        m_menuController->setupConstraints();
    }
    // The button was added to the container first, so the player and panel added later lie over
    // it. Without this step the player would cover it.
    m_container->bringSubviewToFront(*m_closeButton);
}

void CRVNLivePlayerControllerTablet::addViewsToParentView()
{
    auto root = contentView();
    const auto& list = scheduleListController();
    const auto& session = videoController();
    if (!root || !list || !session)
        return;
    m_container->addSubview(session->videoView());
    m_container->addSubview(list->descriptionHeader());
    m_container->addSubview(list->descriptionBody());
    // The table goes into the root before the container, so the container lies above it and can
    // cover the schedule in full screen while the table keeps its place and width.
    root->addSubview(list->tableView());
    root->addSubview(m_container);
}

void CRVNLivePlayerControllerTablet::setupConstraints()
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
    for (const auto& view : { player, header, body, table })
        view->setTranslatesAutoresizingMaskIntoConstraints(false);

    // The player is listed under two spellings because the vertical chain says playerHero and the
    // horizontal rule playerhero; the lookup needs an exact match.
    const LayoutConstraint::ViewMap views { { "container", m_container }, { "tableview", table }, { "playerHero", player },
        { "playerhero", player }, { "header", header }, { "body", body } };
    const auto format = [&views](const std::string& text) { return LayoutConstraint::constraintsWithVisualFormat(text, 0, {}, views); };

    // On a root 1024 points wide the table takes about 375 points and leaves about 649 for the
    // container.
    root->addConstraint(LayoutConstraint::constraintWithItem(table, LayoutAttribute::Width, LayoutRelation::Equal, root,
        LayoutAttribute::Width, kTableWidthRatio, 0));
    // The container gets no right edge here; that edge is the separate constraint below, which
    // full screen replaces.
    for (const char* text : { "V:|[container]|", "V:|[tableview]|", "H:|[container]", "H:[tableview]|" })
        root->addConstraints(format(text));
    m_playerRightConstraint = LayoutConstraint::constraintWithItem(m_container, LayoutAttribute::Right, LayoutRelation::Equal, table,
        LayoutAttribute::Left, 1, 0);
    root->addConstraint(m_playerRightConstraint);

    // In a container 768 points high, 0.47526 gives a player about 365 points high.
    m_playerHeightConstraint = LayoutConstraint::constraintWithItem(player, LayoutAttribute::Height, LayoutRelation::Equal, m_container,
        LayoutAttribute::Height, kPlayerHeightRatio, 0);
    m_container->addConstraint(m_playerHeightConstraint);
    char chain[64];
    // The result is "V:|[playerHero]-(10)-[header]-(-8)-[body]", 41 characters, well within the
    // buffer. The negative gap lifts the body 8 points over the header's lower edge. The body's
    // bottom stays free.
    std::snprintf(chain, sizeof chain, "V:|[playerHero]-(%d)-[header]-(%d)-[body]", kHeaderGap, kBodyOverlap);
    m_container->addConstraints(format(chain));
    for (const char* text : { "H:|[playerhero]|", "H:|[header]|", "H:|[body]|" })
        m_container->addConstraints(format(text));
    const std::shared_ptr<ui::View> close = m_closeButton;
    m_container->addConstraint(LayoutConstraint::constraintWithItem(close, LayoutAttribute::Left, LayoutRelation::Equal, m_container,
        LayoutAttribute::Left, 1, 0));
    m_container->addConstraint(LayoutConstraint::constraintWithItem(close, LayoutAttribute::Top, LayoutRelation::Equal, m_container,
        LayoutAttribute::Top, 1, 0));
}

void CRVNLivePlayerControllerTablet::replaceSizeRules(bool fullScreen)
{
    auto root = contentView();
    const auto& list = scheduleListController();
    const auto& session = videoController();
    // The same three conditions guard setupConstraints, which creates the two constraints removed
    // below, so it must have run before a switch.
    if (!root || !list || !session)
        return;
    // Each constraint is removed from the view it was added to, the height from the container and
    // the right edge from the root. Both go before their replacements arrive, so the old and new
    // sizes never compete.
    m_container->removeConstraint(m_playerHeightConstraint);
    root->removeConstraint(m_playerRightConstraint);
    // On a 1024 by 768 screen, full screen makes the container 1024 wide and the player 768 high.
    // The panel's header is pushed to 778, below the visible area, so it needn't be hidden.
    m_playerHeightConstraint = LayoutConstraint::constraintWithItem(session->videoView(), LayoutAttribute::Height, LayoutRelation::Equal,
        m_container, LayoutAttribute::Height, fullScreen ? 1 : kPlayerHeightRatio, 0);
    m_playerRightConstraint = fullScreen
        ? LayoutConstraint::constraintWithItem(m_container, LayoutAttribute::Right, LayoutRelation::Equal, root, LayoutAttribute::Right, 1, 0)
        : LayoutConstraint::constraintWithItem(m_container, LayoutAttribute::Right, LayoutRelation::Equal, list->tableView(),
              LayoutAttribute::Left, 1, 0);
    m_container->addConstraint(m_playerHeightConstraint);
    root->addConstraint(m_playerRightConstraint);
}

void CRVNLivePlayerControllerTablet::didClickFullScreenButton()
{
    replaceSizeRules(true);
    trackFullScreen(true);
    if (const auto& session = videoController())
        session->setToFullScreenMode();
    // The close button lies in front of the player, so it would stay visible over the full-screen
    // picture; didClickReduceScreenButton shows it again.
    if (m_closeButton)
        m_closeButton->setHidden(true);
}

void CRVNLivePlayerControllerTablet::didClickReduceScreenButton()
{
    replaceSizeRules(false);
    trackFullScreen(false);
    if (const auto& session = videoController())
        session->setToReduceScreenMode();
    if (m_closeButton)
        m_closeButton->setHidden(false);
    CRVNStatusBarHandler::sharedHandler().hideStatusBar();
}

void CRVNLivePlayerControllerTablet::didClickBackButton()
{
    // Nothing is closed or stopped directly here; without a session controller the tap has no
    // effect.
    if (const auto& session = videoController())
        session->didBackButtonClicked();
}

void CRVNLivePlayerControllerTablet::presentPreferencesViewController(const std::shared_ptr<ui::ViewController>& preferences)
{
    // The menu exists only if loadContent found a content view, so without one the request is
    // dropped.
    if (!m_menuController || !preferences)
        return;
    // A tap beside the panel closes it as its back item does, so the player goes on as after that.
    if (auto screen = std::dynamic_pointer_cast<CRVNSettingsPreferencesViewController>(preferences))
        m_menuController->setPanelCloseRequest(screen->closeRequest());
    // The close request is set before this call, so it is in place by the time the panel appears.
    // The preferences screen becomes the root of a new navigation controller each time.
    m_menuController->toggleMenuWithLeftViewController(ui::NavigationController::create(preferences));
}

void CRVNLivePlayerControllerTablet::dismissPreferencesViewController()
{
    // No check is made that the panel is open, so callers should pair this with an earlier
    // presentPreferencesViewController.
    if (m_menuController)
        m_menuController->toggleMenu();
}
