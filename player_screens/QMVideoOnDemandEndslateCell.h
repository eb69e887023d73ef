// One row of the end slate: a title ("MORE OF ...", "FEATURED", "UP NEXT" while counting down), the
// countdown text beside it ("IN 5S" ... "IN 1S") and a horizontal strip of items below them. The row
// is the data source and delegate of its strip. Its first item can count down to the next video: at
// the end the row chooses that item, as a tap would choose any item.
//
// Layout (all inside the row): the title label at the row's top left, one line, "AvenirLTPro-Heavy"
// 15 pt on tablets / 13 pt on phones, white; the timer label 8 pt right of the title, same font, in
// RGB(9, 183, 194), hidden unless counting; the strip from 8 pt below the title to the row's bottom,
// full width, scrolling horizontally with 10 pt between items and no section insets. Items are 16:9
// at the strip's height.
//
// The countdown runs on a repeating 1 s timer on the main run loop (which keeps firing while the
// viewer scrolls); the timer is a member, so a released row stops it.
//
// Main thread only. Rows are made with create() (the outer collection registers that as its factory).
#pragma once

#include "platform/foundation/Timer.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Label.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QMContent;

// How an item of a row was chosen.
enum class QMEndslateChoice { Tap, Countdown };
// "tap" / "countdown".
std::string_view QMEndslateChoiceName(QMEndslateChoice choice);

class QMVideoOnDemandEndslateCellDelegate {
public:
    virtual ~QMVideoOnDemandEndslateCellDelegate() = default;
    // Told just before didRequestHandleContent how the item was chosen.
    virtual void willRequestHandleContent(QMEndslateChoice) { }
    // The viewer or the countdown chose this item.
    virtual void didRequestHandleContent(const std::shared_ptr<QMContent>& content) = 0;
};

class QMVideoOnDemandEndslateCell : public ui::CollectionViewCell,
                                    public ui::CollectionViewDataSource,
                                    public ui::CollectionViewDelegateFlowLayout {
public:
    static constexpr const char* kReuseIdentifier = "kEndslateCollectionViewCell";
    static constexpr double kTitleTimerSpacing = 8;
    static constexpr double kTitleStripSpacing = 8;
    static constexpr double kItemSpacing = 10;

    static std::shared_ptr<QMVideoOnDemandEndslateCell> create(const gfx::Rect& frame = {});

    using ui::CollectionViewCell::CollectionViewCell;
    ~QMVideoOnDemandEndslateCell() override;

    std::string className() const override { return "QMVideoOnDemandEndslateCell"; }

    std::shared_ptr<QMVideoOnDemandEndslateCellDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<QMVideoOnDemandEndslateCellDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::vector<std::shared_ptr<QMContent>>& dataArray() const { return m_dataArray; }
    void setDataArray(std::vector<std::shared_ptr<QMContent>> items) { m_dataArray = std::move(items); }
    // Takes effect at the next reload.
    void setIsUserAuthenticated(bool authenticated) { m_isUserAuthenticated = authenticated; }
    bool isUserAuthenticated() const { return m_isUserAuthenticated; }
    // Shown by every item in place of its own name when set.
    const std::optional<std::string>& itemsTitle() const { return m_itemsTitle; }
    void setItemsTitle(std::optional<std::string> title) { m_itemsTitle = std::move(title); }

    // Sets the title, then lays the row out at once.
    void updateTitleText(const std::string& text);
    // Hides the countdown text and reloads the strip; a running countdown goes on.
    void reloadData();
    // Counts `seconds` down and then chooses the first item; ignored on an empty row or while counting.
    void startCountdownTimer(long seconds);
    // Stops a running countdown and gives the title back; ignored on an empty row or when idle.
    void cancelCountdownTimer();
    bool isCountingDown() const { return m_countdownTimer != nullptr; }

    void prepareForReuse() override;
    void layoutSubviews() override;

    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::Label>& timerLabel() const { return m_timerLabel; }
    const std::shared_ptr<ui::CollectionView>& collectionView() const { return m_collectionView; }

    // The strip's data source and delegate.
    int collectionViewNumberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;
    void collectionViewDidSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;
    std::optional<gfx::Size> collectionViewSizeForItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;

private:
    void setupContent();
    void updateCountdown();
    void stopTimer();
    void chooseItem(int index, QMEndslateChoice choice);

    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Label> m_timerLabel;
    std::shared_ptr<ui::CollectionView> m_collectionView;
    std::weak_ptr<QMVideoOnDemandEndslateCellDelegate> m_delegate;
    std::optional<std::string> m_itemsTitle;
    std::vector<std::shared_ptr<QMContent>> m_dataArray;
    bool m_isUserAuthenticated = false;
    std::shared_ptr<fnd::Timer> m_countdownTimer;
    int m_countdownMax = 0;
    int m_time = 0;
    int m_countdownItemRow = 0;
    std::string m_titleBeforeCountdown;
};
