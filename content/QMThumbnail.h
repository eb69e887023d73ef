// A twin of the visual asset with the same three resolutions and the same scale rule, without the
// size-based operations.
#pragma once

#include "platform/foundation/URL.h"

#include <nlohmann/json.hpp>

#include <optional>

class QMThumbnail {
public:
    QMThumbnail() = default;
    explicit QMThumbnail(const nlohmann::json& dictionary);

    std::optional<fnd::URL> imageURL() const;

    const std::optional<fnd::URL>& small() const { return m_small; }
    const std::optional<fnd::URL>& medium() const { return m_medium; }
    const std::optional<fnd::URL>& high() const { return m_high; }

private:
    std::optional<fnd::URL> m_small;
    std::optional<fnd::URL> m_medium;
    std::optional<fnd::URL> m_high;
};
