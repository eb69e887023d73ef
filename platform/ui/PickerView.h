// A picker: one or more spinning columns (components) of rows, each with one selected row in the
// middle band. The data source gives the counts, the delegate the titles, sizes and the news of a
// choice. A person drags a column (each row height of travel moves the choice by one row, settling
// on a whole row when the finger lifts), taps a row above or below the band or turns a desktop's
// wheel over it (a row a notch); either way the delegate hears pickerViewDidSelectRow. selectRow by code tells nobody, as on the platform.
// The picker shows the rows near each column's choice as labels (the chosen one in the middle band,
// in black; the others grey), between the band's two lines when the selection indicator shows.
#pragma once

#include "platform/graphics/AttributedString.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class PanGestureRecognizer;
class PickerView;
class TapGestureRecognizer;

class PickerViewDataSource {
public:
    virtual ~PickerViewDataSource() = default;
    virtual int numberOfComponentsInPickerView(PickerView&) { return 1; }
    virtual int pickerViewNumberOfRowsInComponent(PickerView&, int component) = 0;
};

// Every operation is optional.
class PickerViewDelegate {
public:
    virtual ~PickerViewDelegate() = default;
    virtual std::optional<std::string> pickerViewTitleForRow(PickerView&, int /*row*/, int /*component*/) { return {}; }
    virtual std::optional<gfx::AttributedString> pickerViewAttributedTitleForRow(PickerView&, int /*row*/, int /*component*/) { return {}; }
    virtual std::optional<double> pickerViewRowHeightForComponent(PickerView&, int /*component*/) { return {}; }
    virtual std::optional<double> pickerViewWidthForComponent(PickerView&, int /*component*/) { return {}; }
    virtual void pickerViewDidSelectRow(PickerView&, int /*row*/, int /*component*/) {}
};

class PickerView : public View {
public:
    static constexpr double kDefaultRowHeight = 32;

    explicit PickerView(const gfx::Rect& frame = { 0, 0, 320, 216 });
    ~PickerView() override;
    static std::shared_ptr<PickerView> create(const gfx::Rect& frame = { 0, 0, 320, 216 }) { return std::make_shared<PickerView>(frame); }

    std::string className() const override { return "PickerView"; }

    std::shared_ptr<PickerViewDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(std::weak_ptr<PickerViewDataSource> dataSource);
    std::shared_ptr<PickerViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<PickerViewDelegate> delegate) { m_delegate = std::move(delegate); }

    int numberOfComponents();
    int numberOfRowsInComponent(int component);
    // -1 when the component has no rows.
    int selectedRowInComponent(int component);
    void selectRow(int row, int component, bool animated = false);
    void reloadAllComponents();
    void reloadComponent(int component);
    bool showsSelectionIndicator() const { return m_showsSelectionIndicator; }
    void setShowsSelectionIndicator(bool shows) { m_showsSelectionIndicator = shows; }

    // The row's title as the delegate gives it (plain, or the attributed title's text).
    std::optional<std::string> titleForRow(int row, int component);
    double rowHeightForComponent(int component);
    // The column's place in the picker's bounds.
    gfx::Rect rectForComponent(int component);
    // What a person's choice does: selects the row and tells the delegate (the test driver's spin).
    void userSelectRow(int row, int component);

    std::optional<std::string> displayedText() const override;
    void layoutSubviews() override;
    // A desktop's wheel turns the first column as a person's drag does: each whole notch toward the
    // user brings the next row into the band (away from the user, the one before), and the delegate
    // hears the choice. At the first or last row the notch goes on to the views around.
    bool wheelTurned(gfx::Point notches) override;

    // The rows shown on each side of the chosen one.
    static constexpr int kVisibleRowsAround = 3;

private:
    void loadIfNeeded();
    int componentAtPoint(gfx::Point point);
    void handlePan(GestureRecognizer& recognizer);
    void handleTap(GestureRecognizer& recognizer);

    std::weak_ptr<PickerViewDataSource> m_dataSource;
    std::weak_ptr<PickerViewDelegate> m_delegate;
    std::vector<std::shared_ptr<View>> m_rowViews; // the labels and band lines shown now
    std::vector<int> m_counts;
    std::vector<int> m_selected;
    std::shared_ptr<PanGestureRecognizer> m_pan;
    std::shared_ptr<TapGestureRecognizer> m_tap;
    int m_panComponent = -1;
    int m_panStartRow = 0;
    double m_wheelTravel = 0; // notches turned short of a whole one
    bool m_loaded = false;
    bool m_showsSelectionIndicator = true;
};

} // namespace ui
