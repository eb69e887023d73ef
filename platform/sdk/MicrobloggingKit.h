// The microblogging kit: started once at launch; later used for guest sign-in and post look-ups.
//
// The implementation in this build records every call in SdkCallRecorder under the service
// "microblogging".
#pragma once

#include <string_view>

namespace sdk {

class MicrobloggingKit {
public:
    static constexpr std::string_view kService = "microblogging";

    static MicrobloggingKit& shared();

    virtual ~MicrobloggingKit() = default;

    virtual void start() = 0;
    virtual bool isStarted() const = 0;
};

} // namespace sdk
