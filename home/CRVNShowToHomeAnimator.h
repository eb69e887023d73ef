// The transition back from a show page to the home screen that presented it (phones).
#pragma once

#include "home/CRVNAnimator.h"

class CRVNShowToHomeAnimator : public CRVNAnimator {
public:
    static constexpr double kTransitionSpeed = 1.0;

    CRVNShowToHomeAnimator() { setTransitionSpeed(kTransitionSpeed); }

    std::string className() const override { return "CRVNShowToHomeAnimator"; }
};
