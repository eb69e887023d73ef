#include "platform/ui/TextView.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Keyboard.h"

#include <algorithm>

namespace ui {

TextView::TextView() : TextView(gfx::Rect {}) {}

TextView::TextView(const gfx::Rect& frame) : ScrollView(frame), m_font(gfx::Font::systemFontOfSize(12))
{
    setBackgroundColor(gfx::Color::whiteColor());
}

TextView::~TextView()
{
    if (m_editing && isFirstResponder())
        Keyboard::sharedKeyboard().hide();
}

void TextView::setDelegate(std::weak_ptr<TextViewDelegate> delegate)
{
    m_textDelegate = delegate;
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
}

void TextView::setText(std::string text)
{
    m_text = std::move(text);
    m_attributedText.reset();
    m_selectedRange = { m_text.size(), 0 };
    updateContentSize();
}

gfx::AttributedString TextView::attributedText() const
{
    if (m_attributedText)
        return *m_attributedText;
    gfx::TextAttributes attributes = gfx::TextAttributes::withFont(m_font, m_textColor);
    gfx::ParagraphStyle paragraph;
    paragraph.alignment = m_alignment;
    attributes.paragraphStyle = paragraph;
    return gfx::AttributedString(m_text, attributes);
}

void TextView::setAttributedText(std::optional<gfx::AttributedString> text)
{
    m_attributedText = std::move(text);
    m_text = m_attributedText ? m_attributedText->string() : std::string();
    m_selectedRange = { m_text.size(), 0 };
    updateContentSize();
}

void TextView::setFont(gfx::Font font)
{
    m_font = std::move(font);
    updateContentSize();
}

void TextView::setTextAlignment(gfx::TextAlignment alignment)
{
    m_alignment = alignment;
    updateContentSize();
}

void TextView::setTextContainerInset(const gfx::EdgeInsets& insets)
{
    m_textContainerInset = insets;
    updateContentSize();
}

void TextView::setLineFragmentPadding(double padding)
{
    m_lineFragmentPadding = padding;
    updateContentSize();
}

void TextView::setEditable(bool editable)
{
    m_editable = editable;
    if (!editable && isFirstResponder())
        resignFirstResponder();
}

void TextView::setSelectedRange(TextRange range)
{
    range.location = std::min(range.location, m_text.size());
    range.length = std::min(range.length, m_text.size() - range.location);
    m_selectedRange = range;
}

double TextView::textWidth(double viewWidth) const
{
    return std::max(0.0, viewWidth - m_textContainerInset.left - m_textContainerInset.right - 2 * m_lineFragmentPadding);
}

gfx::TextLayoutOptions TextView::layoutOptions(double width) const
{
    gfx::TextLayoutOptions options;
    options.width = textWidth(width);
    return options;
}

void TextView::updateContentSize()
{
    double width = bounds().width();
    gfx::Size text = m_text.empty() ? gfx::Size {} : gfx::TextLayout(attributedText(), layoutOptions(width)).size();
    setContentSize({ width, text.height + m_textContainerInset.top + m_textContainerInset.bottom });
}

void TextView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    updateContentSize();
}

gfx::Size TextView::sizeThatFits(gfx::Size size) const
{
    gfx::Size text = m_text.empty() ? gfx::Size {} : gfx::TextLayout(attributedText(), layoutOptions(size.width)).size();
    return { size.width, text.height + m_textContainerInset.top + m_textContainerInset.bottom };
}

double TextView::firstBaselineOffsetFromTop() const
{
    if (m_text.empty())
        return 0;
    gfx::TextLayout layout(attributedText(), layoutOptions(bounds().width()));
    return layout.lines().empty() ? 0 : m_textContainerInset.top + layout.lines().front().baseline;
}

double TextView::lastBaselineOffsetFromBottom() const
{
    if (m_text.empty())
        return 0;
    gfx::TextLayout layout(attributedText(), layoutOptions(bounds().width()));
    return layout.lines().empty() ? 0 : m_textContainerInset.bottom + layout.size().height - layout.lines().back().baseline;
}

size_t TextView::characterIndexAtPoint(gfx::Point point) const
{
    if (m_text.empty())
        return 0;
    gfx::TextLayout layout(attributedText(), layoutOptions(bounds().width()));
    return layout.characterIndexAtPoint({ point.x - m_textContainerInset.left - m_lineFragmentPadding, point.y - m_textContainerInset.top });
}

gfx::Rect TextView::rectForCharacterAtIndex(size_t index) const
{
    if (m_text.empty())
        return {};
    gfx::TextLayout layout(attributedText(), layoutOptions(bounds().width()));
    gfx::Rect rect = layout.boundingRectForCharacterAtIndex(index);
    return rect.offsetBy(m_textContainerInset.left + m_lineFragmentPadding, m_textContainerInset.top);
}

bool TextView::becomeFirstResponder()
{
    if (isFirstResponder())
        return true;
    if (!canBecomeFirstResponder())
        return false;
    auto delegate = m_textDelegate.lock();
    if (delegate && !delegate->textViewShouldBeginEditing(*this))
        return false;
    if (!ScrollView::becomeFirstResponder())
        return false;
    m_editing = true;
    Keyboard::sharedKeyboard().show(m_inputAccessoryView ? m_inputAccessoryView->bounds().height() : 0);
    if (delegate)
        delegate->textViewDidBeginEditing(*this);
    fnd::NotificationCenter::defaultCenter().postNotificationName(UITextViewTextDidBeginEditingNotification, this);
    return true;
}

bool TextView::resignFirstResponder()
{
    if (!isFirstResponder())
        return true;
    auto delegate = m_textDelegate.lock();
    if (delegate && !delegate->textViewShouldEndEditing(*this))
        return false;
    if (!ScrollView::resignFirstResponder())
        return false;
    m_editing = false;
    Keyboard::sharedKeyboard().hide();
    if (delegate)
        delegate->textViewDidEndEditing(*this);
    fnd::NotificationCenter::defaultCenter().postNotificationName(UITextViewTextDidEndEditingNotification, this);
    return true;
}

void TextView::touchesEnded(const TouchSet& touches)
{
    // A tap on an editable view starts editing, with the caret at the tapped character.
    if (m_editable && !touches.empty() && touches.front()->phase() == TouchPhase::Ended) {
        if (becomeFirstResponder())
            setSelectedRange({ characterIndexAtPoint(touches.front()->locationInView(this)), 0 });
        return;
    }
    ScrollView::touchesEnded(touches);
}

void TextView::textDidChange(bool byUser)
{
    updateContentSize();
    if (!byUser)
        return;
    if (auto delegate = m_textDelegate.lock())
        delegate->textViewDidChange(*this);
    fnd::NotificationCenter::defaultCenter().postNotificationName(UITextViewTextDidChangeNotification, this);
}

void TextView::insertText(std::string_view text)
{
    if (!m_editing)
        return;
    std::string replacement(text);
    if (auto delegate = m_textDelegate.lock(); delegate && !delegate->textViewShouldChangeTextInRange(*this, m_selectedRange, replacement))
        return;
    m_attributedText.reset();
    m_text.replace(m_selectedRange.location, m_selectedRange.length, replacement);
    m_selectedRange = { m_selectedRange.location + replacement.size(), 0 };
    textDidChange(true);
}

void TextView::deleteBackward()
{
    if (!m_editing)
        return;
    TextRange range = m_selectedRange;
    if (range.length == 0) {
        size_t start = previousCharacterOffset(m_text, range.location);
        if (start == range.location)
            return;
        range = { start, range.location - start };
    }
    if (auto delegate = m_textDelegate.lock(); delegate && !delegate->textViewShouldChangeTextInRange(*this, range, {}))
        return;
    m_attributedText.reset();
    m_text.erase(range.location, range.length);
    m_selectedRange = { range.location, 0 };
    textDidChange(true);
}

std::optional<std::string> TextView::displayedText() const
{
    if (m_text.empty())
        return {};
    return m_text;
}

} // namespace ui
