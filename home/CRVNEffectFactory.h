// Frame-sequence effects (the flare), built once and kept by the shared factory. The launch preloads
// them (loadAllEffects) so that their frames are decoded before their first use: building an effect
// starts decoding its frames on a worker queue and returns at once, and the frames are handed out
// decoded (waiting for the worker if it has not finished, or decoding on the caller's thread if it has
// not begun).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace gfx {
class Image;
}

// A sequence of frames shown at a fixed rate.
class CRVNEffect {
public:
    virtual ~CRVNEffect() = default;

    // The decoded frames; the first call may wait for the decoding to finish.
    const std::vector<std::shared_ptr<gfx::Image>>& effectArray() const;
    // Whether the frames are decoded already (effectArray() would not wait).
    bool isLoaded() const;
    double frameRate() const { return m_frameRate; }
    // Seconds for the whole sequence: frameRate for each frame.
    double effectDuration() const { return m_frameRate * static_cast<double>(effectArray().size()); }

    // The image with its pixels decoded (they are ready before it is first shown), sized in points by
    // the source's size in pixels: one pixel a point, the source's pixels shared. Nothing for no image.
    static std::shared_ptr<gfx::Image> decodedImageWithImage(const std::shared_ptr<gfx::Image>& image);

protected:
    // Frames "<prefix>00000" up to n − 1, named resources; a frame that is not there is left out
    // (and logged). Decoding starts on a worker queue.
    void loadEffectWithPrefix(const std::string& prefix, int numberOfFrames);
    void setFrameRate(double seconds) { m_frameRate = seconds; }

private:
    struct Frames;
    std::shared_ptr<Frames> m_frames;
    double m_frameRate = 0;
};

// The flare: "flare_00000" to "flare_00015" at 0.04 s a frame.
class CRVNEffectFlare : public CRVNEffect {
public:
    static constexpr float kFrameRate = 0.04f;
    CRVNEffectFlare();
};

enum class CRVNEffectType { Flare = 0 };

class CRVNEffectFactory {
public:
    static CRVNEffectFactory& sharedFactory();

    // The effect of that type, built and registered on first use; none for an unknown type.
    std::shared_ptr<CRVNEffect> getEffect(CRVNEffectType type);
    // Builds every effect ahead of its first use.
    void loadAllEffects();

    std::shared_ptr<CRVNEffect> findEffectWithIdentifier(const std::string& identifier) const;
    void addEffect(std::shared_ptr<CRVNEffect> effect, const std::string& identifier);

private:
    CRVNEffectFactory() = default;

    std::map<std::string, std::shared_ptr<CRVNEffect>> m_effectsDictionary;
};
