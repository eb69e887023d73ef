// A row of the day's schedule: a schedule-kind header (start time, title, arrow) over a collapsible
// view holding the programme's description body, and a separator line. Collapsed, the row is the
// header and the separator on a light grey ground; expanded, it is white, the description shows
// and the lock check runs for its video id. The collapsible view's height is 0 at priority 100;
// while expanded a 999 link ties the description's bottom to it, so that it grows to hold it.
//
// The row's "Watch Now" and page buttons, and its header's play button, reach the delegate with
// the row.
//
// Main thread only. Rows are made with create() (the table's registered factory).
#pragma once

#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TableViewCell.h"
#include "player_screens/CRVNScheduleDescriptionBody.h"
#include "player_screens/CRVNScheduleDescriptionBodyCell.h"
#include "player_screens/CRVNScheduleDescriptionHeader.h"

#include <memory>
#include <optional>
#include <string>

class CRVNAuth;
class CRVNScheduleCell;
class CRVNWatchService;

class CRVNScheduleCellDelegate {
public:
    virtual ~CRVNScheduleCellDelegate() = default;
    virtual void didClickOnWatchNowButtonForCell(CRVNScheduleCell& cell) = 0;
    virtual void didClickOnPageButtonForCell(CRVNScheduleCell& cell) = 0;
};

class CRVNScheduleCell : public ui::TableViewCell, public CRVNScheduleDescriptionBodyDelegate {
public:
    // Where the description starts above the collapsible view's top (over the header's padding).
    static constexpr double kDescriptionOverlap = 18;
    static constexpr ui::LayoutPriority kCollapsedHeightPriority = 100;
    static constexpr ui::LayoutPriority kExpandedBottomPriority = 999;

    // initWithStyle:reuseIdentifier:
    static std::shared_ptr<CRVNScheduleCell> create(ui::TableViewCellStyle style, const std::string& reuseIdentifier);
    CRVNScheduleCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

    std::string className() const override { return "CRVNScheduleCell"; }

    std::shared_ptr<CRVNScheduleCellDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNScheduleCellDelegate> delegate) { m_delegate = std::move(delegate); }

    const std::shared_ptr<CRVNScheduleDescriptionHeader>& cellHeader() const { return m_cellHeader; }
    const std::shared_ptr<ui::View>& collapsibleView() const { return m_collapsibleView; }
    const std::shared_ptr<CRVNScheduleDescriptionBodyCell>& cellDescription() const { return m_cellDescription; }
    const std::shared_ptr<ui::ImageView>& separator() const { return m_separator; }
    const std::shared_ptr<ui::LayoutConstraint>& collapsibleViewBottomConstraint() const { return m_collapsibleViewBottomConstraint; }
    const std::optional<std::string>& videoId() const { return m_videoId; }
    bool expanded() const { return m_expanded; }

    // The services of the lock check (the shared ones unless set).
    void setAccessServices(CRVNAuth* auth, CRVNWatchService* watchService);

    void setSeries(const std::optional<std::string>& series, const std::optional<std::string>& episodeName, const std::string& info,
        const std::optional<std::string>& description, const std::string& headerInfo, bool watchNow,
        const std::optional<std::string>& pageText, const std::optional<std::string>& videoId);
    void setExpanded(bool expanded);
    void requestAccessLevel();
    void headerWatchNowPress();

    void didClickOnWatchNowButton() override;
    void didClickOnPageButton() override;

    // The header and separator, and while expanded the description (less its overlap).
    gfx::Size sizeThatFits(gfx::Size size) const override;
    void layoutSubviews() override;

private:
    void loadContent();
    void setupConstraints();
    void setupCollapsibleViewConstraints();

    std::weak_ptr<CRVNScheduleCellDelegate> m_delegate;
    std::shared_ptr<CRVNScheduleDescriptionHeader> m_cellHeader;
    std::shared_ptr<ui::View> m_collapsibleView;
    std::shared_ptr<CRVNScheduleDescriptionBodyCell> m_cellDescription;
    std::shared_ptr<ui::ImageView> m_separator;
    std::shared_ptr<ui::LayoutConstraint> m_collapsibleViewBottomConstraint;
    std::optional<std::string> m_videoId;
    CRVNAuth* m_auth = nullptr;
    CRVNWatchService* m_watchService = nullptr;
    bool m_expanded = false;
};
