// The feed modal factory: the page of each kind with the content dictionary's values, nothing for
// other kinds, missing values as nothing (or 0), extra keys and the title left out.
#include "feed/CRVNFeedModalFactory.h"

#include "feed/CRVNFeedModalGalleryView.h"
#include "feed/CRVNFeedModalInstagramView.h"
#include "feed/CRVNFeedModalTwitterView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using nlohmann::json;

namespace {

// Both overloads turn a missing value into "(none)", so that present and absent values can stand
// together in one list of strings and a failure prints readable text.
std::string text(const std::optional<fnd::URL>& url) { return url ? url->absoluteString() : "(none)"; }
std::string text(const std::optional<std::string>& value) { return value.value_or("(none)"); }

TEST(CRVNFeedModalFactoryTest, KindsWithoutAPageBuildNothing)
{
    // Holds keys for all three pages, so a null result can be due only to the kind and not to
    // missing content.
    const json content { { "title", "GALLERY" }, { "photosURL", json::array() }, { "tweet", "hi" }, { "instagramHandler", "h" } };
    for (long kind : { 0L, 4L, -1L, 99L }) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(CRVNFeedModalFactory::feedModalWithType(kind, content), nullptr);
    }
}

TEST(CRVNFeedModalFactoryTest, TheGalleryPageGetsItsPhotosCaptionsAndNumbers)
{
    // The empty second caption must survive as an entry of its own, and "shareURL" is a key that
    // none of the checks below expects on the page.
    const json content { { "title", "On the Harbour" }, { "photosURL", json::array({ "https://images.invalid/1.png", "https://images.invalid/2.png" }) },
        { "captions", json::array({ "The harbour at dawn.", "" }) }, { "clipSideSize", 120.5 }, { "photoIndex", 2 }, { "shareURL", "https://x.invalid" } };
    // The cast gives null both when no page was built and when a page of another class was, so the
    // single check below covers both failures.
    auto page = std::dynamic_pointer_cast<CRVNFeedModalGalleryView>(CRVNFeedModalFactory::feedModalWithType(CRVNFeedModalTypeGallery, content));
    ASSERT_TRUE(page);
    ASSERT_EQ(page->photosURL().size(), 2u);
    EXPECT_EQ(text(page->photosURL()[1]), "https://images.invalid/2.png");
    EXPECT_EQ(page->captions(), (std::vector<std::string> { "The harbour at dawn.", "" }));
    EXPECT_FLOAT_EQ(page->clipSideSize(), 120.5f);
    // The index is handed on as given: 2 is kept although the two photos have positions 0 and 1.
    EXPECT_EQ(page->currentPhotoIndex(), 2);
    // The container has to be attached directly to the page itself, not to a view in between.
    EXPECT_EQ(page->modalContainerView()->superview(), page);

    // Missing numbers read as 0; a missing list as empty.
    auto bare = std::dynamic_pointer_cast<CRVNFeedModalGalleryView>(
        CRVNFeedModalFactory::feedModalWithType(CRVNFeedModalTypeGallery, json { { "title", "Bare" }, { "clipSideSize", "wide" } }));
    // "clipSideSize" is present here but holds a text, while "photoIndex" is missing altogether.
    // Both read as 0, so a value of the wrong type is treated like an absent one.
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->clipSideSize(), 0.0f);
    EXPECT_EQ(bare->currentPhotoIndex(), 0);
    EXPECT_TRUE(bare->photosURL().empty());
    EXPECT_TRUE(bare->captions().empty());
}

TEST(CRVNFeedModalFactoryTest, AGalleryPhotoWithoutAURLKeepsItsPlaceBesideItsCaption)
{
    // Null, a number and an empty text each yield no URL but still take up a position. Were they
    // dropped, two photos would remain beside five captions and index 4 would point past the end.
    const json content { { "photosURL", json::array({ "https://images.invalid/1.png", nullptr, 7, "", "https://images.invalid/5.png" }) },
        { "captions", json::array({ "One", "Two", "Three", "Four", "Five" }) }, { "photoIndex", 4 } };
    auto page = std::dynamic_pointer_cast<CRVNFeedModalGalleryView>(CRVNFeedModalFactory::feedModalWithType(CRVNFeedModalTypeGallery, content));
    ASSERT_TRUE(page);
    std::vector<std::string> urls;
    for (const auto& url : page->photosURL())
        urls.push_back(text(url));
    // Comparing the whole list checks the positions as well as the values: the fifth photo must
    // still be fifth.
    EXPECT_EQ(urls, (std::vector<std::string> { "https://images.invalid/1.png", "(none)", "(none)", "(none)", "https://images.invalid/5.png" }));
    EXPECT_EQ(page->galleryIndex(), 4);
    // Index 4 counts from zero and selects the fifth caption, and the counter shows it from one as
    // "5 / 5". The total includes the three photos without a URL.
    EXPECT_EQ(page->galleryFooter()->captionLabel()->text(), "Five");
    EXPECT_EQ(page->galleryFooter()->photoCountLabel()->text(), "5 / 5");
}

TEST(CRVNFeedModalFactoryTest, TheTweetAndInstagramPagesGetTheirValuesAndNothingForMissingOnes)
{
    // "retweets" is an additional key; building the page must succeed with it present.
    const json tweet { { "title", "TWITTER" }, { "tweet", "Fog tonight." }, { "userPhotoURL", "https://pics.invalid/u.png" }, { "userName", "Lantern Bay" },
        { "twitterHandle", "@lanternbay" }, { "tweetPostURL", "https://microblog.invalid/s/1" }, { "retweets", 4 } };
    auto twitter = std::dynamic_pointer_cast<CRVNFeedModalTwitterView>(CRVNFeedModalFactory::feedModalWithType(CRVNFeedModalTypeTwitter, tweet));
    ASSERT_TRUE(twitter);
    // All five values are compared as one list, so a failure shows them together and reveals
    // swapped fields. The order of the calls has to match that of the expected texts.
    EXPECT_EQ((std::vector<std::string> { text(twitter->tweet()), text(twitter->userPhotoURL()), text(twitter->userName()),
                  text(twitter->twitterHandle()), text(twitter->tweetLinkURL()) }),
        (std::vector<std::string> { "Fog tonight.", "https://pics.invalid/u.png", "Lantern Bay", "@lanternbay", "https://microblog.invalid/s/1" }));

    const json post { { "title", "INSTAGRAM" }, { "instagramHandler", "lanternbay" }, { "description", "The lamp room." },
        { "photoURL", "https://pics.invalid/p.png" }, { "profilePhoto", "ShowFeedModule-InstagramThumbnaiExample.png" }, { "timePosted", "3 HOURS AGO" },
        { "instagramPostURL", "https://instagram.invalid/p/1" } };
    auto instagram = std::dynamic_pointer_cast<CRVNFeedModalInstagramView>(CRVNFeedModalFactory::feedModalWithType(CRVNFeedModalTypeInstagram, post));
    ASSERT_TRUE(instagram);
    // The profile photo is left out of this list because the page holds it as an image rather than
    // a text; the last test covers it.
    EXPECT_EQ((std::vector<std::string> { text(instagram->instagramHandler()), text(instagram->postDescription()), text(instagram->photoURL()),
                  text(instagram->timePosted()), text(instagram->instagramPostURL()) }),
        (std::vector<std::string> { "lanternbay", "The lamp room.", "https://pics.invalid/p.png", "3 HOURS AGO", "https://instagram.invalid/p/1" }));

    // Only the title: every value is nothing, and the title reaches no page.
    auto untitledTweet = std::dynamic_pointer_cast<CRVNFeedModalTwitterView>(
        CRVNFeedModalFactory::feedModalWithType(CRVNFeedModalTypeTwitter, json { { "title", "TWITTER" } }));
    ASSERT_TRUE(untitledTweet);
    // The values are joined with "or", so a single one that is present makes the check fail. This
    // works because an empty optional counts as false.
    EXPECT_FALSE(untitledTweet->tweet() || untitledTweet->userPhotoURL() || untitledTweet->userName() || untitledTweet->twitterHandle()
        || untitledTweet->tweetLinkURL());
    auto untitledPost = std::dynamic_pointer_cast<CRVNFeedModalInstagramView>(
        CRVNFeedModalFactory::feedModalWithType(CRVNFeedModalTypeInstagram, json { { "title", "INSTAGRAM" } }));
    ASSERT_TRUE(untitledPost);
    // Here the profile photo is included: without a "profilePhoto" entry the page has no image,
    // and no default picture takes its place.
    EXPECT_FALSE(untitledPost->instagramHandler() || untitledPost->postDescription() || untitledPost->photoURL() || untitledPost->profilePhoto()
        || untitledPost->timePosted() || untitledPost->instagramPostURL());
}

// The content an Instagram card reports (kind 2, seven entries) builds a page that shows it: the
// profile picture is the bundled example image, and the heading stays the overlay's.
TEST(CRVNFeedModalFactoryTest, TheInstagramCardsSevenEntriesBuildAPageShowingThem)
{
    // "profilePhoto" is a resource name and not a web address like "photoURL", so this test
    // depends on the image being available to the test program.
    const json post { { "title", "INSTAGRAM" }, { "instagramHandler", "lanternbay" }, { "description", "The lamp room." },
        { "photoURL", "https://pics.invalid/lamp-room.png" }, { "profilePhoto", "ShowFeedModule-InstagramThumbnaiExample.png" },
        { "timePosted", "3 HOURS AGO" }, { "instagramPostURL", "https://instagram.invalid/p/LB1" } };
    auto page = std::dynamic_pointer_cast<CRVNFeedModalInstagramView>(CRVNFeedModalFactory::feedModalWithType(CRVNFeedModalTypeInstagram, post));
    ASSERT_TRUE(page);
    // Must stop the test on failure: with no image loaded, the comparison below could pass by
    // matching nothing with nothing.
    ASSERT_TRUE(page->profilePhoto()) << "the example profile image is a bundled resource";
    EXPECT_EQ(page->profilePhotoView()->image(), page->profilePhoto());
    // Reads the labels rather than the stored values, which shows that the page has put its
    // content on display. The footer has no entry of its own in the content; its text is made from
    // the handler, "lanternbay" giving "Follow lanternbay".
    EXPECT_EQ((std::vector<std::string> { page->instagramHandlerLabel()->text(), page->descriptionLabel()->text(), page->postTimeLabel()->text(),
                  page->footerLabel()->text(), text(page->instagramPostURL()) }),
        (std::vector<std::string> { "lanternbay", "The lamp room.", "3 HOURS AGO", "Follow lanternbay", "https://instagram.invalid/p/LB1" }));
}

} // namespace
