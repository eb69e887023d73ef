// The alert that tells a viewer signed in through the system's TV-provider account how to finish
// signing out there ("Go to settings to log out"), with its one "OK" button. The home screen and the
// show page present it when the sign-in service reports such a sign-out.
#pragma once

#include <memory>
#include <string_view>

namespace ui {
class AlertController;
}

struct CRVNSystemSignOutAlert {
    static constexpr std::string_view kTitle = "Go to settings to log out";
    static constexpr std::string_view kMessage
        = "To finish the log out process:\nGo to system Settings > TV Provider > Tap on the username > Sign Out > Confirm Sign Out";
    static constexpr std::string_view kButton = "OK";

    static std::shared_ptr<ui::AlertController> make();
};
