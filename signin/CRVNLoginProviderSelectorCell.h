// One cell of the provider grid: a provider's logo (a bundle image, or one fetched through the
// image file cache) in a faint grey border, or a text (the provider's name, "MORE PROVIDERS") in
// teal in a light grey border. Its view is made anew each time the cell is filled, and dropped
// before reuse.
#pragma once

#include "platform/foundation/URL.h"
#include "platform/graphics/Image.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <memory>
#include <optional>
#include <string>

class CRVNLoginProviderSelectorCell : public ui::CollectionViewCell {
public:
    // On phones a logo is at most this wide.
    static constexpr double kPhoneMaximumLogoWidth = 120;

    using ui::CollectionViewCell::CollectionViewCell;

    std::string className() const override { return "CRVNLoginProviderSelectorCell"; }

    void loadContentWithImage(std::shared_ptr<gfx::Image> image);
    void loadContentWithImageURL(const std::optional<fnd::URL>& url);
    void loadContentWithTitle(const std::string& title);

    const std::shared_ptr<ui::ImageView>& logoView() const { return m_logoView; }
    const std::shared_ptr<ui::Label>& labelView() const { return m_labelView; }

    void prepareForReuse() override;
    void layoutSubviews() override;

private:
    void addLogoView(std::shared_ptr<gfx::Image> image);

    std::shared_ptr<ui::ImageView> m_logoView;
    std::shared_ptr<ui::Label> m_labelView;
};
