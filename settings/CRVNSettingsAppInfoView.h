// The app-information view: a block across the full width, centred vertically, of five centred
// lines: "QUILLMERE", "VERSION <short version>", 80 points lower "Published by Quillmere", the
// copyright line and the channel's web site address, which takes taps ("app-info-site-link") and
// tells the delegate. loadContent makes the lines; setupConstraints lays them out within the block
// and the block within the view (the owner places the view). Made with create(); main thread only.
#pragma once

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>
#include <string_view>

// The one operation is required; the view still sends it only when the delegate answers it.
class CRVNSettingsAppInfoViewDelegate {
public:
    virtual ~CRVNSettingsAppInfoViewDelegate() = default;
    virtual bool answersUrlButtonClicked() const { return true; }
    virtual void urlButtonClicked() = 0;
};

class CRVNSettingsAppInfoView : public ui::View {
public:
    static constexpr std::string_view kHeaderText = "QUILLMERE";
    static constexpr std::string_view kVersionFormat = "VERSION %@";
    static constexpr std::string_view kPublisherText = "Published by Quillmere";
    static constexpr std::string_view kCopyrightText = "\u00A9 2026 Quillmere. All rights reserved.";
    static constexpr std::string_view kSiteLinkIdentifier = "app-info-site-link";
    static constexpr double kLineGap = 4;
    static constexpr double kPublisherGap = 80;

    static std::shared_ptr<CRVNSettingsAppInfoView> create();

    std::string className() const override { return "CRVNSettingsAppInfoView"; }

    const std::shared_ptr<ui::View>& appinfoView() const { return m_appinfoView; }
    const std::shared_ptr<ui::Label>& headerLabel() const { return m_headerLabel; }
    const std::shared_ptr<ui::Label>& versionLabel() const { return m_versionLabel; }
    const std::shared_ptr<ui::Label>& publisherLabel() const { return m_publisherLabel; }
    const std::shared_ptr<ui::Label>& urlLabel() const { return m_urlLabel; }
    const std::shared_ptr<ui::Label>& copyrightLabel() const { return m_copyrightLabel; }
    std::shared_ptr<CRVNSettingsAppInfoViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNSettingsAppInfoViewDelegate> delegate) { m_delegate = std::move(delegate); }

    // The version line's text for a short version string ("VERSION 1.2.0"; "VERSION " without one).
    static std::string versionText(const std::string& shortVersion);

    void loadContent();
    void setupConstraints();
    // The site link was tapped: tells the delegate.
    void urlLabelDidClicked();

private:
    std::shared_ptr<ui::View> m_appinfoView;
    std::shared_ptr<ui::Label> m_headerLabel;
    std::shared_ptr<ui::Label> m_versionLabel;
    std::shared_ptr<ui::Label> m_publisherLabel;
    std::shared_ptr<ui::Label> m_urlLabel;
    std::shared_ptr<ui::Label> m_copyrightLabel;
    std::weak_ptr<CRVNSettingsAppInfoViewDelegate> m_delegate;
};
