// The base of every feed card on the show page: a white card (cellContainer) inset in the row,
// an optional height rule tying the card's height to the row's width, press feedback (the card
// springs to 95 % while touched and back when released), a selection 0.1 s after the finger lifts,
// the point a modal page grows out of, and a fade-in.
//
// The card joins the cell once the cell is held by a shared_ptr (at the first use of
// cellContainer() or when the cell is added to a table), as the platform's content view does; a
// subclass builds its own views into the card in its constructor.
#pragma once

#include "feed/CRVNFeedTableViewCellDelegate.h"
#include "feed/QMFeedItemAlignmentType.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <optional>

class QMFeedItemTableViewCell : public ui::TableViewCell {
public:
    // The card's inset in the row and the height rule's default multiplier (of the row's width).
    static constexpr double kCardSideInset = 15;
    static constexpr double kCardTopInset = 7;
    static constexpr double kCardBottomInset = 8;
    static constexpr double kDefaultHeightMultiplier = 0.456;
    static constexpr double kPressedScale = 0.95;
    static constexpr double kSpringBounciness = 5;
    static constexpr double kSpringSpeed = 18;
    static constexpr double kSelectionDelay = 0.1;
    static constexpr double kPresentDuration = 0.25;
    static constexpr const char* kScaleAnimationKey = "scale";

    // `heightMultiplier` is the subclass's feedHeightMultiplier (0: no height rule); it is a
    // constant of each class, passed here since the base reads it while it is being built.
    QMFeedItemTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier,
        double heightMultiplier = kDefaultHeightMultiplier);
    ~QMFeedItemTableViewCell() override;

    std::string className() const override { return "QMFeedItemTableViewCell"; }

    std::shared_ptr<CRVNFeedTableViewCellDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNFeedTableViewCellDelegate> delegate) { m_delegate = std::move(delegate); }
    virtual long feedItemType() const { return m_feedItemType; }
    void setFeedItemType(long type) { m_feedItemType = type; }
    long feedType() const { return m_feedType; }
    void setFeedType(long type) { m_feedType = type; }
    // The card (joined to the cell on first use once the cell is shared).
    const std::shared_ptr<ui::View>& cellContainer();
    const nlohmann::json& feedContent() const { return m_feedContent; }
    void setFeedContent(nlohmann::json content) { m_feedContent = std::move(content); }
    const ui::IndexPath& indexPath() const { return m_indexPath; }
    void setIndexPath(const ui::IndexPath& indexPath) { m_indexPath = indexPath; }
    std::shared_ptr<ui::View> feedContainer() const { return m_feedContainer.lock(); }
    void setFeedContainer(const std::shared_ptr<ui::View>& container) { m_feedContainer = container; }

    double feedHeightMultiplier() const { return m_heightMultiplier; }
    // The card's height rule (nothing when the multiplier is 0).
    const std::shared_ptr<ui::LayoutConstraint>& heightConstraint() const { return m_heightConstraint; }
    virtual bool isTouchable() const { return true; }
    virtual bool readyToLoad() const { return true; }
    virtual void setIsUserAuthenticated(bool /*authenticated*/) {}
    // The default selection: didSelectCellAtIndexPath with the cell's index path.
    virtual void didSelectFeed();
    // The card's centre in the coordinates of the feed container's superview; (0, 0) without one.
    virtual gfx::Point getModalReferencePoint();
    void presentFeedAnimated();
    void scaleDown();
    void scaleUp();
    // Whether a selection is waiting for its timer.
    bool hasPendingSelection() const;

    void touchesBegan(const ui::TouchSet& touches) override;
    void touchesEnded(const ui::TouchSet& touches) override;
    void touchesCancelled(const ui::TouchSet& touches) override;
    // A reused cell forgets a selection still waiting: it would report its new row.
    void prepareForReuse() override;
    void didMoveToSuperview() override;

protected:
    // Sends `operation` to the delegate when it is set and answers it.
    std::shared_ptr<CRVNFeedTableViewCellDelegate> delegateAnswering(CRVNFeedTableViewCellDelegate::Operation operation) const;

private:
    void setupCell();
    void addConstraints();
    void animateScaleTo(double scale);

    std::weak_ptr<CRVNFeedTableViewCellDelegate> m_delegate;
    long m_feedItemType = QMFeedItemAlignmentTypeDefault;
    long m_feedType = 0;
    std::shared_ptr<ui::View> m_cellContainer;
    nlohmann::json m_feedContent;
    ui::IndexPath m_indexPath;
    std::weak_ptr<ui::View> m_feedContainer;
    double m_heightMultiplier;
    bool m_containerAttached = false;
    std::shared_ptr<ui::LayoutConstraint> m_heightConstraint;
    // The selections waiting for their timers (the run loop holds each timer, and the timer the cell).
    std::vector<std::weak_ptr<fnd::Timer>> m_selectionTimers;
};
