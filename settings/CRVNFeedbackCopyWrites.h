// The introduction of the feedback form: a greeting, a line about what to include, and a sentence
// with two links: "Help" (to the help screen, told to the delegate and never opened by the system)
// and the customer-service number (a "tel://" link the application opens). The three parts are
// stacked 30 points apart, 30 points below the top. Made with create(); main thread only.
#pragma once

#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>
#include <string_view>

class CRVNFeedbackCopyWritesDelegate {
public:
    virtual ~CRVNFeedbackCopyWritesDelegate() = default;
    virtual void helpButtonClicked() = 0;
};

class CRVNFeedbackCopyWrites : public ui::View, public ui::TextViewDelegate {
public:
    static constexpr std::string_view kIntroText = "Whether you're having trouble or just want to say hello, we want to hear from you!";
    static constexpr std::string_view kBodyText
        = "If you're experiencing a problem, please provide any error messages you've received and what you've already tried.";
    static constexpr std::string_view kSupportText = "If you have a question or need support for something that is not covered on the Help "
                                                     "section, please call Quillmere Customer Service at ";
    static constexpr std::string_view kCustomerServiceNumber = "1-855-555-0147";
    static constexpr std::string_view kActionScheme = "CRVNAction";
    static constexpr std::string_view kHelpHost = "Help";
    static constexpr std::string_view kFontName = "FranklinGothicLTPro-Bk";
    static constexpr double kIntroFontSize = 22;
    static constexpr double kBodyFontSize = 14;
    static constexpr double kLineSpacing = 8;
    static constexpr double kGap = 30;

    static std::shared_ptr<CRVNFeedbackCopyWrites> create();

    std::string className() const override { return "CRVNFeedbackCopyWrites"; }

    std::shared_ptr<CRVNFeedbackCopyWritesDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNFeedbackCopyWritesDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::shared_ptr<ui::Label>& introCopyLabel() const { return m_introCopyLabel; }
    const std::shared_ptr<ui::Label>& bodyCopyLabel() const { return m_bodyCopyLabel; }
    const std::shared_ptr<ui::TextView>& textView() const { return m_textView; }

    // The link's URLs: "CRVNAction://Help" and "tel://<number>".
    static std::string helpURL();
    static std::string telephoneURL();

    void loadContent();
    void setupConstraints();
    // The labels wrap at the width they were given.
    void layoutSubviews() override;

    // A "CRVNAction" link is the application's own (a "Help" host tells the delegate) and is never
    // opened by the system; any other link is.
    bool textViewShouldInteractWithURL(ui::TextView& textView, const std::string& url, ui::TextRange range) override;

private:
    std::weak_ptr<CRVNFeedbackCopyWritesDelegate> m_delegate;
    std::shared_ptr<ui::Label> m_introCopyLabel;
    std::shared_ptr<ui::Label> m_bodyCopyLabel;
    std::shared_ptr<ui::TextView> m_textView;
};
