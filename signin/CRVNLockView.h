// The lock badge of locked content: a closed lock with "SIGN IN", or an open lock with "UNLOCKED",
// in one of three colour schemes fixed when the badge is made. The screens that own a badge hide it
// or switch it to unlocked when the viewer signs in.
//
// Main thread only. Badges are made with create() and owned by std::shared_ptr.
#pragma once

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <memory>
#include <string>

enum CRVNLockViewStyle : int32_t {
    CRVNLockViewStyleLight = 0, // white words at 0.7, white icons
    CRVNLockViewStyleGrey = 1, // grey words and icons
    CRVNLockViewStyleWhite = 2, // white words and icons
};

class CRVNLockView : public ui::View {
public:
    static constexpr double kIconTextSpacing = 4;
    static constexpr double kFontSize = 9;

    // Any other style keeps the label's own colour and uses the white icons.
    static std::shared_ptr<CRVNLockView> create(CRVNLockViewStyle style, bool locked);

    std::string className() const override { return "CRVNLockView"; }

    CRVNLockViewStyle style() const { return m_style; }
    bool locked() const { return m_locked; }
    void setLocked(bool locked);

    const std::shared_ptr<ui::ImageView>& iconImageView() const { return m_iconImageView; }
    const std::shared_ptr<ui::Label>& textLabel() const { return m_textLabel; }

    // The icon's resource name for a style and state.
    static std::string iconNameFor(CRVNLockViewStyle style, bool locked);

private:
    void setupContent();

    CRVNLockViewStyle m_style = CRVNLockViewStyleLight;
    bool m_locked = false;
    std::shared_ptr<ui::ImageView> m_iconImageView;
    std::shared_ptr<ui::Label> m_textLabel;
};
