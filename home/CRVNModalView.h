// The base of the panels the modal overlay (CRVNModalController) shows: a panel whose content sits
// in `modalContainerView`. The base places the container: across the whole panel on phones, centred
// at maxTabletModalWidthPercentage of the panel's width on tablets, from the panel's top; then the
// hook setupConstraints lays the content out inside it and gives the container its height, which
// is the panel's height. dismissalCompletedForPresentingObject is the hook the overlay calls once it
// has taken the panel away.
//
// Main thread only. Panels are made with create() (or a subclass's, which calls attachContainer)
// and owned by std::shared_ptr.
#pragma once

#include "platform/ui/View.h"

#include <memory>
#include <string>

class CRVNModalView : public ui::View {
public:
    CRVNModalView();
    static std::shared_ptr<CRVNModalView> create();

    std::string className() const override { return "CRVNModalView"; }

    const std::shared_ptr<ui::View>& modalContainerView() const { return m_modalContainerView; }

    // The container's share of the panel's width on tablets.
    virtual double maxTabletModalWidthPercentage() const { return 1.0; }

    // Gives the panel the width, lays it out, and answers its height (the container's).
    double heightForWidth(double width);

    // Hooks. setupConstraints: the container has its place across (origin and width); lay the content
    // out in it and set its height (base: nothing, so an empty panel has no height).
    virtual void setupConstraints() {}
    // After the overlay has dismissed the panel; `presentingObject` is the one given to the overlay,
    // or nothing when it has gone since (base: nothing).
    virtual void dismissalCompletedForPresentingObject(const std::shared_ptr<void>& /*presentingObject*/) {}

    void layoutSubviews() override;

protected:
    // The base initialisation, once the panel is held by a shared_ptr: the container joins it.
    void attachContainer();

private:
    // Places the container across the panel's width and runs setupConstraints.
    void layOutContainer();

    std::shared_ptr<ui::View> m_modalContainerView;
};
