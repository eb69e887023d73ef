/*
 * Picks the picture an image view shows from its plain, highlighted and animation images, and
 * limits the memory that decoded pictures of unseen views take. No timer advances the frames:
 * startAnimating stores a start time, and isAnimating and displayedImage work from the main run
 * loop's clock whenever they are asked. setImage enters a view in a list shared by the image
 * views, and letGoOfPicturesNotShown walks that list, stamps the views it finds on screen and,
 * over budget, swaps the least recently shown pictures for ones that decode again when wanted.
 */
#include "platform/ui/ImageView.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Damage.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ui {

namespace {

// The views that hold a picture that can be decoded again, with the last pass that found each of
// them shown (main thread only).
struct PictureHolder {
    // Weak, so the list never keeps a view alive; a dead view's entry goes at the start of the
    // next pass.
    std::weak_ptr<ImageView> view;
    std::uint64_t lastShown = 0;
};

struct PictureList {
    std::vector<PictureHolder> holders;
    std::uint64_t passes = 0;
    std::size_t budget = ImageView::kDefaultHiddenPicturesBudget;
};

PictureList& pictureList()
{
    // Allocated once and never destroyed, so it stays usable while other statics are torn down at
    // exit.
    static auto* list = new PictureList;
    return *list;
}

// In the window, not hidden, and some of it inside the window and every clipping view around it
// (a row scrolled out of sight is in the window still, but outside its scroll view).
bool isShown(const View& view)
{
    const Window* window = view.window();
    if (!window || view.isHidden())
        return false;
    const gfx::Rect place = view.frameInWindow();
    if (!place.intersects(window->bounds()))
        return false;
    for (auto ancestor = view.superview(); ancestor; ancestor = ancestor->superview()) {
        if (ancestor->isHidden())
            return false;
        // With a clipping scroll view ending at y = 600 in a window 800 high, a row at y = 700
        // passes the window test but is ruled out here.
        if (ancestor->clipsToBounds() && !place.intersects(ancestor->frameInWindow()))
            return false;
    }
    return true;
}

} // namespace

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
    // The size is read before the move below empties `image`.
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
    // A view enters the list once and stays for its lifetime, whatever images follow. If no
    // shared_ptr owns it yet, lock() gives null and the flag stays false, so a later change of
    // image tries again. The current pass number makes a new entry count as just shown.
    if (!m_keptInPictureList && m_image && m_image->canBeDecodedAgain()) {
        if (auto self = std::static_pointer_cast<ImageView>(weak_from_this().lock())) {
            m_keptInPictureList = true;
            pictureList().holders.push_back({ self, pictureList().passes });
        }
    }
}

std::size_t ImageView::letGoOfPicturesNotShown()
{
    auto& list = pictureList();
    const std::uint64_t pass = ++list.passes;
    // The loops below dereference lock() unchecked, which relies on expired views being removed
    // here.
    std::erase_if(list.holders, [](const PictureHolder& holder) { return holder.view.expired(); });
    // Each decoded picture: whether a view shows it, when one last did, what its pixels take.
    struct Picture {
        std::shared_ptr<gfx::Image> image;
        bool shown = false;
        std::uint64_t lastShown = 0;
        std::size_t bytes = 0;
    };
    std::vector<Picture> pictures;
    std::unordered_map<const gfx::Image*, std::size_t> indexOf;
    for (auto& holder : list.holders) {
        auto view = holder.view.lock();
        const auto& image = view->m_image;
        if (!image || !image->isDecoded())
            continue;
        const bool shown = isShown(*view);
        if (shown)
            holder.lastShown = pass;
        // Views sharing one image are merged by its address, so its bytes count once; one visible
        // view is enough to keep it, and the latest stamp of its holders decides its age.
        auto [found, added] = indexOf.try_emplace(image.get(), pictures.size());
        if (added)
            pictures.push_back({ image, shown, holder.lastShown, image->decodedBytes() });
        auto& picture = pictures[found->second];
        picture.shown = picture.shown || shown;
        picture.lastShown = std::max(picture.lastShown, holder.lastShown);
    }
    std::erase_if(pictures, [](const Picture& picture) { return picture.shown; });
    std::size_t kept = 0;
    for (const auto& picture : pictures)
        kept += picture.bytes;
    // Only hidden pictures count against the budget; those on screen were removed above, however
    // large they are.
    if (kept <= list.budget)
        return 0;
    // Longest unseen first. With a 2 MiB budget and three hidden pictures of 1 MiB, the first is
    // let go, `kept` falls from 3 to 2 MiB, the loop stops and 1 MiB is returned.
    std::sort(pictures.begin(), pictures.end(), [](const Picture& a, const Picture& b) { return a.lastShown < b.lastShown; });
    std::unordered_map<const gfx::Image*, std::shared_ptr<gfx::Image>> replacements;
    std::size_t letGo = 0;
    for (const auto& picture : pictures) {
        if (kept <= list.budget)
            break;
        // Made once per picture, so views that shared the old image share the new one too.
        // `pictures` still holds the old images, which keeps the addresses used as keys valid
        // until the swap is done.
        replacements[picture.image.get()] = picture.image->imageDecodedAgainWhenWanted();
        kept -= picture.bytes;
        letGo += picture.bytes;
    }
    // The same picture, the same size: nothing to draw again, nothing to lay out again.
    for (auto& holder : list.holders) {
        auto view = holder.view.lock();
        if (auto found = replacements.find(view->m_image.get()); view->m_image && found != replacements.end())
            view->m_image = found->second;
    }
    return letGo;
}

std::size_t ImageView::hiddenPicturesBudget()
{
    return pictureList().budget;
}

std::size_t ImageView::setHiddenPicturesBudget(std::size_t bytes)
{
    // Takes effect at the next pass; nothing is let go here.
    return std::exchange(pictureList().budget, bytes);
}

void ImageView::setAnimationImages(std::vector<std::shared_ptr<gfx::Image>> images)
{
    setNeedsDisplay();
    m_animationImages = std::move(images);
    // An empty list ends the animation, while a new non-empty list keeps the start time and so
    // plays on from the same moment.
    if (m_animationImages.empty())
        m_animationStart.reset();
}

double ImageView::passDuration() const
{
    if (m_animationDuration > 0)
        return m_animationDuration;
    // Twelve frames without a set duration take 12 / 30 = 0.4 s.
    return static_cast<double>(m_animationImages.size()) / 30.0;
}

void ImageView::startAnimating()
{
    if (m_animationImages.empty())
        return;
    setNeedsDisplay();
    // Calling this during an animation starts it over from the first frame.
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
    // A finite animation ends by the clock alone, with the start time left set: three passes of
    // 0.4 s stop counting as animating once 1.2 s have gone by.
    return elapsed < passDuration() * m_animationRepeatCount;
}

std::shared_ptr<gfx::Image> ImageView::displayedImage() const
{
    if (isAnimating()) {
        double pass = passDuration();
        double elapsed = fnd::toSeconds(fnd::RunLoop::main().now() - *m_animationStart);
        double phase = pass > 0 ? std::fmod(elapsed, pass) / pass : 0;
        auto count = m_animationImages.size();
        // Twelve frames in 0.4 s, 0.5 s after the start: 0.1 s into the second pass is phase 0.25,
        // so index 3. The min keeps rounding from reaching `count`, and isAnimating has already
        // ensured that there is at least one frame.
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
    // The offered size is ignored. The plain image decides, or else the first frame; the
    // highlighted image has no say, so highlighting never changes the size.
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
