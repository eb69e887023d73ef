// A search bar: a text field for the search text, with a magnifier on its left and a placeholder,
// and optionally a "Cancel" button and a results-list button on its right. The delegate hears each
// change of the text that typing makes (setText changes it quietly, as on the platform), the start
// and end of editing, the keyboard's search key, and the two buttons.
//
// The field is reachable (searchField) so that a screen can restyle it, as screens do on the
// platform. Settings for every search field of the application go through the appearance proxy of
// "TextField" inside "SearchBar" (Appearance::appearanceForClassWhenContainedIn): a bar applies the
// matching proxies to its field when it comes into a window.
#pragma once

#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace ui {

class Button;
class ImageView;
class SearchBar;
class TextField;

// Every operation is optional.
class SearchBarDelegate {
public:
    virtual ~SearchBarDelegate() = default;
    virtual bool searchBarShouldBeginEditing(SearchBar&) { return true; }
    virtual void searchBarTextDidBeginEditing(SearchBar&) {}
    virtual void searchBarTextDidEndEditing(SearchBar&) {}
    virtual void searchBarTextDidChange(SearchBar&, const std::string& /*searchText*/) {}
    virtual void searchBarSearchButtonClicked(SearchBar&) {}
    virtual void searchBarCancelButtonClicked(SearchBar&) {}
    virtual void searchBarResultsListButtonClicked(SearchBar&) {}
};

class SearchBar : public View {
public:
    static constexpr double kHeight = 44;
    static constexpr double kFieldInset = 8;
    static constexpr double kMagnifierWidth = 22;

    explicit SearchBar(const gfx::Rect& frame = {});
    ~SearchBar() override;
    static std::shared_ptr<SearchBar> create(const gfx::Rect& frame = {});

    std::string className() const override { return "SearchBar"; }

    std::shared_ptr<SearchBarDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<SearchBarDelegate> delegate) { m_delegate = std::move(delegate); }

    const std::string& text() const;
    void setText(std::string text);
    const std::string& placeholder() const;
    void setPlaceholder(std::string placeholder);

    bool showsCancelButton() const { return m_showsCancelButton; }
    void setShowsCancelButton(bool shows);
    bool showsSearchResultsButton() const { return m_showsSearchResultsButton; }
    void setShowsSearchResultsButton(bool shows);

    const std::shared_ptr<TextField>& searchField() const { return m_searchField; }
    // The magnifier shown as the field's left view (while its left-view mode lets it show).
    const std::shared_ptr<ImageView>& magnifierView() const { return m_magnifier; }
    const std::shared_ptr<Button>& cancelButton() const { return m_cancelButton; }
    const std::shared_ptr<Button>& resultsListButton() const { return m_resultsButton; }

    // Focus is the field's.
    bool canBecomeFirstResponder() const override { return true; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    void layoutSubviews() override;
    void didMoveToWindow() override;
    gfx::Size intrinsicContentSize() const override { return { kNoIntrinsicMetric, kHeight }; }

private:
    void setupViews();
    // The field and buttons join the bar once it is held by a shared_ptr (create, or the first layout).
    void attachSubviews();

    std::weak_ptr<SearchBarDelegate> m_delegate;
    std::shared_ptr<TextField> m_searchField;
    std::shared_ptr<ImageView> m_magnifier;
    std::shared_ptr<Button> m_cancelButton;
    std::shared_ptr<Button> m_resultsButton;
    bool m_showsCancelButton = false;
    bool m_showsSearchResultsButton = false;
};

} // namespace ui
