// Reads the live channel's schedule reply (XML, read by the XML-to-dictionary parser) into a
// CRVNScheduleModel: a root element "schedule" with repeated "video" elements, each with the attribute
// "id", the elements "title", "desc", "availdate", "tvrating" and "show" (attribute "id", element
// "name"). Other elements and attributes are ignored; a single "video" gives a schedule of one entry.
#pragma once

#include "content/CRVNDictionaryParser.h"

class CRVNScheduleModel;

class CRVNScheduleParser : public CRVNDictionaryParser {
public:
    // A CRVNScheduleModel when the root element is "schedule"; nothing for any other root.
    std::shared_ptr<QMReflectable> parseResponseParsableRegister(const nlohmann::json& response, const CRVNParsableRegister& parsableRegister) override;
    // parseResponse, answered as the schedule model.
    std::shared_ptr<CRVNScheduleModel> parseSchedule(const nlohmann::json& response);

protected:
    // "video" -> CRVNScheduleModel, "show" -> CRVNScheduleShowItem, "video_itemArray" -> CRVNScheduleVideoItem.
    void setupParseConfiguration(CRVNParsableRegister& parsableRegister) override;
};
