// A black view that fades out along an axis: its layer's mask is a gradient from black at alpha 0
// at the start point to black at alpha 1 at the end point (points in the view's unit square), so
// the view is transparent at the start point and opaque from the end point on. syncLayer fits the
// mask to the view's bounds; the owner sends it on each layout.
#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

class CRVNGradientView : public ui::View {
public:
    CRVNGradientView(gfx::Point startPoint, gfx::Point endPoint);
    static std::shared_ptr<CRVNGradientView> create(gfx::Point startPoint, gfx::Point endPoint)
    {
        return std::make_shared<CRVNGradientView>(startPoint, endPoint);
    }

    std::string className() const override { return "CRVNGradientView"; }

    const std::shared_ptr<ui::GradientLayer>& alphaGradientLayer() const { return m_alphaGradientLayer; }

    void syncLayer();

private:
    std::shared_ptr<ui::GradientLayer> m_alphaGradientLayer;
};
