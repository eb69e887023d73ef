// A row of a table view: a content view holding the row's own subviews (and, by style, a text
// label, a detail label and an image view made on first use), an accessory on the right, the
// selected and highlighted looks, editing, and the action buttons shown when the row is swiped.
//
// Cells are reused: a table keeps the cells that scrolled out of sight by reuse identifier and hands
// one back through dequeueReusableCellWithIdentifier, after prepareForReuse(). Subclasses reset their
// own state there (calling the base) and report their height for automatic row heights through
// sizeThatFits().
#pragma once

#include "platform/ui/TableViewRowAction.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {

class Button;
class ImageView;
class Label;

enum class TableViewCellStyle { Default = 0, Value1 = 1, Value2 = 2, Subtitle = 3 };
enum class TableViewCellSelectionStyle { None = 0, Blue = 1, Gray = 2, Default = 3 };
enum class TableViewCellAccessoryType { None = 0, DisclosureIndicator = 1, DetailDisclosureButton = 2, Checkmark = 3, DetailButton = 4 };
enum class TableViewCellEditingStyle { None = 0, Delete = 1, Insert = 2 };

class TableViewCell : public View {
public:
    static constexpr double kDefaultHeight = 44;
    static constexpr double kAccessoryWidth = 38;
    static constexpr double kActionButtonWidth = 74;

    TableViewCell();
    TableViewCell(TableViewCellStyle style, std::string reuseIdentifier);
    ~TableViewCell() override;

    std::string className() const override { return "TableViewCell"; }

    TableViewCellStyle style() const { return m_style; }
    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }

    // Subviews of the row go here, not on the cell itself. (It joins the cell once the cell is
    // held by a shared_ptr: at the first use after construction, or when the table adds the cell.)
    const std::shared_ptr<View>& contentView();
    // Made on first use. The detail label exists only in the styles that have one.
    std::shared_ptr<Label> textLabel();
    std::shared_ptr<Label> detailTextLabel();
    std::shared_ptr<ImageView> imageView();

    TableViewCellAccessoryType accessoryType() const { return m_accessoryType; }
    void setAccessoryType(TableViewCellAccessoryType type);
    const std::shared_ptr<View>& accessoryView() const { return m_accessoryView; }
    void setAccessoryView(std::shared_ptr<View> view);
    const std::shared_ptr<View>& backgroundView() const { return m_backgroundView; }
    void setBackgroundView(std::shared_ptr<View> view);
    // Shown behind the content while the cell is selected or highlighted (unless the style is None).
    const std::shared_ptr<View>& selectedBackgroundView() const { return m_selectedBackgroundView; }
    void setSelectedBackgroundView(std::shared_ptr<View> view);

    TableViewCellSelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(TableViewCellSelectionStyle style);
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted, bool animated = false);
    bool isEditing() const { return m_editing; }
    virtual void setEditing(bool editing, bool animated = false);
    gfx::EdgeInsets separatorInset() const { return m_separatorInset; }
    void setSeparatorInset(const gfx::EdgeInsets& insets) { changeContent(m_separatorInset, insets); }
    double indentationLevel() const { return m_indentationLevel; }
    void setIndentationLevel(double level) { m_indentationLevel = level; }

    // Swipe actions: the table shows them (sliding the content left) and hides them again.
    bool isShowingActions() const { return !m_actionButtons.empty(); }
    const std::vector<std::shared_ptr<Button>>& actionButtons() const { return m_actionButtons; }
    void showActions(const std::vector<std::shared_ptr<TableViewRowAction>>& actions, std::function<void(size_t)> onTap);
    void hideActions();

    // Resets the cell for its next row: not selected, not highlighted, no actions shown.
    virtual void prepareForReuse();

    // The height for automatic row heights. A row laid out by constraints (in its content view or
    // on the cell beside it) is as high as they make it at the given width when pressed as short as
    // they allow; any other row (or one whose constraints leave it no height) is its labels' text
    // within the width with margins, at least the default row height.
    gfx::Size sizeThatFits(gfx::Size size) const override;
    void layoutSubviews() override;
    void didMoveToSuperview() override;
    std::optional<std::string> displayedText() const override;

private:
    void attachContentView();
    void updateSelectionLook();
    double trailingWidth() const;

    TableViewCellStyle m_style = TableViewCellStyle::Default;
    std::string m_reuseIdentifier;
    std::shared_ptr<View> m_contentView;
    std::shared_ptr<Label> m_textLabel;
    std::shared_ptr<Label> m_detailTextLabel;
    std::shared_ptr<ImageView> m_imageView;
    std::shared_ptr<View> m_accessoryView;
    std::shared_ptr<View> m_backgroundView;
    std::shared_ptr<View> m_selectedBackgroundView;
    std::shared_ptr<View> m_actionsContainer;
    std::vector<std::shared_ptr<Button>> m_actionButtons;
    TableViewCellAccessoryType m_accessoryType = TableViewCellAccessoryType::None;
    TableViewCellSelectionStyle m_selectionStyle = TableViewCellSelectionStyle::Default;
    gfx::EdgeInsets m_separatorInset { 0, 15, 0, 0 };
    double m_indentationLevel = 0;
    bool m_selected = false;
    bool m_highlighted = false;
    bool m_editing = false;
};

} // namespace ui
