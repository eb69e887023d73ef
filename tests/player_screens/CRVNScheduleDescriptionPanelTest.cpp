// The programme panel's views on their own: the button bar's three arrangements and the body's end
// without buttons, the header's fonts by kind and device, its title, its heights and its play
// button (hidden for good when told; a tap reaches only a schedule row), and the content alpha.
#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"
#include "player_screens/CRVNLivePlayerDescriptionBodyLive.h"
#include "player_screens/CRVNScheduleCell.h"
#include "player_screens/CRVNScheduleDescriptionBodyCell.h"
#include "player_screens/CRVNScheduleDescriptionBodyLiveList.h"
#include "player_screens/CRVNScheduleDescriptionHeader.h"
#include "player_screens/CRVNScheduleLayout.h"

#include <gtest/gtest.h>

namespace {

using A = ui::LayoutAttribute;

// Writes each callback down as a word, so one comparison checks both which taps arrived and in
// what order.
class RecordingBodyDelegate : public CRVNScheduleDescriptionBodyDelegate {
public:
    void didClickOnWatchNowButton() override { heard.push_back("watch"); }
    void didClickOnPageButton() override { heard.push_back("page"); }
    std::vector<std::string> heard;
};

// The same record for a row's delegate. The cell passed in is ignored, since the test has just one
// row.
class RecordingCellDelegate : public CRVNScheduleCellDelegate {
public:
    void didClickOnWatchNowButtonForCell(CRVNScheduleCell&) override { heard.push_back("watch"); }
    void didClickOnPageButtonForCell(CRVNScheduleCell&) override { heard.push_back("page"); }
    std::vector<std::string> heard;
};

class ScheduleDescriptionPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::Application::sharedApplication().reset();
        fnd::Device::currentDevice().reset();
        // The 375 pt width is the base for the button and stroke frames expected below.
        window = ui::Window::create({ 0, 0, 375, 667 });
        window->makeKeyAndVisible();
    }
    // Several tests switch the idiom on the shared device, so it is put back for whatever runs
    // next.
    void TearDown() override { fnd::Device::currentDevice().reset(); }

    // The view pinned to the window's top, as wide as the window, laid out.
    void place(const std::shared_ptr<ui::View>& view)
    {
        // Left on, this would turn the view's current frame into constraints of its own, which
        // would fight the pins added below.
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        window->addSubview(view);
        // Only top, left and right are pinned. The height is left to the view's own content, and
        // that is what the height checks measure.
        window->addConstraints({ scheduleConstraint(view, A::Top, window, A::Top), scheduleConstraint(view, A::Left, window, A::Left),
            scheduleConstraint(view, A::Right, window, A::Right) });
        window->layoutIfNeeded();
    }

    // Time on this loop passes only in runFor, so a test decides when the lock badge's changes
    // have had long enough to finish.
    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<ui::Window> window;
};

TEST_F(ScheduleDescriptionPanelTest, TheButtonBarShowsWhatTheFillAsksForAroundTheStroke)
{
    struct Case {
        const char* name;
        bool watch;
        // Both the wish for a page button and its label: no value means no button.
        std::optional<std::string> page;
        std::vector<std::string> shown; // labels, left to right
    };
    const Case cases[] = {
        { "watch only", true, std::nullopt, { "Watch Now" } },
        { "page only", false, "View Show", { "View Show" } },
        { "both", true, "View Show", { "Watch Now", "View Show" } },
        { "none", false, std::nullopt, {} },
    };
    // One body is refilled for all the cases, so each also checks that the arrangement before it
    // is undone, such as the stroke hidden for one button coming back for two.
    auto body = CRVNScheduleDescriptionBodyCell::create("", "");
    place(body);
    auto bar = body->descriptionButtons();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        body->setContentDescription("TV-14", "A night at the harbour.", c.watch, c.page);
        window->layoutIfNeeded();
        std::vector<std::string> shown;
        for (const auto& button : bar->buttons()) {
            shown.push_back(button->buttonLabel()->text());
            EXPECT_EQ(button->superview(), bar->buttonsContainer());
        }
        // A fill without buttons hides the bar and leaves its buttons as they were.
        if (!c.shown.empty()) {
            EXPECT_EQ(shown, c.shown);
        }
        EXPECT_EQ(bar->isHidden(), c.shown.empty());
        const gfx::Rect stroke = bar->verticalStroke()->frame();
        if (c.shown.size() == 2) {
            // Centred 1 x 24 stroke; each button takes its side, its content centred in it.
            EXPECT_FALSE(bar->verticalStroke()->isHidden());
            // The stroke splits the width as 187 + 1 + 187 = 375, and its top is (60 - 24) / 2 =
            // 18 within the 60 pt bar.
            EXPECT_EQ(stroke, gfx::Rect(187, 18, 1, 24));
            EXPECT_EQ(bar->buttons()[0]->frame(), gfx::Rect(0, 0, 187, 60));
            EXPECT_EQ(bar->buttons()[1]->frame(), gfx::Rect(188, 0, 187, 60));
            // Half of 187 is 93.5, so the tolerance leaves room for content placed on whole
            // points.
            for (const auto& button : bar->buttons())
                EXPECT_NEAR(button->contentContainer()->frame().center().x, button->bounds().width() / 2, 0.5);
        } else if (c.shown.size() == 1) {
            EXPECT_TRUE(bar->verticalStroke()->isHidden());
            // A lone button keeps the left half's width instead of filling the bar, and its
            // content starts 15 pt from its left edge instead of being centred.
            EXPECT_EQ(bar->buttons()[0]->frame(), gfx::Rect(0, 0, 187, 60));
            EXPECT_EQ(bar->buttons()[0]->contentContainer()->frame().x(), 15);
        }
        // With buttons the body ends with the bar; without, 12 pt under where the bar starts.
        const double barTop = bar->frame().y();
        // The bar is 60 pt high. Hiding it alone would not shorten the body, so the bottom edge
        // has to be tied to a different place in the case without buttons.
        EXPECT_EQ(body->frame().height(), c.shown.empty() ? barTop + 12 : barTop + 60);
        // The height asked for at the window's width has to agree with the one the constraints
        // produced.
        EXPECT_EQ(body->fittingHeightForWidth(375), body->frame().height());
    }
}

TEST_F(ScheduleDescriptionPanelTest, BarTapsReachTheBodysDelegate)
{
    auto body = CRVNScheduleDescriptionBodyCell::create("", "");
    auto delegate = std::make_shared<RecordingBodyDelegate>();
    body->setDelegate(delegate);
    place(body);
    body->setContentDescription("TV-PG", "", true, "View Show");
    // The bar's handlers are called directly, so this covers the path from the bar through the
    // body to its delegate, not the touch events.
    body->descriptionButtons()->watchNowButtonClicked();
    body->descriptionButtons()->pageButtonClicked();
    EXPECT_EQ(delegate->heard, (std::vector<std::string> { "watch", "page" }));
}

TEST_F(ScheduleDescriptionPanelTest, HeaderFontsFollowTheKindAndTheDevice)
{
    struct Case {
        CRVNLivePlayerDescriptionType type;
        bool tablet;
        double info, title, height;
    };
    // Only the live header on a tablet gets the larger fonts, while the height depends on the kind
    // alone: 86 for live and 70 for schedule on either device.
    const Case cases[] = {
        { CRVNLivePlayerDescriptionType::Live, true, 14, 25, 86 },
        { CRVNLivePlayerDescriptionType::Live, false, 9, 16, 86 },
        { CRVNLivePlayerDescriptionType::Schedule, true, 9, 16, 70 },
        { CRVNLivePlayerDescriptionType::Schedule, false, 9, 16, 70 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + (c.tablet ? " tablet" : " phone"));
        // The device is set before the header is created, so the header is built for the idiom
        // under test.
        fnd::Device::currentDevice().setUserInterfaceIdiom(c.tablet ? fnd::UserInterfaceIdiom::Pad : fnd::UserInterfaceIdiom::Phone);
        auto header = CRVNScheduleDescriptionHeader::create(c.type);
        // A new window for each case keeps the earlier header and its constraints out of this
        // layout.
        window = ui::Window::create({ 0, 0, 375, 667 });
        place(header);
        EXPECT_EQ(header->infoLabel()->font().pointSize(), c.info);
        EXPECT_EQ(header->titleLabel()->font().pointSize(), c.title);
        // This font stays at 16 even where the title itself grows to 25.
        EXPECT_EQ(header->titleInfoFont()->pointSize(), 16);
        EXPECT_EQ(header->frame().height(), c.height);
    }
}

TEST_F(ScheduleDescriptionPanelTest, TheTitleJoinsSeriesAndEpisodeInTwoFonts)
{
    auto header = CRVNScheduleDescriptionHeader::create(CRVNLivePlayerDescriptionType::Schedule);
    struct Case {
        std::optional<std::string> series, episode;
        std::string text;
    };
    // The space between the parts is there even when one is missing, so a series alone ends with a
    // space and an episode alone begins with one.
    const Case cases[] = {
        { "Harbour Lights", "The Long Night", "Harbour Lights The Long Night" },
        { "Harbour Lights", std::nullopt, "Harbour Lights " },
        { std::nullopt, "The Long Night", " The Long Night" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        header->setSeries(c.series, c.episode, "3:00PM", false);
        const auto title = header->titleLabel()->attributedText();
        EXPECT_EQ(title.string(), c.text);
        EXPECT_EQ(header->infoLabel()->text(), "3:00PM");
        // One past the series to skip the space: "Harbour Lights" has 14 characters, so the
        // episode starts at 15, and with no series it starts at 1.
        const size_t episodeStart = c.series.value_or("").size() + 1;
        // Without a series, index 0 is the joining space, so there is no series font to check.
        if (c.series) {
            EXPECT_EQ(title.attributesAtIndex(0).font->pointSize(), 16); // the series in the title font (Black)
        }
        if (c.episode) {
            EXPECT_EQ(title.attributesAtIndex(episodeStart).font->fontName(), "AvenirLTPro-Book");
            EXPECT_EQ(*title.attributesAtIndex(episodeStart).foregroundColor, gfx::Color::rgb255(37, 37, 37));
        }
    }
}

TEST_F(ScheduleDescriptionPanelTest, AnAlwaysHiddenPlayButtonNeverShowsAndItsTapReachesOnlyARow)
{
    auto header = CRVNScheduleDescriptionHeader::create(CRVNLivePlayerDescriptionType::Schedule);
    header->setSeries("Show", "Episode", "LIVE", true);
    EXPECT_FALSE(header->watchNowButton()->isHidden());
    header->setSeries("Show", "Episode", "LIVE", false);
    EXPECT_TRUE(header->watchNowButton()->isHidden());
    // The setting has to outlast later fills: the next one asks for the button with true, as the
    // first did, and it must still stay hidden.
    header->watchNowButtonIsAlwaysHidden(true);
    header->setSeries("Show", "Episode", "LIVE", true);
    EXPECT_TRUE(header->watchNowButton()->isHidden());
    // Outside a row the tap does nothing (nothing to reach, nothing thrown).
    header->watchNowPress();

    // Inside a row: with a video id "Watch Now", without one the page.
    auto cell = CRVNScheduleCell::create(ui::TableViewCellStyle::Default, "livePlayerCellID");
    auto delegate = std::make_shared<RecordingCellDelegate>();
    cell->setDelegate(delegate);
    cell->setSeries("Show", "Episode", "TV-14", "", "3:00PM", true, "View Show", std::string("V1"));
    // This tap goes through the button's touch event, which also proves that the button is wired
    // to its handler; the second tap below calls the handler itself.
    cell->cellHeader()->watchNowButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    cell->setSeries("Show", "Episode", "TV-14", "", "3:00PM", false, "View Show", std::nullopt);
    cell->cellHeader()->watchNowPress();
    EXPECT_EQ(delegate->heard, (std::vector<std::string> { "watch", "page" }));
}

TEST_F(ScheduleDescriptionPanelTest, ContentAlphaLeavesAHiddenBadgeHidden)
{
    auto body = CRVNLivePlayerDescriptionBodyLive::create("", "");
    place(body);
    body->setContentAlpha(0.5);
    EXPECT_EQ(body->desc()->alpha(), 0.5);
    EXPECT_EQ(body->ratingLabel()->alpha(), 0.5);
    EXPECT_EQ(body->sponsorView()->alpha(), 0.5);
    // The badge starts out hidden, and setting the content alpha must not reveal it, though the
    // text and the sponsor view beside it change.
    EXPECT_EQ(body->lockView()->alpha(), 0);

    body->showLockView(false);
    // Lets 0.3 seconds pass so that a gradual appearance has finished before the badge is read.
    loop.runFor(0.3);
    EXPECT_FALSE(body->lockView()->locked());
    body->setContentAlpha(0.5);
    // Once shown, the badge follows the content alpha like the other views.
    EXPECT_EQ(body->lockView()->alpha(), 0.5);
    // A refill leaves the badge alone.
    body->setContentDescription("TV-14", "Again.", true, std::nullopt);
    EXPECT_FALSE(body->lockViewHidden());
    body->hideLockView();
    loop.runFor(0.3);
    // Hiding takes the badge to 0 from the 0.5 set above, not just from full alpha.
    EXPECT_EQ(body->lockView()->alpha(), 0);
}

TEST_F(ScheduleDescriptionPanelTest, TheVariantsAnswerTheirFontsAndSponsorSettings)
{
    struct Case {
        bool tablet;
        double liveRating, liveDescription, liveSponsorTop, sponsorFont;
    };
    // Only the live body's values and the sponsor font change with the device. The list's fonts
    // and margin and the row's line spacing are checked against the same numbers in both rounds.
    for (const Case& c : { Case { true, 14, 16, 24, 14 }, Case { false, 11, 12, 12, 9 } }) {
        SCOPED_TRACE(c.tablet ? "tablet" : "phone");
        fnd::Device::currentDevice().setUserInterfaceIdiom(c.tablet ? fnd::UserInterfaceIdiom::Pad : fnd::UserInterfaceIdiom::Phone);
        // The views are made anew in each round, after the idiom is set, so none carries over
        // settings from the other device.
        auto live = CRVNLivePlayerDescriptionBodyLive::create("", "");
        EXPECT_EQ(live->fontBodyTitle()->pointSize(), c.liveRating);
        EXPECT_EQ(live->fontBodyDescription()->pointSize(), c.liveDescription);
        EXPECT_EQ(live->sponsorTopMargin(), c.liveSponsorTop);
        EXPECT_EQ(live->sponsorFont()->pointSize(), c.sponsorFont);
        EXPECT_EQ(live->sponsorView()->sponsorSize(), (gfx::Size { 124, 28 }));
        EXPECT_EQ(live->sponsorView()->sponsorLabel()->text(), "SPONSORED BY");
        EXPECT_EQ(live->sponsorView()->sponsorView()->sectionId(), c.tablet ? "crv_ipadapp_schedule" : "crv_iphoneapp_schedule");
        auto list = CRVNScheduleDescriptionBodyLiveList::create("", "");
        EXPECT_EQ(list->fontBodyTitle()->pointSize(), 9);
        EXPECT_EQ(list->fontBodyDescription()->pointSize(), 12);
        EXPECT_EQ(list->sponsorTopMargin(), 12);
        auto row = CRVNScheduleDescriptionBodyCell::create("", "");
        EXPECT_EQ(row->descriptionParagraphStyle()->lineSpacing, 3);
        // The two parts of the description stand on separate lines on a tablet and share one line,
        // parted by a space, on a phone.
        EXPECT_EQ(live->descriptionFormat(), c.tablet ? "%@\n%@" : "%@ %@");
    }
}

} // namespace
