#include "platform/av/URLAsset.h"

#include "platform/av/StreamRequests.h"
#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <cmath>

namespace av {

namespace {

bool isKnownKey(std::string_view key) { return key == "tracks" || key == "playable"; }

} // namespace

std::shared_ptr<URLAsset> URLAsset::assetWithURL(std::string url) { return std::make_shared<URLAsset>(std::move(url)); }

URLAsset::URLAsset(std::string url)
    : m_url(std::move(url))
{
}

void URLAsset::loadValuesAsynchronously(std::vector<std::string> keys, std::function<void()> completion)
{
    (void)keys; // every key this asset knows loads together; unknown ones answer Failed
    if (m_state == State::Done) {
        if (completion)
            fnd::RunLoop::main().post(std::move(completion));
        return;
    }
    if (completion)
        m_waiting.push_back(std::move(completion));
    if (m_state == State::Idle)
        start();
}

void URLAsset::start()
{
    m_state = State::Loading;
    auto self = shared_from_this(); // the asset lives until its load has answered
    fetchStreamResource(m_url, [self](fnd::Result<std::string> body) {
        if (!body.ok())
            return self->finish(body.error());
        auto playlist = HlsPlaylist::parse(body.value(), self->m_url);
        if (!playlist.ok())
            return self->finish(playlist.error());
        if (!playlist.value().isMaster()) {
            self->m_mediaURL = self->m_url;
            self->m_media = std::move(playlist).value();
            return self->finish(std::nullopt);
        }
        self->m_master = std::move(playlist).value();
        if (self->m_master->variants().empty())
            return self->finish(fnd::Error::withDescription(kHlsErrorDomain, kHlsErrorMalformed, "The master playlist lists no variant"));
        self->m_mediaURL = self->m_master->variants().front().uri;
        fetchStreamResource(self->m_mediaURL, [self](fnd::Result<std::string> media) {
            if (!media.ok())
                return self->finish(media.error());
            auto parsed = HlsPlaylist::parse(media.value(), self->m_mediaURL);
            if (!parsed.ok())
                return self->finish(parsed.error());
            if (parsed.value().isMaster())
                return self->finish(fnd::Error::withDescription(kHlsErrorDomain, kHlsErrorMalformed, "A variant of the master playlist is a master playlist"));
            self->m_media = std::move(parsed).value();
            self->finish(std::nullopt);
        });
    });
}

void URLAsset::finish(std::optional<fnd::Error> error)
{
    m_error = std::move(error);
    if (m_error)
        m_media.reset();
    m_state = State::Done;
    for (auto& completion : std::exchange(m_waiting, {}))
        completion();
}

KeyValueStatus URLAsset::statusOfValueForKey(std::string_view key, fnd::Error* error) const
{
    if (!isKnownKey(key)) {
        if (error)
            *error = fnd::Error::withDescription("AVFoundationErrorDomain", -11800, "The operation could not be completed");
        return KeyValueStatus::Failed;
    }
    switch (m_state) {
    case State::Idle:
        return KeyValueStatus::Unknown;
    case State::Loading:
        return KeyValueStatus::Loading;
    case State::Done:
        break;
    }
    if (m_error) {
        if (error)
            *error = *m_error;
        return KeyValueStatus::Failed;
    }
    return KeyValueStatus::Loaded;
}

Time URLAsset::duration() const
{
    if (!m_media)
        return Time::invalid();
    if (!m_media->hasEndList())
        return Time::indefiniteTime();
    return Time::withSeconds(m_media->duration(), 1000);
}

std::vector<HlsVariant> URLAsset::variants() const
{
    if (m_master) {
        auto variants = m_master->variants();
        std::stable_sort(variants.begin(), variants.end(), [](const HlsVariant& a, const HlsVariant& b) { return a.bandwidth < b.bandwidth; });
        return variants;
    }
    if (m_media) {
        HlsVariant only;
        only.uri = m_mediaURL;
        return { only };
    }
    return {};
}

} // namespace av
