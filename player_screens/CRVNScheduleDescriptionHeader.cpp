/*
 * Builds the header's labels and buttons, lays them out in an inset container whose height depends
 * on the header's type, and refills them on request. The type is fixed at creation and also picks
 * the info and title fonts; the episode part of the title uses one font for both types. A fill
 * goes through setSeries, which composes the styled title and decides whether the play button
 * shows. A tap on that button is not sent to a delegate but finds its row by walking up the view
 * tree.
 */
#include "player_screens/CRVNScheduleDescriptionHeader.h"

#include "platform/graphics/AttributedString.h"
#include "player_screens/CRVNScheduleCell.h"
#include "player_screens/CRVNScheduleLayout.h"
#include "util/CRVNAppFonts.h"

namespace {

const gfx::Color kHeaderTextColor = gfx::Color::rgb255(37, 37, 37);

} // namespace

std::shared_ptr<CRVNScheduleDescriptionHeader> CRVNScheduleDescriptionHeader::create(CRVNLivePlayerDescriptionType type)
{
    // Uses new because the constructor is private and out of make_shared's reach. The order below
    // matters: loadContent needs the owning pointer for shared_from_this, and setupConstraints
    // ties views that loadContent has made.
    std::shared_ptr<CRVNScheduleDescriptionHeader> header(new CRVNScheduleDescriptionHeader(type));
    header->loadContent();
    header->setupConstraints();
    return header;
}

std::optional<gfx::Font> CRVNScheduleDescriptionHeader::infoFont() const
{
    return m_type == CRVNLivePlayerDescriptionType::Live ? CRVNAppFonts::livePlayerDescriptionHeaderInfoDescription()
                                                         : CRVNAppFonts::livePlayerDescriptionHeaderInfoCell();
}

std::optional<gfx::Font> CRVNScheduleDescriptionHeader::titleFont() const
{
    return m_type == CRVNLivePlayerDescriptionType::Live ? CRVNAppFonts::livePlayerDescriptionHeaderTitleDescription()
                                                         : CRVNAppFonts::livePlayerDescriptionHeaderTitleCell();
}

std::optional<gfx::Font> CRVNScheduleDescriptionHeader::titleInfoFont() const
{
    return CRVNAppFonts::livePlayerTitleInfo();
}

void CRVNScheduleDescriptionHeader::loadContent()
{
    m_container = ui::View::create();
    m_container->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_infoLabel = ui::Label::create();
    m_infoLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The font getters may answer nothing, in which case the label keeps its default font.
    if (auto font = infoFont())
        m_infoLabel->setFont(*font);
    m_infoLabel->setTextColor(kHeaderTextColor);
    m_infoLabel->setText("LIVE");
    m_titleLabel = ui::Label::create();
    m_titleLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    if (auto font = titleFont())
        m_titleLabel->setFont(*font);
    m_titleLabel->setTextColor(kHeaderTextColor);
    m_titleLabel->setText("0");
    m_titleLabel->setNumberOfLines(1);

    m_rightItem = ui::Button::buttonWithType(ui::ButtonType::Custom);
    m_rightItem->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The arrow is only a picture: with interaction off it handles no taps itself. It stays hidden
    // until setRightButtonImage gets an image.
    m_rightItem->setUserInteractionEnabled(false);
    m_rightItem->setHidden(true);
    m_watchNowButton = ui::Button::buttonWithType(ui::ButtonType::Custom);
    m_watchNowButton->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_watchNowButton->setImage(gfx::Image::imageNamed("ui-icon-play-ondemand"), ui::ControlStateNormal);
    m_watchNowButton->setAccessibilityIdentifier("schedule-header-watch-now");
    // Held weakly because the header owns the button, and a strong pointer in the button's action
    // would keep the header alive for good.
    std::weak_ptr<CRVNScheduleDescriptionHeader> weak = std::static_pointer_cast<CRVNScheduleDescriptionHeader>(shared_from_this());
    m_watchNowButton->addTarget([weak](ui::Control&) {
        if (auto self = weak.lock())
            self->watchNowPress();
    },
        ui::ControlEventTouchUpInside);

    addSubview(m_container);
    m_container->addSubview(m_infoLabel);
    m_container->addSubview(m_titleLabel);
    m_container->addSubview(m_watchNowButton);
    m_container->addSubview(m_rightItem);
}

void CRVNScheduleDescriptionHeader::setupConstraints()
{
    using A = ui::LayoutAttribute;
    auto self = shared_from_this();
    // The container's height sets the header's own through the vertical insets: 50 + 2 * 18 = 86
    // for the live type, 34 + 2 * 18 = 70 otherwise.
    const double height = m_type == CRVNLivePlayerDescriptionType::Live ? kLiveContainerHeight : kScheduleContainerHeight;
    // The title stops 75 pt short of the container's right edge: 20 for the right item, 15 for the
    // gap and 40 left for the play button. The right item keeps its 20 pt while hidden, so the
    // play button doesn't move when the arrow comes or goes.
    addConstraints({
        scheduleConstraint(m_container, A::Left, self, A::Left, kSideInset),
        scheduleConstraint(m_container, A::Right, self, A::Right, -kSideInset),
        scheduleConstraint(m_container, A::Top, self, A::Top, kVerticalInset),
        scheduleConstraint(m_container, A::Bottom, self, A::Bottom, -kVerticalInset),
        scheduleSize(m_container, A::Height, height),
        scheduleConstraint(m_infoLabel, A::Top, m_container, A::Top),
        scheduleConstraint(m_infoLabel, A::Left, m_container, A::Left),
        scheduleConstraint(m_titleLabel, A::Top, m_infoLabel, A::Bottom, 5),
        scheduleConstraint(m_titleLabel, A::Bottom, m_container, A::Bottom),
        scheduleConstraint(m_titleLabel, A::Left, m_container, A::Left),
        scheduleConstraint(m_titleLabel, A::Right, m_container, A::Right, -75),
        scheduleSize(m_rightItem, A::Width, 20),
        scheduleConstraint(m_rightItem, A::Right, m_container, A::Right),
        scheduleConstraint(m_rightItem, A::CenterY, m_container, A::CenterY),
        scheduleConstraint(m_watchNowButton, A::CenterY, m_container, A::CenterY),
        scheduleConstraint(m_watchNowButton, A::Right, m_rightItem, A::Left, -15),
    });
}

void CRVNScheduleDescriptionHeader::setSeries(const std::optional<std::string>& series, const std::optional<std::string>& episodeName,
    const std::optional<std::string>& info, bool watchNow)
{
    const std::string first = series.value_or("");
    const std::string second = episodeName.value_or("");
    gfx::TextAttributes seriesAttributes;
    seriesAttributes.font = titleFont();
    seriesAttributes.foregroundColor = kHeaderTextColor;
    // The space is added even when a part is empty, so the episode's start can be worked out the
    // same way each time.
    gfx::AttributedString title(first + " " + second, seriesAttributes);
    gfx::TextAttributes episodeAttributes;
    episodeAttributes.font = titleInfoFont();
    // The range skips the series and the space: "News" with "Part 2" starts at 5 and runs for 6.
    // Only the font is set for it, so the colour given to the whole title stays. An empty episode
    // is skipped, as it has no range to style.
    if (!second.empty())
        title.addAttributes(episodeAttributes, { first.size() + 1, second.size() });
    m_titleLabel->setAttributedText(title);
    m_infoLabel->setText(info.value_or(""));
    m_watchNowButton->setHidden(!(watchNow && !m_watchNowButtonAlwaysHidden));
}

void CRVNScheduleDescriptionHeader::setInfo(const std::string& info)
{
    m_infoLabel->setText(info);
}

void CRVNScheduleDescriptionHeader::setRightButtonImage(std::shared_ptr<gfx::Image> image)
{
    // Tested before the image is moved on the next line; after the move the pointer is null and
    // the item would be hidden every time.
    m_rightItem->setHidden(!image);
    m_rightItem->setImage(std::move(image), ui::ControlStateNormal);
}

void CRVNScheduleDescriptionHeader::watchNowPress()
{
    auto parent = superview();
    // The row is expected exactly two levels up, with one view between it and the header. Another
    // nesting, or a header outside a row, makes the cast give null and the tap is dropped, so a
    // change to the row's view tree must keep this depth.
    auto row = parent ? std::dynamic_pointer_cast<CRVNScheduleCell>(parent->superview()) : nullptr;
    if (row)
        row->headerWatchNowPress();
}
