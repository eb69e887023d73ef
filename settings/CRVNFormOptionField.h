// The issue-type field of the feedback form: a caption over a drop-down box. A tap on the box makes
// a hidden text field the first responder, whose keyboard is a picker of the option labels with a
// toolbar: Cancel keeps the applied option, Done applies the highlighted row (and does nothing while
// the picker has no rows). The options map each label to its code; rows, titles and indices follow
// the labels' order. When the options arrive the one labelled as the placeholder (else the first)
// is applied, and clearField applies it again. An applied option shows its label in the box,
// becomes selectedOption and tells the delegate its code. Made with create(); main thread only.
#pragma once

#include "platform/ui/PickerView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/View.h"
#include "settings/CRVNFakeDropdownView.h"
#include "settings/CRVNFormInputLabel.h"
#include "settings/FormFieldDelegate.h"

#include <map>
#include <memory>
#include <string>

class CRVNFormOptionField : public ui::View, public ui::PickerViewDataSource, public ui::PickerViewDelegate {
public:
    static constexpr double kBoxGap = 10; // caption to box
    static constexpr double kBoxHeight = 40;

    static std::shared_ptr<CRVNFormOptionField> create();

    std::string className() const override { return "CRVNFormOptionField"; }

    bool isEmpty() const { return m_isEmpty; }
    std::shared_ptr<FormFieldDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<FormFieldDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::shared_ptr<CRVNFakeDropdownView>& dropdownView() const { return m_dropdownView; }
    const std::shared_ptr<CRVNFormInputLabel>& label() const { return m_label; }
    const std::shared_ptr<ui::PickerView>& pickerView() const { return m_pickerView; }
    const std::shared_ptr<ui::TextField>& pickerViewTextField() const { return m_pickerViewTextField; }
    // The keyboard toolbar with Cancel and Done.
    const std::shared_ptr<ui::Toolbar>& pickerToolbar() const { return m_pickerToolbar; }
    // Label to code, in the labels' order.
    const std::map<std::string, std::string>& options() const { return m_options; }
    void setOptions(std::map<std::string, std::string> options);
    // The code of the applied option ("" until one is).
    const std::string& selectedOption() const { return m_selectedOption; }
    // The label of the option applied by default.
    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(std::string placeholder) { m_placeholder = std::move(placeholder); }

    void loadContent();
    void setupConstraints();
    void setupPickerView();
    // Applies the option at an index of the labels' order (nothing out of range).
    void setOptionFromIndex(long index);
    // Applies the default option again.
    void clearField();
    void handleSingleTap();
    void doneButtonClicked();
    void cancelButtonClicked();
    // The hidden text field gives up the keyboard; answers true.
    bool resignFirstResponder() override;

    int numberOfComponentsInPickerView(ui::PickerView&) override { return 1; }
    int pickerViewNumberOfRowsInComponent(ui::PickerView&, int component) override;
    std::optional<std::string> pickerViewTitleForRow(ui::PickerView&, int row, int component) override;

private:
    // The index of the placeholder's label; 0 when no label equals it.
    long placeholderIndex() const;

    std::weak_ptr<FormFieldDelegate> m_delegate;
    std::shared_ptr<CRVNFakeDropdownView> m_dropdownView;
    std::shared_ptr<CRVNFormInputLabel> m_label;
    std::shared_ptr<ui::PickerView> m_pickerView;
    std::shared_ptr<ui::TextField> m_pickerViewTextField;
    std::shared_ptr<ui::Toolbar> m_pickerToolbar;
    std::map<std::string, std::string> m_options;
    std::string m_selectedOption;
    std::string m_placeholder;
    bool m_isEmpty = true;
};
