// Reads a reply into a value. Every decoder first validates the response: a status outside 200 to
// 299 fails with kURLErrorBadServerResponse ("Request failed: not found (404)"), and a non-empty
// body whose content type is not one of the acceptable types fails with
// kURLErrorCannotDecodeContentData ("Request failed: unacceptable content-type: text/html"). A body
// the decoder cannot read fails in kResponseDecodingErrorDomain with a description saying why.
// Decoders are immutable once made and run on the HTTP worker thread.
#pragma once

#include "platform/foundation/Error.h"
#include "platform/net/HttpResponse.h"

#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <string_view>

namespace net {

inline constexpr std::string_view kResponseDecodingErrorDomain = "QMResponseDecodingErrorDomain";

enum ResponseDecodingErrorCode : long {
    kResponseDecodingMalformedJSON = 1,
    kResponseDecodingJSONFragment = 2,
    kResponseDecodingMalformedXML = 3,
};

class ResponseDecoder {
public:
    explicit ResponseDecoder(std::set<std::string> acceptableContentTypes = {});
    virtual ~ResponseDecoder() = default;

    // Validates the response, then decodes its body.
    fnd::Result<nlohmann::json> decode(const HttpResponse& response) const;

    // Lower-case media types; empty accepts any.
    const std::set<std::string>& acceptableContentTypes() const { return m_acceptableContentTypes; }

    // The status and content-type checks alone.
    fnd::Result<bool> validate(const HttpResponse& response) const;

protected:
    virtual fnd::Result<nlohmann::json> decodeBody(const HttpResponse& response) const = 0;

private:
    std::set<std::string> m_acceptableContentTypes;
};

} // namespace net
