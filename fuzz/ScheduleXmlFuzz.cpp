// Feeds arbitrary bytes, read as XML text, through the XML-to-dictionary parser and the schedule parser,
// then reads every entry the way the schedule screens do (copies, view models). The dictionary is also
// given to the schedule parser under a "schedule" root whatever its own name, so that the reflective
// filling is reached by every input that parses. Any crash, sanitizer report or escaping exception is a
// fault.
#include "content/CRVNScheduleModel.h"
#include "content/CRVNScheduleParser.h"
#include "content/CRVNScheduleShowItem.h"
#include "content/CRVNScheduleVideoItem.h"
#include "content/CRVNScheduleVideoItemViewModel.h"
#include "content/QMMovie.h"
#include "platform/net/XmlDictionaryParser.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

void readSchedule(const std::shared_ptr<CRVNScheduleModel>& schedule)
{
    if (!schedule)
        return;
    auto movie = std::make_shared<QMMovie>();
    for (const auto& video : schedule->video()) {
        if (!video)
            __builtin_trap(); // the parser never stores a null entry
        auto copy = video->copy();
        // A parsed entry's date comes from its text alone, so the copy reads the same date.
        if (copy->availdateFormated() != video->availdateFormated() || copy->availdate() != video->availdate())
            __builtin_trap();
        CRVNScheduleVideoItemViewModel row(video, movie);
        (void)row.showId();
        (void)row.showName();
        (void)row.videoTitle();
        (void)row.tvRating();
        (void)row.availDate();
        (void)row.videoDescription();
        (void)row.videoId();
        (void)row.type();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto dictionary = net::XmlDictionaryParser::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!dictionary.ok())
        return 0;
    CRVNScheduleParser parser;
    readSchedule(parser.parseSchedule(dictionary.value()));
    auto asSchedule = dictionary.value();
    asSchedule["__name"] = "schedule";
    readSchedule(parser.parseSchedule(asSchedule));
    return 0;
}
