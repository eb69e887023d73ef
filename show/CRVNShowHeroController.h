// The show hero's child controller: it hears the page's transition callbacks (the page registers it)
// and animates nothing itself.
#pragma once

#include "home/CRVNAnimatableController.h"
#include "show/CRVNShowHeroView.h"

#include <memory>

class CRVNShowHeroController : public CRVNAnimatableController {
public:
    // initWithSuperView:andHeroView:
    CRVNShowHeroController(std::weak_ptr<ui::View> superView, std::weak_ptr<CRVNShowHeroView> heroView)
        : m_superView(std::move(superView)), m_heroView(std::move(heroView))
    {
    }

    std::shared_ptr<ui::View> superView() const { return m_superView.lock(); }
    std::shared_ptr<CRVNShowHeroView> heroView() const { return m_heroView.lock(); }

private:
    std::weak_ptr<ui::View> m_superView;
    std::weak_ptr<CRVNShowHeroView> m_heroView;
};
