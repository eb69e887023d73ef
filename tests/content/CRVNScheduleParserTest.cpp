/*
 * Follows a schedule from XML to the screen's rows: XmlDictionaryParser gives a dictionary,
 * CRVNScheduleParser builds a model of video items from it, and a view model presents one item
 * with its content. Replies come from fixture files where a whole schedule matters and from inline
 * JSON or XML where one odd shape does. The tests also fix who owns what: items copy the show they
 * are given, rows copy their item, and a row does not keep its content alive. Start dates are
 * compared as seconds since 1970.
 */
#include "content/CRVNScheduleModel.h"
#include "content/CRVNScheduleParser.h"
#include "content/CRVNScheduleShowItem.h"
#include "content/CRVNScheduleVideoItem.h"
#include "content/CRVNScheduleVideoItemViewModel.h"
#include "content/QMCollection.h"
#include "content/QMMovie.h"
#include "content/QMShow.h"
#include "platform/net/XmlDictionaryParser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using nlohmann::json;

namespace {

// A file that does not parse is recorded as a failure and comes back as null json. The schedule
// parser gives no model for that, so the calling test stops at its own check and does not crash.
json fixture(const char* name)
{
    std::ifstream file(std::filesystem::path(QM_TEST_DATA_DIR) / "content" / name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    auto dictionary = net::XmlDictionaryParser::parse(text.str());
    EXPECT_TRUE(dictionary.ok()) << name;
    return dictionary.ok() ? dictionary.value() : json();
}

// The parser is destroyed on return, so the model that the tests inspect has to stand without it.
std::shared_ptr<CRVNScheduleModel> parseSchedule(const json& reply)
{
    CRVNScheduleParser parser;
    return parser.parseSchedule(reply);
}

fnd::Date date(double secondsSince1970)
{
    return fnd::Date::dateWithTimeIntervalSince1970(secondsSince1970);
}

} // namespace

TEST(CRVNScheduleParserTest, ScheduleOfThreeVideosKeepsReplyOrderAndShows)
{
    auto schedule = parseSchedule(fixture("schedule-three.xml"));
    ASSERT_NE(schedule, nullptr);
    ASSERT_EQ(schedule->video().size(), 3u);

    const auto& first = *schedule->video()[0];
    EXPECT_EQ(first._id(), "V100");
    EXPECT_EQ(first.title(), "Night Shift: Pilot");
    EXPECT_EQ(first.desc(), "A new doctor starts on the night shift.");
    EXPECT_EQ(first.availdate(), "Tue, 9 May 2017 21:00:00 -0400");
    // 21:00 at -0400 is 01:00 UTC on 10 May 2017, which is 1494378000 seconds after 1970. The
    // offset in the text has to be applied; without it the result would be 14400 seconds less.
    EXPECT_EQ(first.availdateFormated(), date(1494378000));
    EXPECT_EQ(first.tvrating(), "TV-14");
    ASSERT_NE(first.show(), nullptr);
    EXPECT_EQ(first.show()->_id(), "S1");
    EXPECT_EQ(first.show()->name(), "Night Shift");

    const auto& second = *schedule->video()[1];
    EXPECT_EQ(second._id(), "V200");
    // 3600 seconds after the first video, so this one starts an hour later.
    EXPECT_EQ(second.availdateFormated(), date(1494381600));
    ASSERT_NE(second.show(), nullptr);
    EXPECT_EQ(second.show()->_id(), "M7");

    // No show, no description, and a start written in another form.
    const auto& third = *schedule->video()[2];
    EXPECT_EQ(third._id(), "V300");
    EXPECT_EQ(third.show(), nullptr);
    EXPECT_FALSE(third.desc());
    EXPECT_FALSE(third.tvrating());
    EXPECT_EQ(third.availdate(), "Tuesday, May 9, 2017 11:00 PM");
    // The text is kept as it came even though no date can be read from it, so a caller must not
    // take the presence of availdate as proof of a date.
    EXPECT_FALSE(third.availdateFormated());
}

TEST(CRVNScheduleParserTest, ScheduleOfOneVideoIsAListOfOne)
{
    auto reply = fixture("schedule-one.xml");
    ASSERT_TRUE(reply["video"].is_object()); // the XML form gives a lone element as itself
    auto schedule = parseSchedule(reply);
    ASSERT_NE(schedule, nullptr);
    ASSERT_EQ(schedule->video().size(), 1u);
    EXPECT_EQ(schedule->video()[0]->_id(), "V100");
    // 1800 seconds after 1494378000, that is 21:30 at -0400 on the same evening.
    EXPECT_EQ(schedule->video()[0]->availdateFormated(), date(1494379800));
    ASSERT_NE(schedule->video()[0]->show(), nullptr);
    EXPECT_EQ(schedule->video()[0]->show()->name(), "Night Shift");
}

TEST(CRVNScheduleParserTest, OnlyAScheduleRootGivesAModel)
{
    struct Case { json reply; bool model; };
    // The root's name must be a string equal to "schedule", capitals included, so "Schedule" and a
    // name wrapped in a dictionary give no model. A root without videos still counts and gives an
    // empty list, which callers must tell apart from a null model.
    const Case cases[] = {
        { json { { "__name", "schedule" } }, true },
        { json { { "__name", "distributors" }, { "video", json::array({ json { { "_id", "1" } } }) } }, false },
        { json { { "__name", "Schedule" } }, false },
        { json { { "video", json::array() } }, false },
        { json { { "__name", json { { "__text", "schedule" } } } }, false },
        { json::array(), false },
        { json(), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.dump());
        auto schedule = parseSchedule(c.reply);
        EXPECT_EQ(schedule != nullptr, c.model);
        if (schedule) {
            EXPECT_TRUE(schedule->video().empty());
        }
    }
}

TEST(CRVNScheduleParserTest, ElementsNamedIdOrDescriptionNeverLandOnFieldsOfThatName)
{
    // The attribute arrives as "_id" and a child element as "id", so both can occur in one entry.
    // The fields must take "_id" and "desc" and leave the elements "id" and "description" alone.
    auto schedule = parseSchedule(json::parse(R"({"__name": "schedule", "video": [
        {"_id": "V1", "id": "element id", "description": "element description", "desc": "the desc",
         "show": {"_id": "S1", "id": "S-element", "description": "x", "name": "Show"}}]})"));
    ASSERT_NE(schedule, nullptr);
    ASSERT_EQ(schedule->video().size(), 1u);
    const auto& video = *schedule->video()[0];
    EXPECT_EQ(video._id(), "V1");
    EXPECT_EQ(video.desc(), "the desc");
    ASSERT_NE(video.show(), nullptr);
    EXPECT_EQ(video.show()->_id(), "S1");
}

TEST(CRVNScheduleParserTest, ElementsWithAttributesWhereTextIsExpectedGiveTheirText)
{
    // An attribute turns an element that would be a plain string into a dictionary with its text
    // inside. A title with lang="en" must still read "Pilot", and the start date must still be
    // found behind its zone attribute.
    auto schedule = parseSchedule(net::XmlDictionaryParser::parse(R"(<schedule>
        <video id="V1"><title lang="en">Pilot</title><tvrating system="us"/><desc>Text</desc>
          <availdate zone="ET">Tue, 9 May 2017 21:00:00 -0400</availdate><show id="S1"><name short="NS">Night Shift</name></show></video>
        <video id="V2"><title>Second</title><show>Just text</show></video>
        </schedule>)").value());
    ASSERT_NE(schedule, nullptr);
    ASSERT_EQ(schedule->video().size(), 2u);
    const auto& first = *schedule->video()[0];
    EXPECT_EQ(first.title(), "Pilot");
    EXPECT_FALSE(first.tvrating()); // attributes and no text: nothing to store
    EXPECT_EQ(first.availdateFormated(), date(1494378000));
    ASSERT_NE(first.show(), nullptr);
    EXPECT_EQ(first.show()->name(), "Night Shift");
    // A "show" holding only text makes no show.
    EXPECT_EQ(schedule->video()[1]->show(), nullptr);
}

TEST(CRVNScheduleParserTest, StartDateIsReadOnceAndCopiesReadTheirOwn)
{
    CRVNScheduleVideoItem item;
    item.set_id("V1");
    item.setTitle("Pilot");
    item.setDesc("Text");
    item.setTvrating("TV-14");
    item.setAvaildate("Tue, 9 May 2017 21:00:00 -0400");
    // This first read matters: it fixes the item's date, which the second setAvaildate below must
    // not change.
    EXPECT_EQ(item.availdateFormated(), date(1494378000));
    auto show = std::make_shared<CRVNScheduleShowItem>();
    show->set_id("S1");
    show->setName("Night Shift");
    item.setShow(show);
    show->setName("Changed later");
    EXPECT_EQ(item.show()->name(), "Night Shift"); // the entry keeps its own copy

    // A later text changes the text but not a date already read.
    item.setAvaildate("Wed, 10 May 2017 21:00:00 -0400");
    EXPECT_EQ(item.availdateFormated(), date(1494378000));

    auto copy = item.copy();
    ASSERT_NE(copy, nullptr);
    // Compares addresses, so the copy must report the very same class description and not merely
    // an equal one.
    EXPECT_EQ(&copy->reflectedClass(), &CRVNScheduleVideoItem::reflection());
    EXPECT_EQ(copy->_id(), "V1");
    EXPECT_EQ(copy->title(), "Pilot");
    EXPECT_EQ(copy->desc(), "Text");
    EXPECT_EQ(copy->tvrating(), "TV-14");
    EXPECT_EQ(copy->availdate(), "Wed, 10 May 2017 21:00:00 -0400");
    // One day, 86400 seconds, after the date the original still holds. The copy therefore takes
    // over the text but not the date already read.
    EXPECT_EQ(copy->availdateFormated(), date(1494464400)); // read again from the copied text
    ASSERT_NE(copy->show(), nullptr);
    // The copy gets a show object of its own with equal content, so a change to one item's show
    // does not reach the other.
    EXPECT_NE(copy->show(), item.show());
    EXPECT_EQ(copy->show()->name(), "Night Shift");

    // A base-typed copy is still of the receiver's class.
    const CRVNScheduleBaseItem& base = *show;
    EXPECT_NE(std::dynamic_pointer_cast<CRVNScheduleShowItem>(base.copy()), nullptr);

    // A valid date in another notation: the reader expects the form "Tue, 9 May 2017 21:00:00
    // -0400" and gives no date for this one.
    CRVNScheduleVideoItem unparsable;
    unparsable.setAvaildate("2017-05-09T21:00:00-0400");
    EXPECT_FALSE(unparsable.availdateFormated());
    // An item without a start text can be copied and asked for its date; it answers with none.
    EXPECT_FALSE(CRVNScheduleVideoItem().copy()->availdateFormated());
}

TEST(CRVNScheduleParserTest, ViewModelReadsItsEntryAndTypesItsContent)
{
    auto schedule = parseSchedule(fixture("schedule-three.xml"));
    ASSERT_NE(schedule, nullptr);
    ASSERT_EQ(schedule->video().size(), 3u);

    // This is the only owner of the show, so the reset further down really destroys it and shows
    // whether the row holds on to its content.
    auto show = std::make_shared<QMShow>(json { { "id", "S1" } });
    CRVNScheduleVideoItemViewModel row(schedule->video()[0], show);
    EXPECT_NE(row.videoItem(), schedule->video()[0]); // a copy
    EXPECT_EQ(row.showId(), "S1");
    EXPECT_EQ(row.showName(), "Night Shift");
    EXPECT_EQ(row.videoTitle(), "Night Shift: Pilot");
    EXPECT_EQ(row.tvRating(), "TV-14");
    EXPECT_EQ(row.availDate(), date(1494378000));
    EXPECT_EQ(row.videoDescription(), "A new doctor starts on the night shift.");
    EXPECT_EQ(row.videoId(), "V100");
    EXPECT_EQ(row.type(), CRVNScheduleItemType::Show);
    // The content is the store's: once released, the row has none.
    show.reset();
    EXPECT_EQ(row.content(), nullptr);
    // The type is worked out from the content when asked for and not stored, so the same row
    // changes from Show to Other once its content is gone.
    EXPECT_EQ(row.type(), CRVNScheduleItemType::Other);

    struct Case { std::shared_ptr<QMContent> content; CRVNScheduleItemType type; };
    // The table owns the contents while the rows are checked; a row does not keep its content
    // alive. A collection and a missing content both come out as Other.
    const Case cases[] = {
        { std::make_shared<QMMovie>(json::object()), CRVNScheduleItemType::Movie },
        { std::make_shared<QMShow>(json::object()), CRVNScheduleItemType::Show },
        { std::make_shared<QMCollection>(json::object()), CRVNScheduleItemType::Other },
        { nullptr, CRVNScheduleItemType::Other },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int64_t>(c.type));
        // The same entry is used for each case, so a difference in type can come only from the
        // content.
        EXPECT_EQ(CRVNScheduleVideoItemViewModel(schedule->video()[1], c.content).type(), c.type);
    }

    // An entry without show and without a readable start.
    CRVNScheduleVideoItemViewModel paid(schedule->video()[2], nullptr);
    // The entry has no show, so the row must answer without a value where it would otherwise ask
    // the show for its id and name.
    EXPECT_FALSE(paid.showId());
    EXPECT_FALSE(paid.showName());
    EXPECT_FALSE(paid.availDate());
    EXPECT_FALSE(paid.videoDescription());
    EXPECT_EQ(paid.videoTitle(), "Paid Programming");
    EXPECT_EQ(paid.type(), CRVNScheduleItemType::Other);

    // A row may be built without an entry at all; its getters then give no value.
    CRVNScheduleVideoItemViewModel empty(nullptr, nullptr);
    EXPECT_FALSE(empty.videoId());
    EXPECT_FALSE(empty.videoTitle());
}
