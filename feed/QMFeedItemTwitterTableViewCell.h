// The tweet card of the show page's feeds: a microblogging post looked up by its id, shown as its
// author's photo at one end of the card (the right on even rows, alignment 1; the left otherwise)
// beside "TWEET", the post's text, and the author's handle and display name, with a brush stroke
// on the text side overlapping the photo by 2 points. A tap opens the tweet page (kind 1) once the
// post has arrived, and does nothing before.
//
// Each configuration asks the microblogging kit for a guest log-in and then for the post; nothing
// is cached or cancelled. The card keeps the id it asked for last and drops a reply for any other
// id, so that a card reused while an earlier look-up runs never shows the earlier post. A failed
// look-up leaves the card empty apart from "TWEET" (and logged); the card never fades out, and
// fades in (to its full alpha) when a post arrives.
//
// Main thread only; the kit's completions arrive on it.
#pragma once

#include "feed/QMFeedItemTableViewCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMTweet;
namespace sdk {
struct MicroblogPost;
}

class QMFeedItemTwitterTableViewCell : public QMFeedItemTableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "kTwitterCell";
    static constexpr double kHeightMultiplier = 0.46;
    static constexpr const char* kTitle = "TWEET";
    static constexpr const char* kContentTitle = "TWITTER";
    static constexpr const char* kTwitterLogoImageName = "ShowFeed-TwitterLogo";
    static constexpr const char* kBrushStrokeLeftImageName = "ShowFeed-BrushStrokeLeft";
    static constexpr const char* kBrushStrokeRightImageName = "ShowFeed-BrushStrokeRight";
    static constexpr double kInset = 20;
    static constexpr double kStrokeOverlap = 2;
    static constexpr double kLogoWidth = 15;
    static constexpr double kLogoHeight = 13;

    QMFeedItemTwitterTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier);
    // initWithFeedItemTwitter: a card made for one tweet without a table.
    static std::shared_ptr<QMFeedItemTwitterTableViewCell> createWithFeedItemTwitter(const std::shared_ptr<QMTweet>& tweet);

    std::string className() const override { return "QMFeedItemTwitterTableViewCell"; }

    // Looks the tweet's post up (url_id) and shows it when it arrives.
    void loadContentWithFeedItemTwitter(const std::shared_ptr<QMTweet>& tweet);
    // Stores the alignment, removes the constraints the layout step added and lays the card out again.
    void rebuildConstraintsForAlignmentType(long alignment);
    void didSelectFeed() override;
    // Empties the texts (the title keeps "TWEET"), the photo and the content, and forgets the post
    // asked for.
    void prepareForReuse() override;
    void layoutSubviews() override;

    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::Label>& tweetLabel() const { return m_tweetLabel; }
    const std::shared_ptr<ui::Label>& twitterHandleLabel() const { return m_twitterHandleLabel; }
    const std::shared_ptr<ui::Label>& userNameLabel() const { return m_userNameLabel; }
    const std::shared_ptr<ui::ImageView>& userPhotoView() const { return m_userPhotoView; }
    const std::shared_ptr<ui::ImageView>& twitterIconView() const { return m_twitterIconView; }
    const std::shared_ptr<ui::ImageView>& brushStrokeLeft() const { return m_brushStrokeLeft; }
    const std::shared_ptr<ui::ImageView>& brushStrokeRight() const { return m_brushStrokeRight; }
    // The post whose reply the card waits for; nothing after a reuse.
    const std::optional<std::string>& requestedPostID() const { return m_requestedPostID; }

private:
    void setupView();
    void setupConstraints();
    void setupPhotoConstraints();
    void setupTwitterIconConstraints();
    void setupTitleLabelConstraints();
    void setupUserInfoConstraints();
    void setupTweetConstraints();
    void setupConstraintsForBrushStroke(const std::shared_ptr<ui::ImageView>& stroke);
    void loadAndPresentContentWithFeedItemTwitter(const std::shared_ptr<QMTweet>& tweet);
    void presentPost(const sdk::MicroblogPost& post);
    bool photoOnTheRight() const;

    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Label> m_tweetLabel;
    std::shared_ptr<ui::Label> m_twitterHandleLabel;
    std::shared_ptr<ui::Label> m_userNameLabel;
    std::shared_ptr<ui::ImageView> m_userPhotoView;
    std::shared_ptr<ui::ImageView> m_twitterIconView;
    std::shared_ptr<ui::ImageView> m_brushStrokeLeft;
    std::shared_ptr<ui::ImageView> m_brushStrokeRight;
    std::optional<std::string> m_requestedPostID;
};
