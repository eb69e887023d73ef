#include "playback/CRVNPlayerLayerView.h"

CRVNPlayerLayerView::CRVNPlayerLayerView()
    : m_playerLayer(std::make_shared<av::PlayerLayer>())
{
    layer().addSublayer(m_playerLayer);
}

void CRVNPlayerLayerView::layoutSubviews()
{
    // The picture's layer follows the view's size, whatever made it change.
    m_playerLayer->setFrame(bounds());
}
