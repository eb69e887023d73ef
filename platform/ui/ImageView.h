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

    // Decoded pictures that no view shows (views out of the window or hidden there: cells waiting
    // for reuse, rows scrolled away, screens closed or covered) are kept, the most recently shown
    // first, up to hiddenPicturesBudget() bytes of pixels; beyond it the least recently shown are
    // let go: each view of such a picture trades its image for one of the same data decoded again
    // when wanted (Image::imageDecodedAgainWhenWanted), and the pixels go with the last holder of
    // the old image. A view shown again draws the picture decoded anew. Pictures not made to be
    // decoded again (named images, drawn images) stay as they are. Answers the bytes let go.
    // Main thread; the display runs it as it draws.
    static std::size_t letGoOfPicturesNotShown();
    static std::size_t hiddenPicturesBudget();
    // Answers the budget before.
    static std::size_t setHiddenPicturesBudget(std::size_t bytes);
    static constexpr std::size_t kDefaultHiddenPicturesBudget = std::size_t { 2 } << 20;

private:
    double passDuration() const;

    std::shared_ptr<gfx::Image> m_image;
    std::shared_ptr<gfx::Image> m_highlightedImage;
    std::vector<std::shared_ptr<gfx::Image>> m_animationImages;
    std::optional<fnd::TimePoint> m_animationStart;
    double m_animationDuration = 0;
    int m_animationRepeatCount = 0;
    bool m_highlighted = false;
    bool m_keptInPictureList = false;
};

} // namespace ui
