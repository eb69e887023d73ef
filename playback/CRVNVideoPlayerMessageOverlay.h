// The player's error overlay: a black cover with a title and a centred description whose web links
// can be tapped and open in the system's URL handler. It starts hidden; showWithDescription shows
// it under the standard title. Main thread only. Made with create().
#pragma once

#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>
#include <string_view>

class CRVNVideoPlayerMessageOverlay : public ui::View {
public:
    static constexpr std::string_view kDefaultTitle = "Oops! An error has occurred :(";
    static constexpr double kDescriptionMargin = 40;

    static std::shared_ptr<CRVNVideoPlayerMessageOverlay> create();
    CRVNVideoPlayerMessageOverlay();

    std::string className() const override { return "CRVNVideoPlayerMessageOverlay"; }

    const std::shared_ptr<ui::Label>& title() const { return m_title; }
    const std::shared_ptr<ui::TextView>& desc() const { return m_desc; }

    void showWithDescription(const std::string& text);
    void showWithTitle(const std::string& title, const std::string& text);
    // Centred white text with 3 pt line spacing; only http and https links are opened on a tap.
    void updateDescriptionTextWithText(const std::string& text);
    void hide() { setHidden(true); }

private:
    void loadContent();
    void setupConstraints();

    std::shared_ptr<ui::Label> m_title;
    std::shared_ptr<ui::TextView> m_desc;
};
