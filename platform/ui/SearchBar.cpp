/*
 * Builds a bar from one text field and two buttons that start hidden, and turns their control
 * events into calls on a weakly held delegate. The constructor makes these children but leaves
 * them outside the view tree; create or the first layout adds them, whichever comes first. Text
 * and placeholder live in the field alone, so their setters and getters go straight through to it.
 * The two button flags are kept here, and layout reads them as it hands out the width from the
 * right edge inwards.
 */
#include "platform/ui/SearchBar.h"

#include "platform/graphics/ImageContext.h"
#include "platform/graphics/Path.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"

#include <algorithm>

namespace ui {

namespace {

constexpr double kCancelButtonWidth = 60;
constexpr double kResultsButtonWidth = 30;
const gfx::Color kBarGrey = gfx::Color::rgb255(201, 201, 206);
const gfx::Color kFieldGrey = gfx::Color::rgb255(142, 142, 147);

// A lens with its handle, in the field's grey.
std::shared_ptr<gfx::Image> magnifierImage()
{
    // Drawn on the first call and then shared by every bar, so callers must not alter the image.
    static const auto image = [] {
        gfx::ImageContext canvas({ 14, 14 }, false, 2);
        auto& context = canvas.context();
        context.setStrokeColor(kFieldGrey);
        context.setLineWidth(1.5);
        context.strokePath(gfx::Path::ellipseInRect({ 1, 1, 9, 9 }));
        gfx::Path handle;
        // The handle starts on the rim of the lens: the circle has its centre at 5.5 and a radius
        // of 4.5, and 5.5 + 4.5 * 0.707 is about 8.7.
        handle.moveTo({ 8.7, 8.7 });
        handle.lineTo({ 13, 13 });
        context.strokePath(handle);
        return canvas.takeImage();
    }();
    return image;
}

} // namespace

SearchBar::SearchBar(const gfx::Rect& frame) : View(frame)
{
    setupViews();
}

SearchBar::~SearchBar() = default;

std::shared_ptr<SearchBar> SearchBar::create(const gfx::Rect& frame)
{
    // The children are attached after make_shared because a constructor cannot yet hand out a
    // shared_ptr to its own object.
    auto bar = std::make_shared<SearchBar>(frame);
    bar->attachSubviews();
    return bar;
}

void SearchBar::attachSubviews()
{
    // Layout calls this on each pass, so it must do nothing the second time. Asking the field
    // alone is enough, as the three children are added together.
    if (m_searchField->superview().get() == this)
        return;
    addSubview(m_searchField);
    addSubview(m_cancelButton);
    addSubview(m_resultsButton);
}

void SearchBar::setupViews()
{
    setBackgroundColor(kBarGrey);
    m_searchField = TextField::create();
    m_searchField->setBorderStyle(TextBorderStyle::RoundedRect);
    m_searchField->setBackgroundColor(gfx::Color::whiteColor());
    m_searchField->setReturnKeyType(ReturnKeyType::Search);
    m_searchField->setClearButtonMode(TextFieldViewMode::WhileEditing);
    m_searchField->setAccessibilityIdentifier("searchField");
    // The image is 14 points wide and centred in 22, which leaves 4 points free on either side of
    // the lens.
    m_magnifier = ImageView::create({ 0, 0, kMagnifierWidth, 14 });
    m_magnifier->setImage(magnifierImage());
    m_magnifier->setContentMode(ContentMode::Center);
    m_searchField->setLeftView(m_magnifier);
    m_searchField->setLeftViewMode(TextFieldViewMode::Always);

    // The field is a member of this bar: its actions never outlive `this`.
    m_searchField->addTarget([this](Control&) {
        setNeedsLayout(); // the magnifier may follow editing
        if (auto delegate = m_delegate.lock())
            delegate->searchBarTextDidBeginEditing(*this);
    }, ControlEventEditingDidBegin);
    m_searchField->addTarget([this](Control&) {
        if (auto delegate = m_delegate.lock())
            delegate->searchBarTextDidChange(*this, m_searchField->text());
    }, ControlEventEditingChanged);
    m_searchField->addTarget([this](Control&) {
        setNeedsLayout();
        if (auto delegate = m_delegate.lock())
            delegate->searchBarTextDidEndEditing(*this);
    }, ControlEventEditingDidEnd);
    m_searchField->addTarget([this](Control&) {
        if (auto delegate = m_delegate.lock())
            delegate->searchBarSearchButtonClicked(*this);
    }, ControlEventEditingDidEndOnExit);

    m_cancelButton = Button::buttonWithType(ButtonType::System);
    m_cancelButton->setTitle("Cancel", ControlStateNormal);
    m_cancelButton->setHidden(true);
    m_cancelButton->addTarget([this](Control&) {
        if (auto delegate = m_delegate.lock())
            delegate->searchBarCancelButtonClicked(*this);
    }, ControlEventTouchUpInside);

    m_resultsButton = Button::buttonWithType(ButtonType::System);
    m_resultsButton->setTitle("\u2261", ControlStateNormal);
    m_resultsButton->setHidden(true);
    m_resultsButton->addTarget([this](Control&) {
        if (auto delegate = m_delegate.lock())
            delegate->searchBarResultsListButtonClicked(*this);
    }, ControlEventTouchUpInside);
}

const std::string& SearchBar::text() const
{
    return m_searchField->text();
}

void SearchBar::setText(std::string text)
{
    m_searchField->setText(std::move(text));
}

const std::string& SearchBar::placeholder() const
{
    return m_searchField->placeholder();
}

void SearchBar::setPlaceholder(std::string placeholder)
{
    m_searchField->setPlaceholder(std::move(placeholder));
}

void SearchBar::setShowsCancelButton(bool shows)
{
    // Layout goes by this flag, not by the button's hidden state, so both change together; the
    // field then gives up or regains the button's width at the next layout.
    m_showsCancelButton = shows;
    m_cancelButton->setHidden(!shows);
    setNeedsLayout();
}

void SearchBar::setShowsSearchResultsButton(bool shows)
{
    m_showsSearchResultsButton = shows;
    m_resultsButton->setHidden(!shows);
    setNeedsLayout();
}

bool SearchBar::becomeFirstResponder()
{
    // Only a live delegate can refuse. Without one, or once it is gone, the field takes the focus.
    if (auto delegate = m_delegate.lock(); delegate && !delegate->searchBarShouldBeginEditing(*this))
        return false;
    return m_searchField->becomeFirstResponder();
}

bool SearchBar::resignFirstResponder()
{
    return m_searchField->resignFirstResponder();
}

void SearchBar::layoutSubviews()
{
    attachSubviews();
    const auto area = bounds();
    // Holds the right end of the space still free. With a width of 320 and both buttons shown it
    // starts at 312; Cancel takes 252 to 312, the results button 214 to 244, and the field is left
    // with 8 to 206.
    double right = area.width() - kFieldInset;
    if (m_showsCancelButton) {
        m_cancelButton->setFrame({ right - kCancelButtonWidth, 0, kCancelButtonWidth, area.height() });
        right -= kCancelButtonWidth + kFieldInset;
    }
    if (m_showsSearchResultsButton) {
        m_resultsButton->setFrame({ right - kResultsButtonWidth, 0, kResultsButtonWidth, area.height() });
        right -= kResultsButtonWidth + kFieldInset;
    }
    // At a height of 44 the field gets 28 and sits 8 from the top; at 30 it gets 14. Below 16 the
    // outer max keeps the height from turning negative.
    const double fieldHeight = std::max(0.0, std::min(area.height() - 2 * kFieldInset, 28.0));
    m_searchField->setFrame({ kFieldInset, (area.height() - fieldHeight) / 2, std::max(0.0, right - kFieldInset), fieldHeight });
    // The magnifier shows as the field's left-view mode says.
    const auto mode = m_searchField->leftViewMode();
    // This answer changes without any change of size, which is why the begin and end of editing
    // ask for a new layout.
    const bool editing = m_searchField->isEditing();
    const bool showsMagnifier = mode == TextFieldViewMode::Always || (mode == TextFieldViewMode::WhileEditing && editing)
        || (mode == TextFieldViewMode::UnlessEditing && !editing);
    m_magnifier->setHidden(!showsMagnifier);
}

void SearchBar::didMoveToWindow()
{
    Appearance::applyTo(*m_searchField);
}

} // namespace ui
