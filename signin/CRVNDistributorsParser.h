// Reads the video platform's provider-list reply (XML, read by the XML-to-dictionary parser) into a
// CRVNDistributorsModel: a root element "distributors" with repeated "distributor" elements, each
// with the attributes "id", "fwid" and "tier" and the elements "name", "link" (its text the
// provider's web address) and "thumbnails" (repeated "thumbnail" elements with the attribute
// "type" and the logo URL as text). Other elements and attributes are ignored; a single
// "distributor" or "thumbnail" reads as a list of one.
#pragma once

#include "content/CRVNDictionaryParser.h"

class CRVNDistributorsModel;

class CRVNDistributorsParser : public CRVNDictionaryParser {
public:
    // A CRVNDistributorsModel when the root element is "distributors"; nothing for any other root.
    std::shared_ptr<QMReflectable> parseResponseParsableRegister(const nlohmann::json& response, const CRVNParsableRegister& parsableRegister) override;
    // parseResponse, answered as the provider-list model.
    std::shared_ptr<CRVNDistributorsModel> parseDistributors(const nlohmann::json& response);

protected:
    // "distributor" -> CRVNDistributorsModel, "distributor_itemArray" -> CRVNDistributorsDistributorItem,
    // "link" -> CRVNDistributorsLink, "thumbnails" -> CRVNDistributorsThumbnails,
    // "thumbnail" -> CRVNDistributorsThumbnail, "thumbnail_itemArray" -> CRVNDistributorsThumbnailItem.
    void setupParseConfiguration(CRVNParsableRegister& parsableRegister) override;
};
