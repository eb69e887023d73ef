// The on-screen keyboard as an event source. There is no keyboard to draw here: when a text field
// or text view becomes the first responder the keyboard "shows", and when it resigns the keyboard
// "hides", posting the platform's notifications through fnd::NotificationCenter::defaultCenter()
// with the keyboard's frame before and after (screen coordinates, as [x, y, width, height] arrays),
// the animation duration and curve. Will-show and will-hide are posted at once; did-show and
// did-hide after the 0.25 s animation, on the run loop's clock. Screens that move for the keyboard
// are tested through these notifications.
//
// The keys' height follows the device and orientation of ui::Screen (a phone in portrait 216 points,
// in landscape 162; a tablet in landscape 352, in portrait 264). A responder with an input view (a
// picker) shows that view in place of the keys, at the view's own height; the input accessory view
// (a toolbar) sits above, and its height adds to the keyboard's. While shown, the input view and the
// accessory are placed in the responder's window, at the keyboard's frame, over everything else.
// The keys themselves are not drawn, nor anything in their place: with the keys, only the accessory
// shows (at the top of the keyboard's frame) and the window's views below it stay seen and touchable.
#pragma once

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Geometry.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string_view>

namespace ui {

class View;
class Window;

inline constexpr std::string_view UIKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr std::string_view UIKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr std::string_view UIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr std::string_view UIKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
inline constexpr std::string_view UIKeyboardWillChangeFrameNotification = "UIKeyboardWillChangeFrameNotification";
inline constexpr std::string_view UIKeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
inline constexpr std::string_view UIKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr std::string_view UIKeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";
inline constexpr std::string_view UIKeyboardAnimationCurveUserInfoKey = "UIKeyboardAnimationCurveUserInfoKey";

class Keyboard {
public:
    static constexpr double kAnimationDuration = 0.25;
    static constexpr int kAnimationCurve = 7; // the keyboard's own curve, as the platform reports it
    // The accessibility identifier of the view that holds the input and accessory views.
    static constexpr std::string_view kHostIdentifier = "keyboard";

    static Keyboard& sharedKeyboard();

    bool isVisible() const { return m_visible; }
    // Where the keyboard is: at the bottom of the screen while shown, just below it while hidden.
    gfx::Rect frame() const;
    // The height it has when shown.
    double height() const;

    // Shows the keyboard (with an accessory view of the given height above the keys); showing it
    // again with another height changes its frame and posts will-show again, as the platform does.
    void show(double accessoryHeight = 0);
    // Shows the keyboard for a responder in `window`: its input view in place of the keys (nothing:
    // the keys) and its accessory view above, both placed in the window while shown.
    void show(std::shared_ptr<View> inputView, std::shared_ptr<View> accessoryView, Window* window);
    void hide();

    // What the keyboard shows now (nothing while hidden).
    const std::shared_ptr<View>& inputView() const { return m_inputView; }
    const std::shared_ptr<View>& inputAccessoryView() const { return m_accessoryView; }
    // The view that holds them in the window, while there is one.
    const std::shared_ptr<View>& hostView() const { return m_hostView; }

    // Reading the frames back out of a notification's user info.
    static nlohmann::json rectValue(const gfx::Rect& rect);
    static std::optional<gfx::Rect> rectFromValue(const nlohmann::json& value);

    // Hidden, no pending notification (tests).
    void reset();

private:
    Keyboard() = default;
    gfx::Rect frameWhen(bool visible) const;
    void post(std::string_view name, const gfx::Rect& begin, const gfx::Rect& end);
    void present(std::shared_ptr<View> inputView, std::shared_ptr<View> accessoryView, double accessoryHeight, Window* window);
    void placeViews(Window* window);
    void removeViews();

    std::shared_ptr<fnd::DelayedCall> m_pendingDidNotification;
    std::shared_ptr<View> m_inputView;
    std::shared_ptr<View> m_accessoryView;
    std::shared_ptr<View> m_hostView;
    double m_accessoryHeight = 0;
    bool m_visible = false;
};

} // namespace ui
