// The preferences view and its parts: a Wi-Fi cell (a title over a strip of LOW, MEDIUM, HIGH) and
// a cellular cell (a title, an ON/OFF toggle, then the same strip, collapsed while off). Each cell
// is bound to one user-default key: building it writes its default when the store answers 0, and
// every tap writes at once (option i stands for i + 1; the toggle off stands for 4). Frames are laid
// out by hand: 15 pt side insets, 25 pt gaps, 60 pt strips, one-device-pixel hairlines.
// Main thread only.
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Switch.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>
#include <vector>

class CRVNRadioSettingsSelectorDelegate {
public:
    virtual ~CRVNRadioSettingsSelectorDelegate() = default;
    virtual void onClickValueChanged() = 0;
};

// A horizontal strip of mutually exclusive text buttons, each a third of the strip (1 / count),
// with an accent underline under the selected one's title only.
class CRVNRadioSettingsSelector : public ui::View {
public:
    static constexpr double kHeight = 60;
    static constexpr double kUnderlineHeight = 3;

    // Buttons are marked "<identifierPrefix>-<lower-case title>".
    static std::shared_ptr<CRVNRadioSettingsSelector> create(std::vector<std::string> options, const std::string& identifierPrefix);
    std::string className() const override { return "CRVNRadioSettingsSelector"; }

    void setDelegate(std::weak_ptr<CRVNRadioSettingsSelectorDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::vector<std::string>& options() const { return m_options; }
    const std::vector<std::shared_ptr<ui::Button>>& optionsLabels() const { return m_optionsLabels; }
    const std::vector<std::shared_ptr<ui::View>>& underlineViews() const { return m_underlineViews; }

    // The selected position; one outside the options selects no button.
    long selectedButton() const { return m_selectedButton; }
    void setSelectedButton(long position);
    // A tapped option: selects it, then tells the delegate.
    void btnClick(ui::Button& button);

    void layoutSubviews() override;

private:
    void loadContent(const std::string& identifierPrefix);
    void updateState();

    std::weak_ptr<CRVNRadioSettingsSelectorDelegate> m_delegate;
    std::vector<std::string> m_options;
    std::vector<std::shared_ptr<ui::Button>> m_optionsLabels;
    std::vector<std::shared_ptr<ui::View>> m_underlineViews;
    long m_selectedButton = 0;
};

// A switch with an "ON" (accent) or "OFF" (grey) label to its left.
class CRVNSettingsToggle : public ui::View {
public:
    static std::shared_ptr<CRVNSettingsToggle> create();
    std::string className() const override { return "CRVNSettingsToggle"; }

    const std::shared_ptr<ui::Label>& toggleLabel() const { return m_toggleLabel; }
    const std::shared_ptr<ui::Switch>& toggleSwitch() const { return m_toggleSwitch; }
    // Sets the switch from code: the label follows, no value-changed event is sent.
    void setOn(bool on);
    bool isOn() const { return m_toggleSwitch->isOn(); }

    void layoutSubviews() override;

private:
    void updateState();

    std::shared_ptr<ui::Label> m_toggleLabel;
    std::shared_ptr<ui::Switch> m_toggleSwitch;
};

// A hairline, one device pixel high, in RGB (194, 194, 194).
class CRVNSettingsListSeparator : public ui::View {
public:
    static std::shared_ptr<CRVNSettingsListSeparator> create();
    std::string className() const override { return "CRVNSettingsListSeparator"; }
    static double lineHeight();
    const std::shared_ptr<ui::View>& line() const { return m_line; }
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::View> m_line;
};

// What both setting cells share: a title over a strip bound to one key, and the hairline under it.
class CRVNSettingsRadioCell : public ui::View, public CRVNRadioSettingsSelectorDelegate {
public:
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<CRVNRadioSettingsSelector>& radioSelector() const { return m_radioSelector; }
    const std::shared_ptr<CRVNSettingsListSeparator>& listSeparator() const { return m_listSeparator; }
    const std::string& key() const { return m_key; }

    // A tapped option: stores its position + 1.
    void onClickValueChanged() override;

protected:
    // Builds the title, the strip and the separator (not yet added).
    void loadContent(std::string key, int defaultValue, std::vector<std::string> options, const std::string& title, const std::string& identifierPrefix);
    // Stores the default when the store answers 0 for the key.
    void loadPreference() const;
    int64_t storedValue() const;

    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<CRVNRadioSettingsSelector> m_radioSelector;
    std::shared_ptr<CRVNSettingsListSeparator> m_listSeparator;
    std::string m_key;
    int m_defaultValue = 0;
};

// The Wi-Fi cell: title, strip, separator.
class CRVNSettingsCellRadioSelector : public CRVNSettingsRadioCell {
public:
    static std::shared_ptr<CRVNSettingsCellRadioSelector> create(
        std::string key, int defaultValue, std::vector<std::string> options, std::string title, const std::string& identifierPrefix);
    std::string className() const override { return "CRVNSettingsCellRadioSelector"; }

    double preferredHeight() const;
    void layoutSubviews() override;

private:
    void updateState();
};

// The cellular cell: title, toggle, separator, strip, separator; the toggle off stands for 4 and
// collapses the strip.
class CRVNSettingsCellRadioSelectorWithSwitch : public CRVNSettingsRadioCell {
public:
    static constexpr int kOffValue = 4;
    static constexpr double kToggleGap = 15;
    static constexpr double kToggleHeight = 31;
    static constexpr double kSeparatorGap = 13;

    static std::shared_ptr<CRVNSettingsCellRadioSelectorWithSwitch> create(
        std::string key, int defaultValue, std::vector<std::string> options, std::string title, const std::string& identifierPrefix);
    std::string className() const override { return "CRVNSettingsCellRadioSelectorWithSwitch"; }

    const std::shared_ptr<CRVNSettingsListSeparator>& listSeparatorTwo() const { return m_listSeparatorTwo; }
    const std::shared_ptr<CRVNSettingsToggle>& toggle() const { return m_toggle; }
    // The strip's height: 60 with the toggle on, 0 with it off.
    double radioSelectorHeight() const { return m_radioSelectorHeight; }

    // The viewer flipped the switch: stores the strip's selection + 1 when on, 4 when off.
    void toggleChange();
    double preferredHeight() const;
    void layoutSubviews() override;

private:
    void updateState();

    std::shared_ptr<CRVNSettingsListSeparator> m_listSeparatorTwo;
    std::shared_ptr<CRVNSettingsToggle> m_toggle;
    double m_radioSelectorHeight = CRVNRadioSettingsSelector::kHeight;
};

class CRVNSettingsPreferencesView : public ui::View {
public:
    static constexpr double kSideInset = 15;
    static constexpr double kGap = 25;

    static std::shared_ptr<CRVNSettingsPreferencesView> create();
    std::string className() const override { return "CRVNSettingsPreferencesView"; }

    // Builds the scroll view and the two cells (which writes the keys' defaults when unset).
    void loadContent();

    const std::shared_ptr<ui::ScrollView>& scrollView() const { return m_scrollView; }
    const std::shared_ptr<ui::View>& scrollContainer() const { return m_scrollContainer; }
    const std::shared_ptr<CRVNSettingsCellRadioSelector>& qualityStreamWifi() const { return m_qualityStreamWifi; }
    const std::shared_ptr<CRVNSettingsCellRadioSelectorWithSwitch>& qualityStreamCellular() const { return m_qualityStreamCellular; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ScrollView> m_scrollView;
    std::shared_ptr<ui::View> m_scrollContainer;
    std::shared_ptr<CRVNSettingsCellRadioSelector> m_qualityStreamWifi;
    std::shared_ptr<CRVNSettingsCellRadioSelectorWithSwitch> m_qualityStreamCellular;
};
