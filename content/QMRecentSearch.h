// One recent search: the item the viewer picked on the search screen. The content store keeps the list
// of recent searches as one keyed archive in the user defaults, so this record is stored on the device.
#pragma once

#include "platform/foundation/KeyedArchive.h"

#include <memory>
#include <string>
#include <string_view>

inline constexpr std::string_view kQMRecentSearchName = "kQMRecentSearchName";
inline constexpr std::string_view kQMRecentSearchPartnerApiId = "kQMRecentSearchPartnerApiId";

class QMRecentSearch : public fnd::Coding {
public:
    static constexpr std::string_view kArchiveClassName = "QMRecentSearch";

    QMRecentSearch() = default;
    QMRecentSearch(std::string name, std::string partnerApiId)
        : m_name(std::move(name))
        , m_partner_api_id(std::move(partnerApiId))
    {
    }

    // The picked item's name and partner id.
    const std::string& name() const { return m_name; }
    const std::string& partner_api_id() const { return m_partner_api_id; }

    std::string archiveClassName() const override { return std::string(kArchiveClassName); }
    void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
    // Keys that are missing, or hold no text, give empty fields; never nothing.
    static std::shared_ptr<QMRecentSearch> initWithCoder(const fnd::KeyedUnarchiver& coder);

private:
    std::string m_name;
    std::string m_partner_api_id;
};
