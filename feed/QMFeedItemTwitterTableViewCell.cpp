/*
 * Lays out a feed card around a square author photo and fills it from a post that is looked up
 * asynchronously. The constructor makes the views and their first constraints;
 * rebuildConstraintsForAlignmentType drops those constraints and runs the same set-up for a new
 * alignment. A load stores the id in m_requestedPostID, and the reply reaches presentPost only
 * while that id still stands. presentPost fills the labels and the feed content, and that content
 * is what lets didSelectFeed report a tap. prepareForReuse clears both, so neither a late reply
 * nor an early tap acts on the earlier post.
 */
#include "feed/QMFeedItemTwitterTableViewCell.h"

#include "feed/QMFeedTweetViews.h"
#include "content/QMTweet.h"
#include "feed/CRVNFeedModalType.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/sdk/MicrobloggingKit.h"
#include "platform/ui/LayoutConstraint.h"
#include "util/ImageView+CRVNDownloadManager.h"

namespace {

using Attribute = ui::LayoutAttribute;
using Relation = ui::LayoutRelation;

// Reads as view.attribute = multiplier * other.otherAttribute + constant, so an inset from a right
// or bottom edge is negative. The constant comes before the multiplier here, the reverse of
// constraintWithItem, which lets callers leave the multiplier at 1.
std::shared_ptr<ui::LayoutConstraint> tweetCardRule(const std::shared_ptr<ui::View>& view, Attribute attribute, Relation relation,
    const std::shared_ptr<ui::View>& other, Attribute otherAttribute, double constant, double multiplier = 1)
{
    return ui::LayoutConstraint::constraintWithItem(view, attribute, relation, other, otherAttribute, multiplier, constant);
}

// A size rule a view holds on itself.
std::shared_ptr<ui::LayoutConstraint> tweetCardSize(const std::shared_ptr<ui::View>& view, Attribute attribute, double constant)
{
    return ui::LayoutConstraint::constraintWithItem(view, attribute, Relation::Equal, nullptr, Attribute::NotAnAttribute, 1, constant);
}

} // namespace

// The first layout runs before a caller can set an alignment, so it follows the base's default
// one; another alignment needs rebuildConstraintsForAlignmentType afterwards.
QMFeedItemTwitterTableViewCell::QMFeedItemTwitterTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : QMFeedItemTableViewCell(style, std::move(reuseIdentifier), kHeightMultiplier)
{
    setFeedType(CRVNFeedModalTypeTwitter);
    setupView();
}

std::shared_ptr<QMFeedItemTwitterTableViewCell> QMFeedItemTwitterTableViewCell::createWithFeedItemTwitter(const std::shared_ptr<QMTweet>& tweet)
{
    // The load calls shared_from_this(), so the cell has to be owned by a shared_ptr before it
    // starts. The look-up holds the cell only weakly: if the caller drops the result, the reply
    // finds nothing to fill.
    auto cell = std::make_shared<QMFeedItemTwitterTableViewCell>(ui::TableViewCellStyle::Default, kReuseIdentifier);
    cell->loadContentWithFeedItemTwitter(tweet);
    return cell;
}

void QMFeedItemTwitterTableViewCell::setupView()
{
    const gfx::Color dark = gfx::Color::rgb255(37, 37, 37);
    m_userPhotoView = makeTweetAuthorPhotoView();
    m_brushStrokeLeft = makeTweetImageView(kBrushStrokeLeftImageName);
    m_brushStrokeRight = makeTweetImageView(kBrushStrokeRightImageName);
    m_twitterIconView = makeTweetImageView(kTwitterLogoImageName);
    m_titleLabel = makeTweetLabel("FlamaSemicondensed-Bold", 13, dark);
    m_titleLabel->setText(kTitle);
    m_userNameLabel = makeTweetLabel("FranklinGothicLTPro-Bk", 10, gfx::Color::rgb255(153, 153, 153));
    m_twitterHandleLabel = makeTweetLabel("FranklinGothicLTPro-Dm", 12, dark);
    m_tweetLabel = makeTweetLabel("FranklinGothicLTPro-Bk", 12, dark);
    // Zero lifts the line limit; the bottom rule in setupTweetConstraints bounds the height
    // instead, and text that does not fit ends in an ellipsis.
    m_tweetLabel->setNumberOfLines(0);
    m_tweetLabel->setLineBreakMode(gfx::LineBreakMode::TruncatingTail);

    // The strokes join the card after the photo, so that they are drawn over its edge where they
    // overlap it.
    const auto& card = cellContainer();
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> { m_userPhotoView, m_brushStrokeLeft, m_brushStrokeRight,
             m_twitterIconView, m_titleLabel, m_userNameLabel, m_twitterHandleLabel, m_tweetLabel })
        card->addSubview(view);
    setupConstraints();
}

// Each side-dependent rule asks this, so the alignment must be stored before setupConstraints
// runs.
bool QMFeedItemTwitterTableViewCell::photoOnTheRight() const
{
    return feedItemType() == QMFeedItemAlignmentTypePhotoRight;
}

void QMFeedItemTwitterTableViewCell::setupConstraints()
{
    setupPhotoConstraints();
    setupTwitterIconConstraints();
    setupTitleLabelConstraints();
    setupUserInfoConstraints();
    setupTweetConstraints();
}

void QMFeedItemTwitterTableViewCell::setupPhotoConstraints()
{
    const auto& card = cellContainer();
    const auto& photo = m_userPhotoView;
    // The photo is a square as tall as the card. In a row 320 wide the card is 0.46 * 320 = 147.2
    // high and 320 - 2 * 15 = 290 wide, so the photo takes 147.2 and leaves 142.8 for the text
    // side, or 102.8 between its two insets of 20.
    card->addConstraint(tweetCardRule(photo, Attribute::Width, Relation::Equal, card, Attribute::Height, 0));
    card->addConstraint(tweetCardRule(photo, Attribute::Height, Relation::Equal, photo, Attribute::Width, 0));
    card->addConstraint(tweetCardRule(photo, Attribute::CenterY, Relation::Equal, card, Attribute::CenterY, 0));
    const auto edge = photoOnTheRight() ? Attribute::Right : Attribute::Left;
    card->addConstraint(tweetCardRule(photo, edge, Relation::Equal, card, edge, 0));

    // Only the stroke on the text side shows, overlapping the photo.
    m_brushStrokeLeft->setHidden(!photoOnTheRight());
    m_brushStrokeRight->setHidden(photoOnTheRight());
    // Only the visible stroke gets constraints. With the photo on the right, the left stroke ends
    // at the photo's left edge + 2; otherwise the right stroke starts at the photo's right edge -
    // 2. Either way 2 points lie over the photo.
    if (photoOnTheRight()) {
        card->addConstraint(tweetCardRule(m_brushStrokeLeft, Attribute::Right, Relation::Equal, photo, Attribute::Left, kStrokeOverlap));
        setupConstraintsForBrushStroke(m_brushStrokeLeft);
    } else {
        card->addConstraint(tweetCardRule(m_brushStrokeRight, Attribute::Left, Relation::Equal, photo, Attribute::Right, -kStrokeOverlap));
        setupConstraintsForBrushStroke(m_brushStrokeRight);
    }
}

void QMFeedItemTwitterTableViewCell::setupConstraintsForBrushStroke(const std::shared_ptr<ui::ImageView>& stroke)
{
    const auto& card = cellContainer();
    const auto& image = stroke->image();
    // Width over height keeps the artwork's proportions at the card's height: a 20 x 200 image
    // gives 0.1, so 14.72 wide on a card 147.2 high. An absent image or one of zero height gives
    // 0, which avoids the division and collapses the stroke to no width.
    const double ratio = image && image->size().height > 0 ? image->size().width / image->size().height : 0;
    card->addConstraint(tweetCardRule(stroke, Attribute::Height, Relation::Equal, card, Attribute::Height, 0));
    card->addConstraint(tweetCardRule(stroke, Attribute::Width, Relation::Equal, stroke, Attribute::Height, 0, ratio));
    card->addConstraint(tweetCardRule(stroke, Attribute::CenterY, Relation::Equal, card, Attribute::CenterY, 0));
}

void QMFeedItemTwitterTableViewCell::setupTwitterIconConstraints()
{
    const auto& card = cellContainer();
    const auto& logo = m_twitterIconView;
    // The size rules sit on the logo itself and not on the card, so
    // rebuildConstraintsForAlignmentType has to clear the logo separately.
    logo->addConstraint(tweetCardSize(logo, Attribute::Width, kLogoWidth));
    logo->addConstraint(tweetCardSize(logo, Attribute::Height, kLogoHeight));
    card->addConstraint(tweetCardRule(logo, Attribute::Top, Relation::Equal, card, Attribute::Top, kInset));
    if (photoOnTheRight())
        card->addConstraint(tweetCardRule(logo, Attribute::Left, Relation::Equal, card, Attribute::Left, kInset));
    else
        card->addConstraint(tweetCardRule(logo, Attribute::Left, Relation::Equal, m_userPhotoView, Attribute::Right, kInset));
}

void QMFeedItemTwitterTableViewCell::setupTitleLabelConstraints()
{
    const auto& card = cellContainer();
    const auto& title = m_titleLabel;
    // The title hangs on the logo and so follows it to either side without a branch: it starts 20
    // + 15 + 7 = 42 points from the edge where the text side begins. It has no right rule; its
    // text sets its width.
    card->addConstraint(tweetCardRule(title, Attribute::Left, Relation::Equal, m_twitterIconView, Attribute::Right, 7));
    card->addConstraint(tweetCardRule(title, Attribute::Top, Relation::Equal, card, Attribute::Top, 19));
    // The tweet text starts 4 points below this label's bottom, so the fixed line height also
    // settles where the text begins.
    title->addConstraint(tweetCardSize(title, Attribute::Height, title->font().lineHeight()));
}

void QMFeedItemTwitterTableViewCell::setupUserInfoConstraints()
{
    const auto& card = cellContainer();
    // Both lines span the text side, the name at the bottom and the handle just above it.
    for (const auto& label : { m_userNameLabel, m_twitterHandleLabel }) {
        if (photoOnTheRight()) {
            card->addConstraint(tweetCardRule(label, Attribute::Left, Relation::Equal, card, Attribute::Left, kInset));
            card->addConstraint(tweetCardRule(label, Attribute::Right, Relation::Equal, m_userPhotoView, Attribute::Left, -kInset));
        } else {
            card->addConstraint(tweetCardRule(label, Attribute::Left, Relation::Equal, m_userPhotoView, Attribute::Right, kInset));
            card->addConstraint(tweetCardRule(label, Attribute::Right, Relation::Equal, card, Attribute::Right, -kInset));
        }
        // One line's height, taken from the label's own font, holds even while the text is empty,
        // so the handle does not move when the name arrives.
        label->addConstraint(tweetCardSize(label, Attribute::Height, label->font().lineHeight()));
    }
    // The two lines stack upwards from the card's foot: the name ends 20 points above it, and the
    // handle ends 1 point above the name's top.
    card->addConstraint(tweetCardRule(m_userNameLabel, Attribute::Bottom, Relation::Equal, card, Attribute::Bottom, -kInset));
    card->addConstraint(tweetCardRule(m_twitterHandleLabel, Attribute::Bottom, Relation::Equal, m_userNameLabel, Attribute::Top, -1));
}

void QMFeedItemTwitterTableViewCell::setupTweetConstraints()
{
    const auto& card = cellContainer();
    const auto& text = m_tweetLabel;
    if (photoOnTheRight()) {
        card->addConstraint(tweetCardRule(text, Attribute::Left, Relation::Equal, card, Attribute::Left, kInset));
        card->addConstraint(tweetCardRule(text, Attribute::Right, Relation::Equal, m_userPhotoView, Attribute::Left, -kInset));
    } else {
        card->addConstraint(tweetCardRule(text, Attribute::Left, Relation::Equal, m_userPhotoView, Attribute::Right, kInset));
        card->addConstraint(tweetCardRule(text, Attribute::Right, Relation::Equal, card, Attribute::Right, -kInset));
    }
    // The top is fixed but the bottom below is only a limit: a short tweet keeps its own height
    // under the title, where an equality would stretch it down the card.
    card->addConstraint(tweetCardRule(text, Attribute::Top, Relation::Equal, m_titleLabel, Attribute::Bottom, 4));
    card->addConstraint(tweetCardRule(text, Attribute::Bottom, Relation::LessThanOrEqual, card, Attribute::Bottom, -19));
}

void QMFeedItemTwitterTableViewCell::rebuildConstraintsForAlignmentType(long alignment)
{
    // Stored first, because the set-up below reads the side from it.
    setFeedItemType(alignment);
    const auto& card = cellContainer();
    // A copy of the list is passed, since removing constraints changes the list the card holds.
    // Clearing the card also drops the rules of the photo, the strokes and the tweet text, which
    // this class keeps only there. The four views below carry size rules of their own, which would
    // pile up with each rebuild if they stayed.
    card->removeConstraints(std::vector(card->constraints()));
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> { m_twitterIconView, m_titleLabel, m_userNameLabel, m_twitterHandleLabel })
        view->removeConstraints(std::vector(view->constraints()));
    setupConstraints();
    setNeedsLayout();
}

void QMFeedItemTwitterTableViewCell::layoutSubviews()
{
    QMFeedItemTableViewCell::layoutSubviews();
    // The text wraps at the width the card gives it; only a new width asks for another pass.
    const double width = m_tweetLabel->frame().width();
    // The check also ends the recursion: layoutIfNeeded can come back into this method, and the
    // second time the stored width matches. A width of 0, before the card has a size, is passed
    // over.
    if (width > 0 && m_tweetLabel->preferredMaxLayoutWidth() != width) {
        m_tweetLabel->setPreferredMaxLayoutWidth(width);
        layoutIfNeeded();
    }
}

void QMFeedItemTwitterTableViewCell::loadContentWithFeedItemTwitter(const std::shared_ptr<QMTweet>& tweet)
{
    loadAndPresentContentWithFeedItemTwitter(tweet);
}

void QMFeedItemTwitterTableViewCell::loadAndPresentContentWithFeedItemTwitter(const std::shared_ptr<QMTweet>& tweet)
{
    // A null tweet does not stop the look-up; it is made with an empty id.
    const std::string postID = tweet ? tweet->url_id() : std::string();
    // Set before the request goes out, so that the reply has an id to match however soon it comes.
    // If a card asks for A and then for B, A's reply is dropped and B's is shown; if it asks for A
    // twice, both replies match and the second fills the card again with the same post.
    m_requestedPostID = postID;
    // A weak pointer keeps a running look-up from holding a discarded cell alive.
    // shared_from_this() needs a shared owner, so a load cannot be started from the constructor.
    auto weak = std::weak_ptr(std::static_pointer_cast<QMFeedItemTwitterTableViewCell>(shared_from_this()));
    // The look-up goes ahead whether or not the guest log-in succeeded.
    sdk::MicrobloggingKit::shared().logInGuest([weak, postID](std::optional<fnd::Error>) {
        sdk::MicrobloggingKit::shared().loadPostWithID(postID, [weak, postID](std::optional<sdk::MicroblogPost> post, std::optional<fnd::Error> error) {
            auto self = weak.lock();
            if (!self)
                return;
            // A reply for a post the card no longer shows (it was reused since) changes nothing.
            if (self->m_requestedPostID != postID)
                return;
            // An absent post leaves the texts, photo and content as they are, so after a reuse the
            // card stays empty and a tap still does nothing.
            if (!post) {
                fnd::logMessage("Tweet " + postID + " not loaded: " + (error ? error->localizedDescription() : std::string("no post")));
                return;
            }
            self->presentPost(*post);
        });
    });
}

void QMFeedItemTwitterTableViewCell::presentPost(const sdk::MicroblogPost& post)
{
    const auto photoURL = fnd::URL::parse(post.author.profileImageLargeURL);
    m_userNameLabel->setText(post.author.name);
    m_twitterHandleLabel->setText(post.author.formattedScreenName);
    crvn_image_view::useCachedImage(m_userPhotoView, photoURL);
    m_tweetLabel->setText(post.text);
    // The layout is settled with the new texts before the fade starts, so the card does not
    // rearrange itself while it appears.
    setNeedsLayout();
    layoutIfNeeded();

    nlohmann::json content { { "title", kContentTitle }, { "tweet", post.text }, { "userName", post.author.name },
        { "twitterHandle", post.author.formattedScreenName } };
    // A link that is not a URL stays out, as the page takes it for none.
    if (photoURL)
        content["userPhotoURL"] = photoURL->absoluteString();
    if (post.permalink)
        content["tweetPostURL"] = post.permalink->absoluteString();
    // From here on the content is an object and a tap is reported, so it is set only once it is
    // complete.
    setFeedContent(std::move(content));
    presentFeedAnimated();
}

void QMFeedItemTwitterTableViewCell::didSelectFeed()
{
    // The content is null until a post arrives and again after a reuse, so a tap in between ends
    // here.
    if (!feedContent().is_object())
        return;
    // Replaces the base's selection, which passes only the index path: the page also gets the
    // content, the kind set in the constructor and the point it grows from.
    if (auto delegate = delegateAnswering(CRVNFeedTableViewCellDelegate::Operation::DidSelectCellWithContent))
        delegate->didSelectCell(*this, indexPath(), feedContent(), feedType(), getModalReferencePoint());
}

void QMFeedItemTwitterTableViewCell::prepareForReuse()
{
    QMFeedItemTableViewCell::prepareForReuse();
    // With no id stored, a reply to any look-up still running fails the comparison and is dropped,
    // even if no new load follows.
    m_requestedPostID.reset();
    m_twitterHandleLabel->setText("");
    m_tweetLabel->setText("");
    m_userNameLabel->setText("");
    // Through the cache, so that a photo of the earlier post still on its way is dropped too.
    crvn_image_view::useCachedImage(m_userPhotoView, std::nullopt);
    m_userPhotoView->setImage(nullptr);
    setFeedContent(nullptr);
}
