#include "home/CRVNEffectFactory.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"

namespace {
constexpr const char* kFlareIdentifier = "Flare";
}

void CRVNEffect::loadEffectWithPrefix(const std::string& prefix, int numberOfFrames)
{
    std::vector<std::shared_ptr<gfx::Image>> frames;
    for (int i = 0; i < numberOfFrames; ++i) {
        auto name = fnd::format("%@%05d", prefix, i);
        // Named images are decoded when loaded, so the frames are ready to show.
        if (auto image = gfx::Image::imageNamed(name))
            frames.push_back(std::move(image));
        else
            fnd::logMessage("Effect frame " + name + " is missing");
    }
    m_effectArray = std::move(frames);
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
