// The transition back from a show page to the live player screen that presented it (phones).
#pragma once

#include "home/CRVNAnimator.h"

class CRVNShowToLiveAnimator : public CRVNAnimator {
public:
    static constexpr double kTransitionSpeed = 1.0;

    CRVNShowToLiveAnimator() { setTransitionSpeed(kTransitionSpeed); }

    std::string className() const override { return "CRVNShowToLiveAnimator"; }
};
