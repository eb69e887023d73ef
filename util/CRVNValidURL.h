// A URL from outside text that the application can fetch: it must name both a scheme and a host.
// Safe on any thread.
#pragma once

#include "platform/foundation/URL.h"

#include <optional>
#include <string_view>

// The text parsed as a URL, answered only when the URL has a scheme and a non-empty host
// ("https://img.example.com/logo.png" yes; "logo.png", "mailto:a@b.c" and "file:///x" no).
std::optional<fnd::URL> validURL(std::string_view text);
