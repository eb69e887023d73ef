/*
 * Fills a list row with an episode's number and name beside the base row's thumbnail. loadContent
 * makes the two labels that setupConstraints ties together, so it has to run first. After that
 * setContentWithContent writes both texts for each item, and prepareForReuse empties them before
 * the row serves another one.
 */
#include "show/CRVNEpisodeVideoCell.h"

#include "content/QMContent.h"
#include "content/QMEpisode.h"
#include "content/QMVideo.h"
#include "platform/foundation/Format.h"
#include "show/CRVNShowLayout.h"
#include "util/CRVNAppFonts.h"

void CRVNEpisodeVideoCell::loadContent()
{
    CRVNShowListVideoCell::loadContent();
    m_episode = makeTitleLabel(CRVNAppFonts::showListTitle());
    m_episode->setNumberOfLines(1);
    // The number keeps its whole width; the name takes what is left.
    m_episode->setContentCompressionResistancePriority(1000, ui::LayoutConstraintAxis::Horizontal);
    // Hugging at the same priority stops the number from stretching, so spare width goes to the
    // name and the gap between them stays at 5 points.
    m_episode->setContentHuggingPriority(1000, ui::LayoutConstraintAxis::Horizontal);
    m_title = makeTitleLabel(CRVNAppFonts::showListDescription());
    m_title->setNumberOfLines(0);
    m_title->setLineBreakMode(gfx::LineBreakMode::TruncatingTail);
    addSubview(m_episode);
    addSubview(m_title);
}

void CRVNEpisodeVideoCell::setupConstraints()
{
    CRVNShowListVideoCell::setupConstraints();
    using Attribute = ui::LayoutAttribute;
    using show_layout::pin;
    const ui::LayoutConstraint::ViewMap views { { "thumbnail", thumbnailImageView() }, { "episode", m_episode }, { "title", m_title } };
    addConstraint(pin(m_episode, Attribute::Top, thumbnailImageView(), Attribute::Top));
    addConstraint(pin(m_title, Attribute::Top, thumbnailImageView(), Attribute::Top));
    // The names in brackets must match the keys of the view map. The gaps are cast to int to fit
    // %d, so a fractional margin would lose its fraction.
    addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat(
        fnd::format("H:[thumbnail]-%d-[episode]-%d-[title]-%d-|", static_cast<int>(kRowMargin), static_cast<int>(kNumberToNameGap),
            static_cast<int>(kRowMargin)),
        0, {}, views));
    // Hanging the line from the name's last baseline lets it move down as the name wraps: a last
    // baseline at 44 puts its top at 54.
    addConstraint(pin(extraInfo(), Attribute::Top, m_title, Attribute::LastBaseline, 1, kExtraInfoTopGap));
}

std::string CRVNEpisodeVideoCell::episodeNumberText(const QMContent* content)
{
    if (!content)
        return {};
    const QMVideo* video = nullptr;
    // The kind and the class must both agree before a number is read. A video numbered 3 gives
    // "3."; an episode without a video leaves the pointer null and gives an empty text.
    if (content->contentType() == QMContentType::Video)
        video = dynamic_cast<const QMVideo*>(content);
    else if (auto episode = dynamic_cast<const QMEpisode*>(content); episode && content->contentType() == QMContentType::Episode)
        video = episode->video().get();
    return video ? fnd::format("%ld.", static_cast<long>(video->num())) : std::string();
}

void CRVNEpisodeVideoCell::setContentWithContent(const std::shared_ptr<QMContent>& content)
{
    setContent(content);
    m_episode->setText(episodeNumberText(content.get()));
    m_title->setText(content ? content->name() : std::string());
}

void CRVNEpisodeVideoCell::prepareForReuse()
{
    CRVNShowListVideoCell::prepareForReuse();
    m_title->setText({});
    m_episode->setText({});
}
