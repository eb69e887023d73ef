// The header of the programme panel and of every schedule row: an info line ("LIVE", "UP NEXT AT
// 2:30PM", "3:00PM") over a one-line title made of the show name in the title font and, after a
// space, the episode title in the lighter title-info font; on the right an arrow (rows) and a play
// button. The live kind (type 0) is 86 pt high with larger fonts on tablets, the schedule kind
// (type 1) 70 pt.
//
// The play button shows when a fill asks for it, unless the header was told to keep it hidden
// (the panels are). A tap on it reaches the schedule row the header sits in; anywhere else it does
// nothing.
//
// Main thread only; made with create().
#pragma once

#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

enum class CRVNLivePlayerDescriptionType : int64_t {
    Live = 0,
    Schedule = 1,
};

class CRVNScheduleDescriptionHeader : public ui::View {
public:
    static constexpr double kSideInset = 15;
    static constexpr double kVerticalInset = 18;
    static constexpr double kLiveContainerHeight = 50;
    static constexpr double kScheduleContainerHeight = 34;

    // initWithLivePlayerDescriptionType:
    static std::shared_ptr<CRVNScheduleDescriptionHeader> create(CRVNLivePlayerDescriptionType type);

    std::string className() const override { return "CRVNScheduleDescriptionHeader"; }

    CRVNLivePlayerDescriptionType livePlayerDescriptionType() const { return m_type; }
    const std::shared_ptr<ui::View>& container() const { return m_container; }
    const std::shared_ptr<ui::Label>& infoLabel() const { return m_infoLabel; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::Button>& rightItem() const { return m_rightItem; }
    const std::shared_ptr<ui::Button>& watchNowButton() const { return m_watchNowButton; }
    bool watchNowButtonAlwaysHidden() const { return m_watchNowButtonAlwaysHidden; }

    std::optional<gfx::Font> infoFont() const;
    std::optional<gfx::Font> titleFont() const;
    std::optional<gfx::Font> titleInfoFont() const;

    // The title "<series> <episode>" (a missing part is empty), the info text, and the play button
    // shown when `watchNow` and not always hidden.
    void setSeries(const std::optional<std::string>& series, const std::optional<std::string>& episodeName,
        const std::optional<std::string>& info, bool watchNow);
    void setInfo(const std::string& info);
    // The right item shows the image; none hides it.
    void setRightButtonImage(std::shared_ptr<gfx::Image> image);
    // Takes effect at the next setSeries.
    void watchNowButtonIsAlwaysHidden(bool hidden) { m_watchNowButtonAlwaysHidden = hidden; }
    void watchNowPress();
    void setNumberOfLinesInTitleToZero() { m_titleLabel->setNumberOfLines(0); }

private:
    explicit CRVNScheduleDescriptionHeader(CRVNLivePlayerDescriptionType type)
        : m_type(type)
    {
    }
    void loadContent();
    void setupConstraints();

    CRVNLivePlayerDescriptionType m_type;
    std::shared_ptr<ui::View> m_container;
    std::shared_ptr<ui::Label> m_infoLabel;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Button> m_rightItem;
    std::shared_ptr<ui::Button> m_watchNowButton;
    bool m_watchNowButtonAlwaysHidden = false;
};
