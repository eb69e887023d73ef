// The about card at the end of the show page's LATEST tab: "About <name>" and the content's
// description in full; the row grows with the text. A tap only animates the card.
#pragma once

#include "feed/QMFeedItemTableViewCell.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

class QMFeedItemAboutTableViewCell : public QMFeedItemTableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "kAboutCell";
    static constexpr double kInitialTextHeight = 50;

    QMFeedItemAboutTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

    std::string className() const override { return "QMFeedItemAboutTableViewCell"; }

    void loadContentWithContent(const std::shared_ptr<QMContent>& content);

    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::TextView>& descriptionTextView() const { return m_descriptionTextView; }
    const std::shared_ptr<ui::LayoutConstraint>& descriptionTextViewHeightConstraint() const { return m_descriptionTextViewHeightConstraint; }

private:
    void setupView();
    void setupConstraints();

    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::TextView> m_descriptionTextView;
    std::shared_ptr<ui::LayoutConstraint> m_descriptionTextViewHeightConstraint;
};
