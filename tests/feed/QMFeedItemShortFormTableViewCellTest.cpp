// The short-form card: its texts, the play icon that waits for the picture, its tap, and reuse.
#include "feed/QMFeedItemShortFormTableViewCell.h"

#include "content/QMVideo.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TestDriver.h"
#include "support/TestHttpServer.h"
#include "util/ImageCacheTestSupport.h"

#include <gtest/gtest.h>

namespace {

class PlayRecorder : public CRVNFeedTableViewCellDelegate {
public:
    bool answers(Operation operation) const override { return operation == Operation::CellRequestedToPlayVideoWithId; }
    void cellRequestedToPlayVideoWithId(const std::string& videoId) override { played.push_back(videoId); }
    std::vector<std::string> played;
};

TEST(ShortFormCardTest, ShowsTheClipPlaysItAndForgetsItOnReuse)
{
    fnd::testing::ManualRunLoop loop;
    ui::TestDriver driver;
    auto delegate = std::make_shared<PlayRecorder>();
    auto cell = std::make_shared<QMFeedItemShortFormTableViewCell>(ui::TableViewCellStyle::Default, "kShortformCell");
    cell->setDelegate(delegate);
    auto clip = std::make_shared<QMVideo>(nlohmann::json {
        { "partner_api_id", "QM1902" }, { "name", "Lighting the Lamp" }, { "description", "How the lamp room was lit." } });
    cell->loadContentWithSFVideo(clip);
    EXPECT_EQ(cell->titleLabel()->text(), "LIGHTING THE LAMP");
    EXPECT_EQ(cell->descriptionLabel()->attributedText().string(), "How the lamp room was lit.");
    EXPECT_DOUBLE_EQ(cell->promoImageViewHeightConstraint()->multiplier(), 0.562);
    // No picture (the clip has no thumbnail): no play icon either.
    EXPECT_EQ(cell->playImageView()->alpha(), 0);
    EXPECT_EQ(cell->promoImageView()->image(), nullptr);

    cell->didSelectFeed();
    EXPECT_EQ(delegate->played, (std::vector<std::string> { "QM1902" }));

    cell->prepareForReuse();
    EXPECT_EQ(cell->sfvideo(), nullptr);
    EXPECT_EQ(cell->titleLabel()->text(), "");
    EXPECT_EQ(cell->descriptionLabel()->attributedText().string(), "");
}

// The play icon waits for the clip's picture from the images server, and a picture still on its way
// when the cell moves on to a clip without one never brings the icon back.
TEST(ShortFormCardTest, ThePlayIconAppearsOnceThePictureIsSet)
{
    fnd::testing::ManualRunLoop loop;
    ui::TestDriver driver;
    ui::AnimationEngine::shared().reset();
    qmtest::TestHttpServer images;
    images.reply("GET", "/clip.png", qmtest::TestHttpReply::text(qmtest::pngBody(gfx::Color::red_()), "image/png"));
    auto withPicture = [&](std::string id, std::string_view path) {
        const std::string url = images.url(path);
        return std::make_shared<QMVideo>(nlohmann::json {
            { "partner_api_id", std::move(id) }, { "thumbnail", { { "v1x", url }, { "v2x", url }, { "v3x", url } } } });
    };
    auto cell = std::make_shared<QMFeedItemShortFormTableViewCell>(ui::TableViewCellStyle::Default, "kShortformCell");

    cell->loadContentWithSFVideo(withPicture("QM1902", "/clip.png"));
    EXPECT_EQ(cell->playImageView()->alpha(), 0) << "not before the picture";
    ASSERT_TRUE(loop.runUntilIdle());
    ASSERT_NE(cell->promoImageView()->image(), nullptr);
    EXPECT_EQ(cell->promoImageView()->image()->pixelAt(0, 0), gfx::Color::red_());
    EXPECT_EQ(cell->playImageView()->alpha(), 1);

    // Reused: the icon stays until the next clip's picture is known to be missing.
    cell->prepareForReuse();
    EXPECT_EQ(cell->playImageView()->alpha(), 1);
    cell->loadContentWithSFVideo(std::make_shared<QMVideo>(nlohmann::json { { "partner_api_id", "QM1903" } }));
    EXPECT_EQ(cell->playImageView()->alpha(), 0);

    // A picture on its way when the cell takes a clip without one is dropped with its icon.
    images.reply("GET", "/slow.png", [] {
        auto reply = qmtest::TestHttpReply::text(qmtest::pngBody(gfx::Color::red_()), "image/png");
        reply.delay = std::chrono::milliseconds(50);
        return reply;
    }());
    cell->loadContentWithSFVideo(withPicture("QM1904", "/slow.png"));
    cell->prepareForReuse();
    cell->loadContentWithSFVideo(std::make_shared<QMVideo>(nlohmann::json { { "partner_api_id", "QM1905" } }));
    ASSERT_TRUE(loop.runUntilIdle());
    EXPECT_EQ(cell->promoImageView()->image(), nullptr);
    EXPECT_EQ(cell->playImageView()->alpha(), 0);
    ui::AnimationEngine::shared().reset();
}

} // namespace
