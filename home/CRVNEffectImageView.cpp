/*
 * Sets an image view up to play an effect's frames once; an effect without frames leaves it
 * without an image.
 */
#include "home/CRVNEffectImageView.h"

#include "home/CRVNEffectFactory.h"

void CRVNEffectImageView::loadEffect(const CRVNEffect& effect)
{
    const auto& frames = effect.effectArray();
    setImage(frames.empty() ? nullptr : frames.front());
    setAnimationImages(frames);
    setAnimationRepeatCount(1);
    setAnimationDuration(effect.effectDuration());
}
