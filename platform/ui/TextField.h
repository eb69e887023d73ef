// A one-line text field: text, a placeholder (plain or attributed), font and colour, a clear button,
// the return key's kind, and the editing life cycle. Tapping the field makes it the first responder
// (when its delegate agrees), which shows the keyboard; typing goes through insertText and
// deleteBackward as the keyboard would send them, each change asked of the delegate
// (shouldChangeCharactersInRange) and announced with the editing-changed event and
// UITextFieldTextDidChangeNotification. The return key asks textFieldShouldReturn and sends
// editing-did-end-on-exit, whose targets usually end editing. Resigning hides the keyboard and sends
// did-end. Setting text by code sends no event, as on the platform.
//
// Text positions are byte offsets into the UTF-8 text; deleting goes back one whole character.
#pragma once

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Control.h"

#include <optional>
#include <string>
#include <string_view>

namespace ui {

class TextField;

// The editing events of text controls, beside the touch events of ControlEvents.
enum TextControlEvents : uint32_t {
    ControlEventEditingDidBegin = 1 << 16,
    ControlEventEditingChanged = 1 << 17,
    ControlEventEditingDidEnd = 1 << 18,
    ControlEventEditingDidEndOnExit = 1 << 19,
};

inline constexpr std::string_view UITextFieldTextDidBeginEditingNotification = "UITextFieldTextDidBeginEditingNotification";
inline constexpr std::string_view UITextFieldTextDidChangeNotification = "UITextFieldTextDidChangeNotification";
inline constexpr std::string_view UITextFieldTextDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";

enum class TextFieldViewMode { Never = 0, WhileEditing = 1, UnlessEditing = 2, Always = 3 };
enum class TextBorderStyle { None = 0, Line = 1, Bezel = 2, RoundedRect = 3 };
enum class ReturnKeyType { Default = 0, Go = 1, Google = 2, Join = 3, Next = 4, Route = 5, Search = 6, Send = 7, Yahoo = 8, Done = 9, EmergencyCall = 10 };
enum class KeyboardType { Default = 0, ASCIICapable = 1, NumbersAndPunctuation = 2, URL = 3, NumberPad = 4, PhonePad = 5, NamePhonePad = 6, EmailAddress = 7 };
enum class TextAutocapitalizationType { None = 0, Words = 1, Sentences = 2, AllCharacters = 3 };
enum class TextAutocorrectionType { Default = 0, No = 1, Yes = 2 };

// A byte range of the text.
struct TextRange {
    size_t location = 0;
    size_t length = 0;
    bool operator==(const TextRange&) const = default;
};

// Every operation is optional.
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) {}
    virtual bool textFieldShouldEndEditing(TextField&) { return true; }
    virtual void textFieldDidEndEditing(TextField&) {}
    virtual bool textFieldShouldChangeCharactersInRange(TextField&, TextRange, const std::string& /*replacement*/) { return true; }
    virtual bool textFieldShouldClear(TextField&) { return true; }
    virtual bool textFieldShouldReturn(TextField&) { return true; }
};

class TextField : public Control {
public:
    static constexpr double kClearButtonWidth = 19;

    TextField();
    explicit TextField(const gfx::Rect& frame);
    static std::shared_ptr<TextField> create(const gfx::Rect& frame = {}) { return std::make_shared<TextField>(frame); }
    ~TextField() override;

    std::string className() const override { return "TextField"; }

    std::shared_ptr<TextFieldDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { m_delegate = std::move(delegate); }

    const std::string& text() const { return m_text; }
    void setText(std::string text);
    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(std::string placeholder);
    // The attributed placeholder as shown: the one set, or the plain placeholder in grey.
    gfx::AttributedString attributedPlaceholder() const;
    void setAttributedPlaceholder(std::optional<gfx::AttributedString> placeholder);

    const gfx::Font& font() const { return m_font; }
    void setFont(gfx::Font font) { changeContent(m_font, std::move(font)); }
    const gfx::Color& textColor() const { return m_textColor; }
    void setTextColor(gfx::Color color) { changeContent(m_textColor, color); }
    gfx::TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(gfx::TextAlignment alignment) { changeContent(m_alignment, alignment); }
    TextBorderStyle borderStyle() const { return m_borderStyle; }
    void setBorderStyle(TextBorderStyle style) { changeContent(m_borderStyle, style); }
    TextFieldViewMode clearButtonMode() const { return m_clearButtonMode; }
    void setClearButtonMode(TextFieldViewMode mode) { changeContent(m_clearButtonMode, mode); }
    bool clearsOnBeginEditing() const { return m_clearsOnBeginEditing; }
    void setClearsOnBeginEditing(bool clears) { m_clearsOnBeginEditing = clears; }
    ReturnKeyType returnKeyType() const { return m_returnKeyType; }
    void setReturnKeyType(ReturnKeyType type) { m_returnKeyType = type; }
    KeyboardType keyboardType() const { return m_keyboardType; }
    void setKeyboardType(KeyboardType type) { m_keyboardType = type; }
    TextAutocapitalizationType autocapitalizationType() const { return m_autocapitalization; }
    void setAutocapitalizationType(TextAutocapitalizationType type) { m_autocapitalization = type; }
    TextAutocorrectionType autocorrectionType() const { return m_autocorrection; }
    void setAutocorrectionType(TextAutocorrectionType type) { m_autocorrection = type; }
    bool isSecureTextEntry() const { return m_secure; }
    void setSecureTextEntry(bool secure) { changeContent(m_secure, secure); }
    // A view the keyboard shows in place of its keys (a picker), at the view's own height.
    const std::shared_ptr<View>& inputView() const { return m_inputView; }
    void setInputView(std::shared_ptr<View> view) { m_inputView = std::move(view); }
    // A view above the keyboard (a toolbar with a Done button); its height adds to the keyboard's.
    const std::shared_ptr<View>& inputAccessoryView() const { return m_inputAccessoryView; }
    void setInputAccessoryView(std::shared_ptr<View> view) { m_inputAccessoryView = std::move(view); }
    const std::shared_ptr<View>& leftView() const { return m_leftView; }
    void setLeftView(std::shared_ptr<View> view);
    TextFieldViewMode leftViewMode() const { return m_leftViewMode; }
    void setLeftViewMode(TextFieldViewMode mode) { changeContent(m_leftViewMode, mode); }

    bool isEditing() const { return m_editing; }
    // Where typing goes (the end of the text unless moved).
    TextRange selectedRange() const { return m_selectedRange; }
    void setSelectedRange(TextRange range);

    // The clear button's place in the field's bounds, when it shows now.
    std::optional<gfx::Rect> clearButtonRect() const;

    // What the keyboard sends.
    void insertText(std::string_view text);
    void deleteBackward();
    void pressReturn();
    // The clear button's action.
    void clear();

    bool canBecomeFirstResponder() const override { return isEnabled(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    std::optional<std::string> displayedText() const override;
    gfx::Size intrinsicContentSize() const override;
    // The line's baseline as the field draws it (centred) at its intrinsic height.
    double firstBaselineOffsetFromTop() const override;
    double lastBaselineOffsetFromBottom() const override;

protected:
    void didTapInside(const Touch& touch) override;

private:
    bool replace(TextRange range, const std::string& replacement);
    void textDidChange();

    std::weak_ptr<TextFieldDelegate> m_delegate;
    std::string m_text;
    std::string m_placeholder;
    std::optional<gfx::AttributedString> m_attributedPlaceholder;
    gfx::Font m_font;
    gfx::Color m_textColor = gfx::Color::black();
    std::shared_ptr<View> m_inputView;
    std::shared_ptr<View> m_inputAccessoryView;
    std::shared_ptr<View> m_leftView;
    TextRange m_selectedRange;
    gfx::TextAlignment m_alignment = gfx::TextAlignment::Natural;
    TextBorderStyle m_borderStyle = TextBorderStyle::None;
    TextFieldViewMode m_clearButtonMode = TextFieldViewMode::Never;
    TextFieldViewMode m_leftViewMode = TextFieldViewMode::Never;
    ReturnKeyType m_returnKeyType = ReturnKeyType::Default;
    KeyboardType m_keyboardType = KeyboardType::Default;
    TextAutocapitalizationType m_autocapitalization = TextAutocapitalizationType::Sentences;
    TextAutocorrectionType m_autocorrection = TextAutocorrectionType::Default;
    bool m_clearsOnBeginEditing = false;
    bool m_secure = false;
    bool m_editing = false;
};

// The byte offset of the start of the character before `offset` in UTF-8 text.
size_t previousCharacterOffset(std::string_view text, size_t offset);

} // namespace ui
