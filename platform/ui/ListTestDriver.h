// Test-driver steps for lists, text entry and web views, done as a person would through the window's
// real touch delivery (hit testing, recognizers, controls): drag, tap, scroll a list until a row or
// item is in sight, tap a row or item, swipe a row and tap its delete action, type into a field,
// press return, tap a link of a web page. Every step moves the main run loop's clock (a tap takes
// 0.05 s, a drag its duration, moves every 1/60 s), so a manual clock is needed.
//
// Each step answers whether it reached its target; the reason for a miss goes to the error string
// when one is given.
#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/ui/IndexPath.h"

#include <string>
#include <string_view>

namespace ui {

class CollectionView;
class TableView;
class TextField;
class TextView;
class View;
class WebView;
class Window;

namespace listdriver {

inline constexpr double kTapDuration = 0.05;
inline constexpr double kMoveInterval = 1.0 / 60;

// A finger down at `from`, moved in a straight line to `to` over `duration` seconds, held still
// for `hold` seconds (which takes the speed out of the release), and lifted. Window coordinates.
bool drag(Window& window, gfx::Point from, gfx::Point to, double duration, double hold = 0);
bool tapAtPoint(Window& window, gfx::Point point);
// Taps the middle of the view's visible part.
bool tapView(const View& view, std::string* error = nullptr);

// Drags the list (without fling) until the row is wholly in sight, then lets it settle. Fails when
// a few drags in a row bring the row no nearer (a list that cannot reach it).
bool scrollTableToRow(TableView& table, const IndexPath& indexPath, std::string* error = nullptr);
bool tapRow(TableView& table, const IndexPath& indexPath, std::string* error = nullptr);
// Swipes the row to the left and taps the action titled `actionTitle` ("Delete" unless given).
bool swipeRowToDelete(TableView& table, const IndexPath& indexPath, std::string* error = nullptr, std::string_view actionTitle = "Delete");

bool scrollCollectionToItem(CollectionView& collection, const IndexPath& indexPath, std::string* error = nullptr);
bool tapItem(CollectionView& collection, const IndexPath& indexPath, std::string* error = nullptr);

// Taps the field (which takes the keyboard) and types the text one character at a time.
bool typeText(TextField& field, std::string_view text, std::string* error = nullptr);
bool typeText(TextView& view, std::string_view text, std::string* error = nullptr);
// The keyboard's return key, for the field being edited.
bool pressReturn(TextField& field, std::string* error = nullptr);

// Taps the link of the loaded page whose href is `href` (as written in the page).
bool tapLink(WebView& webView, std::string_view href, std::string* error = nullptr);

} // namespace listdriver

} // namespace ui
