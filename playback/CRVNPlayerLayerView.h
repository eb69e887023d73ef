// The view that shows a player's picture: it carries a player layer that covers its bounds, and
// passes the player and the fill mode (video gravity) on to that layer.
#pragma once

#include "platform/av/PlayerLayer.h"
#include "platform/ui/View.h"

#include <memory>
#include <string_view>

class CRVNPlayerLayerView : public ui::View {
public:
    CRVNPlayerLayerView();

    std::string className() const override { return "CRVNPlayerLayerView"; }

    const std::shared_ptr<av::PlayerLayer>& playerLayer() const { return m_playerLayer; }
    void setPlayer(std::shared_ptr<av::Player> player) { m_playerLayer->setPlayer(std::move(player)); }
    // One of the av::AVLayerVideoGravity values; anything else keeps the mode.
    void setVideoFillMode(std::string_view mode) { m_playerLayer->setVideoGravity(mode); }

protected:
    void layoutSubviews() override;

private:
    std::shared_ptr<av::PlayerLayer> m_playerLayer;
};
