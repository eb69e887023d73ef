// The short-form card: its texts, the play icon that waits for the picture, its tap, and reuse.
#include "feed/QMFeedItemShortFormTableViewCell.h"

#include "content/QMVideo.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TestDriver.h"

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

} // namespace
