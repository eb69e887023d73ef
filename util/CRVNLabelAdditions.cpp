#include "util/CRVNLabelAdditions.h"

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/TextLayout.h"

gfx::Size labelSizeContentBased(const ui::Label& label)
{
    const gfx::Font& font = label.font();
    // The label's face looked up again by name, as the platform does; the label's own font serves
    // for a face that is known only by its handle (the system fonts).
    auto named = gfx::Font::fontWithName(font.fontName(), font.pointSize());
    return gfx::TextLayout::sizeOfText(label.text(), named.value_or(font));
}

void textWithMultipleTexts(ui::Label& label, const std::vector<std::optional<std::string>>& texts,
    const std::vector<std::optional<gfx::Font>>& fonts)
{
    gfx::AttributedString combined;
    for (size_t index = 0; index < texts.size(); ++index) {
        if (index >= fonts.size() || !fonts[index] || !texts[index])
            continue;
        std::string part = index > 0 ? " " + *texts[index] : *texts[index];
        combined.append(part, gfx::TextAttributes::withFont(*fonts[index]));
    }
    label.setAttributedText(std::move(combined));
}
