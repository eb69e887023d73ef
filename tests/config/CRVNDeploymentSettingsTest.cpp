/*
 * Checks how deployment settings are found, read and cleaned up. A file path is chosen from the
 * runner's option, a variable or the bundle; the file is read into a JSON dictionary; and the
 * constructor combines that dictionary with a variable lookup, in which secrets from variables
 * take precedence. The tests pass in their own dictionaries and lookups, so the real process
 * environment plays no part in them. Two tests change process-wide state, the runner options and
 * the log sink, and put it back before they end.
 */
#include "config/CRVNDeploymentSettings.h"

#include "app/RunnerOptions.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"

#include <gtest/gtest.h>

#include <cctype>
#include <unistd.h>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using Variables = std::map<std::string, std::string, std::less<>>;

// The returned function owns the map, so it stays valid after the caller's map is gone. A name
// that isn't in the map gives nullopt, while a variable set to an empty string gives an empty
// string; the tests need both to show that the two are treated alike.
CRVNDeploymentSettings::VariableLookup lookupIn(Variables variables)
{
    return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
        // Searching by string_view without building a string works because the map is declared
        // with the transparent std::less<>.
        auto found = variables.find(name);
        if (found == variables.end())
            return std::nullopt;
        return found->second;
    };
}

// Keeps the file's values in force, whatever variables are set on the machine.
const CRVNDeploymentSettings::VariableLookup noVariables = lookupIn({});

// The loop uses unsigned char because the cctype functions aren't defined for negative values
// other than EOF. Empty text passes, so callers check the length as well.
bool allOf(std::string_view text, int (*test)(int))
{
    for (unsigned char c : text)
        if (!test(c))
            return false;
    return true;
}

} // namespace

// Reads the deployment file that ships in the bundle, so an edit that points a service away from
// this machine or breaks the shape of a key fails here.
TEST(CRVNDeploymentSettingsTest, TheBundledSettingsPointEveryServiceAtTheLocalServices)
{
    const auto path = fnd::Bundle::mainBundle().pathForResource("deployment", "plist");
    ASSERT_TRUE(path);
    const CRVNDeploymentSettings settings(CRVNDeploymentSettings::readSettingsDictionary(*path), noVariables);
    // Collects the addresses of strings held by the settings object, which therefore has to
    // outlive the loop.
    for (const std::string* origin : { &settings.videoPlatformAPIURL(), &settings.videoPlatformContentsURL(),
             &settings.videoPlatformEntitlementURL(), &settings.videoPlatformUtilitiesURL(), &settings.supportServiceURL(),
             &settings.partnerAPIURL(), &settings.uplynkContentURL(), &settings.channelWebSiteURL(),
             &settings.instagramAPIURL(), &settings.instagramWebURL() }) {
        SCOPED_TRACE(*origin);
        // The prefix stops inside the port number, so it accepts any port that begins with 87.
        EXPECT_EQ(origin->rfind("http://127.0.0.1:87", 0), 0u);
    }
    EXPECT_EQ(settings.adServerHost().rfind("127.0.0.1:", 0), 0u); // a host without a scheme
    // The other origins lose their trailing slash, but this one keeps it because paths are
    // resolved against it.
    EXPECT_EQ(settings.instagramAPIURL().back(), '/');
    // Made-up keys of the documented shapes.
    EXPECT_EQ(settings.partnerKey().size(), 24u);
    EXPECT_TRUE(allOf(settings.partnerKey(), [](int c) { return (std::islower(c) || std::isdigit(c)) ? 1 : 0; }));
    // Stops the test on a wrong length, because taking the text from position 2 throws when the
    // token is shorter than that.
    ASSERT_EQ(settings.performanceMonitoringToken().size(), 42u);
    EXPECT_TRUE(allOf(settings.performanceMonitoringToken().substr(0, 2), std::isalpha));
    // Accepts lower-case hexadecimal only; std::isxdigit would let capitals through.
    EXPECT_TRUE(allOf(settings.performanceMonitoringToken().substr(2), [](int c) { return (std::isdigit(c) || (c >= 'a' && c <= 'f')) ? 1 : 0; }));
    EXPECT_TRUE(settings.audienceMeasurementPublisherSecret());
    // The bounds hold the ids to six digits, and they also catch a missing or mistyped id, which
    // would read as 0.
    for (uint64_t id : { settings.freeWheelNetworkId(), settings.freeWheelSectionFallbackIdTablet(), settings.freeWheelSectionFallbackIdPhone() }) {
        EXPECT_GE(id, 100000u);
        EXPECT_LE(id, 999999u);
    }
    EXPECT_NE(settings.freeWheelSectionFallbackIdTablet(), settings.freeWheelSectionFallbackIdPhone());
}

// Each secret is resolved on its own: a variable with text wins, otherwise the file's value is
// used.
TEST(CRVNDeploymentSettingsTest, SecretsFromTheProcessEnvironmentWinOverTheFile)
{
    const nlohmann::json file = { { "PartnerKey", "filepartnerkey" }, { "PerformanceMonitoringToken", "file-token" },
        { "AudienceMeasurementPublisherSecret", "file-secret" } };
    struct Case {
        const char* name;
        Variables variables;
        const char* partnerKey;
        const char* token;
        // Optional, unlike the other two, because a publisher secret that is set nowhere reads as
        // no value rather than as an empty string.
        std::optional<std::string> publisherSecret;
    };
    const Case cases[] = {
        { "no variables", {}, "filepartnerkey", "file-token", "file-secret" },
        { "every variable",
            { { "QUILLMERE_PARTNER_KEY", "envpartnerkey" }, { "QUILLMERE_PERFORMANCE_MONITORING_TOKEN", "env-token" },
                { "QUILLMERE_AUDIENCE_MEASUREMENT_PUBLISHER_SECRET", "env-secret" } },
            "envpartnerkey", "env-token", "env-secret" },
        { "empty variables count as unset",
            { { "QUILLMERE_PARTNER_KEY", "" }, { "QUILLMERE_PERFORMANCE_MONITORING_TOKEN", "" } },
            "filepartnerkey", "file-token", "file-secret" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CRVNDeploymentSettings settings(file, lookupIn(c.variables));
        EXPECT_EQ(settings.partnerKey(), c.partnerKey);
        EXPECT_EQ(settings.performanceMonitoringToken(), c.token);
        EXPECT_EQ(settings.audienceMeasurementPublisherSecret(), c.publisherSecret);
    }

    // With an empty dictionary the variable alone supplies the partner key. The token then falls
    // back to an empty string and the publisher secret to no value.
    const CRVNDeploymentSettings onlyVariables(nlohmann::json::object(), lookupIn({ { "QUILLMERE_PARTNER_KEY", "k" } }));
    EXPECT_EQ(onlyVariables.partnerKey(), "k");
    EXPECT_EQ(onlyVariables.performanceMonitoringToken(), "");
    EXPECT_FALSE(onlyVariables.audienceMeasurementPublisherSecret());
}

// A value of an unexpected type must neither throw nor be converted; it reads as if the key were
// absent. Origins are brought to one form so that paths starting with a slash can be appended
// directly.
TEST(CRVNDeploymentSettingsTest, OriginsLoseTrailingSlashesAndValuesOfTheWrongKindReadEmpty)
{
    const nlohmann::json file = {
        { "VideoPlatformAPIURL", "http://api.test:1/" },
        { "PartnerAPIURL", "http://partner.test//" },
        { "InstagramAPIURL", "http://instagram.test" },
        { "VideoPlatformUtilitiesURL", 42 },
        { "FreeWheelNetworkId", "123456" },
        { "FreeWheelSectionFallbackIdTablet", -5 },
        { "FreeWheelSectionFallbackIdPhone", 654321 },
        { "PartnerKey", nlohmann::json::array() },
        { "TVProviderServiceURL", "http://tvprovider.test:9/" },
        { "RequestorKeystoreFile", "/etc/quillmere/requestor.p12" },
    };
    const CRVNDeploymentSettings settings(file, noVariables);
    EXPECT_EQ(settings.tvProviderServiceURL(), "http://tvprovider.test:9");
    EXPECT_EQ(settings.requestorKeystoreFile(), "/etc/quillmere/requestor.p12");
    EXPECT_EQ(settings.videoPlatformAPIURL(), "http://api.test:1");
    EXPECT_EQ(settings.partnerAPIURL(), "http://partner.test");
    // The file leaves out the slash here, so this shows that it is added when missing.
    EXPECT_EQ(settings.instagramAPIURL(), "http://instagram.test/"); // a base URL the post path resolves against
    EXPECT_EQ(settings.videoPlatformUtilitiesURL(), "");
    EXPECT_EQ(settings.channelWebSiteURL(), "");
    // The id is written as text in the file and isn't parsed, so it reads 0 and not 123456.
    EXPECT_EQ(settings.freeWheelNetworkId(), 0u);
    // A negative number reads 0 as well; converting -5 to an unsigned type would have given a huge
    // id.
    EXPECT_EQ(settings.freeWheelSectionFallbackIdTablet(), 0u);
    EXPECT_EQ(settings.freeWheelSectionFallbackIdPhone(), 654321u);
    EXPECT_EQ(settings.partnerKey(), "");
}

// Tries the three sources from weakest to strongest, and shows that an empty variable counts as
// unset.
TEST(CRVNDeploymentSettingsTest, TheFileIsTheRunnersOptionElseTheVariableElseTheBundledOne)
{
    const auto bundled = fnd::Bundle::mainBundle().resourcePath() / "deployment.plist";
    EXPECT_EQ(CRVNDeploymentSettings::settingsFilePath(noVariables), bundled);
    EXPECT_EQ(CRVNDeploymentSettings::settingsFilePath(lookupIn({ { "QUILLMERE_DEPLOYMENT", "" } })), bundled);
    EXPECT_EQ(CRVNDeploymentSettings::settingsFilePath(lookupIn({ { "QUILLMERE_DEPLOYMENT", "/etc/q/staging.plist" } })), "/etc/q/staging.plist");

    quillmere::RunnerOptions options;
    options.deploymentFile = "/opt/q/local.plist";
    // The options are process-wide, so this call affects the path lookup even though no options
    // are passed to it. They win although the variable is set too.
    quillmere::setCurrentRunnerOptions(options);
    EXPECT_EQ(CRVNDeploymentSettings::settingsFilePath(lookupIn({ { "QUILLMERE_DEPLOYMENT", "/etc/q/staging.plist" } })), "/opt/q/local.plist");
    // Puts back empty options; otherwise later path lookups in this process would still return
    // /opt/q/local.plist.
    quillmere::setCurrentRunnerOptions({});
}

TEST(CRVNDeploymentSettingsTest, AnUnreadableFileIsReportedByItsPathAndNeverByItsContent)
{
    std::vector<std::string> lines;
    // The sink writes into a local vector by reference, so it has to be removed before the vector
    // goes out of scope.
    fnd::setLogSink([&](std::string_view line) { lines.emplace_back(line); });
    const auto damaged = std::filesystem::temp_directory_path() / ("deployment-damaged-" + std::to_string(::getpid()) + ".plist");
    {
        // The inner block closes the stream, so the whole text is on disk before the reader opens
        // it.
        std::ofstream out(damaged);
        // The text breaks off inside a closing tag, after the key's value. The parser has then
        // already seen the secret when it fails, which is the case where an error message could
        // quote it.
        out << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>PartnerKey</key><string>topsecretpartnerkey</strin";
    }
    const auto missing = std::filesystem::path("/nonexistent/deployment.plist");
    // Both failures give an empty dictionary instead of an exception, so callers go on with
    // default values.
    EXPECT_TRUE(CRVNDeploymentSettings::readSettingsDictionary(damaged).empty());
    EXPECT_TRUE(CRVNDeploymentSettings::readSettingsDictionary(missing).empty());
    fnd::setLogSink({});
    std::filesystem::remove(damaged);

    // Stops here on a wrong count, since the lines below index the vector. The order of the
    // messages follows the order of the two reads.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(damaged.string()), std::string::npos);
    EXPECT_EQ(lines[0].find("topsecret"), std::string::npos);
    EXPECT_NE(lines[1].find(missing.string()), std::string::npos);
}

TEST(CRVNDeploymentSettingsTest, TheOverlaysTargetingServiceAndPage)
{
    const nlohmann::json file = { { "TargetingServiceUrlBase", { "https", "/targeting.test/v1/" } }, { "WwAccessKey", "file-key" },
        { "OverlayPageURL", "https://overlay.test/app/index.html" } };
    const CRVNDeploymentSettings settings(file, noVariables);
    EXPECT_EQ(settings.targetingServiceUrlBase(), "https://targeting.test/v1/");
    EXPECT_EQ(settings.wwAccessKey(), "file-key");
    EXPECT_EQ(settings.overlayPageURL(), "https://overlay.test/app/index.html");
    // The access key follows the same rule as the other secrets: the variable wins over the file.
    EXPECT_EQ(CRVNDeploymentSettings(file, lookupIn({ { "QUILLMERE_TARGETING_ACCESS_KEY", "env-key" } })).wwAccessKey(), "env-key");
    // The base is two strings or nothing.
    for (const nlohmann::json& base : { nlohmann::json { "https" }, nlohmann::json { "https", 1 }, nlohmann::json("https://t.test/"),
             nlohmann::json { "a", "b", "c" } })
        EXPECT_EQ(CRVNDeploymentSettings({ { "TargetingServiceUrlBase", base } }, noVariables).targetingServiceUrlBase(), "") << base;
}

// The pages the viewer is shown go over HTTPS, except on this machine's loopback, where the local
// services answer in plain HTTP; every other address is left as written.
TEST(CRVNDeploymentSettingsTest, WebPageAddressesOffThisMachineAreLoadedOverHTTPS)
{
    const struct {
        const char* address;
        const char* secured;
    } cases[] = {
        { "http://example.com/p", "https://example.com/p" },
        { "HTTP://Example.com:8080/p?q=1", "https://Example.com:8080/p?q=1" },
        { "http://example.com", "https://example.com" },
        { "http://127.0.0.1.example.com/p", "https://127.0.0.1.example.com/p" },
        { "http://127.0.0.1@example.com/p", "https://127.0.0.1@example.com/p" },
        { "http://127.0.0.1:8708/p", "http://127.0.0.1:8708/p" },
        { "http://localhost/p", "http://localhost/p" },
        { "http://[::1]:8708/p", "http://[::1]:8708/p" },
        { "https://example.com/p", "https://example.com/p" },
        { "nielsenappsdk://optout", "nielsenappsdk://optout" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CRVNDeploymentSettings::secureWebPageAddress(c.address), c.secured) << c.address;

    const nlohmann::json file = { { "PrivacyPolicyURL", "http://www.channel.test/privacy" }, { "TermsOfUseURL", "https://www.channel.test/terms" },
        { "AdChoicesURL", 7 }, { "AudienceMeasurementOptOutURL", "http://127.0.0.1:8708/measurement/opt-out.html" } };
    // The settings object returns the addresses as written, so code that shows a page has to apply
    // secureWebPageAddress to them. The number given for the ad choices page reads as empty.
    const CRVNDeploymentSettings settings(file, noVariables);
    EXPECT_EQ(settings.privacyPolicyURL(), "http://www.channel.test/privacy"); // as written
    EXPECT_EQ(settings.termsOfUseURL(), "https://www.channel.test/terms");
    EXPECT_EQ(settings.adChoicesURL(), "");
    EXPECT_EQ(settings.audienceMeasurementOptOutURL(), "http://127.0.0.1:8708/measurement/opt-out.html");
}
