// An item of a collection view: a content view for the item's own subviews, selected and
// highlighted states, and reuse by identifier as in tables (prepareForReuse before each reuse).
#pragma once

#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace ui {

class CollectionViewCell : public View {
public:
    explicit CollectionViewCell(const gfx::Rect& frame = {});
    ~CollectionViewCell() override;

    std::string className() const override { return "CollectionViewCell"; }

    // Set by the collection view when the cell is made for a reuse identifier.
    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    void setReuseIdentifier(std::string identifier) { m_reuseIdentifier = std::move(identifier); }

    // The item's subviews go here. (It joins the cell at the first use once the cell is held by a
    // shared_ptr, or when the collection adds the cell.)
    const std::shared_ptr<View>& contentView();
    const std::shared_ptr<View>& backgroundView() const { return m_backgroundView; }
    void setBackgroundView(std::shared_ptr<View> view);
    const std::shared_ptr<View>& selectedBackgroundView() const { return m_selectedBackgroundView; }
    void setSelectedBackgroundView(std::shared_ptr<View> view);

    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted);

    // Resets selected and highlighted; subclasses reset their own state too.
    virtual void prepareForReuse();

    void layoutSubviews() override;
    void didMoveToSuperview() override;
    std::optional<std::string> displayedText() const override;

private:
    void attachContentView();
    void updateSelectionLook();

    std::string m_reuseIdentifier;
    std::shared_ptr<View> m_contentView;
    std::shared_ptr<View> m_backgroundView;
    std::shared_ptr<View> m_selectedBackgroundView;
    bool m_selected = false;
    bool m_highlighted = false;
};

} // namespace ui
