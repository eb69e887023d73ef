/*
 * Builds a caption label; if the font cannot be loaded the label keeps its default one, and
 * autoresizing translation is off so the owner's constraints can place it.
 */
#include "settings/CRVNFormInputLabel.h"

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"

std::shared_ptr<CRVNFormInputLabel> CRVNFormInputLabel::create()
{
    auto label = std::make_shared<CRVNFormInputLabel>();
    label->loadContent();
    label->setupConstraints();
    return label;
}

void CRVNFormInputLabel::loadContent()
{
    setTextColor(gfx::Color::rgb255(153, 153, 153));
    if (auto font = gfx::Font::fontWithName(kFontName, kFontSize))
        setFont(*font);
    setTranslatesAutoresizingMaskIntoConstraints(false);
}
