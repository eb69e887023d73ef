/*
 * Reads three image URLs and returns the first one present, in an order set by the screen scale at
 * the time of the call.
 */
#include "content/QMThumbnail.h"

#include "content/QMParser.h"
#include "platform/foundation/Device.h"

QMThumbnail::QMThumbnail(const nlohmann::json& dictionary)
{
    if (!dictionary.is_object())
        return;
    m_small = QMParser::NSURLConsistencyCheck(QMParser::valueForKey(dictionary, "v1x"));
    m_medium = QMParser::NSURLConsistencyCheck(QMParser::valueForKey(dictionary, "v2x"));
    m_high = QMParser::NSURLConsistencyCheck(QMParser::valueForKey(dictionary, "v3x"));
}

std::optional<fnd::URL> QMThumbnail::imageURL() const
{
    // Holds pointers, so rearranging the order copies no URL. This default order serves every
    // scale except exactly 2 or 3. At scale 3 with only "v1x" set, high and medium are empty and
    // small is returned.
    const std::optional<fnd::URL>* order[3] = { &m_small, &m_medium, &m_high };
    double scale = fnd::Device::currentDevice().screenScale();
    if (scale == 3)
        order[0] = &m_high, order[1] = &m_medium, order[2] = &m_small;
    else if (scale == 2)
        order[0] = &m_medium, order[1] = &m_small, order[2] = &m_high;
    for (const auto* url : order) {
        if (*url)
            return *url;
    }
    return std::nullopt;
}
