// The call-to-action button of the show page's feed: a centred accent-coloured text over the
// "ShowFeed-Button" background. Made with create() and owned by std::shared_ptr.
#pragma once

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>

class QMFeedItemButton : public ui::View {
public:
    static constexpr const char* kBackgroundImageName = "ShowFeed-Button";

    static std::shared_ptr<QMFeedItemButton> create(const std::optional<std::string>& title = std::nullopt);

    std::string className() const override { return "QMFeedItemButton"; }

    void loadContentWithTitle(const std::string& title);

    const std::shared_ptr<ui::Label>& buttonLabel() const { return m_buttonLabel; }
    const std::shared_ptr<ui::ImageView>& backgroundImageView() const { return m_backgroundImageView; }

private:
    void setupView();

    std::shared_ptr<ui::Label> m_buttonLabel;
    std::shared_ptr<ui::ImageView> m_backgroundImageView;
};
