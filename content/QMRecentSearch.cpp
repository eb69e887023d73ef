/*
 * Writes a recent search to a keyed archive as two strings and rebuilds it from the same two keys.
 */
#include "content/QMRecentSearch.h"

namespace {

// Registered once for the process, before anything can be decoded.
[[maybe_unused]] const bool registeredForArchiving = [] {
    fnd::KeyedUnarchiver::registerClass<QMRecentSearch>(QMRecentSearch::kArchiveClassName);
    return true;
}();

} // namespace

void QMRecentSearch::encodeWithCoder(fnd::KeyedArchiver& coder) const
{
    // These keys are part of the stored format: if one changed, lists already on the device would
    // decode with that field empty.
    coder.encodeString(m_name, kQMRecentSearchName);
    coder.encodeString(m_partner_api_id, kQMRecentSearchPartnerApiId);
}

std::shared_ptr<QMRecentSearch> QMRecentSearch::initWithCoder(const fnd::KeyedUnarchiver& coder)
{
    return std::make_shared<QMRecentSearch>(coder.decodeStringForKey(kQMRecentSearchName).value_or(std::string()),
        coder.decodeStringForKey(kQMRecentSearchPartnerApiId).value_or(std::string()));
}
