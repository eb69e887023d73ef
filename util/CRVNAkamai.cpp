/*
 * Builds image URLs by text concatenation: a separator goes on first, then a tag, and the result
 * is parsed again, so each step yields an empty optional when its text does not parse. Tags can be
 * chained in either order, because the separator is chosen from the URL as it stands at that
 * moment. The quality tag also consults an installed Wi-Fi test, the one piece of shared state,
 * which a mutex guards.
 */
#include "util/CRVNAkamai.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace {

std::mutex& wifiTestMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::function<bool()>& wifiTest()
{
    static std::function<bool()> test;
    return test;
}

bool isReachableViaWiFi()
{
    // The function is copied under the lock and called after its release, so a slow test does not
    // hold up an installer, and a test that itself installs another does not deadlock.
    std::function<bool()> test;
    {
        std::lock_guard lock(wifiTestMutex());
        test = wifiTest();
    }
    return test && test();
}

std::optional<fnd::URL> appendingText(const fnd::URL& url, std::string_view text)
{
    auto separated = addAkamaiURLSeparatorAndDelimiterIfNeeded(url);
    if (!separated)
        return std::nullopt;
    std::string tagged = separated->absoluteString();
    tagged += text;
    return fnd::URL::parse(tagged);
}

// The number's whole part as a 32-bit integer, held inside that range.
int32_t pixelValue(double number)
{
    // NaN must be caught here, since std::clamp would pass it through and converting it to an
    // integer is undefined.
    if (std::isnan(number))
        return 0;
    constexpr double limit = std::numeric_limits<int32_t>::max();
    // 640.9 gives 640, and 3e9 gives 2147483647.
    return static_cast<int32_t>(std::clamp(std::trunc(number), -limit - 1, limit));
}

} // namespace

void setAkamaiReachableViaWiFiTest(std::function<bool()> test)
{
    std::lock_guard lock(wifiTestMutex());
    wifiTest() = std::move(test);
}

std::optional<fnd::URL> addAkamaiURLSeparatorAndDelimiterIfNeeded(const fnd::URL& url)
{
    const std::string& text = url.absoluteString();
    return fnd::URL::parse(text + (text.find('?') != std::string::npos ? "&" : "?"));
}

std::optional<fnd::URL> URLWithAppendedAkamaiSizeTagWithWidth(const fnd::URL& url, std::optional<double> width, std::optional<double> height)
{
    return appendingText(url, "resize=" + valueForAkamaiSizeTagWithWidth(width, height));
}

std::optional<fnd::URL> URLWithAppendedAkamaiQualityTag(const fnd::URL& url)
{
    return appendingText(url, isReachableViaWiFi() ? "output-quality=90" : "output-quality=70");
}

std::string valueForAkamaiSizeTagWithWidth(std::optional<double> width, std::optional<double> height)
{
    return stringByAppendingAkamaiPixelValueForNumber(stringByAppendingAkamaiPixelValueForNumber("", width) + ":", height);
}

std::string stringByAppendingAkamaiPixelValueForNumber(std::string_view text, std::optional<double> number)
{
    std::string result(text);
    if (number)
        result += std::to_string(pixelValue(*number)) + "px";
    else
        result += "*";
    return result;
}
