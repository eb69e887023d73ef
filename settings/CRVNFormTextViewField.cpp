/*
 * Runs one text field whose text view shows either a grey placeholder or typed text, with the
 * view's tag recording which. The start of editing wipes a placeholder and marks the view as
 * holding text; addPlaceholder puts the placeholder back when it finds the text empty. m_isEmpty
 * is kept beside them because the text view's own text may be the placeholder. loadContent has to
 * run first, since the constraints need its views.
 */
#include "settings/CRVNFormTextViewField.h"

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Screen.h"
#include "settings/CRVNFormKeyboardToolbar.h"

namespace {

const gfx::Color kGrey = gfx::Color::rgb255(153, 153, 153);

} // namespace

std::shared_ptr<CRVNFormTextViewField> CRVNFormTextViewField::create()
{
    // A shared_ptr must own the field before loadContent, which calls shared_from_this for the
    // delegate and the Done handler.
    auto field = std::make_shared<CRVNFormTextViewField>();
    field->loadContent();
    field->setupConstraints();
    return field;
}

void CRVNFormTextViewField::loadContent()
{
    m_isEmpty = true;
    m_label = CRVNFormInputLabel::create();
    m_label->setText(std::string(kDefaultCaption));

    m_textView = ui::TextView::create();
    m_textView->setScrollEnabled(false);
    m_textView->setDelegate(std::static_pointer_cast<ui::TextViewDelegate>(std::static_pointer_cast<CRVNFormTextViewField>(shared_from_this())));
    m_textView->setTag(kPlaceholderTag);
    if (auto font = gfx::Font::fontWithName(kFontName, kFontSize))
        m_textView->setFont(*font);
    m_textView->setLineFragmentPadding(0);
    m_textView->setTextContainerInset({ 0, 0, 0, 0 });
    m_textView->setTranslatesAutoresizingMaskIntoConstraints(false);
    addDoneToolBarToKeyboard(*m_textView);

    m_line = ui::View::create();
    m_line->setBackgroundColor(kGrey);
    m_line->setTranslatesAutoresizingMaskIntoConstraints(false);

    addSubview(m_label);
    addSubview(m_textView);
    addSubview(m_line);
    addPlaceholder();
}

void CRVNFormTextViewField::setupConstraints()
{
    const ui::LayoutConstraint::ViewMap views { { "label", m_label }, { "textView", m_textView }, { "line", m_line } };
    // One physical pixel in points: at scale 2 the underline is 0.5 high, at scale 3 a third.
    const ui::LayoutConstraint::MetricMap metrics { { "textGap", kTextGap }, { "lineGap", kLineGap },
        { "pixel", 1.0 / ui::Screen::mainScreen().scale() } };
    for (const char* format : { "H:|[label]|", "H:|[textView]|", "H:|[line]|", "V:|[label]-textGap-[textView]-lineGap-[line(pixel)]|" })
        addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat(format, 0, metrics, views));
}

void CRVNFormTextViewField::setPlaceholder(std::string placeholder)
{
    m_placeholder = std::move(placeholder);
    addPlaceholder();
}

void CRVNFormTextViewField::addPlaceholder()
{
    // A placeholder on show counts as text here, so a second call changes nothing. The null check
    // covers a placeholder set before loadContent.
    if (!m_textView || m_textView->text() != "")
        return;
    m_textView->setTag(kPlaceholderTag);
    m_textView->setText(m_placeholder);
    m_isEmpty = true;
    m_textView->setTextColor(kGrey);
}

void CRVNFormTextViewField::clearField()
{
    m_isEmpty = true;
    m_textView->setText("");
    addPlaceholder();
}

void CRVNFormTextViewField::addDoneToolBarToKeyboard(ui::TextView& textView)
{
    // The field owns the text view, which holds this toolbar and its handler, so a strong capture
    // would keep the field alive for good.
    std::weak_ptr<CRVNFormTextViewField> weak = std::static_pointer_cast<CRVNFormTextViewField>(shared_from_this());
    textView.setInputAccessoryView(crvn_settings::formKeyboardToolbar({
        ui::BarButtonItem::systemItem(ui::BarButtonSystemItem::FlexibleSpace),
        std::make_shared<ui::BarButtonItem>("Done", ui::BarButtonItemStyle::Done,
            [weak](ui::BarButtonItem&) {
                if (auto self = weak.lock())
                    self->doneButtonClickedDismissKeyboard();
            }),
    }));
}

void CRVNFormTextViewField::doneButtonClickedDismissKeyboard()
{
    // Assumes text was typed; addPlaceholder turns this back to true when the view is empty.
    m_isEmpty = false;
    addPlaceholder();
    m_textView->resignFirstResponder();
}

bool CRVNFormTextViewField::resignFirstResponder()
{
    m_textView->resignFirstResponder();
    ui::View::resignFirstResponder();
    return true;
}

bool CRVNFormTextViewField::textViewShouldBeginEditing(ui::TextView& textView)
{
    // Testing the tag rather than the text keeps typed text that equals the placeholder from being
    // wiped.
    if (textView.tag() == kPlaceholderTag) {
        textView.setText("");
        textView.setTextColor(gfx::Color::black());
        textView.setTag(kTextTag);
    }
    if (auto delegate = m_delegate.lock())
        delegate->didFocus(*this);
    return true;
}

// Scans UTF-8 bytes, read as unsigned so that values from 0x80 up compare correctly. Each
// separator counts singly, so "a\r\nb" gives 2; a sequence cut off at the end is not counted.
size_t CRVNFormTextViewField::lineBreakCount(std::string_view text)
{
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x0A && c <= 0x0D) {
            ++count;
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
            ++count; // next line
            ++i;
        } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80
            && (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            ++count; // line and paragraph separators
            i += 2;
        }
    }
    return count;
}

bool CRVNFormTextViewField::textViewShouldChangeTextInRange(ui::TextView& textView, ui::TextRange range, const std::string& replacement)
{
    if (m_maxLinesAllowed == 0)
        return true;
    std::string candidate = textView.text();
    // Keeps replace from throwing on a start past the end: for "ab" and a range of length 1 at 5,
    // the start becomes 2 and the length 0.
    const size_t location = std::min(range.location, candidate.size());
    candidate.replace(location, std::min(range.length, candidate.size() - location), replacement);
    // At a limit of 3, two breaks pass and a third is refused. A negative limit is raised to 0 and
    // refuses every change; cast directly it would turn huge and allow them.
    return lineBreakCount(candidate) < static_cast<size_t>(std::max(m_maxLinesAllowed, 0));
}

void CRVNFormTextViewField::textViewDidChange(ui::TextView& textView)
{
    m_isEmpty = textView.text() == "";
    if (auto delegate = m_delegate.lock())
        delegate->didValueChange(textView.text(), *this);
}

void CRVNFormTextViewField::textViewDidEndEditing(ui::TextView& textView)
{
    addPlaceholder();
    textView.resignFirstResponder();
}
