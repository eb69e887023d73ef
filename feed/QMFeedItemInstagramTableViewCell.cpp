/*
 * Looks up a post by its id and fills the card from the reply, in two steps: photo and page
 * content at once, the caption on a later turn of the main queue. The id of the latest request is
 * the state that ties these steps together, and each callback compares its own id with it before
 * touching the card. The layout depends on the alignment, so the rules can be torn down and built
 * again for the other side. The content stored with the reply is what a tap later hands to the
 * delegate.
 */
#include "feed/QMFeedItemInstagramTableViewCell.h"

#include "content/CRVNInstagramService.h"
#include "content/QMInstagram.h"
#include "feed/CRVNFeedModalType.h"
#include "feed/QMFeedTweetViews.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/ParagraphStyle.h"
#include "platform/ui/LayoutConstraint.h"
#include "util/ImageView+CRVNDownloadManager.h"

namespace {

using Attribute = ui::LayoutAttribute;
using Relation = ui::LayoutRelation;

// Builds a rule without attaching it; the caller adds it to the card. The constant comes before
// the multiplier here, the reverse of constraintWithItem, since most rules of this card need just
// a constant.
std::shared_ptr<ui::LayoutConstraint> instagramCardRule(const std::shared_ptr<ui::View>& view, Attribute attribute, Relation relation,
    const std::shared_ptr<ui::View>& other, Attribute otherAttribute, double constant, double multiplier = 1,
    ui::LayoutPriority priority = ui::kLayoutPriorityRequired)
{
    auto rule = ui::LayoutConstraint::constraintWithItem(view, attribute, relation, other, otherAttribute, multiplier, constant);
    rule->setPriority(priority);
    return rule;
}

// A size rule a view holds on itself.
std::shared_ptr<ui::LayoutConstraint> instagramCardSize(const std::shared_ptr<ui::View>& view, Attribute attribute, double constant)
{
    return ui::LayoutConstraint::constraintWithItem(view, attribute, Relation::Equal, nullptr, Attribute::NotAnAttribute, 1, constant);
}

// One step under the usual required 1000: where the caption's rules clash with required ones, the
// caption gives way.
constexpr ui::LayoutPriority kCaptionPriority = 999;

// Reads a text field without failing on an odd reply: a missing key, a null or a number gives an
// empty string, as the type is checked before the value is taken.
std::string textOf(const nlohmann::json& post, std::string_view key)
{
    const auto value = post.find(key);
    return value != post.end() && value->is_string() ? value->get<std::string>() : std::string();
}

} // namespace

// The views and their rules are made here, before any post is known, so the first layout uses the
// alignment the base starts with. rebuildConstraintsForAlignmentType changes it afterwards.
QMFeedItemInstagramTableViewCell::QMFeedItemInstagramTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : QMFeedItemTableViewCell(style, std::move(reuseIdentifier), kHeightMultiplier)
{
    setFeedType(CRVNFeedModalTypeInstagram);
    setupView();
}

std::shared_ptr<QMFeedItemInstagramTableViewCell> QMFeedItemInstagramTableViewCell::createWithFeedItemInstagram(
    const std::shared_ptr<QMInstagram>& instagram)
{
    // The card must be owned by a shared_ptr before it loads, because loading calls
    // shared_from_this; that is why the constructor does not load the post itself.
    auto cell = std::make_shared<QMFeedItemInstagramTableViewCell>(ui::TableViewCellStyle::Default, kReuseIdentifier);
    cell->loadContentWithFeedItemInstagram(instagram);
    return cell;
}

void QMFeedItemInstagramTableViewCell::setupView()
{
    const gfx::Color dark = gfx::Color::rgb255(37, 37, 37);
    m_photoView = makeTweetImageView(nullptr);
    m_photoView->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_photoView->setClipsToBounds(true);
    m_brushStrokeLeft = makeTweetImageView(kBrushStrokeLeftImageName);
    m_brushStrokeRight = makeTweetImageView(kBrushStrokeRightImageName);
    m_InstagramIconView = makeTweetImageView(kInstagramIconImageName);
    m_titleLabel = makeTweetLabel("AvenirLTPro-Black", 13, dark);
    // Set before setupConstraints runs, which measures this text to fix the heading's size.
    m_titleLabel->setText(kTitle);
    m_descriptionLabel = makeTweetLabel("AvenirLTPro-Book", 12, dark);
    m_descriptionLabel->setNumberOfLines(0);
    m_descriptionLabel->setLineBreakMode(gfx::LineBreakMode::TruncatingTail);

    const auto& card = cellContainer();
    // The order is also the drawing order: the strokes come after the photo and so lie on top of
    // it where they overlap. All views must be in the card before the rules that relate them to
    // it.
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> { m_photoView, m_brushStrokeLeft, m_brushStrokeRight,
             m_InstagramIconView, m_titleLabel, m_descriptionLabel })
        card->addSubview(view);
    setupConstraints();
}

// The one test behind every left or right choice in the rules below; any alignment other than
// PhotoRight puts the photo on the left.
bool QMFeedItemInstagramTableViewCell::photoOnTheRight() const
{
    return feedItemType() == QMFeedItemAlignmentTypePhotoRight;
}

void QMFeedItemInstagramTableViewCell::setupConstraints()
{
    setupPhotoConstraints();
    setupInstagramIconConstraints();
    setupTitleLabelConstraints();
    setupDescriptionConstraints();
}

void QMFeedItemInstagramTableViewCell::setupPhotoConstraints()
{
    const auto& card = cellContainer();
    const auto& photo = m_photoView;
    // The photo's width follows the card's height and its height follows its own width, so it is a
    // square as high as the card: 150 by 150 on a card 150 high. Being centred vertically, it then
    // fills the card from top to bottom.
    card->addConstraint(instagramCardRule(photo, Attribute::Width, Relation::Equal, card, Attribute::Height, 0));
    card->addConstraint(instagramCardRule(photo, Attribute::Height, Relation::Equal, photo, Attribute::Width, 0));
    card->addConstraint(instagramCardRule(photo, Attribute::CenterY, Relation::Equal, card, Attribute::CenterY, 0));
    const auto edge = photoOnTheRight() ? Attribute::Right : Attribute::Left;
    card->addConstraint(instagramCardRule(photo, edge, Relation::Equal, card, edge, 0));

    // Only the stroke on the text side shows, overlapping the photo.
    m_brushStrokeLeft->setHidden(!photoOnTheRight());
    // Both flags are set on each run, since a rebuild for the other side has to bring back the
    // stroke that was hidden before.
    m_brushStrokeRight->setHidden(photoOnTheRight());
    if (photoOnTheRight()) {
        // The stroke ends 2 points inside the photo. With the photo starting at x = 170, the
        // stroke's right edge lies at 172.
        card->addConstraint(instagramCardRule(m_brushStrokeLeft, Attribute::Right, Relation::Equal, photo, Attribute::Left, kStrokeOverlap));
        setupConstraintsForBrushStroke(m_brushStrokeLeft);
    } else {
        // The mirrored case: with the photo ending at x = 150, the stroke starts at 148.
        card->addConstraint(instagramCardRule(m_brushStrokeRight, Attribute::Left, Relation::Equal, photo, Attribute::Right, -kStrokeOverlap));
        setupConstraintsForBrushStroke(m_brushStrokeRight);
    }
}

void QMFeedItemInstagramTableViewCell::setupConstraintsForBrushStroke(const std::shared_ptr<ui::ImageView>& stroke)
{
    const auto& card = cellContainer();
    const auto& image = stroke->image();
    // Width over height of the stroke's picture, so that it scales with the card undistorted: a
    // picture of 30 by 300 gives 0.1, or 15 points of width on a card 150 high. Without a picture,
    // or with one of no height, the ratio is 0 and the stroke has no width.
    const double ratio = image && image->size().height > 0 ? image->size().width / image->size().height : 0;
    card->addConstraint(instagramCardRule(stroke, Attribute::Height, Relation::Equal, card, Attribute::Height, 0));
    card->addConstraint(instagramCardRule(stroke, Attribute::Width, Relation::Equal, stroke, Attribute::Height, 0, ratio));
    card->addConstraint(instagramCardRule(stroke, Attribute::CenterY, Relation::Equal, card, Attribute::CenterY, 0));
}

void QMFeedItemInstagramTableViewCell::setupInstagramIconConstraints()
{
    const auto& card = cellContainer();
    const auto& logo = m_InstagramIconView;
    // The two size rules sit on the logo itself, while its position rules sit on the card. A
    // rebuild therefore has to clear both places.
    logo->addConstraint(instagramCardSize(logo, Attribute::Width, kLogoSide));
    logo->addConstraint(instagramCardSize(logo, Attribute::Height, kLogoSide));
    card->addConstraint(instagramCardRule(logo, Attribute::Top, Relation::Equal, card, Attribute::Top, kInset));
    if (photoOnTheRight())
        card->addConstraint(instagramCardRule(logo, Attribute::Left, Relation::Equal, card, Attribute::Left, kInset));
    else
        card->addConstraint(instagramCardRule(logo, Attribute::Left, Relation::Equal, m_photoView, Attribute::Right, kInset));
}

void QMFeedItemInstagramTableViewCell::setupTitleLabelConstraints()
{
    const auto& card = cellContainer();
    const auto& title = m_titleLabel;
    // Measured once per build. The size stays right because the heading shows the same fixed text
    // before and after reuse.
    const gfx::Size size = title->intrinsicContentSize();
    // The heading follows the logo, so it needs no left and right cases of its own.
    card->addConstraint(instagramCardRule(title, Attribute::Left, Relation::Equal, m_InstagramIconView, Attribute::Right, 7));
    card->addConstraint(instagramCardRule(title, Attribute::Top, Relation::Equal, card, Attribute::Top, 22));
    title->addConstraint(instagramCardSize(title, Attribute::Width, size.width));
    title->addConstraint(instagramCardSize(title, Attribute::Height, size.height));
}

void QMFeedItemInstagramTableViewCell::setupDescriptionConstraints()
{
    const auto& card = cellContainer();
    const auto& caption = m_descriptionLabel;
    // The caption fills the space beside the photo, less 20 on both sides. On a card 320 by 150
    // with the photo on the right it runs from 20 to 150, and with the photo on the left from 170
    // to 300: 130 wide either way.
    if (photoOnTheRight()) {
        card->addConstraint(instagramCardRule(caption, Attribute::Left, Relation::Equal, card, Attribute::Left, kInset));
        card->addConstraint(instagramCardRule(caption, Attribute::Right, Relation::Equal, m_photoView, Attribute::Left, -kInset));
        card->addConstraint(instagramCardRule(caption, Attribute::Left, Relation::Equal, card, Attribute::Left, kInset, 1, kCaptionPriority));
    } else {
        card->addConstraint(instagramCardRule(caption, Attribute::Left, Relation::Equal, m_photoView, Attribute::Right, kInset));
        card->addConstraint(instagramCardRule(caption, Attribute::Right, Relation::Equal, card, Attribute::Right, -kInset, 1, kCaptionPriority));
    }
    card->addConstraint(instagramCardRule(caption, Attribute::Top, Relation::Equal, m_titleLabel, Attribute::Bottom, 6));
    // An upper limit and not a fixed edge: a short caption keeps its natural height, while a long
    // one is cut with an ellipsis 22 points above the card's bottom.
    card->addConstraint(
        instagramCardRule(caption, Attribute::Bottom, Relation::LessThanOrEqual, card, Attribute::Bottom, -22, 1, kCaptionPriority));
}

void QMFeedItemInstagramTableViewCell::rebuildConstraintsForAlignmentType(long alignment)
{
    // Must come first, because setupConstraints picks the sides from the stored alignment.
    setFeedItemType(alignment);
    const auto& card = cellContainer();
    // Works on a copy of the list, so that taking rules away cannot change the list while it is
    // being read.
    card->removeConstraints(std::vector(card->constraints()));
    // The logo and the heading hold their size rules on themselves; left in place, these would
    // pile up with each rebuild.
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> { m_InstagramIconView, m_titleLabel })
        view->removeConstraints(std::vector(view->constraints()));
    setupConstraints();
    setNeedsLayout();
}

void QMFeedItemInstagramTableViewCell::layoutSubviews()
{
    QMFeedItemTableViewCell::layoutSubviews();
    // The caption wraps at the width the card gives it; only a new width asks for another pass.
    const double width = m_descriptionLabel->frame().width();
    // The comparison also ends the recursion: the pass requested below comes back here, finds the
    // same width and stops. A width of 0 means that the label has not been laid out yet.
    if (width > 0 && m_descriptionLabel->preferredMaxLayoutWidth() != width) {
        m_descriptionLabel->setPreferredMaxLayoutWidth(width);
        layoutIfNeeded();
    }
}

void QMFeedItemInstagramTableViewCell::loadContentWithFeedItemInstagram(const std::shared_ptr<QMInstagram>& instagram)
{
    loadAndPresentContentWithFeedItemInstagram(instagram);
}

void QMFeedItemInstagramTableViewCell::loadAndPresentContentWithFeedItemInstagram(const std::shared_ptr<QMInstagram>& instagram)
{
    const std::string postID = instagram ? instagram->url_id() : std::string();
    // Stored before the request goes out, so that even an immediate reply finds its id in place. A
    // null item is looked up under an empty id.
    m_requestedPostID = postID;
    // Held weakly, so that a request still running does not keep a discarded card alive.
    auto weak = std::weak_ptr(std::static_pointer_cast<QMFeedItemInstagramTableViewCell>(shared_from_this()));
    CRVNInstagramService::sharedService().requestPostWithForInstagramId(
        postID,
        [weak, postID](const nlohmann::json& post) {
            // The check compares ids, not requests. If the card went from post A to B and back to
            // A, the first reply for A is accepted too, which is harmless as it carries the same
            // post. After a reuse the optional is empty and matches no id, not even an empty one.
            auto self = weak.lock();
            // A reply for a post the card no longer shows (it was reused since) changes nothing.
            if (!self || self->m_requestedPostID != postID)
                return;
            self->presentPost(postID, post);
        },
        [weak, postID](const fnd::Error& error) {
            // The same check keeps a failure of an earlier post out of the log. A current failure
            // is logged and not retried.
            auto self = weak.lock();
            if (!self || self->m_requestedPostID != postID)
                return;
            fnd::logMessage(fnd::format("Error Domain=%@ Code=%ld \"%@\"", error.domain, error.code, error.localizedDescription()));
        });
}

// Called with a reply that has passed the id check. Fields missing from the post arrive as empty
// strings, so the content below has the same keys for every post.
void QMFeedItemInstagramTableViewCell::presentPost(const std::string& postID, const nlohmann::json& post)
{
    const std::string caption = textOf(post, CRVNInstagramService::kInstagramTitleKey);
    const std::string thumbnail = textOf(post, CRVNInstagramService::kInstagramThumbnailKey);

    gfx::ParagraphStyle style;
    style.lineSpacing = kCaptionLineSpacing;
    gfx::TextAttributes attributes;
    attributes.paragraphStyle = style;
    // The caption shows a turn of the main queue later; by then the card may have been reused.
    fnd::RunLoop::main().post([weak = std::weak_ptr(std::static_pointer_cast<QMFeedItemInstagramTableViewCell>(shared_from_this())), postID,
                                  text = gfx::AttributedString(caption, attributes)] {
        auto self = weak.lock();
        if (!self || self->m_requestedPostID != postID)
            return;
        self->m_descriptionLabel->setAttributedText(text);
        // A new caption can need a different height, so the card has to be laid out again.
        self->setNeedsLayout();
    });

    crvn_image_view::useCachedImage(m_photoView, fnd::URL::parse(thumbnail));
    // Stored in the same call that asks for the photo, so a tap that finds a photo finds content
    // as well. The caption goes in as plain text, without the line spacing used on the card.
    setFeedContent({
        { "title", kContentTitle },
        { "instagramHandler", textOf(post, CRVNInstagramService::kInstagramAuthorKey) },
        { "description", caption },
        { "photoURL", thumbnail },
        { "profilePhoto", kProfilePhotoImageName },
        { "timePosted", kTimePosted },
        { "instagramPostURL", textOf(post, CRVNInstagramService::kInstagramURLKey) },
    });
}

void QMFeedItemInstagramTableViewCell::didSelectFeed()
{
    // The page needs the photo: until it has loaded the card is not ready to open.
    if (!m_photoView->image())
        return;
    // A delegate that does not answer this operation leaves the tap without effect.
    if (auto delegate = delegateAnswering(CRVNFeedTableViewCellDelegate::Operation::DidSelectCellWithContent))
        delegate->didSelectCell(*this, indexPath(), feedContent(), feedType(), getModalReferencePoint());
}

void QMFeedItemInstagramTableViewCell::prepareForReuse()
{
    QMFeedItemTableViewCell::prepareForReuse();
    // Makes the id check fail for replies and captions still on their way.
    m_requestedPostID.reset();
    m_titleLabel->setText(kTitle);
    m_descriptionLabel->setText("");
    // Through the cache, so that a photo of the earlier post still on its way is dropped too.
    crvn_image_view::useCachedImage(m_photoView, std::nullopt);
    // An empty photo view also blocks didSelectFeed until the next post's photo is there.
    m_photoView->setImage(nullptr);
    setFeedContent(nullptr);
}
