// The transition from the schedule screen to a show page it presents (phones).
#pragma once

#include "home/CRVNAnimator.h"

class CRVNScheduleToShowAnimator : public CRVNAnimator {
public:
    static constexpr double kTransitionSpeed = 1.3;

    CRVNScheduleToShowAnimator() { setTransitionSpeed(kTransitionSpeed); }

    std::string className() const override { return "CRVNScheduleToShowAnimator"; }
};
