// Tags of the image network (Akamai) on image URLs: a query separator, then "resize=<w>:<h>" and
// "output-quality=<90 on Wi-Fi, 70 otherwise>", so that images arrive resized and compressed.
// A width of 640 and no height turn "https://img.example/a.jpg" into
// "https://img.example/a.jpg?resize=640px:*&output-quality=90" on Wi-Fi.
// Pure text work apart from the Wi-Fi test; safe on any thread once the Wi-Fi test is installed.
#pragma once

#include "platform/foundation/URL.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The URL text followed by "&" when it already holds a "?", otherwise by "?".
std::optional<fnd::URL> addAkamaiURLSeparatorAndDelimiterIfNeeded(const fnd::URL& url);
// The separated URL followed by "resize=" and valueForAkamaiSizeTagWithWidth(width, height).
std::optional<fnd::URL> URLWithAppendedAkamaiSizeTagWithWidth(const fnd::URL& url, std::optional<double> width, std::optional<double> height);
// The separated URL followed by "output-quality=90" on Wi-Fi, "output-quality=70" otherwise.
std::optional<fnd::URL> URLWithAppendedAkamaiQualityTag(const fnd::URL& url);
// "<width>:<height>", each made by stringByAppendingAkamaiPixelValueForNumber: "640px:*".
std::string valueForAkamaiSizeTagWithWidth(std::optional<double> width, std::optional<double> height);
// The text followed by "<n>px" (the number truncated to a whole number) or by "*" without a number.
std::string stringByAppendingAkamaiPixelValueForNumber(std::string_view text, std::optional<double> number);

// The Wi-Fi test behind the quality tag: the reachability manager installs its isReachableViaWiFi
// here. Without one, the connection counts as not Wi-Fi (the smaller images).
void setAkamaiReachableViaWiFiTest(std::function<bool()> test);
