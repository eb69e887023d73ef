// The end slate's header: beside the minimised video, a black strip naming what is being watched:
// a grey status line at the top ("WATCHING NOW" / "JUST WATCHED"), and at the bottom a coloured
// secondary title (series name, "MOVIE") over the main title (season and episode, then its name).
// The owner sizes and places the header; the labels are laid out inside it by constraints.
//
// Main thread only. Headers are made with create() and owned by std::shared_ptr.
#pragma once

#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CRVNVideoOnDemandSlateHeader : public ui::View {
public:
    static std::shared_ptr<CRVNVideoOnDemandSlateHeader> create();

    std::string className() const override { return "CRVNVideoOnDemandSlateHeader"; }

    // The secondary title shows the upper-case form of secondaryTitle; the main title shows the texts
    // one after another, each in the font at its index, separated by one blank.
    void updateMainTitleTexts(const std::vector<std::optional<std::string>>& texts,
        const std::vector<std::optional<gfx::Font>>& fonts, const std::string& secondaryTitle);
    void updateStatusText(const std::string& text);

    const std::shared_ptr<ui::Label>& statusLabel() const { return m_statusLabel; }
    const std::shared_ptr<ui::Label>& secondaryTitleLabel() const { return m_secondaryTitleLabel; }
    const std::shared_ptr<ui::Label>& mainTitleLabel() const { return m_mainTitleLabel; }

private:
    void setupContent();

    std::shared_ptr<ui::Label> m_statusLabel;
    std::shared_ptr<ui::Label> m_secondaryTitleLabel;
    std::shared_ptr<ui::Label> m_mainTitleLabel;
};
