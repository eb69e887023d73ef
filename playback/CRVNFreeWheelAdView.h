// A display ad of the ad service: one site-section (non-temporal) slot of a fixed size, requested for
// a section whose template may hold the show tag ("%TAG%"), and shown as the ad client renders it.
//
// The view starts hidden. It requests its slot once the ad-service wrapper has a show value (at once
// when it already has one, else at the wrapper's next "kFreeWheelCShowAvailable" that brings a
// non-empty value): the tag is replaced by the value, the context made by the wrapper (which makes
// this section the wrapper's current one), one slot "kNonTemporalSlotId" of the view's size added and
// the request sent with a 5 s time-out. A section without the tag waits for the show value too.
// One request per view: later show values change nothing.
//
// When its own request completes without an error and with the slot, the view shows itself, puts the
// slot's base view at (0, 0, width, height), plays the slot and tells its delegate. Completions of
// other contexts are ignored; a failed request or a reply without the slot leaves the view hidden.
// Main thread only; made with create().
#pragma once

#include "platform/foundation/NotificationCenter.h"
#include "platform/sdk/AdDecisioning.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>
#include <string_view>

class CRVNFreeWheelAdView;

class CRVNFreeWheelAdViewDelegate {
public:
    virtual ~CRVNFreeWheelAdViewDelegate() = default;
    // The ad has loaded and is shown.
    virtual void adLoadedForAdView(CRVNFreeWheelAdView& /*adView*/) {}
};

class CRVNFreeWheelAdView : public ui::View {
public:
    static constexpr std::string_view kNonTemporalSlotId = "kNonTemporalSlotId";
    static constexpr double kRequestTimeoutSeconds = 5.0;

    // initWithSectionId:andWidth:andHeight: — the view of that size, loading at once.
    static std::shared_ptr<CRVNFreeWheelAdView> create(std::string sectionId, unsigned width, unsigned height);
    CRVNFreeWheelAdView(unsigned width, unsigned height);

    std::string className() const override { return "CRVNFreeWheelAdView"; }

    // The section template before the request; the section requested afterwards.
    const std::string& sectionId() const { return m_sectionId; }
    unsigned width() const { return m_width; }
    unsigned height() const { return m_height; }
    const std::shared_ptr<sdk::AdContext>& adContext() const { return m_adContext; }

    std::shared_ptr<CRVNFreeWheelAdViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNFreeWheelAdViewDelegate> delegate) { m_delegate = std::move(delegate); }

    void loadAdViewWithSectionId(std::string sectionId, unsigned width, unsigned height);
    // Sends the request when the wrapper has a non-empty show value and none was sent yet.
    void onCShowAvailable();
    void onAdRequestCompleted(const fnd::Notification& notification);

private:
    std::string m_sectionId;
    unsigned m_width = 0;
    unsigned m_height = 0;
    std::shared_ptr<sdk::AdContext> m_adContext;
    std::weak_ptr<CRVNFreeWheelAdViewDelegate> m_delegate;
    fnd::NotificationToken m_requestCompleted;
    fnd::NotificationToken m_showAvailable;
};
