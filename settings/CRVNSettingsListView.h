// The list of the settings overview (and of the help screen): a table of two sections. Section 0
// holds the "TV Provider" row, shown only when the list may show it (shouldShowTVProviderPage) and
// the sign-in service has answered that the viewer is signed in; section 1 holds one row per title
// of `data`, the ad-choices title drawn by CRVNAdChoicesCell. Rows are 52 points high, separators
// inset 15 points on both sides, none below the last row, a grey caret at the right of each row.
//
// loadContent asks the sign-in service for the status once; its answer may come on any thread, so
// the callback only notes it and reloads section 0 on the main queue, and does nothing once the list
// is gone. On a tablet the tapped row's title turns the accent colour and back to black when another
// row is chosen. Taps go to the delegate: a row of section 1 by its index, the TV-provider row on
// its own. Made with create(); main thread only.
#pragma once

#include "platform/graphics/Color.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CRVNAuth;

// Both operations are optional: the list sends one only when the delegate answers it.
class CRVNSettingsListViewDelegate {
public:
    enum class Operation { didListItemClicked, didTVProviderItemClicked };

    virtual ~CRVNSettingsListViewDelegate() = default;
    virtual bool answers(Operation) const { return true; }
    // A row of section 1; the index is also the index into the list's data.
    virtual void didListItemClicked(int /*row*/) {}
    virtual void didTVProviderItemClicked() {}
};

inline constexpr std::string_view kSettingsAdChoicesTitle = "Ad Choices";

class CRVNSettingsListView : public ui::View, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr std::string_view kCellIdentifier = "cell";
    static constexpr std::string_view kTVProviderTitle = "TV Provider";
    static constexpr std::string_view kCaretImageName = "ui-icon-caret-grey";
    static constexpr double kRowHeight = 52;
    static constexpr double kSeparatorInset = 15;
    static constexpr std::string_view kTableIdentifier = "settings-list";
    // RGB (9, 183, 194)
    static gfx::Color accentColor();

    // initWithData:; the table is made by loadContent.
    static std::shared_ptr<CRVNSettingsListView> create(std::vector<std::string> data);

    std::string className() const override { return "CRVNSettingsListView"; }

    const std::shared_ptr<ui::TableView>& tableView() const { return m_tableView; }
    bool userIsSignedIn() const { return m_userIsSignedIn; }
    void setUserIsSignedIn(bool signedIn) { m_userIsSignedIn = signedIn; }
    std::shared_ptr<CRVNSettingsListViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNSettingsListViewDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::vector<std::string>& data() const { return m_data; }
    // Stores the titles and reloads the table.
    void setData(std::vector<std::string> data);
    bool shouldShowTVProviderPage() const { return m_shouldShowTVProviderPage; }
    void setShouldShowTVProviderPage(bool shows) { m_shouldShowTVProviderPage = shows; }
    // The sign-in service loadContent asks (the shared one unless set before).
    void setAuth(std::shared_ptr<CRVNAuth> auth) { m_auth = std::move(auth); }

    // Makes and adds the table, then asks the sign-in service for the status.
    void loadContent();
    // The table fills the list.
    void setupConstraints();
    // Keeps the rows clear of a bar that covers the list's top by `top` points, as the screen's
    // automatic scroll-view insets would: the table's top inset, and its resting offset with it.
    void setTopContentInset(double top);

    int numberOfSectionsInTableView(ui::TableView&) override { return 2; }
    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }
    void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void tableViewDidDeselectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

private:
    std::shared_ptr<ui::TableViewCell> plainCell(ui::TableView& tableView);
    static void colourTitle(ui::TableViewCell& cell, const gfx::Color& colour);

    std::shared_ptr<ui::TableView> m_tableView;
    bool m_userIsSignedIn = false;
    std::weak_ptr<CRVNSettingsListViewDelegate> m_delegate;
    std::vector<std::string> m_data;
    bool m_shouldShowTVProviderPage = false;
    std::shared_ptr<CRVNAuth> m_auth;
};
