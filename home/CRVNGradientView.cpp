/*
 * Masks a black view with an alpha gradient between two points; the mask gets its frame only in
 * syncLayer(), so it must be called again after a change of bounds.
 */
#include "home/CRVNGradientView.h"

CRVNGradientView::CRVNGradientView(gfx::Point startPoint, gfx::Point endPoint)
    : m_alphaGradientLayer(ui::GradientLayer::layer())
{
    setBackgroundColor(gfx::Color::black());
    // Only the alpha of a mask counts.
    m_alphaGradientLayer->setColors({ gfx::Color::black().withAlpha(0), gfx::Color::black() });
    m_alphaGradientLayer->setStartPoint(startPoint);
    m_alphaGradientLayer->setEndPoint(endPoint);
    layer().setMask(m_alphaGradientLayer);
}

void CRVNGradientView::syncLayer()
{
    m_alphaGradientLayer->setFrame({ 0, 0, bounds().width(), bounds().height() });
}
