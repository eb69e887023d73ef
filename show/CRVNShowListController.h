// The base of the browse lists' controllers: builds, into the hosting screen's view (`contentView`),
// the header bar (hidden and 0 high on tablets, 66 points on phones) over a table (grouped when
// `groupedTableView` is set; light grey on tablets, white on phones), follows the viewer's sign-in
// state for the rows' lock badges, and passes the header's close button to its delegate.
//
// The subclasses (the movie list and the episode list) fill the table from the content store's
// current selection and report taps on rows to the delegate. The delegate is the hosting screen,
// held weakly, as every delegate here. Sign-in notifications are observed from loadContent until the
// controller is released. Main thread only; the sign-in service's answers are handed to it.
#pragma once

#include "content/QMForward.h"
#include "home/CRVNAnimatableController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/TableView.h"
#include "show/CRVNShowListHeader.h"
#include "signin/CRVNAuth.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QMDataMediator;
namespace ui {
class View;
}

class CRVNShowListControllerDelegate {
public:
    virtual ~CRVNShowListControllerDelegate() = default;
    enum class Operation { closeButtonPressed, didItemClicked };
    virtual bool answers(Operation) const { return false; }
    virtual void closeButtonPressed() {}
    virtual void didItemClicked(const std::shared_ptr<QMContent>& /*item*/) {}
};

class CRVNShowListController : public CRVNAnimatableController,
                               public CRVNShowListHeaderDelegate,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate {
public:
    static constexpr double kPhoneHeaderHeight = 66;
    static constexpr double kRowHeight = 91;
    static constexpr std::string_view kTableIdentifier = "show-list-table";
    static constexpr std::string_view kEventSource = "ShowLanding";
    // How the controller asks the sign-in service for the status.
    using StatusRequest = std::function<void(CRVNAuth::StatusCallback)>;
    static StatusRequest sharedStatusRequest();

    // A list of the shared content store's current selection.
    CRVNShowListController();
    // A list of `store`'s current selection (the store outlives the controller).
    explicit CRVNShowListController(QMDataMediator& store);
    ~CRVNShowListController() override;

    // Builds the header and the table into the content view and starts filling them.
    void loadContent();
    void reloadTable();

    std::shared_ptr<CRVNShowListControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNShowListControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::shared_ptr<ui::View>& contentView() const { return m_contentView; }
    void setContentView(std::shared_ptr<ui::View> view) { m_contentView = std::move(view); }
    // The sign-in status request (the shared sign-in service's unless set before loadContent).
    void setStatusRequest(StatusRequest request) { m_statusRequest = std::move(request); }

    const std::shared_ptr<CRVNShowListHeader>& header() const { return m_header; }
    const std::shared_ptr<ui::TableView>& tableView() const { return m_tableView; }
    bool groupedTableView() const { return m_groupedTableView; }
    bool isAuthenticated() const { return m_isAuthenticated; }

    // CRVNShowListHeaderDelegate: passed to the delegate.
    using ui::TableViewDataSource::answers;
    bool answers(CRVNShowListHeaderDelegate::Operation) const override { return true; }
    void closeButtonPressed() override;

    // Sign-in changes: the flag the rows' badges follow, then the table.
    void userIsAuthenticated();
    void userIsNotAuthenticated();

    // Every row is this high.
    std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }

protected:
    // The header (empty title) and the table; the subclasses set their own fields first or after.
    virtual void initializeProperties();
    QMDataMediator& store() const { return m_store; }
    void setGroupedTableView(bool grouped) { m_groupedTableView = grouped; }
    void setIsAuthenticated(bool authenticated) { m_isAuthenticated = authenticated; }
    // Observes the sign-in notifications and asks the sign-in service for the status.
    void followSignIn();
    // The tracking bus's "EpisodeClicked" for a tapped item, with the current selection's id and name.
    void dispatchEpisodeClicked(const QMContent& item, const std::string& episodeId) const;
    // Sends didItemClicked when the delegate answers it; false when it does not.
    bool delegateAnswersItemClicked() const;
    void sendItemClicked(const std::shared_ptr<QMContent>& item) const;

private:
    void addSubviewsToParentView();
    void setupConstraints();

    QMDataMediator& m_store;
    std::shared_ptr<CRVNShowListHeader> m_header;
    std::shared_ptr<ui::TableView> m_tableView;
    bool m_groupedTableView = false;
    bool m_isAuthenticated = false;
    std::weak_ptr<CRVNShowListControllerDelegate> m_delegate;
    std::shared_ptr<ui::View> m_contentView;
    StatusRequest m_statusRequest = sharedStatusRequest();
    std::vector<fnd::NotificationToken> m_signInObservers;
};
