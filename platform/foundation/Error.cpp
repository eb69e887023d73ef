/*
 * Builds errors with a JSON object as user info and derives a readable sentence from them.
 */
#include "platform/foundation/Error.h"

namespace fnd {

// Anything passed as userInfo that is not a JSON object, null included, is replaced by an empty
// object.
Error::Error(std::string_view domain, long code, nlohmann::json userInfo)
    : domain(domain)
    , code(code)
    , userInfo(userInfo.is_object() ? std::move(userInfo) : nlohmann::json::object())
{
}

Error Error::withDescription(std::string_view domain, long code, std::string_view description)
{
    return Error(domain, code, nlohmann::json{{std::string(kLocalizedDescriptionKey), std::string(description)}});
}

std::string Error::localizedDescription() const
{
    auto it = userInfo.find(std::string(kLocalizedDescriptionKey));
    if (it != userInfo.end() && it->is_string())
        return it->get<std::string>();
    // The escaped bytes are a typographic apostrophe in UTF-8.
    return "The operation couldn\xE2\x80\x99t be completed. (" + domain + " error " + std::to_string(code) + ".)";
}

} // namespace fnd
