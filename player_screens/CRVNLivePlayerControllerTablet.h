// The tablet form of the live controller (landscape): on the left a white container with the
// player, the panel about the show on now and a close button; on the right today's schedule, 0.366
// of the screen wide. Full screen stretches the player over the whole screen; the side menu serves
// only as the panel of the preferences screen. Main thread only.
#pragma once

#include "player_screens/CRVNLivePlayerController.h"

#include <memory>
#include <string_view>

class CRVNMenuControllerTablet;

namespace ui {
class Button;
class LayoutConstraint;
class View;
class ViewController;
}

class CRVNLivePlayerControllerTablet : public CRVNLivePlayerController {
public:
    static constexpr std::string_view kCloseImageName = "close";
    static constexpr std::string_view kMenuButtonImageName = "Menu-HomeButton";
    static constexpr double kTableWidthRatio = 0.366;
    static constexpr double kPlayerHeightRatio = 0.47526;
    static constexpr int kHeaderGap = 10;
    static constexpr int kBodyOverlap = -8;

    ~CRVNLivePlayerControllerTablet() override;

    void loadContent() override;
    void addViewsToParentView() override;
    void setupConstraints() override;

    void didClickFullScreenButton() override;
    void didClickReduceScreenButton() override;
    // The close button: the session controller stops, reports and asks to leave (its request
    // reaches the screen through the base controller's didBackButtonClicked).
    void didClickBackButton();

    // The preferences screen in the side menu's panel, and its closing.
    void presentPreferencesViewController(const std::shared_ptr<ui::ViewController>& preferences);
    void dismissPreferencesViewController();

    const std::shared_ptr<ui::View>& container() const { return m_container; }
    const std::shared_ptr<ui::Button>& closeButton() const { return m_closeButton; }
    const std::shared_ptr<CRVNMenuControllerTablet>& menuController() const { return m_menuController; }
    const std::shared_ptr<ui::LayoutConstraint>& playerHeightConstraint() const { return m_playerHeightConstraint; }
    const std::shared_ptr<ui::LayoutConstraint>& playerRightConstraint() const { return m_playerRightConstraint; }

private:
    // Swaps the player's height rule and the container's right edge rule for full or reduced screen.
    void replaceSizeRules(bool fullScreen);

    std::shared_ptr<ui::View> m_container;
    std::shared_ptr<ui::Button> m_closeButton;
    std::shared_ptr<CRVNMenuControllerTablet> m_menuController;
    std::shared_ptr<ui::LayoutConstraint> m_playerHeightConstraint;
    std::shared_ptr<ui::LayoutConstraint> m_playerRightConstraint;
};
