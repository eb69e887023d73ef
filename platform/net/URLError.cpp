/*
 * Maps URL-loading codes and HTTP statuses to short texts and builds fnd::Error values from them.
 * makeURLError() serves transport failures and keeps the given code, while makeHTTPStatusError()
 * serves replies with a failing status and folds them all into one code. The two lookup functions
 * return views of string literals, which stay valid for the whole run.
 */
#include "platform/net/URLError.h"

#include <string>

namespace net {

// Takes a plain long, so codes outside URLErrorCode are allowed. They read "unknown error", as
// does kURLErrorUnknown, which has no case of its own.
std::string_view urlErrorDescription(long code)
{
    switch (code) {
    case kURLErrorCancelled: return "cancelled";
    case kURLErrorBadURL: return "bad URL";
    case kURLErrorTimedOut: return "The request timed out.";
    case kURLErrorUnsupportedURL: return "unsupported URL";
    case kURLErrorCannotFindHost: return "A server with the specified hostname could not be found.";
    case kURLErrorCannotConnectToHost: return "Could not connect to the server.";
    case kURLErrorNetworkConnectionLost: return "The network connection was lost.";
    case kURLErrorHTTPTooManyRedirects: return "too many HTTP redirects";
    case kURLErrorNotConnectedToInternet: return "The Internet connection appears to be offline.";
    case kURLErrorBadServerResponse: return "The server returned a bad response.";
    case kURLErrorCannotDecodeRawData: return "cannot decode raw data";
    case kURLErrorCannotDecodeContentData: return "cannot decode content data";
    case kURLErrorDataLengthExceedsMaximum: return "resource exceeds maximum size";
    case kURLErrorSecureConnectionFailed:
        return "An SSL error has occurred and a secure connection to the server cannot be made.";
    case kURLErrorServerCertificateUntrusted:
        return "The certificate for this server is invalid. You might be connecting to a server that is pretending to be the "
               "server you asked for, which could put your confidential information at risk.";
    case kURLErrorCannotCreateFile: return "cannot create file";
    case kURLErrorCannotMoveFile: return "cannot move file";
    case kURLErrorCannotWriteToFile: return "cannot write file";
    default: return "unknown error";
    }
}

// The code is stored as given even when it has no sentence of its own, so callers can still tell
// unknown codes apart.
fnd::Error makeURLError(long code, std::string_view url, std::string_view reason)
{
    nlohmann::json info {
        { std::string(fnd::kLocalizedDescriptionKey), std::string(urlErrorDescription(code)) },
        { std::string(fnd::kURLErrorFailingURLStringKey), std::string(url) },
    };
    // The key is left out when there is no reason, so its presence means that the transport said
    // something.
    if (!reason.empty())
        info[std::string(fnd::kLocalizedFailureReasonKey)] = std::string(reason);
    return fnd::Error(fnd::kURLErrorDomain, code, std::move(info));
}

// Exact statuses are looked up first; the rest fall back to their class of one hundred. 418 has no
// case and reads "client error", 299 reads "success", and 99 or 600 lie outside the classes and
// read "unknown".
std::string_view localizedStringForStatusCode(long statusCode)
{
    switch (statusCode) {
    case 100: return "continue";
    case 101: return "switching protocols";
    case 200: return "no error";
    case 201: return "created";
    case 202: return "accepted";
    case 204: return "no content";
    case 206: return "partial content";
    case 301: return "moved permanently";
    case 302: return "found";
    case 303: return "see other";
    case 304: return "not modified";
    case 307: return "temporarily redirected";
    case 308: return "permanently redirected";
    case 400: return "bad request";
    case 401: return "unauthorized";
    case 402: return "payment required";
    case 403: return "forbidden";
    case 404: return "not found";
    case 405: return "method not allowed";
    case 406: return "unacceptable";
    case 408: return "request timed out";
    case 409: return "conflict";
    case 410: return "no longer exists";
    case 413: return "request too large";
    case 415: return "unsupported media type";
    case 429: return "too many requests";
    case 500: return "internal server error";
    case 501: return "unimplemented";
    case 502: return "bad gateway";
    case 503: return "service unavailable";
    case 504: return "gateway timed out";
    default:
        if (statusCode >= 100 && statusCode < 200) return "informational";
        if (statusCode >= 200 && statusCode < 300) return "success";
        if (statusCode >= 300 && statusCode < 400) return "redirected";
        if (statusCode >= 400 && statusCode < 500) return "client error";
        if (statusCode >= 500 && statusCode < 600) return "server error";
        return "unknown";
    }
}

// The error code is kURLErrorBadServerResponse (-1011) for every status, so the status itself can
// be read only from the description. For 503 that is "Request failed: service unavailable (503)",
// and for 418 it is "Request failed: client error (418)".
fnd::Error makeHTTPStatusError(long statusCode, std::string_view url)
{
    std::string description = "Request failed: " + std::string(localizedStringForStatusCode(statusCode)) + " ("
        + std::to_string(statusCode) + ")";
    return fnd::Error(fnd::kURLErrorDomain, kURLErrorBadServerResponse,
        nlohmann::json {
            { std::string(fnd::kLocalizedDescriptionKey), description },
            { std::string(fnd::kURLErrorFailingURLStringKey), std::string(url) },
        });
}

} // namespace net
