// The hero at the top of the show page. For now an empty view that keeps the page's content; its
// artwork, titles and tune-in text arrive with the hero itself.
#pragma once

#include "content/QMForward.h"
#include "platform/ui/View.h"

#include <memory>

class CRVNShowHeroView : public ui::View {
public:
    // initWithContent:
    static std::shared_ptr<CRVNShowHeroView> create(std::shared_ptr<QMContent> content)
    {
        auto hero = std::make_shared<CRVNShowHeroView>();
        hero->m_content = std::move(content);
        return hero;
    }

    std::string className() const override { return "CRVNShowHeroView"; }

    const std::shared_ptr<QMContent>& content() const { return m_content; }
    void setContent(std::shared_ptr<QMContent> content) { m_content = std::move(content); }
    void loadWhenSizesAvailable() {}
    void reloadTuneInText() {}

private:
    std::shared_ptr<QMContent> m_content;
};
