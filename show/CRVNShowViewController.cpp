#include "show/CRVNShowViewController.h"

#include "content/QMDataMediator.h"
#include "platform/foundation/Device.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayoutConstraint.h"
#include "show/CRVNShowController.h"
#include "show/CRVNShowControllerTablet.h"

CRVNShowViewController::CRVNShowViewController()
    : CRVNShowViewController(QMDataMediator::sharedMediator().currentSelectedContent())
{
}

CRVNShowViewController::CRVNShowViewController(std::shared_ptr<QMContent> content)
    : m_content(std::move(content))
{
}

std::shared_ptr<CRVNShowController> CRVNShowViewController::showController() const
{
    return std::dynamic_pointer_cast<CRVNShowController>(controller());
}

void CRVNShowViewController::viewDidLoad()
{
    CRVNAnimatableViewController::viewDidLoad();
    // The page resets the ad section as it loads.
    auto& store = m_store ? *m_store : QMDataMediator::sharedMediator();
    const bool tablet = fnd::Device::currentDevice().isPad();
    std::shared_ptr<CRVNShowController> page;
    if (tablet)
        page = std::make_shared<CRVNShowControllerTablet>(store);
    else
        page = std::make_shared<CRVNShowController>(store);
    page->setDelegate(std::dynamic_pointer_cast<CRVNShowViewController>(shared_from_this()));
    auto root = view();
    page->setContentView(root);
    page->loadContent();
    setController(page);
    if (tablet) {
        // The tablet page lays itself out and keeps its side menu's sign-in footer current.
        page->verifyIfUserIsAuthenticated();
        return;
    }

    // Until the phone and tablet layouts place the page: the tab bar across the top, the table under it.
    ui::LayoutConstraint::ViewMap views { { "table", page->tableView() } };
    ui::LayoutConstraint::MetricMap metrics { { "tabBarHeight", page->tabView() ? kTabBarHeight : 0 } };
    if (auto tabs = page->tabView()) {
        views["tabs"] = tabs;
        root->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("H:|[tabs]|", 0, {}, views));
        root->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("V:|[tabs(==tabBarHeight)]", 0, metrics, views));
    }
    // The grey backdrop lies under the table, which the cards are drawn on.
    views["backdrop"] = page->tableViewBackgroundView();
    for (const char* name : { "table", "backdrop" }) {
        const std::string item(name);
        root->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("H:|[" + item + "]|", 0, {}, views));
        root->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("V:|-tabBarHeight-[" + item + "]|", 0, metrics, views));
    }

    // Made after the reset, so that its ad waits for this page's show value.
    m_showSponsorView = CRVNShowSponsorView::create();
    m_showSponsorView->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(m_showSponsorView);
    const ui::LayoutConstraint::ViewMap strip { { "strip", m_showSponsorView } };
    for (const char* format : { "H:|[strip]|", "V:|[strip]" })
        root->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat(format, 0, {}, strip));

    m_closeButton = ui::Button::buttonWithType(ui::ButtonType::Custom);
    m_closeButton->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_closeButton->setAccessibilityIdentifier(std::string(kCloseButtonIdentifier));
    m_closeButton->setImage(gfx::Image::imageNamed(std::string(kCloseButtonImageName)), ui::ControlStateNormal);
    m_closeButton->setContentEdgeInsets({ 10, 10, 10, 10 });
    std::weak_ptr<CRVNShowViewController> weak = std::static_pointer_cast<CRVNShowViewController>(shared_from_this());
    m_closeButton->addTarget([weak](ui::Control&) {
        if (auto page = weak.lock())
            page->close();
    }, ui::ControlEventTouchUpInside);
    root->addSubview(m_closeButton);
    const ui::LayoutConstraint::ViewMap close { { "close", m_closeButton } };
    for (const char* format : { "H:|[close]", "V:|[close]" })
        root->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat(format, 0, {}, close));
}

void CRVNShowViewController::viewDidAppear(bool animated)
{
    CRVNAnimatableViewController::viewDidAppear(animated);
    if (m_showSponsorView)
        m_showSponsorView->startAnimating();
}

void CRVNShowViewController::shouldGoBack()
{
    if (auto page = showController())
        page->setBackButtonClicked(true);
    close();
}

void CRVNShowViewController::close()
{
    std::weak_ptr<CRVNShowViewControllerDelegate> presenter = m_delegate;
    dismissViewControllerAnimated(true, [presenter] {
        if (auto delegate = presenter.lock())
            delegate->checkIfUserIsStillLoggedIn();
    });
}
