// The microblogging kit: started once at launch with the address of the microblogging service's
// API; then a guest log-in and the look-up of a post by its id.
//
// The implementation in this build speaks to that service over HTTP:
//   GET <API>/posts/<id>   -> {"id", "text", "permalink",
//                              "author": {"name", "screen_name", "profile_image_url"}}
//                             404 when there is no such post
// A post arrives with its text, its permanent link, and its author's display name, formatted screen
// name ("@" + screen_name) and profile image address (the large one, as the service gives it). A
// reply without a text, an author or a screen name is not a post. The guest log-in asks nothing of
// the service: it succeeds once the kit has been started with an API address and fails before.
//
// Every call is recorded in SdkCallRecorder under the service "microblogging" ("start" with
// whether an address was given, "logInGuest", "loadPost" with the id). Completions run on the main
// queue, exactly once per call, never before the call has returned. Main thread only.
#pragma once

#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sdk {

inline constexpr std::string_view kMicrobloggingErrorDomain = "MicrobloggingKitErrorDomain";

enum MicrobloggingErrorCode : long {
    // The kit has no API address to ask.
    MicrobloggingErrorNotStarted = 1,
    // The service has no post with that id.
    MicrobloggingErrorPostNotFound = 2,
    // The reply is not a post.
    MicrobloggingErrorBadReply = 3,
};

struct MicroblogUser {
    std::string name;
    // "@" + the screen name.
    std::string formattedScreenName;
    std::string profileImageLargeURL;

    bool operator==(const MicroblogUser&) const = default;
};

struct MicroblogPost {
    std::string postID;
    std::string text;
    // Nothing when the reply's link is missing or not a URL.
    std::optional<fnd::URL> permalink;
    MicroblogUser author;

    bool operator==(const MicroblogPost&) const = default;
};

class MicrobloggingKit {
public:
    static constexpr std::string_view kService = "microblogging";

    // Nothing on success.
    using LogInCompletion = std::function<void(std::optional<fnd::Error> error)>;
    // A post, or nothing with the error.
    using PostCompletion = std::function<void(std::optional<MicroblogPost> post, std::optional<fnd::Error> error)>;

    static MicrobloggingKit& shared();

    virtual ~MicrobloggingKit() = default;

    // `apiURL` is the service's origin or base ("http://127.0.0.1:8712"); an empty one leaves the
    // kit unable to look anything up. A later start replaces the address.
    virtual void start(std::string apiURL) = 0;
    virtual bool isStarted() const = 0;

    virtual void logInGuest(LogInCompletion completion) = 0;
    virtual void loadPostWithID(const std::string& postID, PostCompletion completion) = 0;
};

} // namespace sdk
