#include "platform/ui/ImageView.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Damage.h"

#include <cmath>

namespace ui {

ImageView::ImageView()
    : ImageView(gfx::Rect {})
{
}

ImageView::ImageView(const gfx::Rect& frame)
    : View(frame)
{
    setUserInteractionEnabled(false);
}

ImageView::ImageView(std::shared_ptr<gfx::Image> image)
    : ImageView(gfx::Rect {})
{
    if (image)
        setFrame({ { 0, 0 }, image->size() });
    m_image = std::move(image);
}

void ImageView::setImage(std::shared_ptr<gfx::Image> image)
{
    setNeedsDisplay();
    if (image == m_image)
        return;
    m_image = std::move(image);
    invalidateIntrinsicContentSize();
}

void ImageView::setAnimationImages(std::vector<std::shared_ptr<gfx::Image>> images)
{
    setNeedsDisplay();
    m_animationImages = std::move(images);
    if (m_animationImages.empty())
        m_animationStart.reset();
}

double ImageView::passDuration() const
{
    if (m_animationDuration > 0)
        return m_animationDuration;
    return static_cast<double>(m_animationImages.size()) / 30.0;
}

void ImageView::startAnimating()
{
    if (m_animationImages.empty())
        return;
    setNeedsDisplay();
    m_animationStart = fnd::RunLoop::main().now();
    // Its frames show one after the other in the window.
    Damage::addPlayingView(weak_from_this());
}

void ImageView::stopAnimating()
{
    setNeedsDisplay();
    m_animationStart.reset();
}

bool ImageView::isAnimating() const
{
    if (!m_animationStart || m_animationImages.empty())
        return false;
    if (m_animationRepeatCount <= 0)
        return true;
    double elapsed = fnd::toSeconds(fnd::RunLoop::main().now() - *m_animationStart);
    return elapsed < passDuration() * m_animationRepeatCount;
}

std::shared_ptr<gfx::Image> ImageView::displayedImage() const
{
    if (isAnimating()) {
        double pass = passDuration();
        double elapsed = fnd::toSeconds(fnd::RunLoop::main().now() - *m_animationStart);
        double phase = pass > 0 ? std::fmod(elapsed, pass) / pass : 0;
        auto count = m_animationImages.size();
        auto index = std::min(count - 1, static_cast<size_t>(phase * static_cast<double>(count)));
        return m_animationImages[index];
    }
    if (m_highlighted && m_highlightedImage)
        return m_highlightedImage;
    return m_image;
}

std::optional<std::string> ImageView::displayedImageName() const
{
    auto image = displayedImage();
    if (!image)
        return std::nullopt;
    return image->name();
}

gfx::Size ImageView::sizeThatFits(gfx::Size /*size*/) const
{
    auto image = m_image ? m_image : (m_animationImages.empty() ? nullptr : m_animationImages.front());
    return image ? image->size() : gfx::Size {};
}

gfx::Size ImageView::intrinsicContentSize() const
{
    auto image = m_image ? m_image : (m_animationImages.empty() ? nullptr : m_animationImages.front());
    if (!image)
        return { kNoIntrinsicMetric, kNoIntrinsicMetric };
    return image->size();
}

} // namespace ui
