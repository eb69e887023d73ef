// The transition from the live player screen to a show page it presents (phones).
#pragma once

#include "home/CRVNAnimator.h"

class CRVNLiveToShowAnimator : public CRVNAnimator {
public:
    static constexpr double kTransitionSpeed = 1.3;

    CRVNLiveToShowAnimator() { setTransitionSpeed(kTransitionSpeed); }

    std::string className() const override { return "CRVNLiveToShowAnimator"; }
};
