// The transparent frame that follows the show page's hero: it draws nothing (the page gives it a clear
#pragma once

#include "show/CRVNShowHeroView.h"

#include <memory>

class CRVNShowHeroFrameScrollContainerView : public ui::View {
public:
    // initWithHero:
    static std::shared_ptr<CRVNShowHeroFrameScrollContainerView> create(const std::shared_ptr<CRVNShowHeroView>& hero)
    {
        auto container = std::make_shared<CRVNShowHeroFrameScrollContainerView>();
        container->m_hero = hero;
        return container;
    }

    std::string className() const override { return "CRVNShowHeroFrameScrollContainerView"; }

    std::shared_ptr<CRVNShowHeroView> hero() const { return m_hero.lock(); }

private:
    std::weak_ptr<CRVNShowHeroView> m_hero;
};
