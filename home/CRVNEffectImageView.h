// An image view that plays a frame-sequence effect once: loadEffect shows the first frame still and
// takes the frames, one pass lasting the effect's duration; playEffect runs them, after which the
// view shows the first frame again. Views that load one effect share its frames.
#pragma once

#include "platform/ui/ImageView.h"

#include <memory>

class CRVNEffect;

class CRVNEffectImageView : public ui::ImageView {
public:
    using ui::ImageView::ImageView;

    std::string className() const override { return "CRVNEffectImageView"; }

    void loadEffect(const CRVNEffect& effect);
    void playEffect() { startAnimating(); }
};
