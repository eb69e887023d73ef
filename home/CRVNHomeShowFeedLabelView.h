// The text block of a featured row on the home screen: a small "violator" line, the title in large
// capitals (at most three lines) and a lock badge under it. The badge starts transparent and follows
// the sign-in state through updateLockViewForUserAuthenticated: it shows (0.2 s fade) only for a
// locked item while the viewer is not signed in. The fades are queued on the main queue and are
// skipped when the block is gone by then.
//
// CRVNHomeShowFeedLabelViewBase builds the views; a subclass supplies setupConstraints (the base's
// own is a programming error: it throws std::logic_error "setupConstraints method needs to be
// implemented"). CRVNHomeShowFeedLabelView is the one used.
//
// Main thread only.
#pragma once

#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "signin/CRVNLockView.h"

#include <memory>
#include <string>

class CRVNHomeShowFeedLabelViewBase : public ui::View {
public:
    static constexpr double kTextAlpha = 0.6;
    static constexpr int kTitleMaximumLines = 3;
    static constexpr double kLockFadeDuration = 0.2;
    static constexpr const char* kMissingConstraintsMessage = "setupConstraints method needs to be implemented";

    // init with title, description (the violator line), lockViewHidden, locked: builds the views,
    // then setupConstraints (a base made directly throws).
    template<typename Block>
    static std::shared_ptr<Block> create(std::string title, std::string violator, bool lockViewHidden, bool locked)
    {
        auto block = std::make_shared<Block>();
        block->initWithTitle(std::move(title), std::move(violator), lockViewHidden, locked);
        return block;
    }

    std::string className() const override { return "CRVNHomeShowFeedLabelViewBase"; }

    const std::string& title() const { return m_title; }
    const std::string& violator() const { return m_violator; }
    bool lockViewHidden() const { return m_lockViewHidden; }
    bool locked() const { return m_locked; }

    void updateLockViewForUserAuthenticated(bool authenticated);
    void showLockView();
    void hideLockView();

    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::Label>& violatorLabel() const { return m_violatorLabel; }
    const std::shared_ptr<CRVNLockView>& lockView() const { return m_lockView; }

protected:
    virtual void setupConstraints();

private:
    void initWithTitle(std::string title, std::string violator, bool lockViewHidden, bool locked);
    void loadContent();
    void fadeLockViewTo(double alpha);

    std::string m_title;
    std::string m_violator;
    bool m_lockViewHidden = false;
    bool m_locked = false;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Label> m_violatorLabel;
    std::shared_ptr<CRVNLockView> m_lockView;
};

class CRVNHomeShowFeedLabelView : public CRVNHomeShowFeedLabelViewBase {
public:
    static constexpr int kTabletViolatorGap = 9;
    static constexpr int kPhoneViolatorGap = 5;
    static constexpr int kLockGap = 4;

    static std::shared_ptr<CRVNHomeShowFeedLabelView> create(std::string title, std::string violator, bool lockViewHidden, bool locked)
    {
        return CRVNHomeShowFeedLabelViewBase::create<CRVNHomeShowFeedLabelView>(std::move(title), std::move(violator), lockViewHidden, locked);
    }

    std::string className() const override { return "CRVNHomeShowFeedLabelView"; }

protected:
    void setupConstraints() override;
};
