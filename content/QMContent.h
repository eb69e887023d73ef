// The base of every catalogue entry (shows, videos, episodes, movies, collections) and of every feed-item
// kind: the id, names, endpoint, images and social feed that all of them carry, plus the type code that
// screens switch on. Items are built once from a content-server JSON object and then shared read-only;
// construction never fails, every field going through QMParser's value checks.
#pragma once

#include "content/QMForward.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The type code of a content item, decided by its exact class (1 and 8 are never produced).
enum class QMContentType : int64_t {
    Promo = 0,
    Collection = 2,
    Movie = 3,
    Episode = 4,
    Gallery = 5,
    Instagram = 6,
    Tweet = 7,
    Show = 9,
    Video = 10,
    Gleamwort = 11,
    GleamwortItem = 12,
    Other = 13,
};

class QMContent {
public:
    // An item with every field empty.
    QMContent();
    // An item read from a JSON object; anything other than an object leaves every field empty.
    explicit QMContent(const nlohmann::json& dictionary);
    virtual ~QMContent();

    QMContent(const QMContent&) = default;
    QMContent& operator=(const QMContent&) = default;

    // A new, otherwise empty item for a navigation-menu row, chosen by the row's link type ("Show",
    // "Movie", "Collection", "Episode", "promo"; exact comparison); nothing for any other link type.
    static std::shared_ptr<QMContent> contentWithMenuItem(const QMMenuItem& menuItem);

    // The type code of the receiver's exact class: a subclass that does not declare its own code
    // answers Other, as QMContent itself does.
    virtual QMContentType contentType() const;
    // Whether the item holds content behind TV-provider sign-in, by its type code.
    bool hasLockedContent() const;
    // Moves the first Gleamwort list of socialItems to the end, the others keeping their order.
    void moveGleamwortToLast();

    const std::string& _id() const { return m_id; }
    void set_id(std::string value) { m_id = std::move(value); }
    const std::string& migration() const { return m_migration; }
    void setMigration(std::string value) { m_migration = std::move(value); }
    const std::string& name() const { return m_name; }
    void setName(std::string value) { m_name = std::move(value); }
    // Path of the item's own content-server reply.
    const std::string& api_endpoint() const { return m_api_endpoint; }
    void setApi_endpoint(std::string value) { m_api_endpoint = std::move(value); }
    // The description ("" when the reply had none, or none that reads as text).
    const std::string& _description() const { return m_description; }
    void set_description(std::string value)
    {
        m_description = std::move(value);
        m_hasDescription = true;
    }
    // Whether a description was given at all: an empty one was, a missing one was not.
    bool hasDescription() const { return m_hasDescription; }
    // The tune-in text shown on show pages.
    const std::string& tuneIn() const { return m_tuneIn; }
    void setTuneIn(std::string value) { m_tuneIn = std::move(value); }
    // The "deep_link" text as the reply has it.
    const std::string& deeplinkUrl() const { return m_deeplinkUrl; }
    void setDeeplinkUrl(std::string value) { m_deeplinkUrl = std::move(value); }

    const std::shared_ptr<QMVisualAsset>& poster_phone() const { return m_poster_phone; }
    void setPoster_phone(std::shared_ptr<QMVisualAsset> value) { m_poster_phone = std::move(value); }
    const std::shared_ptr<QMVisualAsset>& poster_tablet() const { return m_poster_tablet; }
    void setPoster_tablet(std::shared_ptr<QMVisualAsset> value) { m_poster_tablet = std::move(value); }
    const std::shared_ptr<QMVisualAsset>& thumbnail() const { return m_thumbnail; }
    void setThumbnail(std::shared_ptr<QMVisualAsset> value) { m_thumbnail = std::move(value); }

    // The feed-item kinds of the item's social feed, in reply order.
    const std::vector<std::shared_ptr<QMContent>>& socialItems() const { return m_socialItems; }
    void setSocialItems(std::vector<std::shared_ptr<QMContent>> value) { m_socialItems = std::move(value); }

    // Set from the wrapper of a feed entry or collection item; empty after construction.
    const std::shared_ptr<QMVisualAsset>& featureImage() const { return m_featureImage; }
    void setFeatureImage(std::shared_ptr<QMVisualAsset> value) { m_featureImage = std::move(value); }
    const std::string& displayLabel() const { return m_displayLabel; }
    void setDisplayLabel(std::string value) { m_displayLabel = std::move(value); }

private:
    std::string m_id;
    std::string m_migration;
    std::string m_name;
    std::string m_api_endpoint;
    std::string m_description;
    bool m_hasDescription = false;
    std::string m_tuneIn;
    std::string m_deeplinkUrl;
    std::shared_ptr<QMVisualAsset> m_poster_phone;
    std::shared_ptr<QMVisualAsset> m_poster_tablet;
    std::shared_ptr<QMVisualAsset> m_thumbnail;
    std::vector<std::shared_ptr<QMContent>> m_socialItems;
    std::shared_ptr<QMVisualAsset> m_featureImage;
    std::string m_displayLabel;
};
