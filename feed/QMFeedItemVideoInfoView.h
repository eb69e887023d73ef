// The overlay of a video card: the violator line, the title in upper case, and a row with the air
// date and rating (or the minutes left to watch) beside the lock badge. The badge shows only for a
// locked item, a viewer who is not signed in and no resume progress; while hidden it takes no room,
// so the row stays centred on the date.
//
// The static helpers answer the card's table of content kinds (episode, video, movie, show,
// collection): which video an item plays, whether it is locked, its violator line and date line.
// Main thread only; made with create() and owned by std::shared_ptr.
#pragma once

#include "content/QMForward.h"
#include "feed/QMFeedItemVideoViolatorView.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "signin/CRVNLockView.h"

#include <memory>
#include <optional>
#include <string>

class QMFeedItemVideoInfoView : public ui::View {
public:
    static constexpr double kLockFadeDuration = 0.2;
    static constexpr double kLockGapAfterDate = 20;
    static constexpr int kViolatorSpacing = 3;
    static constexpr double kTitleWidthRatio = 0.9;
    static constexpr const char* kResumeWatchingPrefix = "RESUME WATCHING";
    // The calendar year (yyyy), not the week-based one (YYYY), which would give the last days of
    // December the next year's number.
    static constexpr const char* kAirDateFormat = "MM/dd/yyyy";

    static std::shared_ptr<QMFeedItemVideoInfoView> create();

    std::string className() const override { return "QMFeedItemVideoInfoView"; }

    // The kinds table. The id is nothing for kinds that play no video (and for an episode without
    // its video); the air-date line is "date | rating", either alone, or empty.
    static std::optional<std::string> videoIdForContent(const QMContent* content);
    static bool isContentLocked(const QMContent* content);
    static std::string violatorTextForContent(const QMContent* content);
    static std::string airDateTextForContent(const QMContent* content, const fnd::DateFormatter& formatter);

    const std::shared_ptr<QMContent>& content() const { return m_content; }
    void setContent(std::shared_ptr<QMContent> content) { m_content = std::move(content); }
    // Text the violator line shows until updateViewData computes the real one.
    const std::optional<std::string>& violator() const { return m_violator; }
    void setViolator(std::optional<std::string> violator) { m_violator = std::move(violator); }
    bool canResumeWatching() const { return m_canResumeWatching; }

    // Shows `violator`, forgets the resume state and sets the badge's locked state from the item.
    void loadContent();
    // The violator line, the title and the date line from the item.
    void updateViewData();
    void updateDescriptionText();
    void updateAirDateLabel();
    // "RESUME WATCHING" before the violator line, the badge hidden, "N MINS LEFT" on the date line.
    void updateViewForRemainingTime(int minutes);
    void setIsUserAuthenticated(bool authenticated);
    void showLockView();
    void hideLockView();
    void setupLockViewConstraints();

    const std::shared_ptr<ui::View>& contentView() const { return m_contentView; }
    const std::shared_ptr<QMFeedItemVideoViolatorView>& violatorView() const { return m_violatorView; }
    const std::shared_ptr<ui::Label>& descLabel() const { return m_descLabel; }
    const std::shared_ptr<ui::View>& containerView() const { return m_containerView; }
    const std::shared_ptr<ui::Label>& airDateLabel() const { return m_airDateLabel; }
    const std::shared_ptr<CRVNLockView>& lockView() const { return m_lockView; }
    const std::shared_ptr<ui::LayoutConstraint>& lockViewLeftConstraint() const { return m_lockViewLeftConstraint; }
    const std::shared_ptr<ui::LayoutConstraint>& lockViewWidthConstraint() const { return m_lockViewWidthConstraint; }
    // Whether the width rule is installed on the row (the badge then takes no room).
    bool lockViewWidthConstraintInstalled() const;

private:
    void setupView();
    void setupConstraints();
    void fadeLockViewTo(double alpha);

    std::shared_ptr<ui::View> m_contentView;
    std::shared_ptr<QMFeedItemVideoViolatorView> m_violatorView;
    std::shared_ptr<ui::Label> m_descLabel;
    fnd::DateFormatter m_airDateFormatter;
    std::shared_ptr<ui::View> m_containerView;
    std::shared_ptr<ui::Label> m_airDateLabel;
    std::shared_ptr<CRVNLockView> m_lockView;
    std::shared_ptr<ui::LayoutConstraint> m_lockViewLeftConstraint;
    std::shared_ptr<ui::LayoutConstraint> m_lockViewWidthConstraint;
    std::optional<std::string> m_violator;
    std::shared_ptr<QMContent> m_content;
    bool m_canResumeWatching = false;
};
