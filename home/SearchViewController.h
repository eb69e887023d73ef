// The search screen: finds shows and movies of the catalogue by name while the viewer types. It
// filters the content store's search index in place (no request): two or more characters list the
// shows and movies whose names contain the text, ignoring case, those that begin with it first; when
// nothing matches, a message and the home feed's featured shows and movies are offered instead. The
// last five choices are kept as recent searches (through the content store, across launches) and
// shown while fewer than two characters are typed. Choosing a result dismisses the screen, then
// hands the content to the delegate (the home view controller, held weakly: it presents this screen),
// which opens it.
//
// Until the search index has arrived a search waits with a spinner: one pending search, which reads
// the field when the index's notification comes, so the latest text wins. When by then the text is
// shorter than two characters the pending search only ends the wait, and the recent searches stay.
//
// The table has three sections: 0 the status row (spinner or no-result message, 50 pt), 1 the
// recent searches with a "Clear recent searches" row (56 pt, header "Recent Searches"), 2 the result
// group (101 pt, its name as header only when it is a list of matches). Headers are 30 pt.
//
// Accessibility identifiers: "search-field", "search-back", "search-table". The status bar is hidden.
// Main thread only.
#pragma once

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {
class Button;
class TextField;
}
class QMContent;
class QMRecentSearch;
class QMSearchResults;

class SearchViewControllerDelegate {
public:
    virtual ~SearchViewControllerDelegate() = default;
    virtual void searchViewSelectedContent(const std::shared_ptr<QMContent>& content) = 0;
};

class SearchViewController : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr std::string_view kBackButtonIdentifier = "search-back";
    static constexpr std::string_view kSearchFieldIdentifier = "search-field";
    static constexpr std::string_view kTableIdentifier = "search-table";

    // Reuse identifiers of the three sections' rows.
    static constexpr std::string_view kTableViewCellIdentifier = "kTableViewCellIdentifier";
    static constexpr std::string_view kRecentSearchStringTableViewCellIdentifier = "kRecentSearchStringTableViewCellIdentifier";
    static constexpr std::string_view kSearchResultTableViewCellIdentifier = "kSearchResultTableViewCellIdentifier";

    enum Section { StatusSection = 0, RecentSearchesSection = 1, ResultsSection = 2 };
    static constexpr double kStatusRowHeight = 50;
    static constexpr double kRecentSearchRowHeight = 56;
    static constexpr double kResultRowHeight = 101;
    static constexpr double kHeaderHeight = 30;
    static constexpr size_t kMaximumRecentSearches = 5;
    static constexpr size_t kMinimumSearchLength = 2;

    static constexpr std::string_view kShowsAndMoviesGroupName = "Shows & Movies";
    static constexpr std::string_view kFeaturedGroupName = "Featured";
    static constexpr std::string_view kRecentSearchesHeader = "Recent Searches";
    static constexpr std::string_view kClearRecentSearchesTitle = "Clear recent searches";
    static constexpr std::string_view kNoResultsMessage = "Your search did not return any results.";
    static constexpr std::string_view kNoResultsWithFeaturedMessage
        = "Your search did not return any results.\nCheck out some other popular titles on Quillmere:";
    static constexpr std::string_view kContentUnavailableTitle = "Content Unavailable";
    static constexpr std::string_view kContentUnavailableMessage = "Sorry! The content you selected is not available on Quillmere.";
    static constexpr std::string_view kPlaceholder = "Search shows and movies";
    // Telemetry codes of the page events it sends.
    static constexpr int64_t kPageViewCode = 0;
    static constexpr int64_t kPageExitCode = 1;
    static constexpr int64_t kClickCode = 2;

    SearchViewController();
    ~SearchViewController() override;

    std::string className() const override { return "SearchViewController"; }

    std::shared_ptr<SearchViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<SearchViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    // The layout (made in viewDidLoad).
    const std::shared_ptr<ui::Button>& backButton() const { return m_backButton; }
    const std::shared_ptr<ui::TextField>& searchField() const { return m_searchField; }
    const std::shared_ptr<ui::TableView>& tableView() const { return m_tableView; }

    // State, as the table shows it.
    const std::vector<std::shared_ptr<QMContent>>& searchableContent() const { return m_searchableContent; }
    const std::vector<std::shared_ptr<QMRecentSearch>>& recentSearches() const { return m_recentSearches; }
    const std::shared_ptr<QMSearchResults>& displayedContent() const { return m_displayedContent; }
    const std::vector<std::shared_ptr<QMContent>>& featuredResults() const { return m_featuredResults; }
    const std::optional<std::string>& textSearched() const { return m_textSearched; }
    bool hasSearchBlock() const { return static_cast<bool>(m_searchBlock); }
    bool isLoading() const { return m_isLoading; }
    bool hasNoResults() const { return m_hasNoResults; }
    bool hideRecentSearchStrings() const { return m_hideRecentSearchStrings; }

    // Lifecycle
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    bool prefersStatusBarHidden() const override { return true; }

    // The field's editing-changed action.
    void searchFieldEditingDidChange();
    // Lists the shows and movies whose names contain the text (or the featured fallback).
    void filterSearchableContentWithText(const std::string& text);
    // The search index arrived: takes it and the stored recent searches, runs the pending search.
    void runSearchBlock();
    // Records a choice at the front of the recent searches (nothing without a name and an id).
    void addStringToRecentSearchString(const std::string& name, const std::string& partnerApiId);
    void clearRecentSearchString();
    // Tracks the choice, dismisses the screen, then hands the content to the delegate.
    void presentContent(const std::shared_ptr<QMContent>& content, int row);
    void trackSearchSelectAnalyticsWithContent(const std::shared_ptr<QMContent>& content, int row);
    // The home feed's shows and movies as the catalogue has them, in feed order.
    std::vector<std::shared_ptr<QMContent>> updatedFeaturedArray() const;
    void backButtonClicked();
    void keyboardWillShow();
    void keyboardWillHide();

    // ui::TableViewDataSource
    int numberOfSectionsInTableView(ui::TableView&) override { return 3; }
    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    // ui::TableViewDelegate
    std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    std::optional<double> tableViewHeightForHeaderInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::View> tableViewViewForHeaderInSection(ui::TableView&, int section) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    std::shared_ptr<SearchViewController> self();
    bool showsRecentSearches() const;
    bool showsResultsHeader() const;
    // Starts waiting for the index (spinner, recent searches hidden) unless already waiting, and
    // makes the pending search the one that filters the field's text when the index arrives.
    void armSearchBlock();
    void reloadAllSections();
    void endEditing();
    void trackClick(std::string_view title);
    nlohmann::json pageInfo() const;

    std::weak_ptr<SearchViewControllerDelegate> m_delegate;
    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<ui::TextField> m_searchField;
    std::shared_ptr<ui::View> m_fieldUnderline;
    std::shared_ptr<ui::TableView> m_tableView;

    std::vector<std::shared_ptr<QMContent>> m_searchableContent;
    std::vector<std::shared_ptr<QMRecentSearch>> m_recentSearches;
    std::shared_ptr<QMSearchResults> m_displayedContent;
    std::vector<std::shared_ptr<QMContent>> m_featuredResults;
    std::optional<std::string> m_textSearched;
    std::function<void()> m_searchBlock;
    bool m_isLoading = false;
    bool m_hasNoResults = false;
    bool m_hideRecentSearchStrings = false;

    fnd::NotificationToken m_searchableContentObserver;
    fnd::NotificationToken m_keyboardWillShowObserver;
    fnd::NotificationToken m_keyboardWillHideObserver;
};
