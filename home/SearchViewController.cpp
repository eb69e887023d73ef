/*
 * Searches an in-memory list of content by name and shows recent searches, matches or, when
 * nothing matches, featured titles in one table of three sections. Each edit of the field either
 * filters at once or, while the list has not arrived, parks the search in m_searchBlock until a
 * notification leads to runSearchBlock. The table methods work out rows and headers from
 * m_isLoading, m_hasNoResults, m_hideRecentSearchStrings and m_displayedContent, so these must be
 * set before sections are reloaded. A chosen title is stored as a recent search and tracked, and
 * the delegate receives it after the screen is dismissed.
 */
#include "home/SearchViewController.h"

#include "content/QMDataMediator.h"
#include "content/QMFeed.h"
#include "content/QMRecentSearch.h"
#include "content/QMSearchResults.h"
#include "content/QMShow.h"
#include "content/QMVideo.h"
#include "content/QMVisualAsset.h"
#include "home/RecentSearchStringTableViewCell.h"
#include "home/ResumeWatchingPresentationController.h"
#include "home/SearchResultTableViewCell.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "tracking/CRVNAmplitudeTracker.h"
#include "tracking/CRVNAppScreen.h"
#include "tracking/QMOmnitureTracker.h"
#include "tracking/QMTelemetryTracker.h"
#include "util/CRVNAppFonts.h"
#include "util/CRVNTextCase.h"

#include <algorithm>

namespace {

using json = nlohmann::json;

// A section header whose title keeps its 16 pt margins at whatever width the table gives the
// header: the table may still be 0 wide when it first asks for one.
class SearchSectionHeaderView : public ui::View {
public:
    explicit SearchSectionHeaderView(std::shared_ptr<ui::Label> label)
        : m_label(std::move(label))
    {
        addSubview(m_label);
    }
    void layoutSubviews() override
    {
        // In a header 320 wide the label is 288 wide, from 16 to 304; below 32 the width stays at
        // zero instead of going negative.
        m_label->setFrame({ 16, 0, std::max(0.0, bounds().width() - 32), bounds().height() });
    }

private:
    std::shared_ptr<ui::Label> m_label;
};

constexpr std::string_view kSearchPage = "search";
constexpr double kFieldTop = 20;
constexpr double kFieldHeight = 44;
constexpr double kFieldFontSize = 18;
// 20 + 44 + 10 = 74, which leaves a gap under the field's underline at 64.
constexpr double kTableTop = kFieldTop + kFieldHeight + 10;

// Characters, not bytes: "é" is one.
size_t characterCount(std::string_view text)
{
    // In UTF-8 every byte after the first of a character has the form 10xxxxxx, so counting the
    // bytes of other forms counts the characters. "é" is C3 A9: C3 & C0 is C0 and counts, A9 & C0
    // is 80 and does not. A letter followed by a separate combining accent counts as two.
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool isShowOrMovie(const QMContent& content)
{
    const auto type = content.contentType();
    return type == QMContentType::Show || type == QMContentType::Movie;
}

// The partner id of a show or of a video (movies included); empty for other kinds.
std::string partnerApiIdOf(const QMContent& content)
{
    // A show and a video keep their id in different classes, so the object's real class decides
    // which one is asked.
    if (const auto* show = dynamic_cast<const QMShow*>(&content))
        return show->partner_api_id();
    if (const auto* video = dynamic_cast<const QMVideo*>(&content))
        return video->partner_api_id();
    return {};
}

// Absent values (empty texts) leave their key out.
void setIfGiven(json& dictionary, std::string_view key, const std::string& value)
{
    if (!value.empty())
        dictionary[std::string(key)] = value;
}

} // namespace

SearchViewController::SearchViewController() = default;

SearchViewController::~SearchViewController() = default;

// Requires that a shared_ptr already owns the screen, so it cannot be used from the constructor.
std::shared_ptr<SearchViewController> SearchViewController::self()
{
    return std::static_pointer_cast<SearchViewController>(shared_from_this());
}

// MARK: - Lifecycle

void SearchViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    view()->setBackgroundColor(gfx::Color::rgb255(23, 23, 23));
    // The button and the field belong to the screen and hold the callbacks below; capturing a
    // shared pointer in them would keep the screen alive for good.
    std::weak_ptr<SearchViewController> weak = self();

    m_backButton = std::make_shared<ui::Button>(ui::ButtonType::Custom, gfx::Rect { 10, kFieldTop, 44, kFieldHeight });
    m_backButton->setAccessibilityIdentifier(std::string(kBackButtonIdentifier));
    m_backButton->setAccessibilityLabel("Back");
    m_backButton->setImage(gfx::Image::imageNamed("ui-icon-back-grey"), ui::ControlStateNormal);
    m_backButton->addTarget([weak](ui::Control&) {
        if (auto self = weak.lock())
            self->backButtonClicked();
    }, ui::ControlEventTouchUpInside);

    m_searchField = ui::TextField::create();
    m_searchField->setAccessibilityIdentifier(std::string(kSearchFieldIdentifier));
    m_searchField->setPlaceholder(std::string(kPlaceholder));
    m_searchField->setTextColor(gfx::Color::whiteColor());
    if (auto font = gfx::Font::fontWithName(CRVNAppFonts::kAvenirLTProBook, kFieldFontSize))
        m_searchField->setFont(*font);
    m_searchField->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    m_searchField->setReturnKeyType(ui::ReturnKeyType::Search);
    m_searchField->setAutocorrectionType(ui::TextAutocorrectionType::No);
    m_searchField->setAutocapitalizationType(ui::TextAutocapitalizationType::None);
    m_searchField->addTarget([weak](ui::Control&) {
        if (auto self = weak.lock())
            self->searchFieldEditingDidChange();
    }, ui::ControlEventEditingChanged);
    m_fieldUnderline = std::make_shared<ui::View>();
    m_fieldUnderline->setBackgroundColor(gfx::Color::rgb255(60, 61, 62));

    m_tableView = ui::TableView::create();
    m_tableView->setAccessibilityIdentifier(std::string(kTableIdentifier));
    m_tableView->setBackgroundColor(gfx::Color::clear());
    m_tableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    m_tableView->setKeyboardDismissMode(ui::ScrollViewKeyboardDismissMode::OnDrag);
    // Each identifier is bound to one class. tableViewCellForRowAtIndexPath casts the dequeued
    // cells without a check, so a changed registration needs the same change there.
    m_tableView->registerCellClass<ui::TableViewCell>(std::string(kTableViewCellIdentifier));
    m_tableView->registerCellClass<RecentSearchStringTableViewCell>(std::string(kRecentSearchStringTableViewCellIdentifier));
    m_tableView->registerCellClass<SearchResultTableViewCell>(std::string(kSearchResultTableViewCellIdentifier));

    // The order sets what lies on top: the table comes first, so the underline, the field and the
    // back button are drawn over it.
    for (const auto& subview : std::initializer_list<std::shared_ptr<ui::View>> { m_tableView, m_fieldUnderline, m_searchField, m_backButton })
        view()->addSubview(subview);

    auto& mediator = QMDataMediator::sharedMediator();
    // The list may still be empty here, which the rest of the class takes to mean that the content
    // has not arrived.
    m_searchableContent = mediator.allContentArray();
    m_recentSearches = mediator.loadRecentSearches();
    // The starting state: no status row, and recent searches visible if there are any.
    m_isLoading = m_hasNoResults = m_hideRecentSearchStrings = false;
    // The data source and delegate are set once the state is there: the table asks at once.
    m_tableView->setDataSource(self());
    m_tableView->setDelegate(self());
    // With content present the table is filled now. Otherwise the screen waits for the
    // notification, and a search made in the meantime is held back by armSearchBlock.
    if (!m_searchableContent.empty()) {
        m_tableView->reloadData();
    } else {
        // Capturing `this` is safe: the tokens are members and unregister before `this` is gone.
        m_searchableContentObserver = fnd::NotificationCenter::defaultCenter().addObserverForName(
            kSearchableContentReceivedNotification, [this](const fnd::Notification&) { runSearchBlock(); });
    }
    m_keyboardWillShowObserver = fnd::NotificationCenter::defaultCenter().addObserverForName(
        ui::UIKeyboardWillShowNotification, [this](const fnd::Notification&) { keyboardWillShow(); });
    m_keyboardWillHideObserver = fnd::NotificationCenter::defaultCenter().addObserverForName(
        ui::UIKeyboardWillHideNotification, [this](const fnd::Notification&) { keyboardWillHide(); });
}

void SearchViewController::viewWillAppear(bool animated)
{
    ui::ViewController::viewWillAppear(animated);
    m_searchField->becomeFirstResponder();
}

void SearchViewController::viewDidAppear(bool animated)
{
    ui::ViewController::viewDidAppear(animated);
    QMOmnitureTracker::trackPageAppeared(std::string(kSearchPage));
    CRVNAmplitudeTracker::sharedManager().trackPageViewWithInfo(
        { { "Page Name", CRVNAmplitudeTracker::stringForAppScreen(CRVNAppScreen::Search) } });
    QMTelemetryTracker::sharedManager().trackPageEventWithCode(kPageViewCode, pageInfo());
}

void SearchViewController::viewWillDisappear(bool animated)
{
    ui::ViewController::viewWillDisappear(animated);
    // Drops a search that is still waiting, so content that arrives after the screen has begun to
    // leave does not start it.
    m_searchBlock = nullptr;
    QMTelemetryTracker::sharedManager().trackPageEventWithCode(kPageExitCode, pageInfo());
}

void SearchViewController::viewDidLayoutSubviews()
{
    ui::ViewController::viewDidLayoutSubviews();
    const auto bounds = view()->bounds();
    // The back button covers 10 to 54, so the field starts at 60. In a view 600 wide it is 600 -
    // 60 - 16 = 524 wide and ends 16 points before the edge; the underline uses the same numbers.
    const double fieldLeft = m_backButton->frame().maxX() + 6;
    m_searchField->setFrame({ fieldLeft, kFieldTop, std::max(0.0, bounds.width() - fieldLeft - 16), kFieldHeight });
    m_fieldUnderline->setFrame({ fieldLeft, kFieldTop + kFieldHeight, std::max(0.0, bounds.width() - fieldLeft - 16), 1 });
    m_tableView->setFrame({ 0, kTableTop, bounds.width(), std::max(0.0, bounds.height() - kTableTop) });
    // Only the colour is given here; the words are taken from the placeholder the field already
    // has.
    gfx::TextAttributes placeholderLook;
    placeholderLook.foregroundColor = gfx::Color::rgb255(130, 131, 132, 1);
    m_searchField->setAttributedPlaceholder(gfx::AttributedString(m_searchField->placeholder(), placeholderLook));
}

// MARK: - Searching

void SearchViewController::searchFieldEditingDidChange()
{
    const std::string text = m_searchField->text();
    // Text that is long enough is searched at once when there is content, and otherwise left for
    // later. Shorter text falls through to the recent searches.
    if (characterCount(text) >= kMinimumSearchLength) {
        if (!m_searchableContent.empty()) {
            // Set before filtering, because the filter reloads the table and both the recent
            // section and the results header depend on this flag.
            m_hideRecentSearchStrings = true;
            filterSearchableContentWithText(text);
        } else {
            armSearchBlock();
        }
        return;
    }
    // Back to the recent searches. A search waiting for the index stays armed: it reads the field
    // when it runs.
    m_displayedContent = nullptr;
    m_hasNoResults = false;
    m_hideRecentSearchStrings = false;
    reloadAllSections();
}

// Shows the spinner and stores the search to run once content is there. Each call replaces the
// stored search, so however often the viewer types while waiting, one search runs.
void SearchViewController::armSearchBlock()
{
    // While the spinner is already showing the sections are not reloaded, so further typing does
    // not animate the table again.
    if (!m_isLoading) {
        m_isLoading = true;
        m_hideRecentSearchStrings = true;
        reloadAllSections();
    }
    // The text is not captured but read from the field when the search runs, so the latest input
    // counts and not the one that armed it.
    m_searchBlock = [this] {
        // Runs from runSearchBlock or below, while the screen (and so `this`) is alive.
        const std::string text = m_searchField->text();
        if (characterCount(text) < kMinimumSearchLength) {
            // Cut short meanwhile: the recent searches shown stay; only the wait ends.
            m_isLoading = false;
            reloadAllSections();
            return;
        }
        m_hideRecentSearchStrings = true;
        filterSearchableContentWithText(text);
    };
    // With the index already here no notification is coming: the search runs now.
    if (!m_searchableContent.empty())
        std::exchange(m_searchBlock, {})();
}

// Collects the matches, puts them in order, chooses between results and featured titles, and
// reloads the table once at the end when all flags agree.
void SearchViewController::filterSearchableContentWithText(const std::string& text)
{
    // Kept as typed, not in lower case, for the tracking that follows when a row is chosen.
    m_textSearched = text;
    const std::string needle = lowerCasedString(text);
    std::vector<std::shared_ptr<QMContent>> matches;
    // An empty text is found at the start of every name, so without this test it would match the
    // whole list.
    if (!needle.empty()) {
        for (const auto& item : m_searchableContent) {
            // The text may stand anywhere in the name, and both sides are in lower case, so "AR"
            // finds "Bark". Null items and kinds other than shows and movies are passed over.
            if (item && isShowOrMovie(*item) && lowerCasedString(item->name()).find(needle) != std::string::npos)
                matches.push_back(item);
        }
    }
    // Names that begin with the text first; within each part the plain comparison of the names.
    auto isPrefix = [&needle](const std::shared_ptr<QMContent>& item) { return lowerCasedString(item->name()).starts_with(needle); };
    // For "ar" the order is "Arrow", "area", "Bark": the first two begin with the text, and among
    // them the capital comes first because names are compared byte by byte, case included. Items
    // with equal names keep the order of the list.
    std::stable_sort(matches.begin(), matches.end(), [&](const auto& a, const auto& b) {
        const bool aPrefix = isPrefix(a), bPrefix = isPrefix(b);
        if (aPrefix != bPrefix)
            return aPrefix;
        return a->name() < b->name();
    });
    m_isLoading = false;
    if (matches.empty()) {
        // Without matches the table shows the message row and the featured titles under it. The
        // featured list is kept as well, since the wording of the message depends on whether it is
        // empty.
        m_hasNoResults = true;
        m_featuredResults = updatedFeaturedArray();
        m_displayedContent = std::make_shared<QMSearchResults>(std::string(kFeaturedGroupName), m_featuredResults);
    } else {
        m_hasNoResults = false;
        m_displayedContent = std::make_shared<QMSearchResults>(std::string(kShowsAndMoviesGroupName), std::move(matches));
    }
    reloadAllSections();
}

// Replaces each show or movie of the featured feed by the mediator's own object for the same id.
// Items the mediator does not find are left out, and the feed's order is kept. Without a feed the
// result is empty.
std::vector<std::shared_ptr<QMContent>> SearchViewController::updatedFeaturedArray() const
{
    std::vector<std::shared_ptr<QMContent>> featured;
    auto& mediator = QMDataMediator::sharedMediator();
    const auto& feed = mediator.getFeaturedShows();
    if (!feed)
        return featured;
    for (const auto& item : feed->contentArray()) {
        if (!item || !isShowOrMovie(*item))
            continue;
        if (auto content = mediator.getContentWithId(partnerApiIdOf(*item)))
            featured.push_back(std::move(content));
    }
    return featured;
}

// Called when the content arrives. The list has to be stored before the waiting search runs,
// because that search filters m_searchableContent.
void SearchViewController::runSearchBlock()
{
    auto& mediator = QMDataMediator::sharedMediator();
    m_searchableContent = mediator.allContentArray();
    m_recentSearches = mediator.loadRecentSearches();
    m_tableView->reloadSections({ RecentSearchesSection }, ui::TableViewRowAnimation::Automatic);
    // The search is taken out of the member before it is called, so it runs once and the member is
    // already empty while it runs. If nothing was waiting, only the stored lists change.
    if (auto block = std::exchange(m_searchBlock, {}))
        block();
}

// MARK: - Recent searches

void SearchViewController::addStringToRecentSearchString(const std::string& name, const std::string& partnerApiId)
{
    // An entry needs both parts: the name is what its row shows, and the id is what finds the
    // content again.
    if (name.empty() || partnerApiId.empty())
        return;
    // Removing an older entry with the same id makes a repeated choice move to the front instead
    // of appearing twice. Null entries go at the same time.
    std::erase_if(m_recentSearches, [&](const auto& entry) { return !entry || entry->partner_api_id() == partnerApiId; });
    // Checked after the removal above: choosing an entry again from a full list frees its own
    // place and pushes nothing out, while a new one costs the oldest entry at the end.
    if (m_recentSearches.size() >= kMaximumRecentSearches)
        m_recentSearches.pop_back();
    m_recentSearches.insert(m_recentSearches.begin(), std::make_shared<QMRecentSearch>(name, partnerApiId));
    QMDataMediator::sharedMediator().saveRecentSearches(m_recentSearches);
    m_tableView->reloadSections({ RecentSearchesSection }, ui::TableViewRowAnimation::None);
}

// Empties the list and saves it empty, so the entries do not come back with the next load. The
// section then has no rows, which takes the clear row away too.
void SearchViewController::clearRecentSearchString()
{
    m_recentSearches.clear();
    QMDataMediator::sharedMediator().saveRecentSearches(m_recentSearches);
    m_hideRecentSearchStrings = true;
    QMOmnitureTracker::trackGeneralClickWithCTA("clear-recent-searches", std::string(kSearchPage));
    trackClick("clear recent searches");
    m_tableView->reloadSections({ RecentSearchesSection }, ui::TableViewRowAnimation::Automatic);
}

// MARK: - Choosing

void SearchViewController::presentContent(const std::shared_ptr<QMContent>& content, int row)
{
    // Tracked before the dismissal, while the searched text is at hand.
    trackSearchSelectAnalyticsWithContent(content, row);
    // The delegate is told after the dismissal, so it can present something of its own. The
    // handler holds the content strongly and the delegate weakly and does not touch the screen; a
    // delegate that is gone is skipped.
    dismissViewControllerAnimated(true, [weakDelegate = m_delegate, content] {
        if (auto delegate = weakDelegate.lock())
            delegate->searchViewSelectedContent(content);
    });
}

void SearchViewController::backButtonClicked()
{
    trackClick("close");
    // The field gives up the keyboard before the screen is dismissed.
    endEditing();
    dismissViewControllerAnimated(true);
}

void SearchViewController::endEditing() { m_searchField->resignFirstResponder(); }

void SearchViewController::keyboardWillShow()
{
    // Only a screen shown through this presentation controller has a panel to inform; with another
    // one, or none, the cast gives null and nothing happens.
    if (auto panel = std::dynamic_pointer_cast<ResumeWatchingPresentationController>(presentationController()))
        panel->viewControllerWillShowKeyboard();
}

void SearchViewController::keyboardWillHide()
{
    if (auto panel = std::dynamic_pointer_cast<ResumeWatchingPresentationController>(presentationController()))
        panel->viewControllerWillHideKeyboard();
}

// MARK: - Tracking

json SearchViewController::pageInfo() const
{
    // The common part of the page view, the page exit and the button clicks, so these events name
    // the page alike.
    return { { "page_name", QMTelemetryTracker::pageNameForGenericPage(std::string(kSearchPage)) }, { "layout_type", kSearchPage } };
}

void SearchViewController::trackClick(std::string_view title)
{
    auto info = pageInfo();
    info["click_element_type"] = "button";
    info["click_content_locked"] = "0";
    info["click_title"] = title;
    QMTelemetryTracker::sharedManager().trackPageEventWithCode(kClickCode, info);
}

void SearchViewController::trackSearchSelectAnalyticsWithContent(const std::shared_ptr<QMContent>& content, int row)
{
    if (!content)
        return;
    // No text has been recorded until a first search has been filtered. A recent entry chosen
    // before that is tracked without search keywords.
    const bool hasText = m_textSearched && !m_textSearched->empty();
    QMOmnitureTracker::trackSearchSelectedContent(content, m_textSearched);
    CRVNAmplitudeTracker::sharedManager().trackSearchSelectedContent(content, hasText ? json { { "Query Param", *m_textSearched } } : json::object());

    json info = { { "page_name", QMTelemetryTracker::pageNameForLandingPageWithName(std::string(kSearchPage)) }, { "layout_type", kSearchPage },
        { "click_element_type", "cell" }, { "click_item_position", row } };
    setIfGiven(info, "click_title", content->name());
    // The object's class decides which keys are filled: a show gives its id as show_id and as
    // click_content_id, a video gives its feed type and address.
    if (const auto* show = dynamic_cast<const QMShow*>(content.get())) {
        setIfGiven(info, "show_id", show->partner_api_id());
        setIfGiven(info, "click_content_id", show->partner_api_id());
        info["click_content_type"] = "Show";
        setIfGiven(info, "click_uri", show->deeplinkUrl());
        setIfGiven(info, "click_content_locked", show->accessLevel());
    } else if (const auto* video = dynamic_cast<const QMVideo*>(content.get())) {
        // Only a movie gets content_id as well; other videos are named by click_content_id alone.
        if (video->contentType() == QMContentType::Movie)
            setIfGiven(info, "content_id", video->partner_api_id());
        setIfGiven(info, "click_content_id", video->partner_api_id());
        setIfGiven(info, "click_content_type", video->type_for_feed());
        if (video->url())
            setIfGiven(info, "click_uri", video->url()->absoluteString());
        setIfGiven(info, "click_content_locked", video->accessLevel());
    }
    if (const auto& thumbnail = content->thumbnail()) {
        if (auto url = thumbnail->imageURL())
            setIfGiven(info, "click_image_id", url->absoluteString());
    }
    if (hasText)
        info["search_keywords"] = *m_textSearched;
    QMTelemetryTracker::sharedManager().trackPageEventWithCode(kClickCode, info);
}

// MARK: - Table

bool SearchViewController::showsRecentSearches() const { return !m_hideRecentSearchStrings && !m_recentSearches.empty(); }

// The header appears only over real matches. After a search without any, the message row
// introduces the featured titles instead.
bool SearchViewController::showsResultsHeader() const
{
    return m_hideRecentSearchStrings && !m_hasNoResults && m_displayedContent && !m_displayedContent->results().empty();
}

void SearchViewController::reloadAllSections()
{
    // The flags affect all three sections, so they are reloaded in one call and no section is left
    // showing an earlier state.
    m_tableView->reloadSections({ StatusSection, RecentSearchesSection, ResultsSection }, ui::TableViewRowAnimation::Automatic);
}

int SearchViewController::tableViewNumberOfRowsInSection(ui::TableView&, int section)
{
    switch (section) {
    case StatusSection:
        // One row serves both states; when both flags are set, the cell shows the spinner.
        return m_isLoading || m_hasNoResults ? 1 : 0;
    case RecentSearchesSection:
        // One row more than there are entries: with three of them, rows 0 to 2 are searches and
        // row 3 clears the list.
        return showsRecentSearches() ? static_cast<int>(m_recentSearches.size()) + 1 : 0;
    case ResultsSection:
        return m_displayedContent ? static_cast<int>(m_displayedContent->results().size()) : 0;
    default:
        return 0;
    }
}

std::shared_ptr<ui::TableViewCell> SearchViewController::tableViewCellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath)
{
    if (indexPath.section == RecentSearchesSection) {
        auto cell = std::static_pointer_cast<RecentSearchStringTableViewCell>(
            table.dequeueReusableCellWithIdentifier(std::string(kRecentSearchStringTableViewCellIdentifier), indexPath));
        const auto row = static_cast<size_t>(indexPath.row);
        // The row just past the last entry is the one that clears the list, and it gets the clear
        // title.
        const bool entry = row < m_recentSearches.size() && m_recentSearches[row];
        cell->setupCellWithString(entry ? m_recentSearches[row]->name() : std::string(kClearRecentSearchesTitle));
        return cell;
    }
    if (indexPath.section == ResultsSection) {
        auto cell = std::static_pointer_cast<SearchResultTableViewCell>(
            table.dequeueReusableCellWithIdentifier(std::string(kSearchResultTableViewCellIdentifier), indexPath));
        const auto row = static_cast<size_t>(indexPath.row);
        // A row outside the group gets null, which the cell shows as blank.
        const bool inGroup = m_displayedContent && row < m_displayedContent->results().size();
        cell->setupCellWithContent(inGroup ? m_displayedContent->results()[row] : nullptr);
        return cell;
    }

    // The status row: a spinner while waiting for the index, else the no-result message.
    auto cell = table.dequeueReusableCellWithIdentifier(std::string(kTableViewCellIdentifier), indexPath);
    cell->setBackgroundColor(gfx::Color::clear());
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    const auto& content = cell->contentView();
    // A reused cell still has its old spinner or label, which would lie under the new one. The
    // loop runs over a copy because each removal changes the list of subviews.
    for (const auto& subview : std::vector(content->subviews()))
        subview->removeFromSuperview();
    if (m_isLoading) {
        auto spinner = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::White);
        // The size is set before the centre, which then moves the frame: in a table 320 wide the
        // spinner's middle is at 160, 30.
        spinner->setFrame({ gfx::Point {}, spinner->intrinsicContentSize() });
        spinner->setCenter({ table.bounds().width() / 2, 30 });
        spinner->startAnimating();
        content->addSubview(spinner);
    } else if (m_hasNoResults) {
        const double width = table.bounds().width();
        auto label = ui::Label::create({ 20, 0, std::max(0.0, width - 40), kStatusRowHeight });
        if (auto font = gfx::Font::fontWithName(CRVNAppFonts::kAvenirLTProBook, 14))
            label->setFont(*font);
        label->setNumberOfLines(2);
        label->setTextAlignment(gfx::TextAlignment::Center);
        label->setTextColor(gfx::Color::rgb255(232, 234, 236));
        // The wording that mentions featured titles is used only when there are some below.
        label->setText(std::string(m_featuredResults.empty() ? kNoResultsMessage : kNoResultsWithFeaturedMessage));
        content->addSubview(label);
    }
    return cell;
}

std::optional<double> SearchViewController::tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    switch (indexPath.section) {
    case StatusSection:
        return kStatusRowHeight;
    case RecentSearchesSection:
        return kRecentSearchRowHeight;
    default:
        return kResultRowHeight;
    }
}

std::optional<double> SearchViewController::tableViewHeightForHeaderInSection(ui::TableView&, int section)
{
    // Uses the same tests as tableViewViewForHeaderInSection, so a section has either both a
    // height and a view or neither.
    if (section == RecentSearchesSection)
        return showsRecentSearches() ? kHeaderHeight : 0;
    if (section == ResultsSection)
        return showsResultsHeader() ? kHeaderHeight : 0;
    return 0;
}

std::shared_ptr<ui::View> SearchViewController::tableViewViewForHeaderInSection(ui::TableView& table, int section)
{
    std::string title;
    if (section == RecentSearchesSection && showsRecentSearches())
        title = kRecentSearchesHeader;
    else if (section == ResultsSection && showsResultsHeader())
        title = m_displayedContent->name();
    else
        return nullptr;
    auto label = ui::Label::create();
    if (auto font = gfx::Font::fontWithName(CRVNAppFonts::kAvenirLTProBook, 16))
        label->setFont(*font);
    label->setTextColor(gfx::Color::whiteColor());
    label->setText(title);
    auto header = std::make_shared<SearchSectionHeaderView>(std::move(label));
    header->setFrame({ 0, 0, table.bounds().width(), kHeaderHeight });
    header->setBackgroundColor(gfx::Color::rgb255(40, 41, 42));
    // Places the label at once instead of waiting for the first layout pass; later passes fit it
    // to the width the table gives the header.
    header->layoutSubviews();
    return header;
}

void SearchViewController::tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    endEditing();
    const auto row = static_cast<size_t>(indexPath.row);
    if (indexPath.section == RecentSearchesSection) {
        // The row after the last entry is the clear row. This test comes first, since that row has
        // no entry to read.
        if (row >= m_recentSearches.size()) {
            clearRecentSearchString();
            return;
        }
        // A copy of the pointer keeps the entry alive: addStringToRecentSearchString takes its
        // name and id by reference and erases this very entry from the list before it uses them
        // again.
        const auto entry = m_recentSearches[row];
        if (!entry)
            return;
        if (!m_searchableContent.empty() && !entry->partner_api_id().empty()) {
            auto content = QMDataMediator::sharedMediator().getContentWithId(entry->partner_api_id());
            // The content is no longer found under the stored id. The screen stays open and the
            // entry stays in the list.
            if (!content) {
                auto alert = ui::AlertController::alertControllerWithTitle(std::string(kContentUnavailableTitle),
                    std::string(kContentUnavailableMessage), ui::AlertControllerStyle::Alert);
                alert->addAction(ui::AlertAction::actionWithTitle("OK", ui::AlertActionStyle::Default));
                presentViewController(alert, true);
                return;
            }
            // Adding the entry again moves it to the front of the list.
            addStringToRecentSearchString(entry->name(), entry->partner_api_id());
            presentContent(content, indexPath.row);
            return;
        }
        // The index has not arrived (or the entry has no id): the entry's name becomes the search.
        m_searchField->setText(entry->name());
        // Started directly and not through the field's change event. If content is already here
        // and just the id is missing, the search runs within this call.
        armSearchBlock();
        return;
    }
    if (indexPath.section == ResultsSection && m_displayedContent && row < m_displayedContent->results().size()) {
        auto content = m_displayedContent->results()[row];
        if (!content)
            return;
        // Other kinds pass an empty id, which addStringToRecentSearchString turns down, so only
        // shows and movies become recent searches.
        addStringToRecentSearchString(content->name(), isShowOrMovie(*content) ? partnerApiIdOf(*content) : std::string());
        presentContent(content, indexPath.row);
    }
}
