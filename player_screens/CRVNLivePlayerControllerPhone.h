// The phone form of the live controller: the player on top at 16:9 (the whole screen in
// landscape), the panel about the show on now below it, and today's schedule under the panel. As
// the schedule scrolls up the panel's body fades and is clipped away, a drop shadow marking the top
// edge of the rows; the player's full-screen control turns the device to landscape. Main thread only.
#pragma once

#include "player_screens/CRVNLivePlayerController.h"
#include "player_screens/CRVNScheduleLayout.h"

#include <memory>
#include <string_view>

namespace ui {
class ImageView;
class LayoutConstraint;
class View;
}

class CRVNLivePlayerControllerPhone : public CRVNLivePlayerController {
public:
    static constexpr std::string_view kDropShadowImageName = "PlayerDescription-DropShadow";
    // The panel's body overlaps the header by this much.
    static constexpr double kBodyOverlap = 13;
    static constexpr double kVideoAspect = 0.5625;
    static constexpr double kShadowFadeDuration = 0.2;

    // Where the panel and shadow stand for a schedule offset `y`, a body height `h` (as laid out on
    // load) and the body's current frame height.
    using ScrollLayout = SchedulePanelCollapse;
    static ScrollLayout scrollLayout(double y, double h, double bodyFrameHeight)
    {
        return schedulePanelCollapse(y, h, bodyFrameHeight, kBodyOverlap);
    }

    ~CRVNLivePlayerControllerPhone() override;

    void loadContent() override;
    void addViewsToParentView() override;
    void setupConstraints() override;

    void willRotateToLandscape() override;
    void willRotateToPortrait() override;
    void didClickFullScreenButton() override;
    void didClickReduceScreenButton() override;

    void scheduleListDidLoad() override;
    void scheduleListDidUpdate() override;

    const std::shared_ptr<ui::View>& descriptionBodyContainer() const { return m_descriptionBodyContainer; }
    const std::shared_ptr<ui::ImageView>& dropShadowView() const { return m_dropShadowView; }
    const std::shared_ptr<ui::LayoutConstraint>& videoLandscapeBottomAndHeightConstraint() const { return m_videoLandscapeBottomAndHeightConstraint; }
    const std::shared_ptr<ui::LayoutConstraint>& dropShadowTopConstraint() const { return m_dropShadowTopConstraint; }
    const std::shared_ptr<ui::LayoutConstraint>& bodyDescriptionContainerHeightConstraint() const { return m_bodyDescriptionContainerHeightConstraint; }

private:
    // The shadow's edges and top, and the container's height, from bodyHeight.
    void setupShadowConstraints();
    // A clear table header as tall as the body less the overlap: the first row starts below the panel.
    void rebuildClearHeaderView();
    void applyScrollLayout();
    // Replaces the player's height (portrait) or bottom (landscape) rule.
    void replacePlayerSizeRule(std::shared_ptr<ui::LayoutConstraint> rule);

    std::shared_ptr<ui::View> m_descriptionBodyContainer;
    std::shared_ptr<ui::ImageView> m_dropShadowView;
    std::shared_ptr<ui::LayoutConstraint> m_videoLandscapeBottomAndHeightConstraint;
    std::shared_ptr<ui::LayoutConstraint> m_dropShadowTopConstraint;
    std::shared_ptr<ui::LayoutConstraint> m_bodyDescriptionContainerHeightConstraint;
};
