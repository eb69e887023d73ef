// A local picture server for the home screens' reference renderings: every path is a placeholder
// picture of its own (as the local image service draws them), an unknown one a 404.
#pragma once

#include "tests/support/TestHttpServer.h"
#include "tools/local_services/PlaceholderImage.h"

namespace hometest {

inline void servePlaceholderPictures(qmtest::TestHttpServer& pictures)
{
    pictures.setFallback([](const qmtest::TestHttpRequest& request) {
        const auto png = qmlocal::placeholderPNG(request.path);
        return png ? qmtest::TestHttpReply::text(*png, "image/png") : qmtest::TestHttpReply::text("not found", "text/plain", 404);
    });
}

} // namespace hometest
