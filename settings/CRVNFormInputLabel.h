// The small grey caption above a field of the feedback form ("TYPE OF ISSUE", "EMAIL", "FEEDBACK").
// Made with create(); main thread only.
#pragma once

#include "platform/ui/Label.h"

#include <memory>
#include <string_view>

class CRVNFormInputLabel : public ui::Label {
public:
    static constexpr std::string_view kFontName = "FranklinGothicLTPro-Dm";
    static constexpr double kFontSize = 10;

    static std::shared_ptr<CRVNFormInputLabel> create();

    std::string className() const override { return "CRVNFormInputLabel"; }

    void loadContent();
    // The owner lays the caption out.
    void setupConstraints() {}
};
