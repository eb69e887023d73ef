/*
 * Holds the certificate pins a session compares servers against and reads them from resource
 * files. Files go through OpenSSL and come out as DER strings, whatever form they were stored in,
 * so isPinned() can compare plain bytes with the certificate a server presents. The usual path is
 * certificatesInDirectory(), which calls certificatesInFile() per file, then pinningCertificates()
 * with the result.
 */
#include "platform/net/SecurityPolicy.h"

#include "platform/foundation/FileContents.h"

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>

namespace net {

// Domain name validation keeps its default, on. An empty list still gives a policy in Certificate
// mode, and isPinned() then answers false for every certificate.
SecurityPolicy SecurityPolicy::pinningCertificates(std::vector<std::string> derCertificates)
{
    SecurityPolicy policy;
    policy.m_pinningMode = PinningMode::Certificate;
    policy.m_pinnedCertificates = std::move(derCertificates);
    return policy;
}

bool SecurityPolicy::isPinned(std::string_view derCertificate) const
{
    return std::any_of(m_pinnedCertificates.begin(), m_pinnedCertificates.end(),
        [&](const std::string& pinned) { return pinned == derCertificate; });
}

std::vector<std::string> SecurityPolicy::certificatesInFile(const std::filesystem::path& file)
{
    const auto contents = fnd::contentsOfFile(file);
    if (!contents)
        return {};
    const std::string& bytes = *contents;
    std::vector<std::string> result;

    // i2d_X509 allocates the buffer itself because it is passed in as null, so it has to be
    // released with OPENSSL_free. On failure the length is not positive and the result stays
    // empty, which the callers below skip.
    auto toDer = [](X509* certificate) {
        unsigned char* buffer = nullptr;
        int length = i2d_X509(certificate, &buffer);
        std::string der;
        if (length > 0)
            der.assign(reinterpret_cast<char*>(buffer), static_cast<size_t>(length));
        OPENSSL_free(buffer);
        return der;
    };

    if (bytes.find("-----BEGIN CERTIFICATE-----") != std::string::npos) {
        // The BIO reads straight from bytes without copying, so bytes must outlive it.
        BIO* bio = BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size()));
        // PEM_read_bio_X509 returns null at the end of the data and also at a block it cannot
        // read, so certificates after a broken block are not reached. Each one returned is owned
        // here and freed in the loop.
        while (X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
            if (auto der = toDer(certificate); !der.empty())
                result.push_back(std::move(der));
            X509_free(certificate);
        }
        BIO_free(bio);
        return result;
    }
    // d2i_X509 moves the pointer it is given, hence a separate cursor. It reads one certificate;
    // bytes after it are ignored.
    const auto* cursor = reinterpret_cast<const unsigned char*>(bytes.data());
    if (X509* certificate = d2i_X509(nullptr, &cursor, static_cast<long>(bytes.size()))) {
        if (auto der = toDer(certificate); !der.empty())
            result.push_back(std::move(der));
        X509_free(certificate);
    }
    return result;
}

std::vector<std::string> SecurityPolicy::certificatesInDirectory(const std::filesystem::path& directory)
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // With the error_code overload a missing or unreadable folder gives an empty loop, and so an
    // empty result.
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        auto extension = entry.path().extension().string();
        // Lower-casing makes ".CER" match ".cer". The unsigned char parameter matters because
        // tolower is undefined for negative values.
        std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (entry.is_regular_file(error) && (extension == ".cer" || extension == ".der" || extension == ".pem" || extension == ".crt"))
            files.push_back(entry.path());
    }
    // directory_iterator promises no order, so sorting is what makes the result repeatable.
    std::sort(files.begin(), files.end());
    std::vector<std::string> result;
    for (const auto& file : files) {
        for (auto& der : certificatesInFile(file))
            result.push_back(std::move(der));
    }
    return result;
}

} // namespace net
