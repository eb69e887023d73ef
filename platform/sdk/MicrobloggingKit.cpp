/*
 * Looks up posts over HTTP and reports each outcome through a completion. start comes first, since
 * it creates the session that loadPostWithID uses and that logInGuest tests for. Failures known
 * before any request is made are posted to the main run loop, so the caller has returned before it
 * hears of them. A successful reply still has to pass postFromReply before it counts as a post.
 */
#include "platform/sdk/MicrobloggingKit.h"

#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpSession.h"
#include "platform/sdk/SdkCallRecorder.h"

#include <memory>

namespace sdk {

namespace {

// A value that is not an object, a missing key and a member that is not a string all read as empty
// text, so a numeric id such as 42 is treated as absent.
std::string postText(const nlohmann::json& value, std::string_view key)
{
    if (!value.is_object())
        return {};
    auto found = value.find(key);
    return found != value.end() && found->is_string() ? found->get<std::string>() : std::string();
}

fnd::Error microbloggingError(MicrobloggingErrorCode code, std::string_view description)
{
    return fnd::Error::withDescription(kMicrobloggingErrorDomain, code, description);
}

// The post of a look-up's reply; nothing when the reply lacks what every post has.
std::optional<MicroblogPost> postFromReply(const nlohmann::json& reply, const std::string& askedID)
{
    if (!reply.is_object())
        return std::nullopt;
    auto author = reply.find("author");
    if (author == reply.end() || !author->is_object())
        return std::nullopt;
    const auto text = reply.find("text");
    const std::string screenName = postText(*author, "screen_name");
    // The text may be empty but has to be a string. The screen name may not be empty, as the
    // formatted name would then be a bare "@".
    if (text == reply.end() || !text->is_string() || screenName.empty())
        return std::nullopt;
    MicroblogPost post;
    // A reply without a usable id takes the id that was asked for, so postID is not left empty.
    post.postID = postText(reply, "id");
    if (post.postID.empty())
        post.postID = askedID;
    post.text = text->get<std::string>();
    post.permalink = fnd::URL::parse(postText(reply, "permalink"));
    post.author.name = postText(*author, "name");
    post.author.formattedScreenName = "@" + screenName;
    post.author.profileImageLargeURL = postText(*author, "profile_image_url");
    return post;
}

class HttpMicrobloggingKit final : public MicrobloggingKit {
public:
    void start(std::string apiURL) override
    {
        SdkCallRecorder::shared().record(kService, "start", { { "apiURLGiven", !apiURL.empty() } });
        // A new start destroys the previous session. With an empty address the session is null
        // while m_started still becomes true, so isStarted does not tell whether a look-up can be
        // made.
        m_session = apiURL.empty() ? nullptr : std::make_unique<net::HttpSession>(apiURL);
        m_started = true;
    }

    bool isStarted() const override { return m_started; }

    void logInGuest(LogInCompletion completion) override
    {
        SdkCallRecorder::shared().record(kService, "logInGuest");
        // The result is settled now and not when the task runs, so a start made in between does
        // not change it.
        std::optional<fnd::Error> error;
        if (!m_session)
            error = microbloggingError(MicrobloggingErrorNotStarted, "The microblogging kit has no service to sign in with");
        fnd::RunLoop::main().post([completion = std::move(completion), error = std::move(error)] {
            if (completion)
                completion(error);
        });
    }

    void loadPostWithID(const std::string& postID, PostCompletion completion) override
    {
        SdkCallRecorder::shared().record(kService, "loadPost", { { "id", postID } });
        // Moves the completion out of this call's parameter, so it can be used once only and each
        // use returns straight away.
        auto fail = [&completion](fnd::Error error) {
            fnd::RunLoop::main().post([completion = std::move(completion), error = std::move(error)] {
                if (completion)
                    completion(std::nullopt, error);
            });
        };
        if (!m_session)
            return fail(microbloggingError(MicrobloggingErrorNotStarted, "The microblogging kit has no service to ask"));
        // The id comes from outside: it names one path segment and nothing else.
        if (postID.empty() || postID == "." || postID == "..")
            return fail(microbloggingError(MicrobloggingErrorPostNotFound, "No post has the id \"" + postID + "\""));
        const std::string path = "posts/" + fnd::percentEncode(postID, fnd::URLCharacterSet::QueryValueAllowed);
        // The callback owns its copy of the id and the completion and refers to neither the kit
        // nor the session.
        m_session->get(path, nullptr, [postID, completion = std::move(completion)](net::HttpReply reply) {
            if (!completion)
                return;
            // Tested before the general failure so that an unknown id gets its own error code and
            // not the reply's error.
            if (reply.statusCode() == 404)
                return completion(std::nullopt, microbloggingError(MicrobloggingErrorPostNotFound, "No post has the id \"" + postID + "\""));
            if (!reply.ok())
                return completion(std::nullopt, reply.error);
            auto post = postFromReply(reply.value, postID);
            if (!post)
                return completion(std::nullopt, microbloggingError(MicrobloggingErrorBadReply, "The reply for the post \"" + postID + "\" is not a post"));
            completion(std::move(post), std::nullopt);
        });
    }

private:
    // Null before start and after a start with an empty address; this, and not m_started, decides
    // whether log-in and look-up fail.
    std::unique_ptr<net::HttpSession> m_session;
    bool m_started = false;
};

} // namespace

MicrobloggingKit& MicrobloggingKit::shared()
{
    // Never destroyed: a look-up may still be under way when the process ends.
    static auto* kit = new HttpMicrobloggingKit;
    return *kit;
}

} // namespace sdk
