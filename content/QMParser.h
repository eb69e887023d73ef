// The one place where values of the content server's JSON replies become model fields. Three families of
// stateless operations:
// - value checks turn one JSON value into a field of a fixed type and never fail: a missing key, a null or
//   a value of the wrong kind gives the neutral value (empty string, 0, false, no URL);
// - array factories turn a JSON array into model objects, skipping elements that are not objects and
//   keeping the order of the rest; anything other than an array gives an empty list;
// - content factories pick the model class of a wrapped feed entry or of a social item from its "type".
// An item whose own identifiers are longer than any identifier is (fnd::oversizedIdentifier) is
// malformed: the factories refuse it, as they refuse an element that is no object, and log why.
// Nothing else here throws, logs or reports: whether a whole reply is usable is the caller's decision.
#pragma once

#include "content/QMForward.h"
#include "platform/foundation/URL.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QMParser {
public:
    QMParser() = delete;

    // The value under the key, or a null value when the object has no such key or is not an object.
    // The checks read an absent key and a null alike.
    static const nlohmann::json& valueForKey(const nlohmann::json& object, std::string_view key);
    static bool hasKey(const nlohmann::json& object, std::string_view key);

    // Value checks.
    // A string unchanged; numbers and booleans in their text form ("12", "3.5", "1"); "" otherwise.
    static std::string NSStringConsistencyCheck(const nlohmann::json& value);
    // A number's integer part, a string's leading integer, a boolean's 1 or 0; 0 otherwise.
    static int64_t NSIntegerConsistencyCheck(const nlohmann::json& value);
    // The floating reading of a number, numeric text or boolean; 0 otherwise.
    static float floatConsistencyCheck(const nlohmann::json& value);
    // A number other than 0; a string whose first non-blank character is Y, y, T, t or 1 to 9.
    static bool booleanConsistencyCheck(const nlohmann::json& value);
    // A string, its characters that a URL does not allow percent-escaped, parsed as a URL; answered only
    // when it has a scheme and a host, or is a telephone or mail address ("tel:", "mailto:", any
    // letter case) with something after the scheme.
    static std::optional<fnd::URL> NSURLConsistencyCheck(const nlohmann::json& value);

    // Array factories.
    static std::vector<std::shared_ptr<QMFeed>> parseFeedsFromArray(const nlohmann::json& array);
    static std::vector<std::shared_ptr<QMFeedItem>> parseFeedItemsFromArray(const nlohmann::json& array);
    static std::vector<std::shared_ptr<QMVideo>> parseVideosFromArray(const nlohmann::json& array);
    static std::vector<std::shared_ptr<QMSeason>> parseSeasonsFromArray(const nlohmann::json& array);
    static std::vector<std::shared_ptr<QMShow>> parseShowsFromArray(const nlohmann::json& array);
    static std::vector<std::shared_ptr<QMMovie>> parseMoviesFromArray(const nlohmann::json& array);
    static std::vector<std::shared_ptr<QMGalleryItem>> parseGalleryItemsFromArray(const nlohmann::json& array);
    static std::vector<std::shared_ptr<QMGleamwortItem>> parseGleamwortItemsFromArray(const nlohmann::json& array);
    // Elements whose wrapper or social item resolves to no item are left out.
    static std::vector<std::shared_ptr<QMContent>> parseContentItemsFromArray(const nlohmann::json& array);
    static std::vector<std::shared_ptr<QMContent>> parseSocialItemsFromArray(const nlohmann::json& array);

    // Content factories.
    // A wrapped entry {"type", "content", "feature_image", "display_label"}: a show, movie, collection or
    // episode ("Show", "Movie", "Collection", "Episode" exactly) or a promotion ("promo" in any letter
    // case) built from "content", carrying the wrapper's feature image and display label.
    static std::shared_ptr<QMContent> parseContentFromDictionary(const nlohmann::json& dictionary);
    // A social item: a promotion, tweet, Instagram post, gallery or Gleamwort list ("promo", "tweet",
    // "instagram", "gallery", "gleamwort" exactly) built from the whole object.
    static std::shared_ptr<QMContent> parseSocialContentFromDictionary(const nlohmann::json& dictionary);

    // Whether the object's own identifiers fit their bound; when not, the item is refused and the
    // log says why. True for a value that is no object.
    static bool identifiersFit(const nlohmann::json& object);

    // For the model classes: a visual asset built from the value when it is an object, nothing otherwise.
    static std::shared_ptr<QMVisualAsset> visualAssetFromValue(const nlohmann::json& value);
    // For the model classes: a T built from the value when it is an object with identifiers that fit
    // (and the nesting limit below is not reached), nothing otherwise.
    template<typename T>
    static std::shared_ptr<T> objectFromValue(const nlohmann::json& value)
    {
        if (!value.is_object() || !identifiersFit(value))
            return nullptr;
        NestingScope scope;
        return scope.allowed() ? std::make_shared<T>(value) : nullptr;
    }

    // Items nest items (collections of collections, shows with promoted videos, ...). Real replies nest
    // a few levels; beyond kMaxNestingDepth nested items are left out, so that a hostile or broken reply
    // cannot exhaust the stack while the model is built or released.
    static constexpr int kMaxNestingDepth = 64;
    class NestingScope {
    public:
        NestingScope();
        ~NestingScope();
        NestingScope(const NestingScope&) = delete;
        NestingScope& operator=(const NestingScope&) = delete;
        bool allowed() const;
    };
};
