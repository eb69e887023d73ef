/*
 * Lays out the feedback form in one scrolling column and keeps its send button in step with the
 * fields. loadContent must come first, then setupConstraints and setFormData, which use the views
 * it creates. Field changes decide whether send is enabled; a tap passes the values to the
 * delegate, which later answers with clearForm and presentFeedback, or with reactivateForm. The
 * last focused field is remembered so that keyboard notifications and typing can scroll it into
 * view.
 */
#include "settings/CRVNSettingsFeedbackView.h"

#include "platform/graphics/Color.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/LayoutConstraint.h"
#include "settings/CRVNSettingsSupportClient.h"

std::shared_ptr<CRVNSettingsFeedbackView> CRVNSettingsFeedbackView::create()
{
    return std::make_shared<CRVNSettingsFeedbackView>();
}

CRVNSettingsFeedbackView::~CRVNSettingsFeedbackView() = default; // the tokens stop the keyboard observers

void CRVNSettingsFeedbackView::loadContent()
{
    registerForKeyboardNotifications();
    auto self = std::static_pointer_cast<CRVNSettingsFeedbackView>(shared_from_this());

    m_feedbackCopyWrites = CRVNFeedbackCopyWrites::create();
    m_feedbackCopyWrites->setDelegate(std::static_pointer_cast<CRVNFeedbackCopyWritesDelegate>(self));

    m_scrollContainer = ui::View::create();
    m_scrollView = ui::ScrollView::create();
    m_scrollView->setAlwaysBounceVertical(true);

    m_typeOfFeedbackField = CRVNFormOptionField::create();
    m_typeOfFeedbackField->label()->setText(std::string(kIssueCaption));
    m_typeOfFeedbackField->setPlaceholder(std::string(kIssuePlaceholder));
    m_typeOfFeedbackField->setDelegate(std::static_pointer_cast<FormFieldDelegate>(self));
    m_typeOfFeedbackField->dropdownView()->setAccessibilityIdentifier(std::string(kIssueIdentifier));

    m_emailField = CRVNFormTextViewField::create();
    m_emailField->label()->setText(std::string(kEmailCaption));
    m_emailField->setDelegate(std::static_pointer_cast<FormFieldDelegate>(self));
    m_emailField->setPlaceholder(std::string(kEmailPlaceholder));
    m_emailField->setMaxLinesAllowed(1);
    m_emailField->textView()->setAccessibilityIdentifier(std::string(kEmailIdentifier));

    m_feedbackTextViewField = CRVNFormTextViewField::create();
    m_feedbackTextViewField->setDelegate(std::static_pointer_cast<FormFieldDelegate>(self));
    m_feedbackTextViewField->label()->setText(std::string(kFeedbackCaption));
    m_feedbackTextViewField->setPlaceholder(std::string(kFeedbackPlaceholder));
    m_feedbackTextViewField->textView()->setAccessibilityIdentifier(std::string(kFeedbackIdentifier));

    m_sendFeedbackButton = ui::Button::buttonWithType(ui::ButtonType::Custom);
    // Off at the start, since the fields are empty; didValueChange turns it on when all three have
    // content.
    m_sendFeedbackButton->setEnabled(false);
    m_sendFeedbackButton->setTitle(std::string(kSendTitle), ui::ControlStateNormal);
    m_sendFeedbackButton->setTitleColor(gfx::Color::rgb255(9, 183, 194), ui::ControlStateNormal);
    m_sendFeedbackButton->setTitleColor(gfx::Color::rgb255(153, 153, 153), ui::ControlStateDisabled);
    m_sendFeedbackButton->setAccessibilityIdentifier(std::string(kSendIdentifier));
    // The form owns the button and the button owns this action, so a strong capture would keep the
    // form alive through a cycle.
    std::weak_ptr<CRVNSettingsFeedbackView> weak = self;
    m_sendFeedbackButton->addTarget([weak](ui::Control&) {
        if (auto view = weak.lock())
            view->sendFeedbackButtonDidClick();
    }, ui::ControlEventTouchUpInside);

    addSubview(m_scrollView);
    m_scrollView->addSubview(m_scrollContainer);
    // The order here sets which view lies on top, later ones above earlier ones, so the issue
    // field is uppermost. The order down the column comes from setupConstraints instead.
    for (const std::shared_ptr<ui::View>& part : std::initializer_list<std::shared_ptr<ui::View>> {
             m_feedbackTextViewField, m_sendFeedbackButton, m_emailField, m_feedbackCopyWrites, m_typeOfFeedbackField })
        m_scrollContainer->addSubview(part);
    // Switched off for every view placed by setupConstraints; otherwise the constraints derived
    // from their autoresizing masks would conflict with the ones added there.
    for (const std::shared_ptr<ui::View>& view : std::initializer_list<std::shared_ptr<ui::View>> { m_scrollView, m_scrollContainer,
             m_feedbackCopyWrites, m_typeOfFeedbackField, m_emailField, m_feedbackTextViewField, m_sendFeedbackButton })
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
}

// Requires loadContent to have run, so that the views named in the formats exist and share the
// ancestors the constraints are added to.
void CRVNSettingsFeedbackView::setupConstraints()
{
    const ui::LayoutConstraint::MetricMap metrics { { "gap", kMargin } };
    const ui::LayoutConstraint::ViewMap outer { { "scrollView", m_scrollView } };
    for (const char* format : { "H:|[scrollView]|", "V:|[scrollView]|" })
        addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat(format, 0, metrics, outer));

    // The column: 30 points in from the form's sides; its top and bottom are the scroll view's
    // content edges, so its height is the scrolling height.
    auto self = shared_from_this();
    // The sides are tied to the form and not to the scroll view's content, which fixes the
    // column's width: a form 320 wide gives 320 - 30 - 30 = 260.
    addConstraint(ui::LayoutConstraint::constraintWithItem(m_scrollContainer, ui::LayoutAttribute::Left, ui::LayoutRelation::Equal, self,
        ui::LayoutAttribute::Left, 1, kMargin));
    addConstraint(ui::LayoutConstraint::constraintWithItem(m_scrollContainer, ui::LayoutAttribute::Right, ui::LayoutRelation::Equal, self,
        ui::LayoutAttribute::Right, 1, -kMargin));
    m_scrollView->addConstraint(ui::LayoutConstraint::constraintWithItem(m_scrollContainer, ui::LayoutAttribute::Top,
        ui::LayoutRelation::Equal, m_scrollView, ui::LayoutAttribute::Top, 1, 0));
    m_scrollView->addConstraint(ui::LayoutConstraint::constraintWithItem(m_scrollContainer, ui::LayoutAttribute::Bottom,
        ui::LayoutRelation::Equal, m_scrollView, ui::LayoutAttribute::Bottom, 1, 0));

    const ui::LayoutConstraint::ViewMap column { { "feedbackCRVNFeedbackCopyWrites", m_feedbackCopyWrites },
        { "typeOfFeedbackCRVNFormOptionField", m_typeOfFeedbackField }, { "emailCRVNFormTextViewField", m_emailField },
        { "feedbackTextViewField", m_feedbackTextViewField }, { "sendFeedbackButton", m_sendFeedbackButton } };
    for (const auto& [name, view] : column)
        m_scrollContainer->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("H:|[" + name + "]|", 0, metrics, column));
    // Ties the column's top to its bottom without a break, with one gap between neighbours and one
    // below the button. The column's height, and with it the scrolling height, is therefore the
    // sum of its parts, and a growing text field lengthens it.
    m_scrollContainer->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat(
        "V:|[feedbackCRVNFeedbackCopyWrites]-gap-[typeOfFeedbackCRVNFormOptionField]-gap-[emailCRVNFormTextViewField]-gap-"
        "[feedbackTextViewField]-gap-[sendFeedbackButton]-gap-|",
        0, metrics, column));
}

// Replaces all options of the issue field at once, so it can be called again with a newer
// document.
void CRVNSettingsFeedbackView::setFormData(const nlohmann::json& formData)
{
    std::map<std::string, std::string> options;
    // A later option with the same label replaces the earlier.
    for (const auto& type : CRVNSettingsSupportClient::issueTypes({ { "feedback", { { "form", formData } } } }))
        options[type.text] = type.value;
    m_typeOfFeedbackField->setOptions(std::move(options));
    m_formData = formData;
}

void CRVNSettingsFeedbackView::sendFeedbackButtonDidClick()
{
    dismissKeyboard();
    // Without a delegate the tap only closes the keyboard: no alert is prepared and the button
    // stays as it was.
    auto delegate = m_delegate.lock();
    if (!delegate)
        return;
    // Only prepared here; it appears when the delegate calls presentFeedback after the ticket was
    // created. Each send replaces the alert of the one before.
    m_feedbackAlertView = ui::AlertView::create("", std::string(kThankYouMessage), {}, std::string(kThankYouButton));
    // Off before the values are handed over, so that a second tap does not send the same form
    // again. reactivateForm or a change in a field can turn it on again.
    m_sendFeedbackButton->setEnabled(false);
    delegate->submitFormWithData({ { "typeOfFeedback", m_typeOfFeedbackField->selectedOption() },
        { "feedback", m_feedbackTextViewField->textView()->text() }, { "email", m_emailField->textView()->text() } });
}

// Shows nothing if no send has prepared an alert yet.
void CRVNSettingsFeedbackView::presentFeedback()
{
    if (m_feedbackAlertView)
        m_feedbackAlertView->show();
}

void CRVNSettingsFeedbackView::clearForm()
{
    m_typeOfFeedbackField->clearField();
    m_emailField->clearField();
    m_feedbackTextViewField->clearField();
    // Set explicitly after the fields are emptied, so the result does not depend on whether
    // clearing a field reports a change.
    m_sendFeedbackButton->setEnabled(false);
}

void CRVNSettingsFeedbackView::reactivateForm()
{
    // Checks the fields again instead of simply enabling the button, as their contents may have
    // changed since the send.
    m_sendFeedbackButton->setEnabled(fieldsAreValid());
}

bool CRVNSettingsFeedbackView::fieldsAreValid() const
{
    // Tests only that each field has content, not its form: an email of "abc" counts as filled in.
    return !m_typeOfFeedbackField->isEmpty() && !m_emailField->isEmpty() && !m_feedbackTextViewField->isEmpty();
}

// Asks all three fields, so it need not know which of them has the keyboard.
void CRVNSettingsFeedbackView::dismissKeyboard()
{
    m_typeOfFeedbackField->resignFirstResponder();
    m_feedbackTextViewField->resignFirstResponder();
    m_emailField->resignFirstResponder();
}

void CRVNSettingsFeedbackView::registerForKeyboardNotifications()
{
    // The notification center keeps the blocks for as long as the tokens live, and the form owns
    // the tokens. A strong capture would keep the form from being destroyed, and its observers
    // would never stop.
    std::weak_ptr<CRVNSettingsFeedbackView> weak = std::static_pointer_cast<CRVNSettingsFeedbackView>(shared_from_this());
    auto& center = fnd::NotificationCenter::defaultCenter();
    m_keyboardShown = center.addObserverForName(ui::UIKeyboardDidShowNotification, [weak](const fnd::Notification& notification) {
        if (auto self = weak.lock())
            self->keyboardWasShown(notification);
    });
    m_keyboardHidden = center.addObserverForName(ui::UIKeyboardWillHideNotification, [weak](const fnd::Notification& notification) {
        if (auto self = weak.lock())
            self->keyboardWillBeHidden(notification);
    });
}

void CRVNSettingsFeedbackView::narrowContent()
{
    // A content width of 1 is narrower than the scroll view, so the scrolling that follows cannot
    // move the form sideways. The height is kept, as vertical scrolling depends on it.
    m_scrollView->setContentSize({ 1, m_scrollView->contentSize().height });
}

void CRVNSettingsFeedbackView::keyboardWasShown(const fnd::Notification& notification)
{
    // Only the keyboard's height is taken from its frame. Missing user info or an unreadable
    // rectangle gives a height of 0, and so no bottom inset.
    const auto begin = notification.userInfo.is_object()
        ? ui::Keyboard::rectFromValue(notification.userInfo.value(std::string(ui::UIKeyboardFrameBeginUserInfoKey), nlohmann::json()))
        : std::nullopt;
    const double keyboardHeight = begin ? begin->height() : 0;
    gfx::EdgeInsets insets = m_scrollView->contentInset();
    // The bottom inset lets the column scroll clear of the keyboard, while the top inset set from
    // outside is kept. With a top of 64 and a keyboard 216 high the result is 64 at the top, 216
    // at the bottom and 0 at the sides.
    insets = { insets.top, 0, keyboardHeight, 0 };
    m_scrollView->setContentInset(insets);
    m_scrollView->setScrollIndicatorInsets(insets);
    if (m_focusField) {
        narrowContent();
        gfx::Rect frame = m_focusField->frame();
        // The rectangle is made taller by kFocusOffset, so a strip below the field becomes visible
        // along with it.
        m_scrollView->scrollRectToVisible({ frame.x(), frame.y(), frame.width(), frame.height() + kFocusOffset }, true);
    }
}

void CRVNSettingsFeedbackView::keyboardWillBeHidden(const fnd::Notification&)
{
    // Undoes only the keyboard's share: 64 at the top and 216 at the bottom become 64 and 0.
    const gfx::EdgeInsets insets { m_scrollView->contentInset().top, 0, 0, 0 };
    m_scrollView->setContentInset(insets);
    m_scrollView->setScrollIndicatorInsets(insets);
}

void CRVNSettingsFeedbackView::didValueChange(const std::string&, ui::View&)
{
    // Runs for a change in any field, whichever it is, because the button depends on all three
    // together.
    m_sendFeedbackButton->setEnabled(fieldsAreValid());
    if (m_focusField) {
        narrowContent();
        gfx::Rect frame = m_focusField->frame();
        // Moves the rectangle down instead of enlarging it. For a field at y 200 with height 100
        // this asks for 200 + kFocusOffset to 300 + kFocusOffset, where keyboardWasShown asks for
        // 200 to 300 + kFocusOffset; the view thus follows the lower end of the text being typed.
        m_scrollView->scrollRectToVisible({ frame.x(), frame.y() + kFocusOffset, frame.width(), frame.height() }, true);
    }
}

void CRVNSettingsFeedbackView::didFocus(ui::View& field)
{
    // Both scrolling steps read this field, so it has to be set before they can bring anything
    // into view; until a first focus they leave the scroll position alone.
    m_focusField = field.shared_from_this();
}

// Passes the tap on the help link in the introductory text to the controller, which forwards it to
// the screen.
void CRVNSettingsFeedbackView::helpButtonClicked()
{
    if (auto delegate = m_delegate.lock())
        delegate->helpButtonClicked();
}
