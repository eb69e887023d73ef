/*
 * Checks how a provider list in XML becomes a model of providers with links, logos and a tier
 * order. The helpers follow the path of a real reply: text goes through the XML dictionary parser
 * to JSON, and the distributors parser turns that into a model, or into null when the root is
 * wrong. The tests then read the model's lists, its ordered ids and its logo lookups, and compare
 * copies with their originals to show which parts are shared.
 */
#include "platform/net/XmlDictionaryParser.h"
#include "signin/CRVNDistributorsDistributorItem.h"
#include "signin/CRVNDistributorsLink.h"
#include "signin/CRVNDistributorsModel.h"
#include "signin/CRVNDistributorsParser.h"
#include "signin/CRVNDistributorsThumbnailItem.h"
#include "signin/CRVNDistributorsThumbnails.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using nlohmann::json;

namespace {

json xml(std::string_view text)
{
    auto dictionary = net::XmlDictionaryParser::parse(text);
    // A failed parse is recorded without stopping the test, so a null value is returned for the
    // caller to go on with.
    EXPECT_TRUE(dictionary.ok());
    return dictionary.ok() ? dictionary.value() : json();
}

json fixture(const char* name)
{
    // A file that cannot be opened gives an empty text, which is then handed to the XML parser
    // like any other.
    std::ifstream file(std::filesystem::path(QM_TEST_DATA_DIR) / "content" / name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return xml(text.str());
}

std::shared_ptr<CRVNDistributorsModel> parse(const json& reply)
{
    CRVNDistributorsParser parser;
    return parser.parseDistributors(reply);
}

// Keeps the order of the items, so comparisons on the result check the order as well as the
// membership.
std::vector<std::string> ids(const CRVNDistributorsModel::Items& items)
{
    return CRVNDistributorsModel::getDistributorsIdFromArray(items);
}

std::optional<std::string> logo(const CRVNDistributorsDistributorItem& item, int64_t type)
{
    // A provider without a logo container and one without a usable logo of this type both come
    // back as no value.
    if (!item.thumbnails())
        return std::nullopt;
    auto url = item.thumbnails()->thumbnailURLWithType(type);
    return url ? std::optional(url->absoluteString()) : std::nullopt;
}

} // namespace

TEST(CRVNDistributorsParserTest, EveryProviderIsReadWithItsLinkAndLogos)
{
    auto model = parse(fixture("distributors-many.xml"));
    ASSERT_TRUE(model);
    const auto& items = model->distributor();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(ids(items), (std::vector<std::string> { "Riverline", "Brightwave_SSO", "Northfield", "Oakpoint" }));

    const auto& river = *items[0];
    EXPECT_EQ(river._fwid(), "fw-river");
    EXPECT_EQ(river._tier(), "1");
    EXPECT_EQ(river.name(), "Riverline Cable");
    ASSERT_TRUE(river.link());
    EXPECT_EQ(river.link()->text(), "https://riverline.example/tv");
    ASSERT_TRUE(river.thumbnails());
    // The list keeps three entries, while the lookups below find an address for two of the three
    // types asked for; choosing among entries is left to the lookup.
    EXPECT_EQ(river.thumbnails()->thumbnail().size(), 3u);
    // The first logo of a type wins; a type without a text has no logo.
    EXPECT_EQ(logo(river, CRVNDistributorThumbnailTypeSelector), "https://img.example/river-selector.png");
    EXPECT_EQ(logo(river, CRVNDistributorThumbnailTypeMain), "https://img.example/river-main.png");
    EXPECT_EQ(logo(river, 2), std::nullopt);

    // A link without attributes arrives as plain text and leaves the link empty; a single logo is a
    // list of one.
    const auto& bright = *items[1];
    EXPECT_FALSE(bright.link());
    ASSERT_TRUE(bright.thumbnails());
    // The container holds one logo, yet the main type finds nothing, so a container being present
    // does not promise a main logo.
    EXPECT_EQ(bright.thumbnails()->thumbnail().size(), 1u);
    EXPECT_EQ(logo(bright, CRVNDistributorThumbnailTypeMain), std::nullopt);
    EXPECT_FALSE(items[2]->thumbnails());
    // A missing tier stays absent instead of getting a default, and the next test shows that such
    // a provider counts as outside the top tier.
    EXPECT_FALSE(items[2]->_tier());
}

TEST(CRVNDistributorsParserTest, TopTierProvidersComeFirstInTheOrderedIds)
{
    auto model = parse(fixture("distributors-many.xml"));
    ASSERT_TRUE(model);
    EXPECT_EQ(ids(model->tier0Distributors()), (std::vector<std::string> { "Brightwave_SSO", "Oakpoint" }));
    EXPECT_EQ(ids(model->nonTier0Distributors()), (std::vector<std::string> { "Riverline", "Northfield" }));
    EXPECT_EQ(model->getTier0IdArray(), (std::vector<std::string> { "Brightwave_SSO", "Oakpoint" }));
    // Top-tier ids come first, and each group keeps its list order: Riverline, Brightwave_SSO,
    // Northfield, Oakpoint becomes Brightwave_SSO, Oakpoint, Riverline, Northfield.
    EXPECT_EQ(model->orderedDistributors(), (std::vector<std::string> { "Brightwave_SSO", "Oakpoint", "Riverline", "Northfield" }));

    // The top tier is worked out from the list on every read.
    model->setTier0Distributors({});
    EXPECT_EQ(model->tier0Distributors().size(), 2u);

    // Replacing the list changes the groups with it: with no top-tier provider left, the order is
    // simply that of the rest.
    model->setDistributor(model->nonTier0Distributors());
    EXPECT_EQ(model->orderedDistributors(), (std::vector<std::string> { "Riverline", "Northfield" }));
    model->setDistributor({});
    // An empty list gives no value rather than an empty vector, so callers must test the result
    // before using it.
    EXPECT_EQ(model->orderedDistributors(), std::nullopt);
}

TEST(CRVNDistributorsParserTest, ASingleProviderIsAListOfOne)
{
    auto model = parse(fixture("distributors-one.xml"));
    ASSERT_TRUE(model);
    // One provider must still arrive as a vector, so that callers can loop without a special case.
    ASSERT_EQ(model->distributor().size(), 1u);
    EXPECT_EQ(model->distributor()[0]->name(), "Solo Fiber");
    EXPECT_EQ(logo(*model->distributor()[0], CRVNDistributorThumbnailTypeMain), "https://img.example/solo-main.png");
    EXPECT_EQ(model->orderedDistributors(), (std::vector<std::string> { "Solo" }));
}

TEST(CRVNDistributorsParserTest, OnlyADistributorsRootGivesAModel)
{
    // The root name decides, even though the child element is a proper distributor.
    EXPECT_FALSE(parse(xml("<providers><distributor id=\"A\"/></providers>")));
    EXPECT_FALSE(parse(json::array()));
    EXPECT_FALSE(parse(json { { "distributor", json::array() } }));
    // An empty root still gives a model, which lets callers tell "no providers" from a reply that
    // is not a provider list.
    auto empty = parse(xml("<distributors/>"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->distributor().empty());
}

TEST(CRVNDistributorsParserTest, ACopiedProviderOwnsItsLinkAndLogoContainerButSharesTheLogos)
{
    auto model = parse(fixture("distributors-many.xml"));
    ASSERT_TRUE(model);
    const auto& original = model->distributor()[0];
    auto copy = original->copy();
    EXPECT_EQ(copy->_id(), original->_id());
    EXPECT_EQ(copy->_fwid(), original->_fwid());
    EXPECT_EQ(copy->name(), original->name());
    ASSERT_TRUE(copy->link() && copy->thumbnails());
    // Compares pointers: the copy has its own link object, though the text inside is equal.
    EXPECT_NE(copy->link(), original->link());
    EXPECT_EQ(copy->link()->text(), original->link()->text());
    EXPECT_NE(copy->thumbnails(), original->thumbnails());
    // The containers differ but hold the same logos, so changing a logo through one provider also
    // shows in its copy.
    EXPECT_EQ(copy->thumbnails()->thumbnail(), original->thumbnails()->thumbnail());
    EXPECT_EQ(copy->debugDescription(), original->debugDescription());

    auto modelCopy = model->copy();
    EXPECT_NE(modelCopy, model);
    // The model's copy is shallower still: its list holds the same providers, so editing one
    // affects both models.
    EXPECT_EQ(modelCopy->distributor(), model->distributor());
}
