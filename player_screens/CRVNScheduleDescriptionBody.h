// The body of the programme panel: the TV rating with the lock badge beside it, the programme's
// description, on the live and schedule panels a sponsor row, and the button bar. It is used only
// through its variants (the live panel, the schedule panel, the schedule row), which answer the
// fonts, the paragraph style and the sponsor row's settings; the base answers none.
//
// Layout: rating 10 pt under the top and 15 pt in; badge 12 pt right of the rating; description
// 15 pt under the rating, 15 pt from the left and 40 pt from the right; (sponsor row under the
// description;) the 60 pt button bar 20 pt under what comes before it. While the bar is shown the
// body ends with it; while it is hidden the body ends 12 pt under the bar's top.
//
// The lock badge starts hidden; only showLockView() shows it and hideLockView() hides it again (a
// refill leaves it alone). Taps on the bar's buttons reach the body's delegate.
//
// Main thread only; a body is made by its variant's create().
#pragma once

#include "platform/graphics/Font.h"
#include "platform/graphics/ParagraphStyle.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"
#include "player_screens/CRVNScheduleDescriptionButtons.h"
#include "signin/CRVNLockView.h"

#include <memory>
#include <optional>
#include <string>

class CRVNAuth;
class CRVNWatchService;

// Both operations are optional (empty bodies).
class CRVNScheduleDescriptionBodyDelegate {
public:
    virtual ~CRVNScheduleDescriptionBodyDelegate() = default;
    virtual void didClickOnWatchNowButton() {}
    virtual void didClickOnPageButton() {}
};

class CRVNScheduleDescriptionBody : public ui::View, public CRVNScheduleDescriptionButtonsDelegate {
public:
    static constexpr double kButtonBarHeight = 60;
    // Where the body ends under the bar's top while the bar is hidden.
    static constexpr double kEndWithoutButtons = 12;
    static constexpr double kLockFadeDuration = 0.2;

    // initWithDescription:andMainVisualDescription: of a variant: builds, fills (no buttons), lays out.
    template <typename Variant>
    static std::shared_ptr<Variant> createVariant(const std::string& ratingText, const std::string& description)
    {
        auto body = std::make_shared<Variant>();
        body->loadContent();
        body->setContentDescription(ratingText, description, false, std::nullopt);
        body->setupConstraints();
        return body;
    }

    std::string className() const override { return "CRVNScheduleDescriptionBody"; }

    std::shared_ptr<CRVNScheduleDescriptionBodyDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNScheduleDescriptionBodyDelegate> delegate) { m_delegate = std::move(delegate); }

    const std::shared_ptr<ui::Label>& ratingLabel() const { return m_ratingLabel; }
    const std::shared_ptr<ui::Label>& desc() const { return m_desc; }
    const std::shared_ptr<CRVNLockView>& lockView() const { return m_lockView; }
    const std::shared_ptr<CRVNScheduleDescriptionButtons>& descriptionButtons() const { return m_descriptionButtons; }
    bool lockViewHidden() const { return m_lockViewHidden; }
    const std::shared_ptr<ui::LayoutConstraint>& bottomConstraint() const { return m_bottomConstraint; }

    // The variants' hooks.
    virtual std::optional<gfx::Font> fontBodyTitle() const { return std::nullopt; }
    virtual std::optional<gfx::Font> fontBodyDescription() const { return std::nullopt; }
    virtual std::optional<gfx::ParagraphStyle> descriptionParagraphStyle() const { return std::nullopt; }
    // A format for two texts; nothing sends it.
    virtual std::optional<std::string> descriptionFormat() const { return std::nullopt; }

    // Fills the rating and the description and shows the bar with its buttons when `watchNow` or a
    // page text asks for one (hides it otherwise); then lays out the superview, so that the owner
    // sees the new height.
    void setContentDescription(const std::string& ratingText, const std::optional<std::string>& description, bool watchNow,
        const std::optional<std::string>& pageText);

    void showLockView(bool locked);
    void hideLockView();
    // The alpha of the rating, the description and (unless hidden) the badge; the sponsor variants
    // also of their sponsor row.
    virtual void setContentAlpha(double alpha);

    // From the bar: passed on to the delegate.
    void didClickOnWatchNowButton() override;
    void didClickOnPageButton() override;

    // The lock check of a programme: unless the viewer is signed in, the video platform's
    // information on `videoId` shows the badge locked or unlocked, when its reply is about that id.
    // No id, a failed request or a reply for another id leave the badge as it is.
    void checkAccessLevelForVideoId(const std::optional<std::string>& videoId, CRVNAuth& auth, CRVNWatchService& watchService);

    // The height the constraints give the body at `width`, for owners that size rows before they
    // lay them out.
    double fittingHeightForWidth(double width) const;

    void layoutSubviews() override;

protected:
    // Builds the subviews; the sponsor variants add their row first (loadSponsorRow).
    void loadContent();
    virtual void loadSponsorRow() {}
    // The base's constraints; then the view just above the bar links the bar (linkButtonBar).
    void setupConstraints();
    virtual void linkButtonBar();
    // The sponsor row, if the variant has one.
    virtual std::shared_ptr<ui::View> sponsorRow() const { return nullptr; }
    // The room the sponsor row takes between the description and the bar (0 without one).
    virtual double sponsorRowHeight() const { return 0; }

private:
    void withDescriptionButtons(bool watchNow, const std::optional<std::string>& pageText);
    void withoutDescriptionButtons();
    void replaceBottomConstraint(std::shared_ptr<ui::LayoutConstraint> constraint);

    std::weak_ptr<CRVNScheduleDescriptionBodyDelegate> m_delegate;
    std::shared_ptr<ui::Label> m_ratingLabel;
    std::shared_ptr<ui::Label> m_desc;
    std::shared_ptr<CRVNLockView> m_lockView;
    std::shared_ptr<CRVNScheduleDescriptionButtons> m_descriptionButtons;
    std::shared_ptr<ui::LayoutConstraint> m_bottomConstraint;
    bool m_lockViewHidden = true;
};
