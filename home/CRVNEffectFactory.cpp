#include "home/CRVNEffectFactory.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/WorkQueue.h"
#include "platform/graphics/Image.h"

#include <condition_variable>
#include <mutex>

namespace {
constexpr const char* kFlareIdentifier = "Flare";
}

// The frames of one effect, shared with the worker that decodes them.
struct CRVNEffect::Frames {
    enum class State { Waiting, Decoding, Ready };

    std::vector<std::string> names;
    mutable std::mutex mutex;
    mutable std::condition_variable ready;
    State state = State::Waiting;
    std::vector<std::shared_ptr<gfx::Image>> images;

    // Decodes the frames unless another thread has begun; answers once they are ready either way.
    void decode()
    {
        {
            std::unique_lock lock(mutex);
            if (state != State::Waiting) {
                ready.wait(lock, [this] { return state == State::Ready; });
                return;
            }
            state = State::Decoding;
        }
        std::vector<std::shared_ptr<gfx::Image>> decoded;
        decoded.reserve(names.size());
        for (const auto& name : names) {
            if (auto image = gfx::Image::imageNamed(name))
                decoded.push_back(CRVNEffect::decodedImageWithImage(image));
            else
                fnd::logMessage("Effect frame " + name + " is missing");
        }
        std::lock_guard lock(mutex);
        images = std::move(decoded);
        state = State::Ready;
        ready.notify_all();
    }
};

void CRVNEffect::loadEffectWithPrefix(const std::string& prefix, int numberOfFrames)
{
    auto frames = std::make_shared<Frames>();
    for (int i = 0; i < numberOfFrames; ++i)
        frames->names.push_back(fnd::format("%@%05d", prefix, i));
    m_frames = frames;
    // Decoding (most of the launch's own work otherwise) runs beside the launch; the frames are
    // ready long before the first show page plays them.
    fnd::WorkQueue::highPriority().async([frames] { frames->decode(); });
}

const std::vector<std::shared_ptr<gfx::Image>>& CRVNEffect::effectArray() const
{
    static const std::vector<std::shared_ptr<gfx::Image>> none;
    if (!m_frames)
        return none;
    m_frames->decode();
    return m_frames->images;
}

bool CRVNEffect::isLoaded() const
{
    if (!m_frames)
        return true;
    std::lock_guard lock(m_frames->mutex);
    return m_frames->state == Frames::State::Ready;
}

std::shared_ptr<gfx::Image> CRVNEffect::decodedImageWithImage(const std::shared_ptr<gfx::Image>& image)
{
    if (!image)
        return nullptr;
    // Sized in points by the source's pixels, holding those pixels one to a point: drawing them at the
    // screen's scale would only double each pixel (four times the memory, nothing more to see), and
    // the view scales the frame to its own size as it draws anyway.
    return image->imageWithScale(1);
}

CRVNEffectFlare::CRVNEffectFlare()
{
    loadEffectWithPrefix("flare_", 16);
    setFrameRate(kFrameRate);
}

CRVNEffectFactory& CRVNEffectFactory::sharedFactory()
{
    static CRVNEffectFactory factory;
    return factory;
}

std::shared_ptr<CRVNEffect> CRVNEffectFactory::getEffect(CRVNEffectType type)
{
    if (type != CRVNEffectType::Flare)
        return nullptr;
    if (auto effect = findEffectWithIdentifier(kFlareIdentifier))
        return effect;
    auto effect = std::make_shared<CRVNEffectFlare>();
    addEffect(effect, kFlareIdentifier);
    return effect;
}

void CRVNEffectFactory::loadAllEffects() { getEffect(CRVNEffectType::Flare); }

std::shared_ptr<CRVNEffect> CRVNEffectFactory::findEffectWithIdentifier(const std::string& identifier) const
{
    auto found = m_effectsDictionary.find(identifier);
    return found == m_effectsDictionary.end() ? nullptr : found->second;
}

void CRVNEffectFactory::addEffect(std::shared_ptr<CRVNEffect> effect, const std::string& identifier)
{
    m_effectsDictionary[identifier] = std::move(effect);
}
