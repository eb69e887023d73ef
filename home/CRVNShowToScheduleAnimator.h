// The transition back from a show page to the schedule screen that presented it (phones).
#pragma once

#include "home/CRVNAnimator.h"

class CRVNShowToScheduleAnimator : public CRVNAnimator {
public:
    static constexpr double kTransitionSpeed = 1.2;

    CRVNShowToScheduleAnimator() { setTransitionSpeed(kTransitionSpeed); }

    std::string className() const override { return "CRVNShowToScheduleAnimator"; }
};
