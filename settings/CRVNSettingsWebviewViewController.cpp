#include "settings/CRVNSettingsWebviewViewController.h"

#include "platform/graphics/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

CRVNSettingsWebviewViewController::CRVNSettingsWebviewViewController(std::string urlString, std::string title)
    : m_url(std::move(urlString))
    , m_navTitle(std::move(title))
{
    setupNavigationBar();
}

void CRVNSettingsWebviewViewController::setupNavigationBar()
{
    auto& item = navigationItem();
    item.setTitle(m_navTitle);

    auto back = std::make_shared<ui::BarButtonItem>();
    back->setImageName(std::string(kBackImageName));
    back->setAction([this](ui::BarButtonItem&) { backButtonClicked(); });
    item.setLeftBarButtonItem(back);

    gfx::Size imageSize;
    if (auto image = gfx::Image::imageNamed(kBackImageName))
        imageSize = image->size();
    auto balance = std::make_shared<ui::BarButtonItem>(
        ui::View::create({ 0, 0, imageSize.width + kTitleBalanceExtraWidth, imageSize.height }));
    balance->customView()->setUserInteractionEnabled(false);
    item.setRightBarButtonItem(balance);
}

void CRVNSettingsWebviewViewController::viewDidLoad()
{
    view()->setBackgroundColor(gfx::Color::whiteColor());
    setupNavigationBar();
    if (m_isNielsen) {
        auto page = std::make_shared<CRVNNielsenWebviewController>(m_url);
        page->setDelegate(std::dynamic_pointer_cast<CRVNNielsenWebviewControllerDelegate>(shared_from_this()));
        m_settingsWebviewController = page;
    } else {
        m_settingsWebviewController = std::make_shared<CRVNSettingsWebviewController>(m_url);
    }
    m_settingsWebviewController->setContentView(view());
    m_settingsWebviewController->loadContent();
    m_settingsWebviewController->setupConstraints();
}

void CRVNSettingsWebviewViewController::backButtonClicked()
{
    if (auto navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void CRVNSettingsWebviewViewController::closeNielsenWebview()
{
    backButtonClicked();
}
