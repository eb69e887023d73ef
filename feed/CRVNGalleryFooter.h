// The footer of the gallery page: over a shade image, the position of the current photo ("n / m"),
// a rule, and the photo's caption. A time text ("2 DAYS AGO") and a share button are there but
// hidden, and still hold their places: the caption ends 10 above the time text, and 110 from the
// footer's right edge (30 to the rule's end, 30 more, then the 50-point spacer beside the caption).
//
// The footer's height follows from its texts (count, 12, rule, 12, caption, 10, time text, 30); the
// shade is tied to the footer's bottom and sides only, so a taller shade reaches above it. The
// overlay pins the footer to the bottom of the screen and sends setupConstraints through the page.
//
// Main thread only. Made with create().
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

class CRVNGalleryFooter : public ui::View {
public:
    static constexpr const char* kProtectionPhoneImageName = "GalleryFooter-Protection-Phone";
    static constexpr const char* kProtectionTabletImageName = "GalleryFooter-Protection-Tablet";
    static constexpr const char* kLineImageName = "GalleryFooter-line";
    static constexpr const char* kShareIconImageName = "GalleryFooter-ShareIcon";
    static constexpr const char* kTimeStampText = "2 DAYS AGO";
    static constexpr double kSideInset = 30;
    static constexpr double kSpacerWidth = 50;
    static constexpr double kCaptionLineSpacing = 3;

    // init: the plain view, then loadContent.
    static std::shared_ptr<CRVNGalleryFooter> create();

    std::string className() const override { return "CRVNGalleryFooter"; }
    void layoutSubviews() override;

    // The rules of every footer view, in the footer.
    void setupConstraints();
    // "%d / %d" with the position (counted from 1) and the total.
    void updateFooterWithIndex(int index, int total);
    // The caption with line spacing 3 ("" for none).
    void updateCaptionWithText(const std::string& text);

    const std::shared_ptr<ui::ImageView>& footerProtectionImageView() const { return m_footerProtectionImageView; }
    const std::shared_ptr<ui::Label>& photoCountLabel() const { return m_photoCountLabel; }
    const std::shared_ptr<ui::ImageView>& footerDescriptionLineImageView() const { return m_footerDescriptionLineImageView; }
    const std::shared_ptr<ui::Label>& captionLabel() const { return m_captionLabel; }
    const std::shared_ptr<ui::View>& noCaptionRightContainer() const { return m_noCaptionRightContainer; }
    const std::shared_ptr<ui::Label>& timeStampLabel() const { return m_timeStampLabel; }
    const std::shared_ptr<ui::Button>& shareButton() const { return m_shareButton; }

private:
    void loadContent();
    void setupFooterProtectionConstraints();
    void timeStampLabelConstraints();
    void setupShareButtonConstraints();
    void setupCaptionLabelConstraints();
    void setupFooterDescriptionLineConstraints();
    void setupPhotoCountLabelConstraints();

    std::shared_ptr<ui::ImageView> m_footerProtectionImageView;
    std::shared_ptr<ui::Label> m_photoCountLabel;
    std::shared_ptr<ui::ImageView> m_footerDescriptionLineImageView;
    std::shared_ptr<ui::Label> m_captionLabel;
    std::shared_ptr<ui::View> m_noCaptionRightContainer;
    std::shared_ptr<ui::Label> m_timeStampLabel;
    std::shared_ptr<ui::Button> m_shareButton;
};
