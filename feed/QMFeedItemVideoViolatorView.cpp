/*
 * Shows a single line of text in a label that fills the view, with an optional underline kept
 * aligned to it. The text lives only in the label, so reading it back asks the label itself.
 */
#include "feed/QMFeedItemVideoViolatorView.h"

#include "platform/ui/LayoutConstraint.h"
#include "util/CRVNAppFonts.h"

std::shared_ptr<QMFeedItemVideoViolatorView> QMFeedItemVideoViolatorView::create(const std::string& text)
{
    // The label is made in setupView(), so that call must come before the text is set; otherwise
    // the text would go to a null pointer.
    auto view = std::make_shared<QMFeedItemVideoViolatorView>();
    view->setupView();
    view->updateViewDataWithViolatorText(text);
    return view;
}

void QMFeedItemVideoViolatorView::setupView()
{
    m_violatorLabel = ui::Label::create();
    m_violatorLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_violatorLabel->setTextAlignment(gfx::TextAlignment::Center);
    m_violatorLabel->setTextColor(gfx::Color::white(1));
    if (auto font = CRVNAppFonts::showHeroViewViolator())
        m_violatorLabel->setFont(*font);
    addSubview(m_violatorLabel);
    const ui::LayoutConstraint::ViewMap views { { "title", m_violatorLabel } };
    // Pinned to all four edges without margins, so the label's text size also determines the
    // view's natural size.
    addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("V:|[title]|", 0, {}, views));
    addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("H:|[title]|", 0, {}, views));
}

void QMFeedItemVideoViolatorView::updateViewDataWithViolatorText(const std::string& text)
{
    m_violatorLabel->setText(text);
}

std::string QMFeedItemVideoViolatorView::violatorText() const
{
    return m_violatorLabel->text();
}

// The underline follows the label by frame, not by constraints, and is adjusted after the base
// class's pass. With the label at x 12 and 200 wide, the underline moves to x 12 and becomes 200
// wide.
void QMFeedItemVideoViolatorView::layoutSubviews()
{
    ui::View::layoutSubviews();
    if (m_underlineImage) {
        auto frame = m_underlineImage->frame();
        frame.origin.x = m_violatorLabel->frame().origin.x;
        frame.size.width = m_violatorLabel->frame().size.width;
        m_underlineImage->setFrame(frame);
    }
}
