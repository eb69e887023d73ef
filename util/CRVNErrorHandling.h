// The texts the viewer reads when playback or a playback-related service fails. Callers name an
// error kind and show the message they get back (the player's error overlay, the entitlement
// requests' error values). The catalogue is fixed text: nothing in it depends on state, so it may be
// asked from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The error kinds. A kind is a signed integer: values outside 0 to 17 may arrive and answer nothing.
enum CRVNErrorMessageType : int64_t {
    CRVNErrorMessageTypeNone = 0,
    CRVNErrorMessageTypeCannotGet = 1,
    CRVNErrorMessageTypeUserOutOfCountry = 2,
    CRVNErrorMessageTypePlaybackAdErrorXML = 3,
    CRVNErrorMessageTypePlaybackAdErrorInvalidBreaks = 4,
    CRVNErrorMessageTypePlaybackSecurityError = 5,
    CRVNErrorMessageTypePlaybackKeyCDNTimeout = 6,
    CRVNErrorMessageTypeCustom = 7,
    CRVNErrorMessageTypePlaybackMissingContent = 8,
    CRVNErrorMessageTypePlaybackEmptyAsset = 9,
    CRVNErrorMessageTypeAppCrash = 10,
    CRVNErrorMessageTypePlaybackAdErrorBadFormat = 11,
    CRVNErrorMessageTypePlaybackAdErrorBlankVideo = 12,
    CRVNErrorMessageTypeEntitlementFailUnknown = 13,
    CRVNErrorMessageTypeDeviceClockIncorrect = 14,
    CRVNErrorMessageTypePlaybackMissingContentEpisode = 15,
    CRVNErrorMessageTypePlaybackStopped = 16,
    CRVNErrorMessageTypeAuthError = 17,
};

class CRVNErrorHandling {
public:
    static CRVNErrorHandling& shared();

    CRVNErrorHandling(const CRVNErrorHandling&) = delete;
    CRVNErrorHandling& operator=(const CRVNErrorHandling&) = delete;

    // The message of a kind: the empty text for kind 0, the override message unchanged for kind 7
    // (nothing without one), nothing for kinds 10 and 17 and for values outside the catalogue. The
    // parameter names what failed for the caller's own records; it never changes the message.
    std::optional<std::string> getErrorMessageForError(CRVNErrorMessageType type,
        std::optional<std::string_view> param = std::nullopt,
        std::optional<std::string_view> overrideMessage = std::nullopt) const;

private:
    CRVNErrorHandling() = default; // initPrivate: only shared() makes one
};
