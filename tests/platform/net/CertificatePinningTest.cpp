/*
 * Checks which pinning policies let a net::HttpSession talk to a local TLS server that presents a
 * certificate generated for the test. The fixture holds the run loop, the certificate and the
 * server with one canned JSON reply. The tests put a policy on a session, send a request through
 * the fixture's get helper and read the reply. A refusal shows up as a URL error without a
 * response, and where the server's request count is compared it must still be zero.
 */
#include "platform/net/HttpSession.h"

#include "platform/foundation/ManualRunLoop.h"
#include "platform/net/URLError.h"

#include "support/NetTestCertificate.h"
#include "support/TestEnvironment.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <fstream>

using qmtest::NetTestCertificate;
using qmtest::TestHttpReply;

namespace {

class CertificatePinningTest : public ::testing::Test {
protected:
    CertificatePinningTest()
        : server(certificate)
    {
        server.reply("GET", "/api/ping", TestHttpReply::json({ { "pong", true } }));
    }

    net::HttpReply get(net::HttpSession& session, const std::string& url)
    {
        // The callback writes to this local by reference, so the loop has to go idle before the
        // function returns.
        std::optional<net::HttpReply> result;
        session.get(url, nullptr, [&](net::HttpReply reply) { result = std::move(reply); });
        EXPECT_TRUE(loop.runUntilIdle());
        return result.value_or(net::HttpReply {});
    }

    fnd::testing::ManualRunLoop loop;
    // Must stay declared before server: members are built in declaration order, and the server's
    // initializer takes this certificate.
    NetTestCertificate certificate;
    qmtest::TestHttpServer server;
};

TEST_F(CertificatePinningTest, AcceptsTheServerWhoseWholeCertificateIsPinnedWithoutChainValidation)
{
    NetTestCertificate other;
    net::HttpSession session;
    // The matching certificate is the second of the two, so a policy that compared only the first
    // pin would fail here.
    session.setSecurityPolicy(net::SecurityPolicy::pinningCertificates({ other.der(), certificate.der() }));
    for (const auto& url : { server.url("/api/ping"), server.localhostURL("/api/ping") }) {
        SCOPED_TRACE(url);
        auto reply = get(session, url);
        ASSERT_TRUE(reply.ok()) << reply.error->localizedDescription() << " " << reply.error->userInfo.dump();
        EXPECT_EQ(reply.value["pong"], true);
    }
}

TEST_F(CertificatePinningTest, RefusesAServerWhoseCertificateIsNotPinned)
{
    NetTestCertificate other;
    net::HttpSession session;
    session.setSecurityPolicy(net::SecurityPolicy::pinningCertificates({ other.der() }));
    auto reply = get(session, server.url("/api/ping"));
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error->domain, fnd::kURLErrorDomain);
    EXPECT_EQ(reply.error->code, net::kURLErrorServerCertificateUntrusted);
    EXPECT_FALSE(reply.response.has_value());
    // No request was counted, so the refusal came before any HTTP request reached the server.
    EXPECT_EQ(server.requestCount(), 0u);

    // A refusal is not remembered as trust for a later pinned request, and the reverse.
    session.setSecurityPolicy(net::SecurityPolicy::pinningCertificates({ certificate.der() }));
    EXPECT_TRUE(get(session, server.url("/api/ping")).ok());
    // Same session and same host as the accepted request just above: a connection or trust
    // decision kept from it must not carry this one.
    session.setSecurityPolicy(net::SecurityPolicy::pinningCertificates({ other.der() }));
    EXPECT_FALSE(get(session, server.url("/api/ping")).ok());
}

TEST_F(CertificatePinningTest, StillChecksTheHostNameOfAPinnedCertificate)
{
    // The pin matches this certificate exactly, but the only name it was made for is not the host
    // that impostor.url() points at.
    NetTestCertificate elsewhere({ "media.example.test" });
    qmtest::TestHttpServer impostor(elsewhere);
    impostor.reply("GET", "/api/ping", TestHttpReply::json({ { "pong", true } }));
    net::HttpSession session;
    session.setSecurityPolicy(net::SecurityPolicy::pinningCertificates({ elsewhere.der() }));
    auto reply = get(session, impostor.url("/api/ping"));
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error->code, net::kURLErrorServerCertificateUntrusted);
    EXPECT_EQ(impostor.requestCount(), 0u);
}

TEST_F(CertificatePinningTest, TheDefaultPolicyRefusesASelfSignedCertificate)
{
    net::HttpSession session;
    auto reply = get(session, server.url("/api/ping"));
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error->code, net::kURLErrorServerCertificateUntrusted);
}

TEST_F(CertificatePinningTest, ReadsPinnedCertificatesFromTheResourceFolder)
{
    auto folder = qmtest::dataDirectory() / "certificates";
    std::filesystem::create_directories(folder);
    NetTestCertificate second;
    std::ofstream(folder / "a-server.cer", std::ios::binary) << certificate.der();
    std::ofstream(folder / "b-backup.pem") << second.pem();
    std::ofstream(folder / "c-readme.txt") << "not a certificate";
    std::ofstream(folder / "d-broken.cer") << "garbage";

    auto certificates = net::SecurityPolicy::certificatesInDirectory(folder);
    // Four files give two certificates: the text file and the garbage .cer are skipped. The order
    // follows the file names, and the PEM file comes back as DER.
    ASSERT_EQ(certificates.size(), 2u);
    EXPECT_EQ(certificates[0], certificate.der());
    EXPECT_EQ(certificates[1], second.der());

    net::HttpSession session;
    session.setSecurityPolicy(net::SecurityPolicy::pinningCertificates(certificates));
    EXPECT_TRUE(get(session, server.url("/api/ping")).ok());
}

} // namespace
