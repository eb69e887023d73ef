// How a session trusts HTTPS servers. The default policy is the system's: the chain must lead to a
// trusted root and the certificate must name the host. The pinned-certificate policy accepts a
// server only when its certificate is byte for byte (whole DER certificate) one of the pinned
// certificates; the chain is not validated, the host name still is (unless turned off).
// Pinned certificates come from the application's resources: certificatesInDirectory() reads
// every .cer/.der (DER) and .pem/.crt (PEM, one or more certificates) file of a folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace net {

class SecurityPolicy {
public:
    enum class PinningMode { None, Certificate };

    static SecurityPolicy defaultPolicy() { return SecurityPolicy(); }
    static SecurityPolicy pinningCertificates(std::vector<std::string> derCertificates);

    PinningMode pinningMode() const { return m_pinningMode; }
    const std::vector<std::string>& pinnedCertificates() const { return m_pinnedCertificates; }
    bool validatesDomainName() const { return m_validatesDomainName; }
    void setValidatesDomainName(bool validates) { m_validatesDomainName = validates; }

    // Whether a server certificate (DER) is one of the pinned ones.
    bool isPinned(std::string_view derCertificate) const;

    // Every certificate of the folder's certificate files, DER-encoded, in file-name order.
    // Unreadable files and files without a certificate are skipped.
    static std::vector<std::string> certificatesInDirectory(const std::filesystem::path& directory);
    // The certificates of one file (DER, or PEM with one or more certificates).
    static std::vector<std::string> certificatesInFile(const std::filesystem::path& file);

private:
    PinningMode m_pinningMode = PinningMode::None;
    std::vector<std::string> m_pinnedCertificates;
    bool m_validatesDomainName = true;
};

} // namespace net
