// A resource the sign-in service can have authorized by the viewer's TV provider: a playable item
// named by its id, title, type, rating scheme, rating and stream URL. Every value may be absent.
// The authorization reads the id, the title and the rating (CRVNAuth::authorizeResource).
#pragma once

#include <optional>
#include <string>

class CRVNAuthResourceProtocol {
public:
    virtual ~CRVNAuthResourceProtocol() = default;

    virtual std::optional<std::string> item_id() const = 0;
    virtual void setItem_id(std::optional<std::string> value) = 0;
    virtual std::optional<std::string> title() const = 0;
    virtual void setTitle(std::optional<std::string> value) = 0;
    virtual std::optional<std::string> type() const = 0;
    virtual void setType(std::optional<std::string> value) = 0;
    virtual std::optional<std::string> urn() const = 0;
    virtual void setUrn(std::optional<std::string> value) = 0;
    virtual std::optional<std::string> rating() const = 0;
    virtual void setRating(std::optional<std::string> value) = 0;
    virtual std::optional<std::string> assetURL() const = 0;
    virtual void setAssetURL(std::optional<std::string> value) = 0;
};
