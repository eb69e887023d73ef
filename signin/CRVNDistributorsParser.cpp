/*
 * Tells the dictionary parser which model class belongs to which key, and accepts only a reply
 * whose root is "distributors". The fields themselves are filled by parseItem, starting from an
 * empty model.
 */
#include "signin/CRVNDistributorsParser.h"

#include "signin/CRVNDistributorsDistributorItem.h"
#include "signin/CRVNDistributorsLink.h"
#include "signin/CRVNDistributorsModel.h"
#include "signin/CRVNDistributorsThumbnailItem.h"
#include "signin/CRVNDistributorsThumbnails.h"

void CRVNDistributorsParser::setupParseConfiguration(CRVNParsableRegister& parsableRegister)
{
    const std::string itemArray(kCRVNItemArraySuffix);
    parsableRegister.registerAPIClass("distributor", CRVNDistributorsModel::reflection());
    // The plain key stands for the class that holds the list, the suffixed key for the class of
    // each element in it; the thumbnail pair below works the same way.
    parsableRegister.registerAPIClass("distributor" + itemArray, CRVNDistributorsDistributorItem::reflection());
    parsableRegister.registerAPIClass("link", CRVNDistributorsLink::reflection());
    parsableRegister.registerAPIClass("thumbnails", CRVNDistributorsThumbnails::reflection());
    parsableRegister.registerAPIClass("thumbnail", CRVNDistributorsThumbnail::reflection());
    parsableRegister.registerAPIClass("thumbnail" + itemArray, CRVNDistributorsThumbnailItem::reflection());
}

std::shared_ptr<QMReflectable> CRVNDistributorsParser::parseResponseParsableRegister(const nlohmann::json& response, const CRVNParsableRegister& parsableRegister)
{
    if (!response.is_object())
        return nullptr;
    auto name = response.find("__name");
    // The end check must come first, as end() can't be dereferenced. A name that isn't a string
    // compares unequal and is refused as well.
    if (name == response.end() || *name != "distributors")
        return nullptr;
    auto model = std::make_shared<CRVNDistributorsModel>();
    parseItem(*model, response, parsableRegister);
    return model;
}

std::shared_ptr<CRVNDistributorsModel> CRVNDistributorsParser::parseDistributors(const nlohmann::json& response)
{
    // A null result passes through the cast as null, so callers must check before use.
    return std::dynamic_pointer_cast<CRVNDistributorsModel>(parseResponse(response));
}
