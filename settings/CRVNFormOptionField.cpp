/*
 * Offers a choice from a label-to-code map through a picker that opens in place of the keyboard. A
 * tap on the box makes an auxiliary text field first responder, which brings up the picker and its
 * toolbar; Done passes the picked row to setOptionFromIndex, while Cancel just closes. setOptions
 * and clearField go through setOptionFromIndex as well, so the shown label, the stored code and
 * the delegate call stay together. Row numbers are positions in the map's sorted order.
 */
#include "settings/CRVNFormOptionField.h"

#include "platform/ui/LayoutConstraint.h"
#include "settings/CRVNFormKeyboardToolbar.h"

#include <iterator>

std::shared_ptr<CRVNFormOptionField> CRVNFormOptionField::create()
{
    auto field = std::make_shared<CRVNFormOptionField>();
    field->loadContent();
    field->setupConstraints();
    return field;
}

void CRVNFormOptionField::loadContent()
{
    m_isEmpty = true;
    m_label = CRVNFormInputLabel::create();
    m_dropdownView = CRVNFakeDropdownView::create();
    m_dropdownView->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The recognizer belongs to a view this field owns, so a strong pointer in the lambda would
    // form a cycle and keep the field alive.
    std::weak_ptr<CRVNFormOptionField> weak = std::static_pointer_cast<CRVNFormOptionField>(shared_from_this());
    m_dropdownView->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto self = weak.lock())
            self->handleSingleTap();
    }));
    setupPickerView();
    addSubview(m_dropdownView);
    addSubview(m_label);
}

void CRVNFormOptionField::setupPickerView()
{
    // Never shown itself: it only carries the picker and its toolbar as its keyboard.
    m_pickerViewTextField = ui::TextField::create();
    addSubview(m_pickerViewTextField);

    auto self = std::static_pointer_cast<CRVNFormOptionField>(shared_from_this());
    m_pickerView = ui::PickerView::create();
    m_pickerView->setShowsSelectionIndicator(true);
    m_pickerView->setDataSource(std::static_pointer_cast<ui::PickerViewDataSource>(self));
    m_pickerView->setDelegate(std::static_pointer_cast<ui::PickerViewDelegate>(self));
    m_pickerViewTextField->setInputView(m_pickerView);

    std::weak_ptr<CRVNFormOptionField> weak = self;
    m_pickerToolbar = crvn_settings::formKeyboardToolbar({
        ui::BarButtonItem::systemItem(ui::BarButtonSystemItem::Cancel,
            [weak](ui::BarButtonItem&) {
                if (auto field = weak.lock())
                    field->cancelButtonClicked();
            }),
        ui::BarButtonItem::systemItem(ui::BarButtonSystemItem::FlexibleSpace),
        ui::BarButtonItem::systemItem(ui::BarButtonSystemItem::Done,
            [weak](ui::BarButtonItem&) {
                if (auto field = weak.lock())
                    field->doneButtonClicked();
            }),
    });
    m_pickerViewTextField->setInputAccessoryView(m_pickerToolbar);
}

void CRVNFormOptionField::setupConstraints()
{
    const ui::LayoutConstraint::ViewMap views { { "label", m_label }, { "box", m_dropdownView } };
    const ui::LayoutConstraint::MetricMap metrics { { "gap", kBoxGap }, { "height", kBoxHeight } };
    for (const char* format : { "H:|[label]|", "H:|[box]|", "V:|[label]-gap-[box(height)]|" })
        addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat(format, 0, metrics, views));
}

void CRVNFormOptionField::setOptions(std::map<std::string, std::string> options)
{
    m_options = std::move(options);
    // The picker has to count the new rows before one of them is selected below.
    m_pickerView->reloadAllComponents();
    const long index = placeholderIndex();
    setOptionFromIndex(index);
    if (!m_options.empty())
        m_pickerView->selectRow(static_cast<int>(index), 0, false);
}

// With the labels "Billing", "Other" and "Video" and the placeholder "Other" the result is 1. A
// placeholder that is not among the labels gives 0, the first row, and so does an empty map.
long CRVNFormOptionField::placeholderIndex() const
{
    auto found = m_options.find(m_placeholder);
    return found == m_options.end() ? 0 : static_cast<long>(std::distance(m_options.begin(), found));
}

void CRVNFormOptionField::setOptionFromIndex(long index)
{
    // Covers the empty map, where even index 0 is out of range: the label and code stay as they
    // were and the delegate is not told.
    if (index < 0 || index >= static_cast<long>(m_options.size()))
        return;
    const auto& [label, code] = *std::next(m_options.begin(), index);
    m_dropdownView->label()->setText(label);
    m_selectedOption = code;
    m_isEmpty = false;
    if (auto delegate = m_delegate.lock())
        delegate->didValueChange(code, *this);
}

void CRVNFormOptionField::clearField()
{
    const long index = placeholderIndex();
    setOptionFromIndex(index);
    // The picker moves along with the value, so pressing Done next time without scrolling keeps
    // this option.
    if (!m_options.empty())
        m_pickerView->selectRow(static_cast<int>(index), 0, false);
}

void CRVNFormOptionField::handleSingleTap()
{
    m_pickerViewTextField->becomeFirstResponder();
}

void CRVNFormOptionField::doneButtonClicked()
{
    const int row = m_pickerView->selectedRowInComponent(0);
    if (row >= 0)
        setOptionFromIndex(row);
    m_pickerViewTextField->resignFirstResponder();
}

void CRVNFormOptionField::cancelButtonClicked()
{
    m_pickerViewTextField->resignFirstResponder();
}

bool CRVNFormOptionField::resignFirstResponder()
{
    // The picker hangs on the inner text field, not on this view, so that field has to resign for
    // the picker to close.
    m_pickerViewTextField->resignFirstResponder();
    ui::View::resignFirstResponder();
    return true;
}

int CRVNFormOptionField::pickerViewNumberOfRowsInComponent(ui::PickerView&, int)
{
    return static_cast<int>(m_options.size());
}

std::optional<std::string> CRVNFormOptionField::pickerViewTitleForRow(ui::PickerView&, int row, int)
{
    if (row < 0 || row >= static_cast<int>(m_options.size()))
        return std::nullopt;
    // Reads the map in the same order as setOptionFromIndex, so the title shown in a row is the
    // label that row selects.
    return std::next(m_options.begin(), row)->first;
}
