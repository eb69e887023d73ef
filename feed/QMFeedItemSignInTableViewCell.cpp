/*
 * Shows a one-line sign-in prompt whose wording depends on the page's content, with a frame that
 * can be switched off. The constructor makes the views; whichever of loadContentWithContent and
 * shouldHideBorder is called first places them, with the height constraint as the mark that this
 * has been done. The wording comes from messageForContent, which keeps no state and chooses by
 * content type and, for a show, by its episode counts. A tap comes through the base class's
 * selection timer and is reported with the row's index path.
 */
#include "feed/QMFeedItemSignInTableViewCell.h"

#include "content/QMCollection.h"
#include "content/QMShow.h"
#include "platform/foundation/Format.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/LayoutConstraint.h"
#include "util/CRVNAppFonts.h"


QMFeedItemSignInTableViewCell::QMFeedItemSignInTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : QMFeedItemTableViewCell(style, std::move(reuseIdentifier), 0)
{
    setupView();
}

void QMFeedItemSignInTableViewCell::setupView()
{
    m_border = std::make_shared<ui::View>();
    m_border->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The frame is the layer border of an otherwise empty view, so hiding it means setting the
    // width to 0 and leaves the layout alone.
    m_border->layer().setBorderWidth(kBorderWidth);
    m_border->layer().setBorderColor(gfx::Color::rgb255(204, 204, 204));

    auto font = gfx::Font::fontWithName(CRVNAppFonts::kAvenirLTProHeavy, 11);
    m_signInLabel = ui::Label::create();
    m_signInLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_signInLabel->setText("SIGN IN");
    m_signInLabel->setTextColor(gfx::Color::rgb255(9, 183, 194));
    m_signInLabel->setTextAlignment(gfx::TextAlignment::Center);
    m_signInLabel->setNumberOfLines(1);
    m_signInMessage = ui::Label::create();
    m_signInMessage->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_signInMessage->setText("TO UNLOCK MORE CONTENT");
    m_signInMessage->setTextColor(gfx::Color::rgb255(153, 153, 153));
    m_signInMessage->setTextAlignment(gfx::TextAlignment::Center);
    m_signInMessage->setNumberOfLines(1);
    if (font) {
        m_signInLabel->setFont(*font);
        m_signInMessage->setFont(*font);
    }
    m_lockImageView = std::make_shared<ui::ImageView>(gfx::Image::imageNamed(kLockImageName));
    m_lockImageView->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The icon and both labels share a container so that they can be centred in the card as one
    // unit.
    m_labelContainer = std::make_shared<ui::View>();
    m_labelContainer->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_labelContainer->addSubview(m_lockImageView);
    m_labelContainer->addSubview(m_signInLabel);
    m_labelContainer->addSubview(m_signInMessage);
}

void QMFeedItemSignInTableViewCell::setupConstraints()
{
    using ui::LayoutAttribute;
    using ui::LayoutConstraint;
    using ui::LayoutRelation;
    const auto& card = cellContainer();
    // Replaces the white background that the base class gives its card.
    card->setBackgroundColor(gfx::Color::clear());
    card->addSubview(m_border);
    card->addSubview(m_labelContainer);
    const LayoutConstraint::ViewMap views { { "item", m_border }, { "container", m_labelContainer }, { "lockView", m_lockImageView },
        { "signInLabel", m_signInLabel }, { "signInMessage", m_signInMessage } };
    card->addConstraints(LayoutConstraint::constraintsWithVisualFormat("H:|[item]|", 0, {}, views));
    card->addConstraints(LayoutConstraint::constraintsWithVisualFormat("V:|[item]|", 0, {}, views));
    // The format becomes "H:|[lockView]-5-[signInLabel]-2-[signInMessage]|". Being pinned at both
    // ends, the container is exactly as wide as its parts: an icon of 9 and labels of 45 and 150
    // give 9 + 5 + 45 + 2 + 150 = 211.
    m_labelContainer->addConstraints(
        LayoutConstraint::constraintsWithVisualFormat(fnd::format("H:|[lockView]-%d-[signInLabel]-%d-[signInMessage]|", 5, 2), 0, {}, views));
    m_labelContainer->addConstraints(LayoutConstraint::constraintsWithVisualFormat("V:|[signInLabel]|", 0, {}, views));
    m_labelContainer->addConstraints(LayoutConstraint::constraintsWithVisualFormat("V:|[signInMessage]|", 0, {}, views));
    // The constant of -1 lifts the icon one point above the middle of the text line.
    m_labelContainer->addConstraint(LayoutConstraint::constraintWithItem(m_lockImageView, LayoutAttribute::CenterY, LayoutRelation::Equal,
        m_labelContainer, LayoutAttribute::CenterY, 1, -1));
    card->addConstraints(LayoutConstraint::constraintsWithVisualFormat("V:|[container]|", 0, {}, views));
    // Only the centre is fixed, since the width already comes from the container's content. A
    // container 211 wide starts at 67 in a card 345 wide.
    card->addConstraint(LayoutConstraint::constraintWithItem(m_labelContainer, LayoutAttribute::CenterX, LayoutRelation::Equal, card,
        LayoutAttribute::CenterX, 1, 0));
    // There is no second item, so the constant alone is the height; shouldHideBorder changes it
    // later.
    m_heightConstraint = LayoutConstraint::constraintWithItem(card, LayoutAttribute::Height, LayoutRelation::Equal, nullptr,
        LayoutAttribute::NotAnAttribute, 1, kBorderedHeight);
    // Just below the required priority of 1000, so a height the table imposes on the row wins
    // without a conflict. With the base's margins of 7 and 8, a card of 35 makes a row of 50.
    m_heightConstraint->setPriority(999);
    card->addConstraint(m_heightConstraint);
}

std::string QMFeedItemSignInTableViewCell::messageForContent(const QMContent* content)
{
    if (!content)
        return "TO UNLOCK MORE CONTENT";
    switch (content->contentType()) {
    case QMContentType::Show: {
        auto show = dynamic_cast<const QMShow*>(content);
        const int32_t locked = show ? show->lockedEpisodes() : 0;
        const int32_t episodes = show ? show->numberOfEpisodes() : 0;
        // This test has to come before the next one: 12 locked of 12 gives "TO UNLOCK ALL 12
        // EPISODES", where the next test would say "12 MORE". A single locked episode drops the
        // number.
        if (locked == episodes)
            return locked == 1 ? "TO UNLOCK ALL EPISODES" : fnd::format("TO UNLOCK ALL %d EPISODES", static_cast<int>(locked));
        // Part of the show is open: 3 locked of 10 gives "TO UNLOCK 3 MORE EPISODES".
        if (locked >= 1)
            return locked == 1 ? "TO UNLOCK 1 MORE EPISODE" : fnd::format("TO UNLOCK %d MORE EPISODES", static_cast<int>(locked));
        // Reached when nothing is locked in a show that has episodes, such as 0 of 10, so the text
        // points to other shows instead.
        return "TO UNLOCK MORE SHOWS";
    }
    case QMContentType::Movie:
        return "TO UNLOCK MORE MOVIES";
    case QMContentType::Collection: {
        auto collection = dynamic_cast<const QMCollection*>(content);
        // A content object that says it is a collection but isn't a QMCollection gets the general
        // text.
        return collection && collection->is_movies_collection() ? "TO UNLOCK MORE MOVIES" : "TO UNLOCK MORE CONTENT";
    }
    default:
        return "TO UNLOCK MORE CONTENT";
    }
}

void QMFeedItemSignInTableViewCell::loadContentWithContent(const std::shared_ptr<QMContent>& content)
{
    if (!m_heightConstraint)
        setupConstraints();
    m_signInMessage->setText(messageForContent(content.get()));
    layoutIfNeeded();
}

void QMFeedItemSignInTableViewCell::shouldHideBorder(bool hide)
{
    // The border may be set before any content is loaded, and the constraint must exist before its
    // constant is changed below.
    if (!m_heightConstraint)
        setupConstraints();
    m_touchEnabled = !hide;
    m_border->layer().setBorderWidth(hide ? 0 : kBorderWidth);
    // Changing the constant keeps the one installed constraint, so no second height can compete
    // with it.
    m_heightConstraint->setConstant(hide ? kBorderlessHeight : kBorderedHeight);
    layoutIfNeeded();
}

void QMFeedItemSignInTableViewCell::didSelectFeed()
{
    // The index path is read when the selection timer fires, not when the finger lifts.
    if (auto delegate = delegateAnswering(CRVNFeedTableViewCellDelegate::Operation::CellButtonWasTappedAtIndexPath))
        delegate->cellButtonWasTappedAtIndexPath(indexPath());
}

void QMFeedItemSignInTableViewCell::prepareForReuse()
{
    // Drops a selection still waiting for its timer, which would report the new row.
    QMFeedItemTableViewCell::prepareForReuse();
}
