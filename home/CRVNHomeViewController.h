// The home screen, as far as the launch and the screen reset need it: created plainly, it runs its
// presentation block once, with itself, the first time it has been shown.
#pragma once

#include "home/CRVNAnimatableViewController.h"

#include <functional>
#include <memory>

class CRVNHomeViewController : public CRVNAnimatableViewController {
public:
    using PresentationBlock = std::function<void(const std::shared_ptr<CRVNHomeViewController>&)>;

    std::string className() const override { return "CRVNHomeViewController"; }

    const PresentationBlock& homePresentationOnCompleteBlock() const { return m_homePresentationOnCompleteBlock; }
    void setHomePresentationOnCompleteBlock(PresentationBlock block) { m_homePresentationOnCompleteBlock = std::move(block); }

    void viewDidAppear(bool animated) override;

private:
    PresentationBlock m_homePresentationOnCompleteBlock;
};
