/*
 * Hosts the feedback form and carries out what its controller asks of the screen: going to help,
 * going back, and showing or hiding the loading overlay. viewDidLoad sets up the bar, then makes
 * the controller and gives it a view and a delegate before asking it to load. Requests come back
 * through the delegate methods, which do nothing while the screen has no navigation controller.
 */
#include "settings/CRVNSettingsFeedbackViewController.h"

#include "home/CRVNLoadingIndicatorView.h"
#include "platform/graphics/Color.h"
#include "platform/ui/NavigationController.h"
#include "settings/CRVNSettingsHelpAndFaqViewController.h"
#include "settings/CRVNSettingsNavigationBar.h"
#include "tracking/CRVNAppNavigationTrackData.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "tracking/QMOmnitureTracker.h"
#include "tracking/QMTPageEvent.h"
#include "tracking/QMTelemetryTracker.h"

void CRVNSettingsFeedbackViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    view()->setBackgroundColor(gfx::Color::whiteColor());
    // The back button's closure holds the screen weakly, so the button does not keep its own
    // screen alive; a tap that finds the screen gone does nothing.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    crvn_settings::setupNavigationBar(*this, std::string(kTitle), crvn_settings::kBackImageName, crvn_settings::kBackButtonIdentifier,
        [weak](ui::Control&) {
            if (auto self = std::static_pointer_cast<CRVNSettingsFeedbackViewController>(weak.lock()))
                self->backButtonClicked();
        });
    m_feedbackController = std::make_shared<CRVNSettingsFeedbackController>();
    m_feedbackController->setContentView(view());
    // The delegate interface is a second base, unrelated to ui::ViewController, so reaching it
    // from the view controller pointer takes a dynamic cast.
    m_feedbackController->setDelegate(std::dynamic_pointer_cast<CRVNSettingsFeedbackControllerDelegate>(shared_from_this()));
    m_feedbackController->loadContent();
    m_feedbackController->setupConstraints();
}

void CRVNSettingsFeedbackViewController::viewDidAppear(bool animated)
{
    ui::ViewController::viewDidAppear(animated);
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchAppNavigationPresentedNewScreenWithTrackData(
        std::make_shared<CRVNAppNavigationTrackData>(CRVNAppScreen::Feedback));
    QMOmnitureTracker::trackPageAppeared(std::string(kPageName));
    QMTelemetryTracker::sharedManager().trackPageEventWithCode(QMTPageEventCodePageView,
        { { "page_name", QMTelemetryTracker::pageNameForGenericPage(std::string(kPageName)) }, { "layout_type", "settings" },
            { "module_type", std::string(kPageName) } });
}

void CRVNSettingsFeedbackViewController::viewDidLayoutSubviews()
{
    ui::ViewController::viewDidLayoutSubviews();
    // Layout can run before the form or its scroll view exists, hence both checks. Setting the
    // inset on each pass keeps it in step with the bar.
    if (auto form = feedbackView(); form && form->scrollView())
        crvn_settings::setTopContentInset(*form->scrollView(), topBelowNavigationBar());
}

void CRVNSettingsFeedbackViewController::helpButtonClicked()
{
    if (auto navigation = navigationController())
        navigation->pushViewController(std::make_shared<CRVNSettingsHelpAndFaqViewController>(), true);
}

void CRVNSettingsFeedbackViewController::backButtonClicked()
{
    if (auto navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void CRVNSettingsFeedbackViewController::showLoadingView()
{
    if (auto navigation = navigationController())
        CRVNLoadingIndicatorView::showLoadingForView(navigation->view());
}

void CRVNSettingsFeedbackViewController::hideLoadingView()
{
    // Must name the same view as showLoadingView, since the overlay is looked up by the view it
    // covers.
    if (auto navigation = navigationController())
        CRVNLoadingIndicatorView::hideLoadingForView(navigation->view());
}
