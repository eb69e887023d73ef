// The promotion card and its call-to-action label: texts, the sponsor's logo before the title, the
// picture from the images server, where a tap goes, and reuse.
#include "feed/QMFeedItemPromoTableViewCell.h"

#include "content/QMPromo.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/graphics/AttributedString.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"
#include "support/TestHttpServer.h"
#include "util/ImageCacheTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using qmtest::TestHttpReply;

// Delegate that keeps, in call order, the addresses a tapped card hands over, with web links and
// deep links in separate lists so a test can tell which route was taken.
class LinkRecorder : public CRVNFeedTableViewCellDelegate {
public:
    bool answers(Operation operation) const override
    {
        // Claims just the two link operations, and neither while answering is false. The recording
        // methods below do not look at the flag, so empty lists in that case show that the card
        // asked before calling.
        return answering && (operation == Operation::CellRequestedToOpenUrl || operation == Operation::CellRequestedToHandleDeepLinking);
    }
    void cellRequestedToOpenUrl(const fnd::URL& url) override { opened.push_back(url.absoluteString()); }
    void cellRequestedToHandleDeepLinking(const fnd::URL& url) override { deepLinks.push_back(url.absoluteString()); }
    bool answering = true;
    std::vector<std::string> opened;
    std::vector<std::string> deepLinks;
};

// Encodes a one-colour picture of a chosen size. The logo tests depend on the proportions: 30 x 10
// becomes 39 wide when shown 13 high, while 10 x 10 becomes 13 wide, so the width tells which logo
// was used.
std::string pngOfSize(gfx::Color color, gfx::Size size)
{
    return gfx::Image::imageWithColor(color, size)->pngData().value();
}

class PromoCardTest : public ::testing::Test {
protected:
    // The animation engine is shared by the whole process, so it is reset before and after each
    // test to keep one test's animations out of the next.
    void SetUp() override { ui::AnimationEngine::shared().reset(); }
    void TearDown() override
    {
        // Runs while the loop, driver and server members still exist, so work left over from the
        // test body can finish before they are destroyed.
        loop.runFor(1.0);
        ui::AnimationEngine::shared().reset();
    }

    std::shared_ptr<QMFeedItemPromoTableViewCell> makeCell()
    {
        return std::make_shared<QMFeedItemPromoTableViewCell>(ui::TableViewCellStyle::Default, QMFeedItemPromoTableViewCell::kReuseIdentifier);
    }

    // Declaration order matters: the loop is built first and destroyed last, so it outlives both
    // the driver and the image server.
    fnd::testing::ManualRunLoop loop;
    ui::TestDriver driver;
    qmtest::TestHttpServer images;
};

TEST_F(PromoCardTest, ShowsTheTitleInCapitalsTheDescriptionAndTheActionText)
{
    auto cell = makeCell();
    EXPECT_EQ(cell->feedHeightMultiplier(), 0);
    cell->setFeedItemType(QMFeedItemAlignmentTypeDefault);
    // The card reports full width although the default alignment was just set, so callers cannot
    // change this through the setter.
    EXPECT_EQ(cell->feedItemType(), QMFeedItemAlignmentTypeFullWidth);
    EXPECT_TRUE(cell->clipsToBounds());

    cell->loadContentWithPromo(std::make_shared<QMPromo>(nlohmann::json {
        { "title", "New season" }, { "description", "Back on the bay." }, { "action_text", "WATCH NOW" } }));
    EXPECT_EQ(cell->titleLabel()->text(), "NEW SEASON");
    // Without a logo the title stays plain text; the attributed form is used once there is a logo
    // to put before it.
    EXPECT_FALSE(cell->titleLabel()->hasAttributedText());
    EXPECT_EQ(cell->promoButton()->buttonLabel()->text(), "WATCH NOW");
    const auto description = cell->descriptionLabel()->attributedText();
    EXPECT_EQ(description.string(), "Back on the bay.");
    ASSERT_TRUE(description.attributesAtIndex(0).paragraphStyle);
    EXPECT_EQ(description.attributesAtIndex(0).paragraphStyle->lineSpacing, 3);
    ASSERT_TRUE(cell->promoImageViewHeightConstraint());
    // The picture's height follows from its width: 345 * 0.562 = 193.89, the figure used in the
    // layout checks below.
    EXPECT_DOUBLE_EQ(cell->promoImageViewHeightConstraint()->multiplier(), 0.562);
    // One below 1000, the required priority in Auto Layout, so this height can give way to
    // required constraints instead of conflicting with them.
    EXPECT_EQ(cell->promoImageViewHeightConstraint()->priority(), 999);
    // The logo loader is never shown; the call-to-action label lets touches through to the card.
    EXPECT_EQ(cell->sponsorImageView()->superview(), nullptr);
    EXPECT_FALSE(cell->promoButton()->isUserInteractionEnabled());
    EXPECT_NE(cell->promoButton()->backgroundImage(), nullptr);
    EXPECT_EQ(cell->promoButton()->backgroundImageView()->image(), cell->promoButton()->backgroundImage());

    // 375 wide: the picture is 345 x 193.89 across the top of the card.
    cell->setFrame({ 0, 0, 375, cell->sizeThatFits({ 375, 2000 }).height });
    cell->layoutIfNeeded();
    EXPECT_NEAR(cell->promoImageView()->frame().size.width, 345, 0.01);
    EXPECT_NEAR(cell->promoImageView()->frame().size.height, 193.89, 0.5);
    // The title starts 17 points under the picture, at about 210.89.
    EXPECT_NEAR(cell->titleLabel()->frame().origin.y, 193.89 + 17, 0.5);

    // Reuse must leave no trace of the old promotion: the model and the logo address are dropped,
    // and the texts become empty. An old logo address left behind would let a late logo pass as
    // current.
    cell->prepareForReuse();
    EXPECT_EQ(cell->promo(), nullptr);
    EXPECT_FALSE(cell->sponsorImageURL());
    EXPECT_EQ(cell->titleLabel()->text(), "");
    EXPECT_EQ(cell->promoButton()->buttonLabel()->text(), "");
    EXPECT_EQ(cell->descriptionLabel()->attributedText().string(), "");
}

TEST_F(PromoCardTest, ATapFollowsTheLinkBySchemeAndNeverHandsFileDataOrScriptAddressesToTheSystem)
{
    // One promotion and the addresses expected at each of three destinations: the delegate's
    // browser call, its deep link call and the system. No case expects more than one address in
    // total.
    struct Case {
        const char* name;
        nlohmann::json promo;
        bool answering;
        std::vector<std::string> opened;
        std::vector<std::string> deepLinks;
        std::vector<std::string> system;
    };
    const std::vector<Case> cases {
        { "https and a deep link: only the web address", { { "external_url", "https://bay.example/x" }, { "deep_link", "qm://show/1" } }, true,
            { "https://bay.example/x" }, {}, {} },
        { "http", { { "external_url", "http://bay.example/y" } }, true, { "http://bay.example/y" }, {}, {} },
        { "telephone to the system", { { "external_url", "tel://5550100" }, { "deep_link", "qm://show/1" } }, true, {}, {}, { "tel://5550100" } },
        { "mail to the system", { { "external_url", "mailto://desk@bay.example" } }, true, {}, {}, { "mailto://desk@bay.example" } },
        { "a file address is ignored", { { "external_url", "file://bay.example/etc/hosts" }, { "deep_link", "qm://show/1" } }, true, {}, {}, {} },
        { "an app store address to the system", { { "external_url", "itms-apps://store/app/1" } }, true, {}, {}, { "itms-apps://store/app/1" } },
        { "a capitalised web address to the browser", { { "external_url", "HTTPS://bay.example/z" } }, true, { "HTTPS://bay.example/z" }, {},
            {} },
        { "a capitalised file address is ignored", { { "external_url", "FILE:///etc/hosts" } }, true, {}, {}, {} },
        { "a data address is ignored", { { "external_url", "data:text/html,hi" } }, true, {}, {}, {} },
        { "deep link only, whatever the link type", { { "deep_link", "qm://show/1" }, { "link_type", "external" } }, true, {}, { "qm://show/1" },
            {} },
        { "nothing to follow", nlohmann::json::object(), true, {}, {}, {} },
        // Telephone and mail addresses as they are written, without a host.
        { "a host-less telephone address to the system", { { "external_url", "tel:+1-555-0100" }, { "deep_link", "qm://show/1" } }, true, {}, {},
            { "tel:+1-555-0100" } },
        { "a host-less mail address to the system", { { "external_url", "mailto:desk@bay.example" } }, true, {}, {}, { "mailto:desk@bay.example" } },
        { "a delegate that does not answer", { { "external_url", "https://bay.example/x" }, { "deep_link", "qm://show/1" } }, false, {}, {}, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // File and data are declared openable on purpose. Their absence from the system's list
        // then shows that the card held them back, not that the application could not open them.
        ui::Application::sharedApplication().setOpenableSchemes({ "http", "https", "tel", "mailto", "file", "itms-apps", "data" });
        // The application object is shared and its list of opened addresses grows from case to
        // case, so the size is noted here and only the entries added after it are compared below.
        const size_t systemBefore = ui::Application::sharedApplication().openedURLs().size();
        auto delegate = std::make_shared<LinkRecorder>();
        delegate->answering = c.answering;
        auto cell = makeCell();
        cell->setDelegate(delegate);
        cell->loadContentWithPromo(std::make_shared<QMPromo>(c.promo));
        // The tap is handled within this call; the results are checked without running the loop.
        cell->didSelectFeed();
        EXPECT_EQ(delegate->opened, c.opened);
        EXPECT_EQ(delegate->deepLinks, c.deepLinks);
        const auto& system = ui::Application::sharedApplication().openedURLs();
        EXPECT_EQ(std::vector<std::string>(system.begin() + static_cast<long>(systemBefore), system.end()), c.system);
    }
}

TEST_F(PromoCardTest, ALoadedLogoStandsThirteenPointsHighBeforeTheTitle)
{
    // A logo three times as wide as it is high, so that scaling it to the fixed height gives a
    // width different from both the original and the height.
    images.reply("GET", "/logo.png", TestHttpReply::text(pngOfSize(gfx::Color::red_(), { 30, 10 }), "image/png"));
    images.reply("GET", "/promo.png", TestHttpReply::text(qmtest::pngBody(gfx::Color::red_()), "image/png"));
    auto cell = makeCell();
    cell->loadContentWithPromo(std::make_shared<QMPromo>(nlohmann::json {
        { "title", "New season" }, { "logo_url", images.url("/logo.png") }, { "image_url", images.url("/promo.png") } }));
    EXPECT_EQ(cell->titleLabel()->text(), "NEW SEASON") << "the plain title until the logo arrives";
    // Nothing is delivered until the loop runs, which is why the plain title could be checked just
    // before. Running it until idle brings in both the logo and the picture.
    ASSERT_TRUE(loop.runUntilIdle());

    const auto title = cell->titleLabel()->attributedText();
    // The logo takes up one attachment character, followed by three spaces as the gap before the
    // capitalised title.
    EXPECT_EQ(title.string(), std::string(gfx::kAttachmentCharacter) + "   NEW SEASON");
    const auto& attachment = title.attributesAtIndex(0).attachment;
    ASSERT_TRUE(attachment);
    // The height is fixed and the width keeps the proportions: 30 * 13 / 10 = 39.
    EXPECT_DOUBLE_EQ(attachment->width, 39);
    EXPECT_DOUBLE_EQ(attachment->height, 13);
    EXPECT_DOUBLE_EQ(attachment->x, 0);
    // A negative y lowers the logo below the text's baseline.
    EXPECT_DOUBLE_EQ(attachment->y, -1.5);
    // The first position after the attachment character, which takes more than one byte. The
    // attachment must cover its own character and not run on into the spaces or the title.
    EXPECT_FALSE(title.attributesAtIndex(gfx::kAttachmentCharacter.size()).attachment);
    // The picture comes straight from the images server into its view.
    ASSERT_NE(cell->promoImageView()->image(), nullptr);
    EXPECT_EQ(cell->promoImageView()->image()->pixelAt(0, 0), gfx::Color::red_());

    // Both pictures go on reuse, the visible one and the one held by the logo loader, so neither
    // can show up under the next promotion.
    cell->prepareForReuse();
    EXPECT_EQ(cell->promoImageView()->image(), nullptr);
    EXPECT_EQ(cell->sponsorImageView()->image(), nullptr);
}

TEST_F(PromoCardTest, ALateLogoOfAnEarlierPromotionIsNotPutBeforeTheNextTitle)
{
    // The lambda is called on the spot, just to set a delay on the reply before it is registered.
    images.reply("GET", "/slow-logo.png", [] {
        auto reply = TestHttpReply::text(pngOfSize(gfx::Color::red_(), { 30, 10 }), "image/png");
        reply.delay = std::chrono::milliseconds(200);
        return reply;
    }());
    images.reply("GET", "/other-logo.png", TestHttpReply::text(pngOfSize(gfx::Color::red_(), { 10, 10 }), "image/png"));
    auto cell = makeCell();
    // Kept so that the end of the test can hand over a logo under this first address.
    const auto first = fnd::URL::parse(images.url("/slow-logo.png"));
    cell->loadContentWithPromo(std::make_shared<QMPromo>(nlohmann::json { { "title", "First" }, { "logo_url", images.url("/slow-logo.png") } }));
    cell->prepareForReuse();
    cell->loadContentWithPromo(std::make_shared<QMPromo>(nlohmann::json { { "title", "Second" } }));
    // The loop first runs after the second promotion is loaded, so the first logo cannot arrive
    // while its own promotion is still on the card.
    ASSERT_TRUE(loop.runUntilIdle());
    // The attributed text can be read for a plain title too, so the string alone proves little;
    // the next check confirms that no attributed title was set.
    EXPECT_EQ(cell->titleLabel()->attributedText().string(), "SECOND");
    EXPECT_FALSE(cell->titleLabel()->hasAttributedText());

    // A logo asked for by an earlier promotion reaching the card now showing another logo's promotion.
    cell->prepareForReuse();
    cell->loadContentWithPromo(std::make_shared<QMPromo>(nlohmann::json { { "title", "Third" }, { "logo_url", images.url("/other-logo.png") } }));
    ASSERT_TRUE(loop.runUntilIdle());
    // The square logo scales to 13 x 13. This is the width that must survive the next step.
    EXPECT_DOUBLE_EQ(cell->titleLabel()->attributedText().attributesAtIndex(0).attachment->width, 13);
    // Delivers the wide logo directly, under the first promotion's address, which is not the one
    // the card now shows. If it were accepted, the width would change from 13 to 39.
    cell->showSponsorLogo(gfx::Image::imageWithColor(gfx::Color::red_(), { 30, 10 }), first);
    ASSERT_TRUE(cell->titleLabel()->attributedText().attributesAtIndex(0).attachment);
    EXPECT_DOUBLE_EQ(cell->titleLabel()->attributedText().attributesAtIndex(0).attachment->width, 13);
    EXPECT_EQ(cell->titleLabel()->attributedText().string(), std::string(gfx::kAttachmentCharacter) + "   THIRD");
}

// The label placed by its top left corner only: its size is its own.
gfx::Rect placedFrame(const std::shared_ptr<QMPromoButton>& button)
{
    auto host = std::make_shared<ui::View>(gfx::Rect { 0, 0, 300, 100 });
    host->addSubview(button);
    // Otherwise the view's autoresizing mask would be turned into constraints that fix its size
    // and compete with the ones added here.
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The format ties the leading edge to the host and says nothing about the trailing edge, so
    // the width is left to the button's content. The vertical one does the same for the height.
    host->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("H:|[b]", 0, {}, { { "b", button } }));
    host->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("V:|[b]", 0, {}, { { "b", button } }));
    host->layoutIfNeeded();
    return button->frame();
}

TEST(PromoButtonTest, IsAsLargeAsItsTextPlusItsMarginsAndStretchesItsImage)
{
    // This test does not use the card fixture, so it makes its own loop and driver, in the same
    // order.
    fnd::testing::ManualRunLoop loop;
    ui::TestDriver driver;
    // Far smaller than the button, so the image can only fill the bounds by being stretched.
    auto image = gfx::Image::imageWithColor(gfx::Color::red_(), { 4, 4 });
    auto withText = QMPromoButton::create("WATCH NOW", image);
    const gfx::Rect frame = placedFrame(withText);
    const gfx::Size textSize = withText->buttonLabel()->intrinsicContentSize();
    // The margins are 17 on the left and right and 9 above and below: 2 * 17 = 34 and 2 * 9 = 18.
    // The label's origin below confirms how they are split.
    EXPECT_NEAR(frame.size.width, textSize.width + 34, 0.01);
    EXPECT_NEAR(frame.size.height, textSize.height + 18, 0.01);
    EXPECT_EQ(withText->backgroundImageView()->frame(), withText->bounds());
    EXPECT_EQ(withText->buttonLabel()->frame().origin, (gfx::Point { 17, 9 }));

    // Without a text the image still shows, stretched over the margins alone.
    auto empty = QMPromoButton::create("", image);
    EXPECT_NEAR(placedFrame(empty).size.width, 34, 0.01);
    EXPECT_EQ(empty->backgroundImageView()->image(), image);

    withText->updateContentWithText("GO");
    EXPECT_EQ(withText->buttonLabel()->text(), "GO");
    // Created without arguments, the button has no background image rather than a default one.
    EXPECT_EQ(QMPromoButton::create()->backgroundImage(), nullptr);
}

} // namespace

namespace {

// The title and the description wrap at the card's width, and the card grows with them.
TEST_F(PromoCardTest, TheTitleAndDescriptionWrapAtTheCardsWidth)
{
    // Builds a fresh card for each pair of texts and returns its fitted height, passing the two
    // label heights back through the reference parameters.
    auto heightWith = [&](const std::string& title, const std::string& description, double& titleHeight, double& descriptionHeight) {
        auto cell = makeCell();
        cell->loadContentWithPromo(std::make_shared<QMPromo>(nlohmann::json { { "title", title }, { "description", description } }));
        // A provisional height: this first pass gives the labels their width, which decides where
        // they wrap. The card is then measured and laid out again at the measured height, so the
        // label frames read below are the final ones.
        cell->setFrame({ 0, 0, 375, 400 });
        cell->layoutIfNeeded();
        const double height = cell->sizeThatFits({ 375, 2000 }).height;
        cell->setFrame({ 0, 0, 375, height });
        cell->layoutIfNeeded();
        titleHeight = cell->titleLabel()->frame().height();
        descriptionHeight = cell->descriptionLabel()->frame().height();
        // The description must end by 375 - 15 - 20 = 340, which fails if a long text runs on in
        // one line instead of wrapping.
        EXPECT_LE(cell->descriptionLabel()->frame().maxX(), 375 - 15 - 20 + 0.01);
        return height;
    };
    double shortTitle = 0, shortDescription = 0, longTitle = 0, longDescription = 0;
    const double shortCard = heightWith("Keepers", "The cast.", shortTitle, shortDescription);
    const double longCard = heightWith("Meet the keepers of the lighthouse on the harbour at the end of the bay",
        "The cast on the lighthouse, the harbour and the ledger nobody can finish reading, in their own words.", longTitle, longDescription);
    EXPECT_GT(longTitle, 1.5 * shortTitle); // two lines or more
    EXPECT_GT(longDescription, 1.5 * shortDescription);
    // The extra height of the card must equal what the two labels gained, within a point. The
    // picture and the gaps therefore take the same space in both cards, and no text is cut off or
    // squeezed.
    EXPECT_NEAR(longCard - shortCard, (longTitle - shortTitle) + (longDescription - shortDescription), 1);
}

} // namespace
