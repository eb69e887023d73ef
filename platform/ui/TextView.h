// A multi-line text view: a scroll view of text (plain or attributed) inside a text container
// inset, editable or read-only, selectable, scrolling when the text is taller than the view. The
// content size follows the text's layout for the view's width. Editable text views take the
// keyboard like text fields (typing through insertText and deleteBackward, each change asked of the
// delegate and announced); read-only ones still answer which character lies under a point, so that
// tap recognizers added to the view can find a word or a link.
//
// Links: a run of the attributed text marked with NSLinkAttributeName (the URL as a string) shows
// with the link text attributes laid over it. A tap on a link's characters in a view that is not
// editable asks the delegate textViewShouldInteractWithURL with the URL and the link's range; when
// it agrees (the default), the application opens the URL.
#pragma once

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"

#include <optional>
#include <string>
#include <utility>
#include <string_view>

namespace ui {

class TextView;

// The attribute that makes a run of text a link; its value is the URL as a string.
inline constexpr std::string_view NSLinkAttributeName = "NSLink";

inline constexpr std::string_view UITextViewTextDidBeginEditingNotification = "UITextViewTextDidBeginEditingNotification";
inline constexpr std::string_view UITextViewTextDidChangeNotification = "UITextViewTextDidChangeNotification";
inline constexpr std::string_view UITextViewTextDidEndEditingNotification = "UITextViewTextDidEndEditingNotification";

// Every operation is optional (it is also the scroll view's delegate).
class TextViewDelegate : public ScrollViewDelegate {
public:
    virtual bool textViewShouldBeginEditing(TextView&) { return true; }
    virtual void textViewDidBeginEditing(TextView&) {}
    virtual bool textViewShouldEndEditing(TextView&) { return true; }
    virtual void textViewDidEndEditing(TextView&) {}
    virtual bool textViewShouldChangeTextInRange(TextView&, TextRange, const std::string& /*replacement*/) { return true; }
    virtual void textViewDidChange(TextView&) {}
    // A tapped link: answers whether the application opens the URL.
    virtual bool textViewShouldInteractWithURL(TextView&, const std::string& /*url*/, TextRange /*range*/) { return true; }
};

class TextView : public ScrollView {
public:
    TextView();
    explicit TextView(const gfx::Rect& frame);
    static std::shared_ptr<TextView> create(const gfx::Rect& frame = {}) { return std::make_shared<TextView>(frame); }
    ~TextView() override;

    std::string className() const override { return "TextView"; }

    std::shared_ptr<TextViewDelegate> textViewDelegate() const { return m_textDelegate.lock(); }
    void setDelegate(std::weak_ptr<TextViewDelegate> delegate);

    const std::string& text() const { return m_text; }
    void setText(std::string text);
    // The attributed text as shown: the one set (its links in the link text attributes), or the
    // plain text in the view's font and colour.
    gfx::AttributedString attributedText() const;
    void setAttributedText(std::optional<gfx::AttributedString> text);
    const gfx::Font& font() const { return m_font; }
    void setFont(gfx::Font font);
    const gfx::Color& textColor() const { return m_textColor; }
    void setTextColor(gfx::Color color) { changeContent(m_textColor, color); }
    gfx::TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(gfx::TextAlignment alignment);
    // Between the view's edges and the text (8 points above and below unless set).
    const gfx::EdgeInsets& textContainerInset() const { return m_textContainerInset; }
    void setTextContainerInset(const gfx::EdgeInsets& insets);
    // Extra space on each side of each line inside the container (5 points unless set).
    double lineFragmentPadding() const { return m_lineFragmentPadding; }
    void setLineFragmentPadding(double padding);

    // Laid over every link's run (the tint colour unless set).
    gfx::TextAttributes linkTextAttributes() const;
    void setLinkTextAttributes(std::optional<gfx::TextAttributes> attributes) { changeContent(m_linkTextAttributes, std::move(attributes)); }
    // The link under a point of the view (its bounds' space): the URL and the link's whole range.
    std::optional<std::pair<std::string, TextRange>> linkAtPoint(gfx::Point point) const;

    bool isEditable() const { return m_editable; }
    void setEditable(bool editable);
    bool isSelectable() const { return m_selectable; }
    void setSelectable(bool selectable) { m_selectable = selectable; }
    ReturnKeyType returnKeyType() const { return m_returnKeyType; }
    void setReturnKeyType(ReturnKeyType type) { m_returnKeyType = type; }
    const std::shared_ptr<View>& inputAccessoryView() const { return m_inputAccessoryView; }
    void setInputAccessoryView(std::shared_ptr<View> view) { m_inputAccessoryView = std::move(view); }
    bool isEditing() const { return m_editing; }
    TextRange selectedRange() const { return m_selectedRange; }
    void setSelectedRange(TextRange range);

    // The byte index of the character nearest to a point of the view (its bounds' space, content
    // coordinates); the text's length when there is no text.
    size_t characterIndexAtPoint(gfx::Point point) const;
    // The box of a character, in the view's content coordinates.
    gfx::Rect rectForCharacterAtIndex(size_t index) const;

    void insertText(std::string_view text);
    void deleteBackward();

    bool canBecomeFirstResponder() const override { return m_editable; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void touchesEnded(const TouchSet& touches) override;

    gfx::Size sizeThatFits(gfx::Size size) const override;
    // A view that does not scroll is as tall as its text at its width (one line at least), insets
    // included; one that scrolls has no size of its own.
    gfx::Size intrinsicContentSize() const override;
    // The first line's baseline below the top (inset included) and the last line's above the
    // bottom of a view as tall as its text (sizeThatFits); the edges while there is no text.
    double firstBaselineOffsetFromTop() const override;
    double lastBaselineOffsetFromBottom() const override;
    void layoutSubviews() override;
    std::optional<std::string> displayedText() const override;
    // How the text is laid out in a view `width` wide: what the view draws, measures and hit-tests.
    gfx::TextLayoutOptions layoutOptions(double width) const;

private:
    double textWidth(double viewWidth) const;
    void textDidChange(bool byUser);
    void updateContentSize();

    std::weak_ptr<TextViewDelegate> m_textDelegate;
    std::string m_text;
    std::optional<gfx::AttributedString> m_attributedText;
    std::optional<gfx::TextAttributes> m_linkTextAttributes;
    gfx::Font m_font;
    gfx::Color m_textColor = gfx::Color::black();
    gfx::TextAlignment m_alignment = gfx::TextAlignment::Natural;
    gfx::EdgeInsets m_textContainerInset { 8, 0, 8, 0 };
    double m_lineFragmentPadding = 5;
    std::shared_ptr<View> m_inputAccessoryView;
    TextRange m_selectedRange;
    ReturnKeyType m_returnKeyType = ReturnKeyType::Default;
    mutable double m_reportedIntrinsicHeight = -1;
    bool m_editable = true;
    bool m_selectable = true;
    bool m_editing = false;
};

} // namespace ui
