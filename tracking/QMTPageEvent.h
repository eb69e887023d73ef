// The page event: a screen viewed or left, a click, a favourite added or removed, under
// "page_event". Carries the page name, the show id and the page's application-scheme link, the
// site sections built from the layout, module type and module title ("crv:<layout>",
// "crv:<layout>:<module>", "crv:<layout>:<module>:<title>"), the window size, the orientation (views
// and exits), the content id and data load time (views), and the click's description (clicks).
#pragma once

#include "tracking/QMTEvent.h"

enum QMTPageEventCode : int64_t {
    QMTPageEventCodePageView = 0,
    QMTPageEventCodePageExit = 1,
    QMTPageEventCodeClick = 2,
    QMTPageEventCodeFavoriteAdd = 3,
    QMTPageEventCodeFavoriteRemove = 4,
};

class QMTPageEvent : public QMTEvent {
public:
    static constexpr std::string_view kArchiveClassName = "QMTPageEvent";
    static constexpr std::string_view kWrapperKey = "page_event";
    // The site word that begins every site section.
    static constexpr std::string_view kSiteWord = "crv";

    // Input keys: "page_name", "show_id", "url", "content_id", "data_load_time", "layout_type",
    // "module_type", "module_title", "search_keywords" and, for clicks, "click_element_type",
    // "click_content_type", "click_content_id", "click_title", "click_uri", "click_item_position",
    // "click_image_id", "click_content_locked".
    QMTPageEvent(QMTEventSource& source, int64_t code, const nlohmann::json& dictionary);

    static std::optional<std::string> eventTypeForCode(int64_t code);

    int64_t eventCode() const { return m_eventCode.value_or(0); }
    const nlohmann::json& page_name() const { return field("page_name"); }
    const nlohmann::json& show_id() const { return field("show_id"); }
    const nlohmann::json& site_section_level2() const { return field("site_section_level2"); }
    const nlohmann::json& site_section_level3() const { return field("site_section_level3"); }
    const nlohmann::json& site_section_level4() const { return field("site_section_level4"); }
    const nlohmann::json& content_id() const { return field("content_id"); }
    const nlohmann::json& url() const { return field("url"); }
    const nlohmann::json& screen_orientation() const { return field("screen_orientation"); }
    const nlohmann::json& window_width() const { return field("window_width"); }
    const nlohmann::json& window_height() const { return field("window_height"); }
    const nlohmann::json& click() const { return field("click"); }
    const nlohmann::json& data_load_time() const { return field("data_load_time"); }
    const nlohmann::json& search_keywords() const { return field("search_keywords"); }

    nlohmann::json toMutableDictionary() const override;
    std::string archiveClassName() const override { return std::string(kArchiveClassName); }
    void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
    static std::shared_ptr<QMTPageEvent> initWithCoder(const fnd::KeyedUnarchiver& coder);

private:
    QMTPageEvent() = default;
};
