#include "home/CRVNEffectFactory.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"

namespace {
constexpr const char* kFlareIdentifier = "Flare";
}

void CRVNEffect::loadEffectWithPrefix(const std::string& prefix, int numberOfFrames)
{
    std::vector<std::shared_ptr<gfx::Image>> frames;
    for (int i = 0; i < numberOfFrames; ++i) {
        auto name = fnd::format("%@%05d", prefix, i);
        if (auto image = gfx::Image::imageNamed(name))
            frames.push_back(decodedImageWithImage(image));
        else
            fnd::logMessage("Effect frame " + name + " is missing");
    }
    m_effectArray = std::move(frames);
}

std::shared_ptr<gfx::Image> CRVNEffect::decodedImageWithImage(const std::shared_ptr<gfx::Image>& image)
{
    if (!image)
        return nullptr;
    gfx::Size size { static_cast<double>(image->pixelWidth()), static_cast<double>(image->pixelHeight()) };
    gfx::ImageContext context(size, /*opaque=*/false, /*scale=*/0);
    context.context().drawImage(*image, { 0, 0, size.width, size.height });
    return context.image();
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
