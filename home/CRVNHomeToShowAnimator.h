// The transition from the home screen to a show page it presents (phones).
#pragma once

#include "home/CRVNAnimator.h"

class CRVNHomeToShowAnimator : public CRVNAnimator {
public:
    static constexpr double kTransitionSpeed = 1.3;

    CRVNHomeToShowAnimator() { setTransitionSpeed(kTransitionSpeed); }

    std::string className() const override { return "CRVNHomeToShowAnimator"; }
};
