/*
 * Fills the fields shared by all content from JSON or from a menu row, and answers questions that
 * depend on the concrete class. The type code drives the locked-content check: contentType() is
 * virtual, so the base method can pick the right cast for the object it is called on. Menu rows
 * yield sparse items with an id, a name and an endpoint, whereas JSON construction also reads
 * images and the social feed.
 */
#include "content/QMContent.h"

#include "content/QMCollection.h"
#include "content/QMEpisode.h"
#include "content/QMGleamwort.h"
#include "content/QMMenuItem.h"
#include "content/QMMovie.h"
#include "content/QMParser.h"
#include "content/QMPromo.h"
#include "content/QMShow.h"
#include "content/QMVideo.h"

#include <algorithm>
#include <typeinfo>

QMContent::QMContent() = default;
QMContent::~QMContent() = default;

QMContent::QMContent(const nlohmann::json& dictionary)
{
    if (!dictionary.is_object())
        return;
    auto text = [&](std::string_view key) { return QMParser::NSStringConsistencyCheck(QMParser::valueForKey(dictionary, key)); };
    m_id = text("id");
    m_migration = text("migration");
    m_name = text("name");
    m_api_endpoint = text("api_endpoint");
    // Text, a number or a truth value reads as a description; anything else counts as none.
    const auto& description = QMParser::valueForKey(dictionary, "description");
    m_hasDescription = description.is_string() || description.is_number() || description.is_boolean();
    m_description = QMParser::NSStringConsistencyCheck(description);
    m_tuneIn = text("tunein");
    m_deeplinkUrl = text("deep_link");
    m_poster_phone = QMParser::visualAssetFromValue(QMParser::valueForKey(dictionary, "poster_phone_image"));
    m_poster_tablet = QMParser::visualAssetFromValue(QMParser::valueForKey(dictionary, "poster_tablet_image"));
    m_thumbnail = QMParser::visualAssetFromValue(QMParser::valueForKey(dictionary, "thumbnail"));
    m_socialItems = QMParser::parseSocialItemsFromArray(QMParser::valueForKey(dictionary, "social_feed"));
    // The wrapped-content factory fills these from the wrapper afterwards.
    m_featureImage = nullptr;
    m_displayLabel.clear();
}

std::shared_ptr<QMContent> QMContent::contentWithMenuItem(const QMMenuItem& menuItem)
{
    const std::string& linkType = menuItem.linkType();
    std::shared_ptr<QMContent> content;
    if (linkType == "Show") {
        auto show = std::make_shared<QMShow>();
        // The partner id is set through the concrete pointer, before it becomes a plain QMContent,
        // because the base has no such setter.
        show->setPartner_api_id(menuItem.partnerApiId());
        content = show;
    } else if (linkType == "Movie") {
        auto movie = std::make_shared<QMMovie>();
        movie->setPartner_api_id(menuItem.partnerApiId());
        content = movie;
    } else if (linkType == "Collection") {
        content = std::make_shared<QMCollection>();
    } else if (linkType == "Episode") {
        content = std::make_shared<QMEpisode>();
    } else if (linkType == "promo") {
        content = std::make_shared<QMPromo>();
    } else {
        return nullptr;
    }
    content->set_id(menuItem._id());
    content->setName(menuItem.name());
    content->setApi_endpoint(menuItem.linkUrl());
    return content;
}

QMContentType QMContent::contentType() const
{
    return QMContentType::Other;
}

bool QMContent::hasLockedContent() const
{
    // The type code names the exact class, so the casts below cannot miss.
    switch (contentType()) {
    case QMContentType::Collection:
        // A collection answers by its items, and its own access level plays no part. Inside a
        // parent collection the opposite holds: there numberOfLockedItems() reads only the nested
        // collection's own level.
        return static_cast<const QMCollection&>(*this).numberOfLockedItems() > 0;
    case QMContentType::Movie:
    case QMContentType::Video:
        // Movies share this branch because QMMovie derives from QMVideo, and the level is read
        // through that base.
        return static_cast<const QMVideo&>(*this).accessLevel() == "1";
    case QMContentType::Episode: {
        const auto& video = static_cast<const QMEpisode&>(*this).video();
        return video && video->accessLevel() == "1";
    }
    case QMContentType::Show:
        return static_cast<const QMShow&>(*this).lockedEpisodes() > 0;
    default:
        return false;
    }
}

void QMContent::moveGleamwortToLast()
{
    // dynamic_cast gives null for a null entry, so empty pointers in the list are passed over.
    auto it = std::find_if(m_socialItems.begin(), m_socialItems.end(),
        [](const std::shared_ptr<QMContent>& item) { return dynamic_cast<const QMGleamwort*>(item.get()) != nullptr; });
    if (it == m_socialItems.end())
        return;
    // Rotating by one shifts the later items left and puts the found one last: with the match at
    // index 1 of four, the order 0, 1, 2, 3 becomes 0, 2, 3, 1. A match already at the end stays
    // put.
    std::rotate(it, it + 1, m_socialItems.end());
}
