// The service-backed provider-authentication client against a local server whose provider list
// holds a provider with an id of megabytes: that provider is refused as malformed (the log says why)
// and never offered, so its id never reaches a sign-in request; the recorder's arguments are bounded.
#include "platform/foundation/FieldBounds.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/sdk/ProviderAuthenticationClient.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Keeps the provider list the client offers and ignores the other callbacks, since the list is all
// the test looks at.
class ProviderListDelegate : public sdk::ProviderAuthenticationDelegate {
public:
    // Stays unset until the dialog callback runs, so an empty list can be told from no answer yet;
    // the test's wait depends on that.
    std::optional<std::vector<sdk::ProviderRecord>> offered;

    void requestorComplete(int) override {}
    void authenticationStatus(int, const std::optional<std::string>&) override {}
    void providerDialog(const std::vector<sdk::ProviderRecord>& providers) override { offered = providers; }
    void navigateToURL(const std::string&) override {}
    void selectedProvider(const std::optional<sdk::ProviderRecord>&) override {}
    void metadata(const nlohmann::json&, bool, int, const nlohmann::json&) override {}
    void token(const std::string&, const std::string&) override {}
    void tokenFailure(const std::string&, const std::string&, const std::string&) override {}
    void preauthorizedResources(const std::vector<std::string>&) override {}
    void trackingData(const nlohmann::json&, int) override {}
    void presentTVProviderDialog(const std::shared_ptr<ui::ViewController>&) override {}
    void dismissTVProviderDialog(const std::shared_ptr<ui::ViewController>&) override {}
};

} // namespace

TEST(ProviderAuthenticationBoundsTest, AProviderWithAnIdOfMegabytesIsRefusedAndItsNeighboursOffered)
{
    fnd::testing::ManualRunLoop loop;
    qmtest::TestHttpServer server;
    const std::string huge(7 << 20, 'p'); // the reply within the 8 MiB a document may have
    server.reply("GET", "/tvprovider/authn", qmtest::TestHttpReply::json({ { "status", 0 } }));
    // The oversized provider stands between two good ones, so the test would notice if refusing it
    // also lost the entries before or after. The last one has no displayName and is still expected
    // among those offered.
    server.reply("GET", "/tvprovider/providers",
        qmtest::TestHttpReply::json(nlohmann::json::array({ { { "id", "Harbourline" }, { "displayName", "Harbourline Cable" } },
            { { "id", huge }, { "displayName", "Hostile" } }, { { "id", "Northwire" } } })));
    std::vector<std::string> log;
    // The sink writes to a local vector by reference, so it is replaced below once the list has
    // arrived, before the vector goes out of scope.
    fnd::setLogSink([&log](std::string_view line) { log.emplace_back(line); });
    auto delegate = std::make_shared<ProviderListDelegate>();
    auto client = sdk::ProviderAuthenticationClient::createServiceBacked(delegate, { server.baseURL(), "DEVICE-1" });
    client->startAuthentication(std::nullopt);
    ASSERT_TRUE(loop.runUntil([&] { return delegate->offered.has_value(); }));
    fnd::setLogSink({});

    // Two of the three entries remain, in the order of the reply. The assertion ends the test on
    // any other count, as the at() calls below need both.
    ASSERT_EQ(delegate->offered->size(), 2u);
    EXPECT_EQ(delegate->offered->at(0).identifier, "Harbourline");
    EXPECT_EQ(delegate->offered->at(1).identifier, "Northwire");
    bool said = false;
    // The size in the message is that of the id built above: 7 << 20 = 7 * 1048576 = 7340032.
    // Searching within the line leaves room for whatever the log puts around it.
    for (const auto& line : log)
        said = said || line.find("TV provider refused as malformed: its \"id\" has 7340032 bytes") != std::string::npos;
    EXPECT_TRUE(said);
}

TEST(ProviderAuthenticationBoundsTest, TheRecordedArgumentsOfACallAreBounded)
{
    auto& recorder = sdk::SdkCallRecorder::shared();
    // The recorder is shared by the process; clearing it first makes the count of one below exact,
    // and clearing it at the end leaves nothing for later tests.
    recorder.clear();
    const std::string huge(8 << 20, 'x');
    // Both long arguments are the same string of 8 << 20 = 8388608 bytes, so any difference in
    // what is kept comes from the argument and not from its value.
    recorder.record("videoMeasurement", "loadMetadata", { { "assetid", "a" }, { "custom_id", huge }, { "program", huge } });
    const auto calls = recorder.callsTo("videoMeasurement");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].arguments.at("assetid"), "a");
    // The limit goes by the argument: custom_id is cut to the identifier length, program to the
    // length for reported text. The short assetid above passes unchanged.
    EXPECT_EQ(calls[0].arguments.at("custom_id").get<std::string>().size(), fnd::kMaximumIdentifierLength);
    EXPECT_EQ(calls[0].arguments.at("program").get<std::string>().size(), fnd::kMaximumReportedTextLength);
    recorder.clear();
}
