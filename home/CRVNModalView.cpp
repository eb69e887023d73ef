#include "home/CRVNModalView.h"

#include "util/CRVNDeviceUtil.h"

#include <algorithm>

CRVNModalView::CRVNModalView() : m_modalContainerView(ui::View::create()) {}

std::shared_ptr<CRVNModalView> CRVNModalView::create()
{
    auto panel = std::make_shared<CRVNModalView>();
    panel->attachContainer();
    return panel;
}

void CRVNModalView::attachContainer()
{
    // Not in the constructor: a view joins its superview through the superview's shared_ptr.
    if (m_modalContainerView->superview().get() != this)
        addSubview(m_modalContainerView);
}

void CRVNModalView::layOutContainer()
{
    attachContainer();
    const double width = bounds().width();
    const double containerWidth = isIPadDevice() ? width * std::clamp(maxTabletModalWidthPercentage(), 0.0, 1.0) : width;
    m_modalContainerView->setFrame({ (width - containerWidth) / 2, 0, containerWidth, m_modalContainerView->frame().height() });
    setupConstraints();
}

double CRVNModalView::heightForWidth(double width)
{
    setBounds({ 0, 0, width, bounds().height() });
    layOutContainer();
    const double height = m_modalContainerView->frame().maxY();
    setBounds({ 0, 0, width, height });
    return height;
}

void CRVNModalView::layoutSubviews()
{
    layOutContainer();
}
