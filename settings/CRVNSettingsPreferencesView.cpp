/*
 * Shows the stream quality for Wi-Fi and for cellular as strips of options and writes each choice
 * straight to CRVNPreferences. The stored number is the strip's position plus one; the cellular
 * cell can also store kOffValue. A tap goes from the strip's button through btnClick to the cell's
 * onClickValueChanged, and the cellular switch goes through toggleChange, which stores and then
 * redraws from the store. Heights travel the other way: each cell reports preferredHeight, and the
 * preferences view stacks the cells by it, again whenever the cellular strip appears or
 * disappears.
 */
#include "settings/CRVNSettingsPreferencesView.h"

#include "config/CRVNPreferences.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr std::string_view kPreferencesDemiFont = "FranklinGothicLTPro-Dm";
constexpr std::string_view kPreferencesBookFont = "FranklinGothicLTPro-Bk";
constexpr double kPreferencesTitleFontSize = 10;
constexpr double kPreferencesOptionFontSize = 14;

gfx::Color preferencesAccentColor() { return gfx::Color::rgb255(9, 183, 194); }
gfx::Color preferencesGreyColor() { return gfx::Color::rgb255(153, 153, 153); }

std::shared_ptr<ui::Label> preferencesCellTitleLabel(const std::string& title)
{
    auto label = ui::Label::create();
    label->setText(title);
    // If the font cannot be loaded, the label keeps the one it has.
    if (auto font = gfx::Font::fontWithName(kPreferencesDemiFont, kPreferencesTitleFontSize))
        label->setFont(*font);
    label->setTextColor(gfx::Color { 0, 0, 0, 1 });
    return label;
}

// The cells use this both for their preferred height and for their layout, so the two agree on the
// title's height.
double preferencesLabelHeight(const ui::Label& label) { return label.intrinsicContentSize().height; }

std::string preferencesLowerCase(std::string text)
{
    // The lowered option ends the button's identifier: "wifi" and "LOW" give "wifi-low". The
    // parameter is an unsigned char because std::tolower is undefined for negative values other
    // than EOF.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

// --- Radio strip ---

std::shared_ptr<CRVNRadioSettingsSelector> CRVNRadioSettingsSelector::create(std::vector<std::string> options, const std::string& identifierPrefix)
{
    auto strip = std::make_shared<CRVNRadioSettingsSelector>();
    strip->m_options = std::move(options);
    // Runs after make_shared and not in a constructor, since weak_from_this gives an empty pointer
    // until a shared pointer owns the strip.
    strip->loadContent(identifierPrefix);
    strip->updateState();
    return strip;
}

void CRVNRadioSettingsSelector::loadContent(const std::string& identifierPrefix)
{
    // The strip holds its buttons and the buttons hold their handlers, so a strong capture would
    // be a cycle that never frees the strip.
    std::weak_ptr<ui::View> weak = weak_from_this();
    for (size_t i = 0; i < m_options.size(); ++i) {
        auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
        button->setTitle(m_options[i], ui::ControlStateNormal);
        button->setTitleColor(preferencesGreyColor(), ui::ControlStateNormal);
        button->setTitleColor(preferencesAccentColor(), ui::ControlStateSelected);
        button->setTitleColor(preferencesAccentColor(), ui::ControlStateHighlighted);
        if (auto font = gfx::Font::fontWithName(kPreferencesBookFont, kPreferencesOptionFontSize))
            button->titleLabel()->setFont(*font);
        // The tag carries the option's position, which btnClick reads back as the selection.
        button->setTag(static_cast<int>(i));
        button->setAccessibilityIdentifier(identifierPrefix + "-" + preferencesLowerCase(m_options[i]));
        button->addTarget([weak](ui::Control& sender) {
            if (auto self = std::static_pointer_cast<CRVNRadioSettingsSelector>(weak.lock()))
                self->btnClick(static_cast<ui::Button&>(sender));
        }, ui::ControlEventTouchUpInside);
        auto underline = ui::View::create();
        underline->setBackgroundColor(preferencesAccentColor());
        addSubview(button);
        // The underline is a child of its button, so layoutSubviews places it in the button's
        // coordinates. Both vectors grow together here, which lets updateState and layoutSubviews
        // use one index for the pair.
        button->addSubview(underline);
        m_optionsLabels.push_back(button);
        m_underlineViews.push_back(underline);
    }
}

// Changes the look without telling the delegate, so showing a stored value does not write it back.
// A position that fits no button, such as -1, leaves the whole strip unselected.
void CRVNRadioSettingsSelector::setSelectedButton(long position)
{
    m_selectedButton = position;
    updateState();
}

void CRVNRadioSettingsSelector::btnClick(ui::Button& button)
{
    // The selection is set before the delegate hears of it, because the cell's onClickValueChanged
    // reads selectedButton() to know what to store. Tapping the selected option again reports it
    // again.
    setSelectedButton(button.tag());
    if (auto delegate = m_delegate.lock())
        delegate->onClickValueChanged();
}

void CRVNRadioSettingsSelector::updateState()
{
    for (size_t i = 0; i < m_optionsLabels.size(); ++i) {
        const bool selected = static_cast<long>(i) == m_selectedButton;
        m_optionsLabels[i]->setSelected(selected);
        m_underlineViews[i]->setHidden(!selected);
    }
}

void CRVNRadioSettingsSelector::layoutSubviews()
{
    // With no options the division below would be by zero.
    if (m_optionsLabels.empty())
        return;
    const auto size = bounds().size;
    const double width = size.width / static_cast<double>(m_optionsLabels.size());
    for (size_t i = 0; i < m_optionsLabels.size(); ++i) {
        const auto& button = m_optionsLabels[i];
        button->setFrame({ width * static_cast<double>(i), 0, width, size.height });
        const auto title = button->titleLabel()->intrinsicContentSize();
        const double titleWidth = std::min(title.width, width);
        // Centres the underline on the title, with its top at the lower edge of a vertically
        // centred title. In a button 100 wide and 48 high, a title of 40 by 16 gives x = (100 -
        // 40) / 2 = 30 and y = (48 + 16) / 2 = 32. A title wider than the button is cut to the
        // button's width, which makes x 0.
        m_underlineViews[i]->setFrame({ (width - titleWidth) / 2, (size.height + title.height) / 2, titleWidth, kUnderlineHeight });
    }
}

// --- Toggle ---

std::shared_ptr<CRVNSettingsToggle> CRVNSettingsToggle::create()
{
    auto toggle = std::make_shared<CRVNSettingsToggle>();
    toggle->m_toggleLabel = ui::Label::create();
    if (auto font = gfx::Font::fontWithName(kPreferencesBookFont, kPreferencesOptionFontSize))
        toggle->m_toggleLabel->setFont(*font);
    toggle->m_toggleSwitch = std::make_shared<ui::Switch>();
    toggle->m_toggleSwitch->setOnTintColor(preferencesAccentColor());
    std::weak_ptr<ui::View> weak = toggle;
    // This handler only keeps the label in step with the switch; storing the value is left to the
    // cell, which adds a handler of its own to the same switch.
    toggle->m_toggleSwitch->addTarget([weak](ui::Control&) {
        if (auto self = std::static_pointer_cast<CRVNSettingsToggle>(weak.lock()))
            self->updateState();
    }, ui::ControlEventValueChanged);
    toggle->addSubview(toggle->m_toggleLabel);
    toggle->addSubview(toggle->m_toggleSwitch);
    toggle->updateState();
    return toggle;
}

// Updates the label itself, so a change made from code does not depend on the switch sending a
// value-changed event.
void CRVNSettingsToggle::setOn(bool on)
{
    m_toggleSwitch->setOn(on);
    updateState();
}

void CRVNSettingsToggle::updateState()
{
    const bool on = m_toggleSwitch->isOn();
    m_toggleLabel->setText(on ? "ON" : "OFF");
    m_toggleLabel->setTextColor(on ? preferencesAccentColor() : preferencesGreyColor());
}

void CRVNSettingsToggle::layoutSubviews()
{
    const auto size = bounds().size;
    const auto switchSize = m_toggleSwitch->intrinsicContentSize();
    m_toggleSwitch->setFrame({ size.width - switchSize.width, (size.height - switchSize.height) / 2, switchSize.width, switchSize.height });
    // The label gets what the switch leaves free. In a toggle narrower than its switch the
    // difference would be negative, so it stops at 0.
    m_toggleLabel->setFrame({ 0, 0, std::max(0.0, size.width - switchSize.width), size.height });
}

// --- Separator ---

std::shared_ptr<CRVNSettingsListSeparator> CRVNSettingsListSeparator::create()
{
    auto separator = std::make_shared<CRVNSettingsListSeparator>();
    separator->m_line = ui::View::create();
    separator->m_line->setBackgroundColor(gfx::Color::rgb255(194, 194, 194));
    separator->addSubview(separator->m_line);
    return separator;
}

// The height of one device pixel in points: 0.5 at scale 2, a third at scale 3. A scale of 0 or
// less falls back to 1 point instead of dividing by it.
double CRVNSettingsListSeparator::lineHeight()
{
    const double scale = ui::Screen::mainScreen().scale();
    return scale > 0 ? 1 / scale : 1;
}

void CRVNSettingsListSeparator::layoutSubviews() { m_line->setFrame(bounds()); }

// --- Both cells ---

void CRVNSettingsRadioCell::loadContent(
    std::string key, int defaultValue, std::vector<std::string> options, const std::string& title, const std::string& identifierPrefix)
{
    m_key = std::move(key);
    m_defaultValue = defaultValue;
    m_titleLabel = preferencesCellTitleLabel(title);
    m_radioSelector = CRVNRadioSettingsSelector::create(std::move(options), identifierPrefix);
    // shared_from_this needs a cell that a shared pointer already owns, so both create functions
    // make the cell first and load it afterwards. The views built here have no parent yet; each
    // create adds them in its own order.
    m_radioSelector->setDelegate(std::dynamic_pointer_cast<CRVNRadioSettingsSelectorDelegate>(shared_from_this()));
    m_listSeparator = CRVNSettingsListSeparator::create();
}

// A stored 0 counts as not chosen yet and is replaced by the default, while other values stay. For
// Wi-Fi the default 2 shows as position 1, MEDIUM.
void CRVNSettingsRadioCell::loadPreference() const
{
    if (storedValue() == 0)
        CRVNPreferences::sharedPreferences().setQuality(m_defaultValue, m_key);
}

// Read from the preferences on each call; the cell keeps no copy that could go stale.
int64_t CRVNSettingsRadioCell::storedValue() const { return CRVNPreferences::sharedPreferences().qualityForKey(m_key); }

// Positions start at 0 and stored qualities at 1, so HIGH at position 2 is saved as 3 and 0 stays
// free to mean that nothing was chosen. The strip has already redrawn itself by now.
void CRVNSettingsRadioCell::onClickValueChanged()
{
    CRVNPreferences::sharedPreferences().setQuality(m_radioSelector->selectedButton() + 1, m_key);
}

// --- Wi-Fi cell ---

std::shared_ptr<CRVNSettingsCellRadioSelector> CRVNSettingsCellRadioSelector::create(
    std::string key, int defaultValue, std::vector<std::string> options, std::string title, const std::string& identifierPrefix)
{
    auto cell = std::make_shared<CRVNSettingsCellRadioSelector>();
    cell->loadContent(std::move(key), defaultValue, std::move(options), title, identifierPrefix);
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> { cell->m_titleLabel, cell->m_radioSelector, cell->m_listSeparator })
        cell->addSubview(view);
    // The default has to be stored before the state is shown: a stored 0 would become position -1
    // and select nothing.
    cell->loadPreference();
    cell->updateState();
    return cell;
}

void CRVNSettingsCellRadioSelector::updateState() { m_radioSelector->setSelectedButton(static_cast<long>(storedValue()) - 1); }

// The sum has to match the steps of layoutSubviews; a part added to one but not the other would
// overlap the next cell or leave a gap.
double CRVNSettingsCellRadioSelector::preferredHeight() const
{
    return preferencesLabelHeight(*m_titleLabel) + CRVNRadioSettingsSelector::kHeight + CRVNSettingsListSeparator::lineHeight();
}

void CRVNSettingsCellRadioSelector::layoutSubviews()
{
    const double width = bounds().width();
    double top = 0;
    const double title = preferencesLabelHeight(*m_titleLabel);
    m_titleLabel->setFrame({ 0, top, width, title });
    top += title;
    m_radioSelector->setFrame({ 0, top, width, CRVNRadioSettingsSelector::kHeight });
    top += CRVNRadioSettingsSelector::kHeight;
    m_listSeparator->setFrame({ 0, top, width, CRVNSettingsListSeparator::lineHeight() });
}

// --- Cellular cell ---

std::shared_ptr<CRVNSettingsCellRadioSelectorWithSwitch> CRVNSettingsCellRadioSelectorWithSwitch::create(
    std::string key, int defaultValue, std::vector<std::string> options, std::string title, const std::string& identifierPrefix)
{
    auto cell = std::make_shared<CRVNSettingsCellRadioSelectorWithSwitch>();
    cell->loadContent(std::move(key), defaultValue, std::move(options), title, identifierPrefix);
    cell->m_toggle = CRVNSettingsToggle::create();
    cell->m_toggle->toggleSwitch()->setAccessibilityIdentifier(identifierPrefix + "-switch");
    std::weak_ptr<ui::View> weak = cell;
    // Second handler on this switch, beside the toggle's own: this one stores the value and shows
    // or hides the strip. It holds the cell weakly, since the cell owns the toggle.
    cell->m_toggle->toggleSwitch()->addTarget([weak](ui::Control&) {
        if (auto self = std::static_pointer_cast<CRVNSettingsCellRadioSelectorWithSwitch>(weak.lock()))
            self->toggleChange();
    }, ui::ControlEventValueChanged);
    cell->m_listSeparatorTwo = CRVNSettingsListSeparator::create();
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> {
             cell->m_titleLabel, cell->m_toggle, cell->m_listSeparatorTwo, cell->m_radioSelector, cell->m_listSeparator })
        cell->addSubview(view);
    cell->loadPreference();
    cell->updateState();
    return cell;
}

// Switching off leaves the strip's selection untouched, so switching on again in the same view
// restores it: with HIGH selected, off stores kOffValue and on stores 2 + 1 = 3.
void CRVNSettingsCellRadioSelectorWithSwitch::toggleChange()
{
    CRVNPreferences::sharedPreferences().setQuality(m_toggle->isOn() ? m_radioSelector->selectedButton() + 1 : kOffValue, m_key);
    updateState();
}

void CRVNSettingsCellRadioSelectorWithSwitch::updateState()
{
    // The stored value decides what is shown, so callers store first and then call this. When it
    // is kOffValue the strip is not given a position, as that value stands for no option.
    const auto stored = storedValue();
    if (stored == kOffValue) {
        m_toggle->setOn(false);
    } else {
        m_toggle->setOn(true);
        m_radioSelector->setSelectedButton(static_cast<long>(stored) - 1);
    }
    const bool on = m_toggle->isOn();
    m_listSeparator->setHidden(!on);
    m_radioSelector->setHidden(!on);
    // preferredHeight and layoutSubviews both read this field, so the cell's size and the strip's
    // frame change together.
    m_radioSelectorHeight = on ? CRVNRadioSettingsSelector::kHeight : 0;
    setNeedsLayout();
    // The preferences view sizes the cells: it makes room for the strip or takes it back, so that
    // the strip stays inside the bounds that touches are delivered through.
    for (auto view = superview(); view; view = view->superview()) {
        // While create is still running the cell has no superview, so the loop does nothing; later
        // it marks each ancestor up to the preferences view, which sets the cells' frames.
        view->setNeedsLayout();
        if (dynamic_cast<CRVNSettingsPreferencesView*>(view.get()))
            break;
    }
}

// Follows the steps of layoutSubviews. The lower hairline counts even while hidden, so switching
// changes the height by exactly the strip's kHeight.
double CRVNSettingsCellRadioSelectorWithSwitch::preferredHeight() const
{
    return preferencesLabelHeight(*m_titleLabel) + kToggleGap + kToggleHeight + kSeparatorGap + CRVNSettingsListSeparator::lineHeight()
        + m_radioSelectorHeight + CRVNSettingsListSeparator::lineHeight();
}

void CRVNSettingsCellRadioSelectorWithSwitch::layoutSubviews()
{
    const double width = bounds().width();
    const double hairline = CRVNSettingsListSeparator::lineHeight();
    double top = 0;
    const double title = preferencesLabelHeight(*m_titleLabel);
    m_titleLabel->setFrame({ 0, top, width, title });
    top += title + kToggleGap;
    m_toggle->setFrame({ 0, top, width, kToggleHeight });
    top += kToggleHeight + kSeparatorGap;
    m_listSeparatorTwo->setFrame({ 0, top, width, hairline });
    top += hairline;
    // With the switch off the height is 0, so the lower separator moves up directly under the
    // upper one.
    m_radioSelector->setFrame({ 0, top, width, m_radioSelectorHeight });
    top += m_radioSelectorHeight;
    m_listSeparator->setFrame({ 0, top, width, hairline });
}

// --- Preferences view ---

std::shared_ptr<CRVNSettingsPreferencesView> CRVNSettingsPreferencesView::create() { return std::make_shared<CRVNSettingsPreferencesView>(); }

void CRVNSettingsPreferencesView::loadContent()
{
    m_scrollContainer = ui::View::create();
    m_scrollView = ui::ScrollView::create();
    m_scrollView->setAlwaysBounceVertical(true);
    // The order fixes the stored numbers: LOW is 1, MEDIUM 2, HIGH 3. Reordering the titles would
    // change what an already saved choice means.
    const std::vector<std::string> options { "LOW", "MEDIUM", "HIGH" };
    m_qualityStreamWifi = CRVNSettingsCellRadioSelector::create(std::string(PREFERENCE_QUALITY_STREAM_WIFI), 2, options, "STREAM QUALITY (WI-FI)", "wifi");
    // Cellular streaming starts switched off, since kOffValue is the default written when nothing
    // is stored.
    m_qualityStreamCellular = CRVNSettingsCellRadioSelectorWithSwitch::create(
        std::string(PREFERENCE_QUALITY_STREAM_CELLULAR), CRVNSettingsCellRadioSelectorWithSwitch::kOffValue, options, "STREAM QUALITY (CELLULAR)", "cellular");
    addSubview(m_scrollView);
    m_scrollView->addSubview(m_scrollContainer);
    m_scrollContainer->addSubview(m_qualityStreamWifi);
    m_scrollContainer->addSubview(m_qualityStreamCellular);
}

void CRVNSettingsPreferencesView::layoutSubviews()
{
    // A layout pass before loadContent finds neither scroll view nor cells, so there is nothing to
    // place.
    if (!m_scrollView)
        return;
    const auto size = bounds().size;
    m_scrollView->setFrame(bounds());
    // A view narrower than its two side insets would give a negative width, so it stops at 0.
    const double width = std::max(0.0, size.width - 2 * kSideInset);
    double top = kGap;
    const double wifi = m_qualityStreamWifi->preferredHeight();
    m_qualityStreamWifi->setFrame({ 0, top, width, wifi });
    top += wifi + kGap;
    // Asked anew on each pass: this is where a shown or hidden strip changes the cell's frame and,
    // through top, the scrollable height.
    const double cellular = m_qualityStreamCellular->preferredHeight();
    m_qualityStreamCellular->setFrame({ 0, top, width, cellular });
    top += cellular;
    // The container and the content size end at the same top, the lower edge of the cellular cell,
    // so the whole strip lies inside the container and can be scrolled to.
    m_scrollContainer->setFrame({ kSideInset, 0, width, top });
    m_scrollView->setContentSize({ size.width, top });
}
