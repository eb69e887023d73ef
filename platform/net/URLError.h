// The URL-loading error codes of the platform (domain fnd::kURLErrorDomain) and the errors the HTTP
// client builds from them. Each error carries the failing URL under fnd::kURLErrorFailingURLStringKey
// and, where the transport said more, that text under fnd::kLocalizedFailureReasonKey.
#pragma once

#include "platform/foundation/Error.h"

#include <string_view>

namespace net {

enum URLErrorCode : long {
    kURLErrorUnknown = -1,
    kURLErrorCancelled = -999,
    kURLErrorBadURL = -1000,
    kURLErrorTimedOut = -1001,
    kURLErrorUnsupportedURL = -1002,
    kURLErrorCannotFindHost = -1003,
    kURLErrorCannotConnectToHost = -1004,
    kURLErrorNetworkConnectionLost = -1005,
    kURLErrorHTTPTooManyRedirects = -1007,
    kURLErrorNotConnectedToInternet = -1009,
    kURLErrorBadServerResponse = -1011,
    kURLErrorCannotDecodeRawData = -1015,
    kURLErrorCannotDecodeContentData = -1016,
    kURLErrorDataLengthExceedsMaximum = -1103,
    kURLErrorSecureConnectionFailed = -1200,
    kURLErrorServerCertificateUntrusted = -1202,
    kURLErrorCannotCreateFile = -3000,
    kURLErrorCannotMoveFile = -3005,
    kURLErrorCannotWriteToFile = -3003,
};

// The platform's sentence for the code ("The request timed out.").
std::string_view urlErrorDescription(long code);

// An error of fnd::kURLErrorDomain with the code's sentence, the failing URL and, when given, the
// reason the transport reported.
fnd::Error makeURLError(long code, std::string_view url, std::string_view reason = {});

// "Request failed: not found (404)": the failure of a reply whose status is outside 200 to 299.
fnd::Error makeHTTPStatusError(long statusCode, std::string_view url);

// The platform's short text for an HTTP status ("not found", "internal server error").
std::string_view localizedStringForStatusCode(long statusCode);

} // namespace net
