// The hero page's overlay: from the bottom up, the lock badge, the underlined title and a short
// "violator" line, all centred in its lower part. The badge shows only for a locked item while the
// viewer is not signed in: its hidden flag follows the item, its alpha the sign-in state (0.2 s
// fades, queued on the main queue). Main thread only; made with create() and owned by
// std::shared_ptr.
#pragma once

#include "home/CRVNHomeHeroInfoTitleView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "signin/CRVNLockView.h"

#include <memory>
#include <string>

class CRVNHomeHeroInfoView : public ui::View {
public:
    static constexpr double kLockFadeDuration = 0.2;

    // Title and violator "", the badge locked and transparent; call loadContent() and
    // setupConstraints() next (the page does so).
    static std::shared_ptr<CRVNHomeHeroInfoView> create() { return std::make_shared<CRVNHomeHeroInfoView>(); }

    std::string className() const override { return "CRVNHomeHeroInfoView"; }

    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }
    const std::string& violator() const { return m_violator; }
    void setViolator(std::string violator) { m_violator = std::move(violator); }
    bool lockViewHidden() const { return m_lockViewHidden; }
    void setLockViewHidden(bool hidden) { m_lockViewHidden = hidden; }
    bool locked() const { return m_locked; }
    void setLocked(bool locked) { m_locked = locked; }

    const std::shared_ptr<CRVNHomeHeroInfoTitleView>& titleView() const { return m_titleView; }
    const std::shared_ptr<ui::Label>& violatorLabel() const { return m_violatorLabel; }
    const std::shared_ptr<CRVNLockView>& lockView() const { return m_lockView; }

    void loadContent();
    void setupConstraints();
    // Shows the stored title, violator and lock state.
    void updateViewData();
    // Signed in hides the badge, signed out shows it (by alpha).
    void updateLockViewForUserAuthenticated(bool authenticated);
    void showLockView();
    void hideLockView();

private:
    void fadeLockViewTo(double alpha);

    std::string m_title;
    std::string m_violator;
    bool m_lockViewHidden = false;
    bool m_locked = false;
    std::shared_ptr<CRVNHomeHeroInfoTitleView> m_titleView;
    std::shared_ptr<ui::Label> m_violatorLabel;
    std::shared_ptr<CRVNLockView> m_lockView;
};
