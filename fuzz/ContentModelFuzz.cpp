// Feeds arbitrary bytes, read as JSON text, to the model reader: the value checks, the array and content
// factories and every content class, then asks the built items their derived answers. Any crash,
// sanitizer report or exception escaping the reader is a fault.
#include "content/QMCollection.h"
#include "content/QMContent.h"
#include "content/QMEpisode.h"
#include "content/QMFeed.h"
#include "content/QMFeedItem.h"
#include "content/QMMenuItem.h"
#include "content/QMMovie.h"
#include "content/QMParser.h"
#include "content/QMSeason.h"
#include "content/QMShow.h"
#include "content/QMThumbnail.h"
#include "content/QMVideo.h"
#include "content/QMVisualAsset.h"

#include <cstddef>
#include <cstdint>

namespace {

// Calls are made for their side effects and the results dropped, so a fault shows only as a crash,
// a sanitizer report or an escaping exception. Null is accepted, which lets callers pass a
// factory's result straight in.
void exercise(const std::shared_ptr<QMContent>& content)
{
    if (!content)
        return;
    (void)content->contentType();
    (void)content->hasLockedContent();
    // This changes the item itself, as the const covers only the pointer, so the calls below see
    // the item after the move.
    content->moveGleamwortToLast();
    // A failed cast gives null, so an item of another class skips the block.
    if (auto video = std::dynamic_pointer_cast<QMVideo>(content))
        (void)video->formatedDurationString();
    if (auto show = std::dynamic_pointer_cast<QMShow>(content)) {
        (void)show->filteredEpisodesArray();
        (void)show->numberOfEpisodes();
    }
    // Each image is asked for an ordinary size and for a width of 1e300, which is finite as a
    // double but beyond the range of float and of the integer types, so an unchecked narrowing
    // would be undefined behaviour.
    for (const auto& asset : { content->poster_phone(), content->poster_tablet(), content->thumbnail(), content->featureImage() }) {
        if (!asset)
            continue;
        (void)asset->imageURL();
        (void)asset->assetURLForContainerSize({ 180, 100 });
        (void)asset->assetURLForContainerSize({ 1e300, 1 });
    }
}

// The value goes to every reader whatever its JSON kind, so the array readers also meet objects,
// numbers and null. Nothing is caught here, so an exception ends the run.
void readValue(const nlohmann::json& value)
{
    (void)QMParser::NSStringConsistencyCheck(value);
    (void)QMParser::NSIntegerConsistencyCheck(value);
    (void)QMParser::floatConsistencyCheck(value);
    (void)QMParser::booleanConsistencyCheck(value);
    (void)QMParser::NSURLConsistencyCheck(value);

    for (const auto& item : QMParser::parseContentItemsFromArray(value))
        exercise(item);
    for (const auto& item : QMParser::parseSocialItemsFromArray(value))
        exercise(item);
    // Feeds are dereferenced unchecked, so a null entry would crash here, while null contents are
    // skipped by exercise.
    for (const auto& feed : QMParser::parseFeedsFromArray(value))
        for (const auto& content : feed->contentArray())
            exercise(content);
    for (const auto& show : QMParser::parseShowsFromArray(value))
        exercise(show);
    for (const auto& movie : QMParser::parseMoviesFromArray(value))
        exercise(movie);
    (void)QMParser::parseSeasonsFromArray(value);
    (void)QMParser::parseGalleryItemsFromArray(value);
    (void)QMParser::parseGleamwortItemsFromArray(value);

    exercise(QMParser::parseContentFromDictionary(value));
    exercise(QMParser::parseSocialContentFromDictionary(value));
    // Built directly, each class meets the value whatever type a factory would have picked for it.
    exercise(std::make_shared<QMContent>(value));
    exercise(std::make_shared<QMShow>(value));
    exercise(std::make_shared<QMEpisode>(value));
    exercise(std::make_shared<QMMovie>(value));
    exercise(std::make_shared<QMCollection>(value));
    (void)QMSeason(value);
    (void)QMThumbnail(value).imageURL();
    (void)QMFeedItem(value);
    (void)QMContent::contentWithMenuItem(QMMenuItem(value));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // With exceptions off, malformed or empty input gives a discarded value, which must be turned
    // away before any reader sees it.
    auto value = nlohmann::json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded())
        return 0;
    readValue(value);
    // Members one level down, so that a reply's lists and wrapped entries are reached too.
    if (value.is_object() || value.is_array()) {
        // For {"items":[{"id":1}]} the whole object is read first, then the array; the inner
        // object is reached only through the array readers.
        for (const auto& member : value)
            readValue(member);
    }
    return 0;
}
