// Web links that can be tapped inside a read-only text view (the player's message overlay): every
// web link that the link detector finds in the text (an http or https URL, or a "www." address,
// which is opened under http) is drawn underlined in the text's font and colour, and a tap on it
// calls back with the link's URL. Links of other schemes (tel, file, the application's own) stay
// plain text: the texts come from services and providers. The link state lives on the view's own tap
// recognizer, so a second call on the same view reuses the recognizer and replaces the links and
// the callback. Main thread only.
#pragma once

#include "platform/foundation/URL.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/ParagraphStyle.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextView.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

using CRVNURLTappedBlock = std::function<void(const fnd::URL&)>;

// The tap recognizer that a text view with tappable links carries, with the links it answers for.
class CRVNTappableURLGestureRecognizer : public ui::TapGestureRecognizer {
public:
    CRVNTappableURLGestureRecognizer();
    std::string className() const override { return "CRVNTappableURLGestureRecognizer"; }

    const CRVNURLTappedBlock& onURLTappedBlock() const { return m_onURLTappedBlock; }
    void setOnURLTappedBlock(CRVNURLTappedBlock block) { m_onURLTappedBlock = std::move(block); }
    // Link id (a UUID's text) -> the link's text; each id also names the attribute that marks the
    // link's characters.
    const std::map<std::string, std::string>& urlsStringPerID() const { return m_urlsStringPerID; }
    void setUrlsStringPerID(std::map<std::string, std::string> urls) { m_urlsStringPerID = std::move(urls); }

private:
    CRVNURLTappedBlock m_onURLTappedBlock;
    std::map<std::string, std::string> m_urlsStringPerID;
};

// The view's link recognizer, if addURLWithTappableText gave it one.
std::shared_ptr<CRVNTappableURLGestureRecognizer> tappableURLGestureRecognizer(const ui::TextView& textView);

// Sets the text in the font and colour with its links underlined and marked, the paragraph style
// over the whole text, and the callback that a tap on a link calls.
void addURLWithTappableText(ui::TextView& textView, std::string_view text, const gfx::ParagraphStyle& paragraphStyle,
    const gfx::Font& font, const gfx::Color& fontColor, CRVNURLTappedBlock onURLTapBlock);

// The tap handler: calls the callback with the web URL of the link under the tap; a tap beside
// every link does nothing.
void textTouched(ui::TextView& textView, const ui::GestureRecognizer& recognizer);
