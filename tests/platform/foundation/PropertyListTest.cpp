#include "platform/foundation/PropertyList.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

std::filesystem::path fixture(const char* name) { return std::filesystem::path(QM_TEST_DATA_DIR) / "plist" / name; }

std::string readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

constexpr double kPublished = 1489174200; // 2017-03-10T19:30:00Z

void expectSampleContents(const nlohmann::json& plist)
{
    EXPECT_EQ(plist["environment"], "staging");
    EXPECT_EQ(plist["featureManagement"], (nlohmann::json { { "isEndslateLocked", true }, { "sslPinning", false } }));
    EXPECT_EQ(plist["count"], 42);
    EXPECT_EQ(plist["negative"], -7);
    EXPECT_EQ(plist["ratio"], 0.5);
    EXPECT_TRUE(fnd::PropertyList::isDate(plist["published"]));
    EXPECT_EQ(fnd::PropertyList::dateValue(plist["published"]), fnd::Date::dateWithTimeIntervalSince1970(kPublished));
    EXPECT_TRUE(fnd::PropertyList::isData(plist["blob"]));
    EXPECT_EQ(fnd::PropertyList::dataValue(plist["blob"]), (std::vector<uint8_t> { 0x00, 0x01, 0x02, 0xff }));
    EXPECT_EQ(plist["names"], (nlohmann::json { "Qu&llmere", "caf\xC3\xA9", nlohmann::json::array(), nlohmann::json::object() }));
}

} // namespace

TEST(PropertyListTest, ReadsTheXMLAndTheBinaryFixtureToTheSameValues)
{
    auto xml = fnd::PropertyList::readFile(fixture("sample.plist"));
    ASSERT_TRUE(xml.ok()) << xml.error().localizedDescription();
    expectSampleContents(xml.value());

    auto binary = fnd::PropertyList::readFile(fixture("sample-binary.plist")); // written by another implementation
    ASSERT_TRUE(binary.ok()) << binary.error().localizedDescription();
    expectSampleContents(binary.value());
    EXPECT_EQ(binary.value(), xml.value());
}

TEST(PropertyListTest, DatesAndDataStayApartFromDictionaries)
{
    auto date = fnd::PropertyList::makeDate(fnd::Date::dateWithTimeIntervalSince1970(12.5));
    EXPECT_EQ(date, (nlohmann::json { { "$date", 12.5 } }));
    EXPECT_FALSE(fnd::PropertyList::isData(date));
    auto data = fnd::PropertyList::makeData({ 'h', 'i' });
    EXPECT_EQ(data, (nlohmann::json { { "$data", "aGk=" } }));
    EXPECT_FALSE(fnd::PropertyList::isDate(data));

    const nlohmann::json ordinary[] = {
        { { "$date", "yesterday" } }, { { "$date", 1 }, { "other", 2 } }, { { "$data", 5 } }, "string", nullptr,
    };
    for (const auto& value : ordinary) {
        SCOPED_TRACE(value.dump());
        EXPECT_FALSE(fnd::PropertyList::dateValue(value));
        EXPECT_FALSE(fnd::PropertyList::dataValue(value));
    }
    EXPECT_FALSE(fnd::PropertyList::dataValue(nlohmann::json { { "$data", "not base64!" } }));
}

TEST(PropertyListTest, WrittenValuesReadBackInBothFormats)
{
    nlohmann::json value = {
        { "text", "a < b & \"c\"" },
        { "unicode", "\xE2\x9C\x93" },
        { "int", -1234567890123 },
        { "big", 1ull << 40 },
        { "real", 3.25 },
        { "flag", true },
        { "when", fnd::PropertyList::makeDate(fnd::Date::dateWithTimeIntervalSince1970(kPublished)) },
        { "before2001", fnd::PropertyList::makeDate(fnd::Date::dateWithTimeIntervalSince1970(86400)) },
        { "bytes", fnd::PropertyList::makeData({ 0, 255, 128 }) },
        { "empty", fnd::PropertyList::makeData({}) },
        { "nested", { { "list", { 1, "two", { { "three", 3 } } } } } },
    };
    for (auto format : { fnd::PropertyList::Format::XML, fnd::PropertyList::Format::Binary }) {
        SCOPED_TRACE(format == fnd::PropertyList::Format::XML ? "XML" : "binary");
        auto bytes = fnd::PropertyList::serialize(value, format);
        ASSERT_TRUE(bytes.ok());
        auto back = fnd::PropertyList::parse(bytes.value());
        ASSERT_TRUE(back.ok()) << back.error().localizedDescription();
        EXPECT_EQ(back.value(), value) << back.value().dump();
    }
}

TEST(PropertyListTest, XMLDatesKeepWholeSecondsAndBinaryDatesKeepFractions)
{
    auto date = fnd::PropertyList::makeDate(fnd::Date::dateWithTimeIntervalSince1970(kPublished + 0.5));
    auto xml = fnd::PropertyList::parse(fnd::PropertyList::serialize(date).value());
    EXPECT_EQ(fnd::PropertyList::dateValue(xml.value()), fnd::Date::dateWithTimeIntervalSince1970(kPublished));
    auto binary = fnd::PropertyList::parse(fnd::PropertyList::serialize(date, fnd::PropertyList::Format::Binary).value());
    EXPECT_EQ(fnd::PropertyList::dateValue(binary.value()), fnd::Date::dateWithTimeIntervalSince1970(kPublished + 0.5));
}

TEST(PropertyListTest, ValuesWithoutAPropertyListFormAreNotWritten)
{
    const nlohmann::json values[] = {
        nullptr,
        { { "key", nullptr } },
        { 1, nullptr },
        { { "$data", "###" } },
    };
    for (const auto& value : values) {
        SCOPED_TRACE(value.dump());
        auto bytes = fnd::PropertyList::serialize(value);
        ASSERT_FALSE(bytes.ok());
        EXPECT_EQ(bytes.error().domain, fnd::kCocoaErrorDomain);
    }
}

TEST(PropertyListTest, BadInputIsAnErrorNeverACrash)
{
    auto binary = readBytes(fixture("sample-binary.plist"));
    const std::string inputs[] = {
        "",
        "not a property list",
        "{\"json\": true}",
        "<plist><dict><key>a</key></dict>", // unterminated
        "<plist><dict><key>a</key><string>x</string>",
        "<plist><integer>12</integer><integer>",
        "<plist><integer>12</integer><integer>13</integer></plist>", // two roots
        "<plist><date>yesterday</date></plist>",
        "<plist><integer>twelve</integer></plist>",
        "<plist><dict><string>no key</string><true/></dict></plist>",
        "<plist><array><blob/></array></plist>",
        "<plist><data>@@@</data></plist>",
        "bplist00",
        binary.substr(0, binary.size() / 2), // cut short
        binary.substr(0, binary.size() - 10),
        std::string("bplist00") + std::string(64, '\xff'),
    };
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.substr(0, 40));
        auto result = fnd::PropertyList::parse(input);
        EXPECT_FALSE(result.ok()) << result.value().dump();
        if (result.ok())
            continue;
        EXPECT_EQ(result.error().code, fnd::kPropertyListReadCorruptError);
    }
    EXPECT_FALSE(fnd::PropertyList::parse("").ok());
    EXPECT_FALSE(fnd::PropertyList::parse("not a property list").ok());
    EXPECT_FALSE(fnd::PropertyList::parse(binary.substr(0, binary.size() / 2)).ok());

    auto missing = fnd::PropertyList::readFile(fixture("no-such-file.plist"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, fnd::kFileReadNoSuchFileError);
}
