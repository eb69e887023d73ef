// The sign-in row of the show page's LATEST tab: a lock icon, "SIGN IN" and what signing in
// unlocks ("TO UNLOCK 3 MORE EPISODES"), centred in one line; a tap reports the row's index path.
#pragma once

#include "feed/QMFeedItemTableViewCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class QMFeedItemSignInTableViewCell : public QMFeedItemTableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "kSignInCell";
    static constexpr const char* kLockImageName = "ui-icon-locked-green";
    static constexpr double kBorderedHeight = 35;
    static constexpr double kBorderlessHeight = 20;
    static constexpr double kBorderWidth = 2;

    QMFeedItemSignInTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

    std::string className() const override { return "QMFeedItemSignInTableViewCell"; }
    long feedItemType() const override { return QMFeedItemAlignmentTypeFullWidth; }

    // What signing in unlocks for the page's content.
    static std::string messageForContent(const QMContent* content);
    void loadContentWithContent(const std::shared_ptr<QMContent>& content);
    // Hidden: no frame and 20 high; shown: a 2-point grey frame and 35 high.
    void shouldHideBorder(bool hide);
    void didSelectFeed() override;
    // The message stays until the next content.
    void prepareForReuse() override;

    const std::shared_ptr<ui::Label>& signInLabel() const { return m_signInLabel; }
    const std::shared_ptr<ui::Label>& signInMessage() const { return m_signInMessage; }
    const std::shared_ptr<ui::View>& border() const { return m_border; }
    const std::shared_ptr<ui::View>& labelContainer() const { return m_labelContainer; }
    const std::shared_ptr<ui::ImageView>& lockImageView() const { return m_lockImageView; }
    const std::shared_ptr<ui::LayoutConstraint>& cardHeightConstraint() const { return m_heightConstraint; }

private:
    void setupView();
    void setupConstraints();

    std::shared_ptr<ui::Label> m_signInLabel;
    std::shared_ptr<ui::Label> m_signInMessage;
    std::shared_ptr<ui::View> m_border;
    std::shared_ptr<ui::View> m_labelContainer;
    std::shared_ptr<ui::ImageView> m_lockImageView;
    std::shared_ptr<ui::LayoutConstraint> m_heightConstraint;
    bool m_touchEnabled = true;
};
