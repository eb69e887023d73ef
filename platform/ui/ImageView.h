// An image view: shows an image (or its highlighted image) placed by the content mode, or plays a
// list of images as frames, each for duration / count seconds, on the run loop's clock, a number of
// times (0: until stopped). Its intrinsic size is the image's. It takes no touches unless told to.
#pragma once

#include "platform/foundation/Clock.h"
#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <vector>

namespace ui {

class ImageView : public View {
public:
    ImageView();
    explicit ImageView(const gfx::Rect& frame);
    explicit ImageView(std::shared_ptr<gfx::Image> image);
    static std::shared_ptr<ImageView> create(const gfx::Rect& frame = {}) { return std::make_shared<ImageView>(frame); }

    std::string className() const override { return "ImageView"; }

    const std::shared_ptr<gfx::Image>& image() const { return m_image; }
    void setImage(std::shared_ptr<gfx::Image> image);
    const std::shared_ptr<gfx::Image>& highlightedImage() const { return m_highlightedImage; }
    void setHighlightedImage(std::shared_ptr<gfx::Image> image) { changeContent(m_highlightedImage, std::move(image)); }
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted) { changeContent(m_highlighted, highlighted); }

    const std::vector<std::shared_ptr<gfx::Image>>& animationImages() const { return m_animationImages; }
    void setAnimationImages(std::vector<std::shared_ptr<gfx::Image>> images);
    // Seconds for one pass over the frames; 0 means 1/30 s per frame.
    double animationDuration() const { return m_animationDuration; }
    void setAnimationDuration(double seconds) { changeContent(m_animationDuration, seconds); }
    int animationRepeatCount() const { return m_animationRepeatCount; }
    void setAnimationRepeatCount(int count) { changeContent(m_animationRepeatCount, count); }
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const;
    bool isContentAnimating() const override { return isAnimating(); }

    // What the view shows now: the current frame while animating, else the (highlighted) image.
    std::shared_ptr<gfx::Image> displayedImage() const;
    std::optional<std::string> displayedImageName() const override;

    gfx::Size sizeThatFits(gfx::Size size) const override;
    gfx::Size intrinsicContentSize() const override;

private:
    double passDuration() const;

    std::shared_ptr<gfx::Image> m_image;
    std::shared_ptr<gfx::Image> m_highlightedImage;
    std::vector<std::shared_ptr<gfx::Image>> m_animationImages;
    std::optional<fnd::TimePoint> m_animationStart;
    double m_animationDuration = 0;
    int m_animationRepeatCount = 0;
    bool m_highlighted = false;
};

} // namespace ui
