/*
 * Turns stored text into a laid-out, scrollable and optionally editable view. Plain text and an
 * optional attributed version are held side by side, and attributedText() merges them into the one
 * string that the measuring and hit-testing methods lay out with layoutOptions(). Nothing is
 * cached between calls: each question about size, character or link builds a fresh layout for the
 * current width. Changes to text, font, alignment or insets end in updateContentSize(), which
 * gives the scroll view its content height. Typing is ignored until becomeFirstResponder() has set
 * the editing flag, and each edit then runs in order: ask the delegate, change the text, resize,
 * announce.
 */
#include "platform/ui/TextView.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Application.h"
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
    // A view destroyed in the middle of editing would otherwise leave the shared keyboard on
    // screen. The delegate is not told here.
    if (m_editing && isFirstResponder())
        Keyboard::sharedKeyboard().hide();
}

// The delegate is kept twice: here under its full type for the text callbacks, and in the base
// class as a plain scroll delegate. Both references are weak, so the caller must keep the delegate
// alive.
void TextView::setDelegate(std::weak_ptr<TextViewDelegate> delegate)
{
    m_textDelegate = delegate;
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
}

void TextView::setText(std::string text)
{
    setNeedsDisplay();
    m_text = std::move(text);
    // attributedText() prefers the attributed version, so leaving it in place would keep showing
    // the old text.
    m_attributedText.reset();
    m_selectedRange = { m_text.size(), 0 };
    updateContentSize();
}

gfx::AttributedString TextView::attributedText() const
{
    if (m_attributedText) {
        // The link look goes onto a copy, so the stored text keeps its own attributes and a later
        // change of tint or link attributes shows at the next call. Looping over the stored runs
        // also means that adding attributes cannot disturb the loop.
        gfx::AttributedString shown = *m_attributedText;
        const gfx::TextAttributes link = linkTextAttributes();
        for (const auto& run : m_attributedText->runs()) {
            if (run.attributes.customAttribute(NSLinkAttributeName))
                shown.addAttributes(link, run.range);
        }
        return shown;
    }
    gfx::TextAttributes attributes = gfx::TextAttributes::withFont(m_font, m_textColor);
    gfx::ParagraphStyle paragraph;
    paragraph.alignment = m_alignment;
    attributes.paragraphStyle = paragraph;
    return gfx::AttributedString(m_text, attributes);
}

void TextView::setAttributedText(std::optional<gfx::AttributedString> text)
{
    setNeedsDisplay();
    m_attributedText = std::move(text);
    // The plain copy must match the attributed string, because caret offsets, emptiness checks and
    // hit tests all use m_text. Passing no value empties the view.
    m_text = m_attributedText ? m_attributedText->string() : std::string();
    m_selectedRange = { m_text.size(), 0 };
    updateContentSize();
}

void TextView::setFont(gfx::Font font)
{
    setNeedsDisplay();
    m_font = std::move(font);
    updateContentSize();
}

void TextView::setTextAlignment(gfx::TextAlignment alignment)
{
    setNeedsDisplay();
    m_alignment = alignment;
    updateContentSize();
}

void TextView::setTextContainerInset(const gfx::EdgeInsets& insets)
{
    setNeedsDisplay();
    m_textContainerInset = insets;
    updateContentSize();
}

void TextView::setLineFragmentPadding(double padding)
{
    setNeedsDisplay();
    m_lineFragmentPadding = padding;
    updateContentSize();
}

void TextView::setEditable(bool editable)
{
    setNeedsDisplay();
    m_editable = editable;
    if (!editable && isFirstResponder())
        resignFirstResponder();
}

void TextView::setSelectedRange(TextRange range)
{
    setNeedsDisplay();
    // The location is clamped first so that the subtraction below cannot wrap around. With 10
    // bytes of text, {8, 5} becomes {8, 2} and {12, 3} becomes {10, 0}. insertText and
    // deleteBackward rely on this, since std::string throws for a start beyond its end.
    range.location = std::min(range.location, m_text.size());
    range.length = std::min(range.length, m_text.size() - range.location);
    m_selectedRange = range;
}

double TextView::textWidth(double viewWidth) const
{
    // A view 320 wide with the default insets and padding leaves 320 - 0 - 0 - 2 * 5 = 310 for
    // text. A view narrower than its margins gets 0 instead of a negative width.
    return std::max(0.0, viewWidth - m_textContainerInset.left - m_textContainerInset.right - 2 * m_lineFragmentPadding);
}

gfx::TextLayoutOptions TextView::layoutOptions(double width) const
{
    gfx::TextLayoutOptions options;
    options.width = textWidth(width);
    // The view's font, colour and alignment set what the text itself leaves open; a paragraph style
    // of the text (a centred attributed text) wins over the view's alignment.
    options.defaultAttributes.font = m_font;
    options.defaultAttributes.foregroundColor = m_textColor;
    gfx::ParagraphStyle paragraph;
    paragraph.alignment = m_alignment;
    options.defaultAttributes.paragraphStyle = paragraph;
    return options;
}

void TextView::updateContentSize()
{
    double width = bounds().width();
    gfx::Size text = m_text.empty() ? gfx::Size {} : gfx::TextLayout(attributedText(), layoutOptions(width)).size();
    // The content is exactly as wide as the view, so only the height follows the text. Empty text
    // gives just the insets, 16 with the defaults.
    setContentSize({ width, text.height + m_textContainerInset.top + m_textContainerInset.bottom });
    // A view that does not scroll grows with its text: a new height asks its layout again.
    if (!isScrollEnabled() && m_reportedIntrinsicHeight != intrinsicContentSize().height)
        invalidateIntrinsicContentSize();
}

gfx::Size TextView::intrinsicContentSize() const
{
    if (isScrollEnabled())
        return ScrollView::intrinsicContentSize();
    const double width = bounds().width();
    const double text = m_text.empty() ? 0 : gfx::TextLayout(attributedText(), layoutOptions(width)).size().height;
    // The font's line height is the minimum, so an empty view still has room for one line: a line
    // height of 15 with the default insets gives 31. sizeThatFits has no such minimum and answers
    // 16 there.
    const double height = std::max(text, m_font.lineHeight()) + m_textContainerInset.top + m_textContainerInset.bottom;
    m_reportedIntrinsicHeight = height;
    return { kNoIntrinsicMetric, height };
}

void TextView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    // The width may have changed since the last measurement, and with it the line breaks and the
    // content height.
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
    // The distance from the last baseline to the end of the text, plus the lower inset. A layout
    // 30 high with its last baseline at 26 and an inset of 8 gives 8 + 30 - 26 = 12.
    return layout.lines().empty() ? 0 : m_textContainerInset.bottom + layout.size().height - layout.lines().back().baseline;
}

gfx::TextAttributes TextView::linkTextAttributes() const
{
    if (m_linkTextAttributes)
        return *m_linkTextAttributes;
    gfx::TextAttributes attributes;
    attributes.foregroundColor = tintColor();
    return attributes;
}

std::optional<std::pair<std::string, TextRange>> TextView::linkAtPoint(gfx::Point point) const
{
    if (!m_attributedText || m_text.empty())
        return std::nullopt;
    const size_t index = characterIndexAtPoint(point);
    // The index is that of the nearest character, so a point in the blank space beside or below
    // the text also gets one. Only a point inside that character's box counts as a hit.
    if (index >= m_text.size() || !rectForCharacterAtIndex(index).contains(point))
        return std::nullopt;
    // The link's range: the neighbouring runs that carry the same URL (other attributes may split it).
    const auto& runs = m_attributedText->runs();
    const auto urlOf = [&](size_t i) -> const nlohmann::json* { return runs[i].attributes.customAttribute(NSLinkAttributeName); };
    size_t hit = 0;
    while (hit < runs.size() && !runs[hit].range.contains(index))
        ++hit;
    if (hit == runs.size() || !urlOf(hit) || !urlOf(hit)->is_string())
        return std::nullopt;
    const nlohmann::json url = *urlOf(hit);
    // Widens the hit in both directions while the URL stays equal. With runs 0-5 plain, 5-9 and
    // 9-12 both linked to one URL, a tap at 10 hits the third run, first moves back to the second,
    // and the range is {5, 7}.
    size_t first = hit, last = hit;
    while (first > 0 && urlOf(first - 1) && *urlOf(first - 1) == url)
        --first;
    while (last + 1 < runs.size() && urlOf(last + 1) && *urlOf(last + 1) == url)
        ++last;
    const size_t start = runs[first].range.location;
    return std::pair { url.get<std::string>(), TextRange { start, runs[last].range.end() - start } };
}

size_t TextView::characterIndexAtPoint(gfx::Point point) const
{
    if (m_text.empty())
        return 0;
    gfx::TextLayout layout(attributedText(), layoutOptions(bounds().width()));
    // Moves the point from view to layout coordinates; rectForCharacterAtIndex adds the same
    // offsets back. With the defaults, (25, 30) becomes (20, 22).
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
    // A repeated call succeeds without asking the delegate or announcing again, which lets
    // touchesEnded call this for every tap.
    if (isFirstResponder())
        return true;
    if (!canBecomeFirstResponder())
        return false;
    auto delegate = m_textDelegate.lock();
    if (delegate && !delegate->textViewShouldBeginEditing(*this))
        return false;
    if (!ScrollView::becomeFirstResponder())
        return false;
    // Set before the delegate hears of it, so text inserted from textViewDidBeginEditing is
    // accepted.
    m_editing = true;
    Keyboard::sharedKeyboard().show(nullptr, m_inputAccessoryView, window());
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
    // The delegate can refuse, and then nothing has changed yet: the keyboard stays and editing
    // goes on.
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
        // This is also true when the view is already editing, so a further tap just moves the
        // caret.
        if (becomeFirstResponder())
            setSelectedRange({ characterIndexAtPoint(touches.front()->locationInView(this)), 0 });
        return;
    }
    // A tap on a link of a read-only view opens it, when the delegate agrees.
    if (!m_editable && !touches.empty() && touches.front()->phase() == TouchPhase::Ended) {
        if (auto link = linkAtPoint(touches.front()->locationInView(this))) {
            auto delegate = m_textDelegate.lock();
            if (!delegate || delegate->textViewShouldInteractWithURL(*this, link->first, link->second))
                Application::sharedApplication().openURL(link->first);
            // The tap is used up even when the delegate declines the URL. A tap that misses every
            // link goes on to the scroll view.
            return;
        }
    }
    ScrollView::touchesEnded(touches);
}

void TextView::textDidChange(bool byUser)
{
    // The size is updated first, so the delegate and observers already see the new content height.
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
    setNeedsDisplay();
    // The attributed string no longer matches once the text is edited, so typing turns the whole
    // text plain, in the view's font and colour.
    m_attributedText.reset();
    m_text.replace(m_selectedRange.location, m_selectedRange.length, replacement);
    // The caret lands after the inserted bytes. Replacing {1, 3} of "hello" with "a" gives "hao"
    // and the caret at 2.
    m_selectedRange = { m_selectedRange.location + replacement.size(), 0 };
    textDidChange(true);
}

void TextView::deleteBackward()
{
    if (!m_editing)
        return;
    TextRange range = m_selectedRange;
    if (range.length == 0) {
        // Without a selection, the whole character before the caret goes, however many bytes it
        // has. In "aé" with the caret at 3, the start is 1 and the range {1, 2}. At the start of
        // the text there is nothing to delete, and the delegate is not asked.
        size_t start = previousCharacterOffset(m_text, range.location);
        if (start == range.location)
            return;
        range = { start, range.location - start };
    }
    if (auto delegate = m_textDelegate.lock(); delegate && !delegate->textViewShouldChangeTextInRange(*this, range, {}))
        return;
    setNeedsDisplay();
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
