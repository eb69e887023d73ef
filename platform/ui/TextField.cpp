/*
 * Holds the text, selection and editing state of a one-line input and reports changes to a
 * delegate, to control events and to the notification center. Becoming first responder starts
 * editing and shows the keyboard; resigning ends it and hides the keyboard. Typing and deleting
 * work only while editing and meet in replace(), where the delegate can refuse. Offsets and ranges
 * count bytes of UTF-8 text, not characters.
 */
#include "platform/ui/TextField.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Keyboard.h"

#include <algorithm>

namespace ui {

// Finds where the character before `offset` begins, so that deleting never splits a UTF-8
// sequence. In "aé" (bytes 61 C3 A9) offset 3 first lands on A9, a continuation byte, and steps
// back to 1. An offset past the end counts as the end; 0 stays 0, which deleteBackward() takes as
// nothing to delete.
size_t previousCharacterOffset(std::string_view text, size_t offset)
{
    offset = std::min(offset, text.size());
    if (offset == 0)
        return 0;
    size_t i = offset - 1;
    // Step back over continuation bytes (10xxxxxx) to the character's first byte.
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
        --i;
    return i;
}

TextField::TextField() : TextField(gfx::Rect {}) {}

TextField::TextField(const gfx::Rect& frame) : Control(frame), m_font(gfx::Font::systemFontOfSize(17))
{
    setOpaque(false);
}

TextField::~TextField()
{
    // A field that goes away while editing takes the keyboard with it.
    if (m_editing && isFirstResponder())
        Keyboard::sharedKeyboard().hide();
}

void TextField::setText(std::string text)
{
    // Text set from code puts the caret at the end and does not call textDidChange(), so no change
    // is reported, unlike text that is typed.
    setNeedsDisplay();
    m_text = std::move(text);
    m_selectedRange = { m_text.size(), 0 };
}

void TextField::setPlaceholder(std::string placeholder)
{
    setNeedsDisplay();
    m_placeholder = std::move(placeholder);
    // The setter called last wins: a plain placeholder drops the attributed one, while
    // setAttributedPlaceholder() copies its string here, so that measuring and displayedText() can
    // rely on m_placeholder alone.
    m_attributedPlaceholder.reset();
}

gfx::AttributedString TextField::attributedPlaceholder() const
{
    if (m_attributedPlaceholder)
        return *m_attributedPlaceholder;
    // Built on each call, so it follows the field's current font.
    return gfx::AttributedString(m_placeholder, gfx::TextAttributes::withFont(m_font, gfx::Color::rgb255(199, 199, 205)));
}

void TextField::setAttributedPlaceholder(std::optional<gfx::AttributedString> placeholder)
{
    setNeedsDisplay();
    m_attributedPlaceholder = std::move(placeholder);
    m_placeholder = m_attributedPlaceholder ? m_attributedPlaceholder->string() : std::string();
}

void TextField::setLeftView(std::shared_ptr<View> view)
{
    setNeedsDisplay();
    // The old view has to go first, or it would stay behind as a subview. Passing null just
    // removes it.
    if (m_leftView)
        m_leftView->removeFromSuperview();
    m_leftView = std::move(view);
    if (m_leftView)
        addSubview(m_leftView);
}

void TextField::setSelectedRange(TextRange range)
{
    setNeedsDisplay();
    // The location is clamped first, so the subtraction below cannot wrap around. For a text of 5
    // bytes, {3, 10} becomes {3, 2} and {9, 1} becomes {5, 0}.
    range.location = std::min(range.location, m_text.size());
    range.length = std::min(range.length, m_text.size() - range.location);
    m_selectedRange = range;
}

std::optional<gfx::Rect> TextField::clearButtonRect() const
{
    bool shows = false;
    switch (m_clearButtonMode) {
    case TextFieldViewMode::Never:
        break;
    case TextFieldViewMode::WhileEditing:
        shows = m_editing;
        break;
    case TextFieldViewMode::UnlessEditing:
        shows = !m_editing;
        break;
    case TextFieldViewMode::Always:
        shows = true;
        break;
    }
    // With no text there is nothing to clear, so the button stays away even in the Always mode.
    if (!shows || m_text.empty())
        return {};
    gfx::Rect b = bounds();
    return gfx::Rect { b.maxX() - kClearButtonWidth - 5, b.y() + (b.height() - kClearButtonWidth) / 2, kClearButtonWidth, kClearButtonWidth };
}

bool TextField::becomeFirstResponder()
{
    // A field that already has focus succeeds without asking the delegate or announcing anything
    // again.
    if (isFirstResponder())
        return true;
    if (!canBecomeFirstResponder())
        return false;
    auto delegate = m_delegate.lock();
    if (delegate && !delegate->textFieldShouldBeginEditing(*this))
        return false;
    if (!Control::becomeFirstResponder())
        return false;
    setNeedsDisplay();
    // Set before the keyboard and the callbacks, so that text inserted from one of them is
    // accepted. Observers hear in a fixed order: delegate, control event, notification.
    m_editing = true;
    if (m_clearsOnBeginEditing)
        setText({});
    m_selectedRange = { m_text.size(), 0 };
    Keyboard::sharedKeyboard().show(m_inputView, m_inputAccessoryView, window());
    if (delegate)
        delegate->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(ControlEventEditingDidBegin);
    fnd::NotificationCenter::defaultCenter().postNotificationName(UITextFieldTextDidBeginEditingNotification, this);
    return true;
}

bool TextField::resignFirstResponder()
{
    if (!isFirstResponder())
        return true;
    auto delegate = m_delegate.lock();
    // The delegate can keep the field in editing; the answer is then false and the keyboard stays
    // up.
    if (delegate && !delegate->textFieldShouldEndEditing(*this))
        return false;
    if (!Control::resignFirstResponder())
        return false;
    setNeedsDisplay();
    m_editing = false;
    Keyboard::sharedKeyboard().hide();
    if (delegate)
        delegate->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(ControlEventEditingDidEnd);
    fnd::NotificationCenter::defaultCenter().postNotificationName(UITextFieldTextDidEndEditingNotification, this);
    return true;
}

void TextField::didTapInside(const Touch& touch)
{
    // The clear button is tried first, since it lies inside the field. The local `clear` hides the
    // method of that name, hence `this->`.
    if (auto clear = clearButtonRect(); clear && clear->contains(touch.locationInView(this))) {
        this->clear();
        return;
    }
    becomeFirstResponder();
}

bool TextField::replace(TextRange range, const std::string& replacement)
{
    if (auto delegate = m_delegate.lock(); delegate && !delegate->textFieldShouldChangeCharactersInRange(*this, range, replacement))
        return false;
    setNeedsDisplay();
    // The range must start within the text, as std::string::replace throws past the end. The caret
    // lands after the new text: "xy" put into "abcd" at {2, 0} gives "abxycd" with the caret at 4.
    m_text.replace(range.location, range.length, replacement);
    m_selectedRange = { range.location + replacement.size(), 0 };
    textDidChange();
    return true;
}

void TextField::textDidChange()
{
    sendActionsForControlEvents(ControlEventEditingChanged);
    fnd::NotificationCenter::defaultCenter().postNotificationName(UITextFieldTextDidChangeNotification, this);
}

void TextField::insertText(std::string_view text)
{
    if (!m_editing)
        return;
    replace(m_selectedRange, std::string(text));
}

void TextField::deleteBackward()
{
    if (!m_editing)
        return;
    TextRange range = m_selectedRange;
    // A selection is deleted as it is; a bare caret takes the whole character before it. In "aé"
    // with the caret at 3 the range becomes {1, 2}. At the start of the text the delegate is not
    // asked.
    if (range.length == 0) {
        size_t start = previousCharacterOffset(m_text, range.location);
        if (start == range.location)
            return;
        range = { start, range.location - start };
    }
    replace(range, {});
}

void TextField::pressReturn()
{
    if (!m_editing)
        return;
    auto delegate = m_delegate.lock();
    if (delegate && !delegate->textFieldShouldReturn(*this))
        return;
    // Sends the event only; the field keeps focus unless a handler resigns it.
    sendActionsForControlEvents(ControlEventEditingDidEndOnExit);
}

void TextField::clear()
{
    if (auto delegate = m_delegate.lock(); delegate && !delegate->textFieldShouldClear(*this))
        return;
    if (!m_editing)
        becomeFirstResponder();
    // A text that is already empty is not reported as a change.
    if (m_text.empty())
        return;
    m_text.clear();
    m_selectedRange = {};
    textDidChange();
}

std::optional<std::string> TextField::displayedText() const
{
    // A secure field shows only asterisks, so "abc" reads as "***" here. The placeholder is never
    // masked.
    if (!m_text.empty())
        return m_secure ? std::string(m_text.size(), '*') : m_text;
    if (!m_placeholder.empty())
        return m_placeholder;
    return {};
}

gfx::Size TextField::intrinsicContentSize() const
{
    // An empty field is sized by its placeholder. Text 20 high gives 28 and is raised to the
    // minimum of 30; text 25 high gives 33.
    gfx::Size size = gfx::TextLayout::sizeOfText(m_text.empty() ? m_placeholder : m_text, m_font);
    return { size.width + 14, std::max(size.height + 8, 30.0) };
}

double TextField::firstBaselineOffsetFromTop() const
{
    // One line of the field's font, centred in the intrinsic height.
    gfx::TextAttributes attributes;
    attributes.font = m_font;
    gfx::TextLayout layout(gfx::AttributedString(m_text.empty() ? m_placeholder : m_text, attributes));
    const double height = layout.size().height;
    const double baseline = layout.lines().empty() ? m_font.ascender() : layout.lines().front().baseline;
    return (intrinsicContentSize().height - height) / 2 + baseline;
}

double TextField::lastBaselineOffsetFromBottom() const
{
    return intrinsicContentSize().height - firstBaselineOffsetFromTop();
}

} // namespace ui
