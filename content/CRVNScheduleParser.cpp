/*
 * Turns a decoded schedule reply into a model. setupParseConfiguration names the model class for
 * each element, and parseResponseParsableRegister checks the root before parseItem fills the model
 * with the help of that register. parseSchedule is the typed way in, which narrows the result of
 * parseResponse.
 */
#include "content/CRVNScheduleParser.h"

#include "content/CRVNScheduleModel.h"
#include "content/CRVNScheduleShowItem.h"
#include "content/CRVNScheduleVideoItem.h"

void CRVNScheduleParser::setupParseConfiguration(CRVNParsableRegister& parsableRegister)
{
    parsableRegister.registerAPIClass("video", CRVNScheduleModel::reflection());
    parsableRegister.registerAPIClass("show", CRVNScheduleShowItem::reflection());
    parsableRegister.registerAPIClass(std::string("video") + std::string(kCRVNItemArraySuffix), CRVNScheduleVideoItem::reflection());
}

std::shared_ptr<QMReflectable> CRVNScheduleParser::parseResponseParsableRegister(const nlohmann::json& response, const CRVNParsableRegister& parsableRegister)
{
    if (!response.is_object())
        return nullptr;
    auto name = response.find("__name");
    // The test for a missing name must come first, since the end iterator may not be dereferenced.
    if (name == response.end() || *name != "schedule")
        return nullptr;
    auto model = std::make_shared<CRVNScheduleModel>();
    parseItem(*model, response, parsableRegister);
    return model;
}

std::shared_ptr<CRVNScheduleModel> CRVNScheduleParser::parseSchedule(const nlohmann::json& response)
{
    // A null result stays null through the cast, so callers must be ready for no schedule.
    return std::dynamic_pointer_cast<CRVNScheduleModel>(parseResponse(response));
}
