// What a field of the feedback form tells the form: its value changed (the text of a text field,
// the code of an applied option) and that it began editing.
#pragma once

#include "platform/ui/View.h"

#include <string>

class FormFieldDelegate {
public:
    virtual ~FormFieldDelegate() = default;
    virtual void didValueChange(const std::string& value, ui::View& field) = 0;
    virtual void didFocus(ui::View& field) = 0;
};
