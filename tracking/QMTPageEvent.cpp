/*
 * Builds page events from a code, the caller's dictionary, the screen and the sign-in state. Show,
 * link, page name, window size and site sections are handled for every code, while orientation,
 * content, load time and click details depend on it. A click's details are gathered into a nested
 * object held as one field. Reading an archive restores the saved fields without measuring the
 * screen again.
 */
#include "tracking/QMTPageEvent.h"

#include "platform/foundation/Format.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "signin/CRVNAuth.h"
#include "tracking/QMTEventInput.h"

#include <array>

namespace {

// Indexed by QMTPageEventCode, so both must keep the same order: 2 gives "click".
constexpr std::array<std::string_view, 5> kEventTypes = { "page_view", "page_exit", "click", "favorite_add", "favorite_remove" };
// The names passed to restoreFields; "click" stands for the whole nested object, so its inner keys
// aren't listed.
constexpr std::array<std::string_view, 13> kFieldKeys = {
    "page_name", "show_id", "site_section_level2", "site_section_level3", "site_section_level4", "content_id",
    "url", "screen_orientation", "window_width", "window_height", "click", "data_load_time", "search_keywords",
};

[[maybe_unused]] const bool registeredForArchiving = [] {
    fnd::KeyedUnarchiver::registerClass<QMTPageEvent>(QMTPageEvent::kArchiveClassName);
    return true;
}();

// The click's description: what was tapped, on which content, where. The element type is always
// given by the callers; without it the key is left out rather than sent empty.
nlohmann::json clickDictionary(const nlohmann::json& input)
{
    nlohmann::json click = nlohmann::json::object();
    // Moves a value from its prefixed input key to the shorter click key, skipping null so that
    // the key stays absent.
    auto copy = [&](std::string_view inputKey, const char* clickKey) {
        const auto& value = qmt::inputValue(input, inputKey);
        if (!value.is_null())
            click[clickKey] = value;
    };
    copy("click_element_type", "element_type");
    copy("click_content_type", "content_type");
    copy("click_content_id", "content_id");
    // With an input of true, a signed-in viewer gives 0 and a signed-out one 1; without the input
    // there is no "is_locked" at all.
    if (qmt::hasInputValue(input, "click_content_locked")) {
        // Locked content is open to a signed-in viewer.
        click["is_locked"] = CRVNAuth::sharedAuth().isSignedIn() ? 0 : qmt::int32Value(qmt::inputValue(input, "click_content_locked"));
    }
    copy("click_uri", "uri");
    copy("click_item_position", "item_position");
    copy("click_image_id", "image_id");
    copy("click_title", "title");
    return click;
}

} // namespace

std::optional<std::string> QMTPageEvent::eventTypeForCode(int64_t code)
{
    return qmt::eventTypeFromTable(kEventTypes, code);
}

QMTPageEvent::QMTPageEvent(QMTEventSource& source, int64_t code, const nlohmann::json& dictionary)
    : QMTEvent(source)
{
    m_eventCode = code;
    setEvent_type(eventTypeForCode(code));
    // The spelled-out return type keeps this a reference into the dictionary; a deduced one would
    // copy each value.
    auto input = [&](std::string_view key) -> const nlohmann::json& { return qmt::inputValue(dictionary, key); };

    setField("show_id", input("show_id"));
    setField("url", input("url"));
    if (code == QMTPageEventCodePageView || code == QMTPageEventCodePageExit) {
        // Read while the event is being made, so a later rotation doesn't change it.
        bool landscape = ui::isLandscape(ui::Application::sharedApplication().statusBarOrientation());
        setField("screen_orientation", landscape ? "landscape" : "portrait");
    }
    if (code == QMTPageEventCodePageView) {
        setField("content_id", input("content_id"));
        // A missing load time becomes 0 here, not null, because int32Value reads null as 0.
        setField("data_load_time", qmt::int32Value(input("data_load_time")));
    }
    auto bounds = ui::Screen::mainScreen().bounds();
    setField("window_height", static_cast<float>(bounds.size.height));
    setField("window_width", static_cast<float>(bounds.size.width));
    setField("page_name", input("page_name"));

    // Each section level extends the one before it, and a missing part repeats the level above.
    // Layout "home", module "hero" and title "Top" give "crv:home", "crv:home:hero" and
    // "crv:home:hero:Top"; without the title, level 4 is "crv:home:hero". Without a layout no
    // level is set, whatever the other two hold.
    const auto& layout = input("layout_type");
    const auto& module = input("module_type");
    const auto& title = input("module_title");
    if (!layout.is_null()) {
        auto level2 = fnd::format("%@:%@", kSiteWord, layout);
        setField("site_section_level2", level2);
        if (!module.is_null()) {
            auto level3 = fnd::format("%@:%@:%@", kSiteWord, layout, module);
            setField("site_section_level3", level3);
            setField("site_section_level4", title.is_null() ? level3 : fnd::format("%@:%@:%@:%@", kSiteWord, layout, module, title));
        } else {
            // A title without a module is ignored: levels 3 and 4 both repeat level 2.
            setField("site_section_level3", level2);
            setField("site_section_level4", level2);
        }
    }

    if (code == QMTPageEventCodeClick) {
        setField("click", clickDictionary(dictionary));
        setField("search_keywords", input("search_keywords"));
    }
}

nlohmann::json QMTPageEvent::toMutableDictionary() const
{
    return wrappedDictionary(kWrapperKey);
}

void QMTPageEvent::encodeWithCoder(fnd::KeyedArchiver& coder) const
{
    // The base class writes its part first, then the fields follow; initWithCoder reads in the
    // same order.
    QMTEvent::encodeWithCoder(coder);
    encodeFields(coder);
}

std::shared_ptr<QMTPageEvent> QMTPageEvent::initWithCoder(const fnd::KeyedUnarchiver& coder)
{
    std::shared_ptr<QMTPageEvent> event(new QMTPageEvent());
    event->restoreBase(coder);
    event->restoreFields(coder, kFieldKeys);
    return event;
}
