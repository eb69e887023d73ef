/*
 * Provides the common part of the show page's lists: a header above a table, a sign-in state that
 * the rows depend on, and the hand-over of taps to a weakly held delegate. loadContent runs the
 * setup steps in a fixed order, and subclasses extend the first one to choose the table style and
 * supply data. Sign-in news arrives by notification and by one status request, and both end in the
 * same two methods, which store the state and reload.
 */
#include "show/CRVNShowListController.h"

#include "content/QMContent.h"
#include "content/QMDataMediator.h"
#include "platform/foundation/Format.h"
#include "platform/ui/LayoutConstraint.h"
#include "show/CRVNRunOnMainThread.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "util/CRVNDeviceUtil.h"

#include <map>

CRVNShowListController::StatusRequest CRVNShowListController::sharedStatusRequest()
{
    // The shared sign-in service is looked up when the request is made, not when this function
    // object is created.
    return [](CRVNAuth::StatusCallback callback) { CRVNAuth::sharedAuth().getAuthenticationStatus(std::move(callback)); };
}

CRVNShowListController::CRVNShowListController() : CRVNShowListController(QMDataMediator::sharedMediator()) {}

CRVNShowListController::CRVNShowListController(QMDataMediator& store) : m_store(store) {}

// The observer tokens unregister as they go.
CRVNShowListController::~CRVNShowListController() = default;

void CRVNShowListController::loadContent()
{
    // Reset first, so that a subclass can choose the grouped style in initializeProperties before
    // calling the base version, which creates the table. The views must exist before they are
    // added, and be added before they are constrained.
    m_groupedTableView = false;
    initializeProperties();
    addSubviewsToParentView();
    setupConstraints();
}

void CRVNShowListController::initializeProperties()
{
    m_header = CRVNShowListHeader::create("");
    m_header->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Uses shared_from_this, so the controller must already be owned by a shared pointer; setup
    // cannot run from the constructor.
    m_header->setDelegate(std::static_pointer_cast<CRVNShowListController>(shared_from_this()));
    // On tablets the header is hidden but still created, so subclasses can set its title without
    // checking the device.
    m_header->setHidden(isIPadDevice());

    m_tableView = ui::TableView::create({}, m_groupedTableView ? ui::TableViewStyle::Grouped : ui::TableViewStyle::Plain);
    m_tableView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_tableView->setAccessibilityIdentifier(std::string(kTableIdentifier));
    m_tableView->setBackgroundColor(isIPadDevice() ? gfx::Color::rgb255(237, 237, 239) : gfx::Color::white(1));
}

void CRVNShowListController::addSubviewsToParentView()
{
    // Without a content view the header and table exist but are shown nowhere, and
    // setupConstraints skips its work for the same reason.
    if (!m_contentView)
        return;
    m_contentView->addSubview(m_header);
    m_contentView->addSubview(m_tableView);
}

void CRVNShowListController::setupConstraints()
{
    if (!m_contentView)
        return;
    using ui::LayoutConstraint;
    const LayoutConstraint::ViewMap views { { "header", m_header }, { "table", m_tableView } };
    // With a height of 0 the format becomes "V:|[header(0)][table]|", and the table takes the full
    // height. The cast matches the %d and drops any fraction of a point.
    const int headerHeight = isIPadDevice() ? 0 : static_cast<int>(kPhoneHeaderHeight);
    m_contentView->addConstraints(LayoutConstraint::constraintsWithVisualFormat(fnd::format("V:|[header(%d)][table]|", headerHeight), 0, {}, views));
    m_contentView->addConstraints(LayoutConstraint::constraintsWithVisualFormat("H:|[header]|", 0, {}, views));
    m_contentView->addConstraints(LayoutConstraint::constraintsWithVisualFormat("H:|[table]|", 0, {}, views));
}

void CRVNShowListController::reloadTable()
{
    // There is no table until initializeProperties has run, so an earlier reload does nothing.
    if (m_tableView)
        m_tableView->reloadData();
}

void CRVNShowListController::closeButtonPressed()
{
    auto delegate = m_delegate.lock();
    // A delegate may leave operations out, so it is asked before the call.
    if (delegate && delegate->answers(CRVNShowListControllerDelegate::Operation::closeButtonPressed))
        delegate->closeButtonPressed();
}

void CRVNShowListController::followSignIn()
{
    std::weak_ptr<CRVNShowListController> weak = std::static_pointer_cast<CRVNShowListController>(shared_from_this());
    auto& center = fnd::NotificationCenter::defaultCenter();
    // Dropping the old tokens unregisters them, so following again does not make each notification
    // reload the table twice.
    m_signInObservers.clear();
    // The controller owns the tokens, so the blocks hold it weakly to avoid keeping it alive. It
    // is locked only on the main thread, where the table is touched, because it may go away before
    // that block runs. Observing starts before the status request so that a change in between is
    // not missed.
    m_signInObservers.push_back(center.addObserverForName(kAuthIsAuthenticatedNotification, [weak](const fnd::Notification&) {
        runOnMainThread([weak] {
            if (auto self = weak.lock())
                self->userIsAuthenticated();
        });
    }));
    // A failed sign-in and a sign-out are treated alike.
    for (auto name : { kAuthAuthenticationFailed, kAuthLoggedOut }) {
        m_signInObservers.push_back(center.addObserverForName(name, [weak](const fnd::Notification&) {
            runOnMainThread([weak] {
                if (auto self = weak.lock())
                    self->userIsNotAuthenticated();
            });
        }));
    }
    // The answer finds nobody once the list is gone.
    m_statusRequest([weak](CRVNAuthStatus status) {
        runOnMainThread([weak, status] {
            auto self = weak.lock();
            if (!self)
                return;
            // Any status other than Authenticated counts as signed out.
            if (status == CRVNAuthStatus::Authenticated)
                self->userIsAuthenticated();
            else
                self->userIsNotAuthenticated();
        });
    });
}

void CRVNShowListController::userIsAuthenticated()
{
    // Set before the reload, because the rows read this state while they are being configured.
    m_isAuthenticated = true;
    reloadTable();
}

void CRVNShowListController::userIsNotAuthenticated()
{
    m_isAuthenticated = false;
    reloadTable();
}

void CRVNShowListController::dispatchEpisodeClicked(const QMContent& item, const std::string& episodeId) const
{
    // Without a selection the show's id and name are sent as empty strings, so the event keeps the
    // same keys.
    const auto& selection = m_store.currentSelectedContent();
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchCustomEvent("EpisodeClicked",
        std::map<std::string, std::string> { { "source", std::string(kEventSource) }, { "episode_id", episodeId }, { "episode_name", item.name() },
            { "show_id", selection ? selection->_id() : std::string() }, { "show_name", selection ? selection->name() : std::string() } });
}

bool CRVNShowListController::delegateAnswersItemClicked() const
{
    // Asked separately from sending, so that a caller can decide whether to track the tap before
    // handing it over.
    auto delegate = m_delegate.lock();
    return delegate && delegate->answers(CRVNShowListControllerDelegate::Operation::didItemClicked);
}

void CRVNShowListController::sendItemClicked(const std::shared_ptr<QMContent>& item) const
{
    // Checks only that the delegate still exists; whether it answers the operation must be asked
    // first with delegateAnswersItemClicked.
    if (auto delegate = m_delegate.lock())
        delegate->didItemClicked(item);
}
