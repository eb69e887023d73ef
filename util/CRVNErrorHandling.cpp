/*
 * Turns an error kind into a fixed English sentence for the viewer. The whole catalogue is one
 * switch in getErrorMessageForError, and the coded variants of the retrieval message are put
 * together by unableToRetrieveWithCode. The result has three shapes: a text, an engaged but empty
 * text, and no value at all. Each text is a fresh string, so callers own what they get back.
 */
#include "util/CRVNErrorHandling.h"

namespace {

constexpr std::string_view kUnableToRetrieve = "Unable to retrieve required files for playback. Please try again in a few minutes.";

// Appends the code to the shared sentence, so "300-0" ends it with "Error code: 300-0". The codes
// are literals, not derived from the enum: kind 3 shows 300-0.
std::string unableToRetrieveWithCode(std::string_view code)
{
    std::string message(kUnableToRetrieve);
    message += " Error code: ";
    message += code;
    return message;
}

} // namespace

CRVNErrorHandling& CRVNErrorHandling::shared()
{
    // A function-local static is built once, on first use, even when several threads arrive
    // together.
    static CRVNErrorHandling instance;
    return instance;
}

std::optional<std::string> CRVNErrorHandling::getErrorMessageForError(CRVNErrorMessageType type,
    std::optional<std::string_view> /*param*/, std::optional<std::string_view> overrideMessage) const
{
    // There is no default label: a value outside the enum matches no case and reaches the final
    // return.
    switch (type) {
    case CRVNErrorMessageTypeNone:
        // An empty string is still a value, so has_value() is true here, unlike for the kinds that
        // answer nothing.
        return std::string();
    case CRVNErrorMessageTypeCannotGet:
        return "Please check your connection and try again from the previous screen.";
    case CRVNErrorMessageTypeUserOutOfCountry:
        return "You appear to be outside the United States or its territories. Due to international rights agreements, "
               "we only offer this video to viewers located within the United States and its territories.";
    case CRVNErrorMessageTypePlaybackAdErrorXML:
        return unableToRetrieveWithCode("300-0");
    case CRVNErrorMessageTypePlaybackAdErrorInvalidBreaks:
        return unableToRetrieveWithCode("300-1");
    case CRVNErrorMessageTypePlaybackSecurityError:
        return unableToRetrieveWithCode("300-2");
    case CRVNErrorMessageTypePlaybackKeyCDNTimeout:
        return "A connection error has occurred. Please try playing this video again. Error code: 300-6";
    case CRVNErrorMessageTypeCustom:
        // An override that is present but empty is returned as an empty text. The copy lets the
        // caller's view expire after the call.
        if (overrideMessage)
            return std::string(*overrideMessage);
        return std::nullopt;
    case CRVNErrorMessageTypePlaybackMissingContent:
        return unableToRetrieveWithCode("300-3");
    case CRVNErrorMessageTypePlaybackEmptyAsset:
        return "This episode may no longer be valid or has expired. Please try fully quitting the app and then try again. "
               "Error code: 300-4";
    case CRVNErrorMessageTypePlaybackAdErrorBadFormat:
        return unableToRetrieveWithCode("300-4");
    case CRVNErrorMessageTypePlaybackAdErrorBlankVideo:
        return unableToRetrieveWithCode("300-5");
    case CRVNErrorMessageTypeEntitlementFailUnknown:
        return std::string(kUnableToRetrieve);
    case CRVNErrorMessageTypeDeviceClockIncorrect:
        return "Your device's clock appears to be incorrect. As a result, you may experience problems using this application.";
    case CRVNErrorMessageTypePlaybackMissingContentEpisode:
        return unableToRetrieveWithCode("300-7");
    case CRVNErrorMessageTypePlaybackStopped:
        return "An error has occurred during playback. Please try again in a few minutes. Error code: 300-8";
    case CRVNErrorMessageTypeAppCrash:
    case CRVNErrorMessageTypeAuthError:
        break;
    }
    return std::nullopt;
}
