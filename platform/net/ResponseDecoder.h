// Reads a reply into a value. Every decoder first validates the response: a status outside 200 to
// 299 fails with kURLErrorBadServerResponse ("Request failed: not found (404)"), and a non-empty
// body whose content type is not one of the acceptable types fails with
// kURLErrorCannotDecodeContentData ("Request failed: unacceptable content-type: text/html"). A body
// the decoder cannot read fails in kResponseDecodingErrorDomain with a description saying why.
// Decoders are immutable once made and run on the sessions' replies queue, off the main thread and
// off the transport's thread.
//
// A decoder may bound the replies it reads (maximumBodySize()): a session takes no body longer than
// that into memory, whatever its own limit, and a longer reply fails with
// kURLErrorDataLengthExceedsMaximum as soon as its declared length or its bytes pass the bound. The
// JSON and XML decoders take kMaximumDocumentBodySize: a document of the services is far smaller,
// and one read whole into a tree costs several times its size again.
#pragma once

#include "platform/foundation/Error.h"
#include "platform/net/HttpResponse.h"

#include <nlohmann/json.hpp>

#include <optional>

#include <set>
#include <string>
#include <string_view>

namespace net {

inline constexpr std::string_view kResponseDecodingErrorDomain = "QMResponseDecodingErrorDomain";
inline constexpr size_t kMaximumDocumentBodySize = 8 * 1024 * 1024;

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

    // The longest body this decoder reads; nothing leaves the session's own limit alone.
    virtual std::optional<size_t> maximumBodySize() const { return std::nullopt; }

protected:
    virtual fnd::Result<nlohmann::json> decodeBody(const HttpResponse& response) const = 0;

private:
    std::set<std::string> m_acceptableContentTypes;
};

} // namespace net
