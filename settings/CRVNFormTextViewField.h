// A text field of the feedback form: a caption, a text view that grows with its text, and a one-pixel
// grey underline. While the field holds no typed text the text view shows the placeholder in grey
// (tag 0); once editing begins it holds the viewer's text in black (tag 1). With maxLinesAllowed set,
// a change is refused when the resulting text would hold that many line breaks (the e-mail field, at
// 1, takes none, typed or pasted). The keyboard carries a toolbar with a Done button that ends
// editing. Changes and the start of editing go to the delegate (the form). Made with create(); main
// thread only.
#pragma once

#include "platform/ui/TextView.h"
#include "platform/ui/View.h"
#include "settings/CRVNFormInputLabel.h"
#include "settings/FormFieldDelegate.h"

#include <memory>
#include <string>
#include <string_view>

class CRVNFormTextViewField : public ui::View, public ui::TextViewDelegate {
public:
    static constexpr std::string_view kDefaultCaption = "EMAIL";
    static constexpr std::string_view kFontName = "FranklinGothicLTPro-Bk";
    static constexpr double kFontSize = 14;
    static constexpr double kTextGap = 20; // caption to text
    static constexpr double kLineGap = 10; // text to underline
    static constexpr int kPlaceholderTag = 0;
    static constexpr int kTextTag = 1;

    static std::shared_ptr<CRVNFormTextViewField> create();

    std::string className() const override { return "CRVNFormTextViewField"; }

    bool isEmpty() const { return m_isEmpty; }
    void setIsEmpty(bool empty) { m_isEmpty = empty; }
    // 0: no limit; otherwise the text must hold fewer line breaks than this.
    int maxLinesAllowed() const { return m_maxLinesAllowed; }
    void setMaxLinesAllowed(int lines) { m_maxLinesAllowed = lines; }
    std::shared_ptr<FormFieldDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<FormFieldDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::shared_ptr<CRVNFormInputLabel>& label() const { return m_label; }
    const std::shared_ptr<ui::TextView>& textView() const { return m_textView; }
    const std::shared_ptr<ui::View>& line() const { return m_line; }
    const std::string& placeholder() const { return m_placeholder; }
    // Keeps the placeholder and shows it while the text is empty.
    void setPlaceholder(std::string placeholder);

    void loadContent();
    void setupConstraints();
    // Shows the placeholder in grey when the text is exactly "".
    void addPlaceholder();
    // Empties the field: the placeholder shows again.
    void clearField();
    // Gives the text view the keyboard toolbar with its Done button.
    void addDoneToolBarToKeyboard(ui::TextView& textView);
    void doneButtonClickedDismissKeyboard();
    // The text view gives up the keyboard; answers true.
    bool resignFirstResponder() override;

    bool textViewShouldBeginEditing(ui::TextView& textView) override;
    bool textViewShouldChangeTextInRange(ui::TextView& textView, ui::TextRange range, const std::string& replacement) override;
    void textViewDidChange(ui::TextView& textView) override;
    void textViewDidEndEditing(ui::TextView& textView) override;

    // The number of characters of the newline set (line feed, carriage return, the other vertical
    // separators) in a text.
    static size_t lineBreakCount(std::string_view text);

private:
    std::weak_ptr<FormFieldDelegate> m_delegate;
    std::shared_ptr<CRVNFormInputLabel> m_label;
    std::shared_ptr<ui::TextView> m_textView;
    std::shared_ptr<ui::View> m_line;
    std::string m_placeholder;
    int m_maxLinesAllowed = 0;
    bool m_isEmpty = true;
};
