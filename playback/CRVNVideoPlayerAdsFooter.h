// The strip along the bottom of the video while an ad plays, in place of the player controls: the
// number of the ad now playing, "of", the number of ads in the break and the time left ("2", "of",
// "3", "00:15 remaining"). It has a maximised look for the normal player and a minimised one for
// the small player beside the end slate; each change of look fades the labels in anew. It keeps
// `isClickable` for the composite view, which decides on it whether the visit-advertiser button may
// appear; nothing in the footer's look depends on it.
//
// A negative time left (the ads a cast receiver plays) shows no time at all. Main thread only.
#pragma once

#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>

class CRVNVideoPlayerAdsFooter : public ui::View {
public:
    // The gaps of a look, in points: the current number from the left edge, "of" after it, the
    // total after "of", the time after the total.
    struct Gaps {
        double currentAdNumber;
        double adAmountSeparator;
        double amountAdNumber;
        double adTime;
        bool operator==(const Gaps&) const = default;
    };
    static constexpr Gaps kMaximizedGaps { 20, 2, 2, 6 };
    static constexpr Gaps kMinimizedGaps { 10, 1, 1, 3 };
    static constexpr double kLabelsBottomInset = 13;
    static constexpr double kFadeInDuration = 0.4;

    // The footer with its labels and constraints, in the maximised look.
    static std::shared_ptr<CRVNVideoPlayerAdsFooter> create();
    CRVNVideoPlayerAdsFooter() = default;

    std::string className() const override { return "CRVNVideoPlayerAdsFooter"; }

    // Both numbers and the time left, in seconds.
    void updateAdsBar(long numberOfAds, long currentIndex, double remainingTimeInSeconds);
    // Both numbers only.
    void updateAdsBar(long numberOfAds, long currentIndex);
    // The time only.
    void updateAdsRemainingTimeInSeconds(double seconds);

    bool isClickable() const { return m_isClickable; }
    // Stores the flag and lays the footer out again at once.
    void setIsClickable(bool clickable);

    void setFooterToMaximizedState();
    void setFooterToMinimizedState();
    static std::optional<gfx::Font> footerFontMinimized();
    // The labels drop to alpha 0 and fade back in.
    void fadeInAdInfoView();

    // "N remaining" for a time of 0 or more (whole seconds, truncated), else nothing.
    static std::string remainingTimeText(double seconds);

    const std::shared_ptr<ui::View>& adInfoView() const { return m_adInfoView; }
    const std::shared_ptr<ui::Label>& currentAdNumber() const { return m_currentAdNumber; }
    const std::shared_ptr<ui::Label>& adAmountSeparator() const { return m_adAmountSeparator; }
    const std::shared_ptr<ui::Label>& amountAdNumber() const { return m_amountAdNumber; }
    const std::shared_ptr<ui::Label>& currentAdTime() const { return m_currentAdTime; }
    // The gaps the constraints hold now.
    Gaps gaps() const;

private:
    void loadContent();
    void setupConstraints();
    void applyLook(const std::optional<gfx::Font>& numberFont, const std::optional<gfx::Font>& timeFont, const Gaps& gaps);

    std::shared_ptr<ui::View> m_adInfoView;
    std::shared_ptr<ui::Label> m_currentAdNumber;
    std::shared_ptr<ui::Label> m_adAmountSeparator;
    std::shared_ptr<ui::Label> m_amountAdNumber;
    std::shared_ptr<ui::Label> m_currentAdTime;
    std::shared_ptr<ui::LayoutConstraint> m_currentAdNumberLeftMarginConstraint;
    std::shared_ptr<ui::LayoutConstraint> m_adAmountSeparatorMarginLeftConstraint;
    std::shared_ptr<ui::LayoutConstraint> m_adAmountSeparatorMarginRightConstraint;
    std::shared_ptr<ui::LayoutConstraint> m_adTimeLeftMarginConstraint;
    bool m_isClickable = false;
};
