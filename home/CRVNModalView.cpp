#include "home/CRVNModalView.h"

#include "util/CRVNDeviceUtil.h"

#include <algorithm>

CRVNModalView::CRVNModalView()
{
    m_modalContainerView = ui::View::create();
    addSubview(m_modalContainerView);
}

void CRVNModalView::layOutContainer()
{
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
