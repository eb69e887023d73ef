// The base of the rows of the show page's list tab and of the browse lists: a 16:9 thumbnail (120 x
// 67.5 points) with a play glyph and a thin resume bar along its bottom edge, an extra-info line (air
// date and TV rating) followed by the lock badge, and a separator line under the row. The episode
// and movie rows add their titles to the right of the thumbnail.
//
// A row is filled in two steps: the subclass's setContentWithContent (which fills the base through
// setContent, then its own labels), then updateLockViewForUserAuthenticated with the page's sign-in
// state. The badge shows only for a locked item while the viewer is signed out.
//
// Every subview sits on the row itself, not in its content view. Rows are made with create (or
// registered on a table with registerCellOn), which builds and lays out their views once the row is
// shared. The air date's formatter ("MM/dd/yy") is made once and shared by every row. Main thread
// only.
#pragma once

#include "content/QMForward.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "signin/CRVNLockView.h"

#include <memory>
#include <string>

class CRVNVideoOnDemandResumeDataManager;
namespace fnd {
class DateFormatter;
}

class CRVNShowListVideoCell : public ui::TableViewCell {
public:
    static constexpr const char* kPlayImageName = "ShowLists-PlayButton";
    static constexpr const char* kSeparatorImageName = "live-player-separator";
    // The calendar year (yy), not the week-based one (YY), which would give the last days of
    // December the next year's number.
    static constexpr const char* kAirDateFormat = "MM/dd/yy";
    static constexpr double kThumbnailWidth = 120;
    static constexpr double kThumbnailAspectRatio = 0.5625;
    static constexpr double kRowMargin = 15;
    static constexpr double kThumbnailVerticalMargin = 10;
    static constexpr double kSeparatorHeight = 1;
    static constexpr double kLockViewGap = 18;
    static constexpr double kLockViewCenterOffset = 1.5;
    static constexpr double kProgressHeight = 2;
    static constexpr double kProgressBottomInset = 1;
    static gfx::Color resumeTintColor() { return gfx::Color::rgb255(0, 171, 142); }
    static gfx::Color finishedTintColor() { return gfx::Color::rgb255(18, 151, 229); }
    static gfx::Color extraInfoColor() { return gfx::Color::rgb255(153, 153, 153); }
    static gfx::Color titleColor() { return gfx::Color::rgb255(37, 37, 37); }

    CRVNShowListVideoCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

    // A row of the class, its views made and laid out.
    template<typename Cell>
    static std::shared_ptr<Cell> create(ui::TableViewCellStyle style, std::string reuseIdentifier)
    {
        auto cell = std::make_shared<Cell>(style, std::move(reuseIdentifier));
        CRVNShowListVideoCell& row = *cell; // the steps are the row's own, reached through the base
        row.loadContent();
        row.setupConstraints();
        return cell;
    }
    // Makes the table hand out rows of the class under the identifier.
    template<typename Cell>
    static void registerCellOn(ui::TableView& table, const std::string& reuseIdentifier)
    {
        table.registerCellFactory(reuseIdentifier,
            [](const std::string& identifier) { return create<Cell>(ui::TableViewCellStyle::Default, identifier); });
    }

    std::string className() const override { return "CRVNShowListVideoCell"; }

    // Fills the extra-info line, the lock flag and badge, the play glyph, the thumbnail and the resume
    // bar from the item (nothing: an empty row).
    void setContent(const std::shared_ptr<QMContent>& content);
    // Signed in: no badge; signed out: the badge of a locked item.
    void updateLockViewForUserAuthenticated(bool authenticated);
    // Hands the lock flag to the badge.
    void updateLockView();
    void showLockView();
    void hideLockView();
    // The thumbnail: asked for 120 x 67.5 points; a collection's feature image, else its phone
    // poster; every other kind's thumbnail asset. No URL clears the image.
    void loadAssetForContent(const std::shared_ptr<QMContent>& content);
    // The resume bar from the resume store: a quarter-full green bar for a video stopped at a quarter,
    // a full blue one for a finished video, an empty green one without a video id.
    void updateVideoProgress(const std::shared_ptr<QMContent>& content);

    void prepareForReuse() override;

    // The resume store the bar reads (the shared one unless set).
    void setResumeDataManager(CRVNVideoOnDemandResumeDataManager* manager) { m_resumeDataManager = manager; }
    // The formatter every row writes air dates with.
    static const fnd::DateFormatter& airDateFormatter();

    const std::shared_ptr<ui::ImageView>& thumbnailImageView() const { return m_thumbnailImageView; }
    const std::shared_ptr<ui::ImageView>& playImageView() const { return m_playImageView; }
    const std::shared_ptr<ui::Label>& extraInfo() const { return m_extraInfo; }
    const std::shared_ptr<ui::ImageView>& separator() const { return m_separator; }
    const std::shared_ptr<CRVNLockView>& lockView() const { return m_lockView; }
    const std::shared_ptr<ui::LayoutConstraint>& lockViewLeftConstraint() const { return m_lockViewLeftConstraint; }
    bool locked() const { return m_locked; }
    void setLocked(bool locked) { m_locked = locked; }
    const std::shared_ptr<ui::ProgressView>& progressView() const { return m_progressView; }

protected:
    // The views, in the order thumbnail, play glyph, separator, extra info, badge, resume bar; the
    // subclasses add their labels after calling this.
    virtual void loadContent();
    // The base row's layout; the subclasses place their labels and the extra-info line's top after
    // calling this.
    virtual void setupConstraints();
    // A left-aligned label in the title colour.
    static std::shared_ptr<ui::Label> makeTitleLabel(const std::optional<gfx::Font>& font);

private:
    std::shared_ptr<ui::ImageView> m_thumbnailImageView;
    std::shared_ptr<ui::ImageView> m_playImageView;
    std::shared_ptr<ui::Label> m_extraInfo;
    std::shared_ptr<ui::ImageView> m_separator;
    std::shared_ptr<CRVNLockView> m_lockView;
    std::shared_ptr<ui::LayoutConstraint> m_lockViewLeftConstraint;
    bool m_locked = false;
    std::shared_ptr<ui::ProgressView> m_progressView;
    CRVNVideoOnDemandResumeDataManager* m_resumeDataManager = nullptr;
};
