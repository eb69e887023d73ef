// A button row of the show page's LATEST tab ("BROWSE MORE EPISODES", "MORE EXTRAS"): one
// QMFeedItemButton filling a 35-point card; a tap reports the row's index path.
#pragma once

#include "feed/QMFeedItemButton.h"
#include "feed/QMFeedItemTableViewCell.h"

class QMFeedItemButtonTableViewCell : public QMFeedItemTableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "kButtonCell";
    static constexpr double kHeight = 35;

    QMFeedItemButtonTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

    std::string className() const override { return "QMFeedItemButtonTableViewCell"; }
    long feedItemType() const override { return QMFeedItemAlignmentTypeFullWidth; }

    void loadContentWithTitle(const std::string& title);
    void didSelectFeed() override;
    // Empties the button's text.
    void prepareForReuse() override;

    const std::shared_ptr<QMFeedItemButton>& button() const { return m_button; }

private:
    void setupConstraints();

    std::shared_ptr<QMFeedItemButton> m_button;
    bool m_constraintsSet = false;
};
