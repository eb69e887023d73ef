// An animation transaction, as Core Animation's CATransaction groups animations: begin() opens one,
// setCompletionBlock() names what runs when it is over, commit() closes it. The completion runs
// on the main run loop once the transaction is committed and every animation that asked for a hold
// while it was open (holdCurrent()) has let go; a transaction in which nothing asked runs it on the
// next turn after commit(). Transactions nest: an animation holds the innermost one, and an outer
// transaction does not wait for an inner one.
//
// Who asks for a hold: the table view's row updates (insertions, deletions, reloads) begun inside a
// transaction hold it until their row animations end. View animations and scrolling do not.
//
// Main thread only. Not supported: the animation duration, timing function and disabled-actions
// settings of CATransaction.
#pragma once

#include <functional>
#include <memory>

namespace ui {

class AnimationTransaction {
public:
    using Completion = std::function<void()>;

    static void begin();
    // The completion of the innermost open transaction; nothing when none is open.
    static void setCompletionBlock(Completion completion);
    // Closes the innermost open transaction; a commit without begin() is a programming fault.
    static void commit();
    // Whether a transaction is open.
    static bool isOpen();

    // A hold on the innermost open transaction, released when the returned handle is dropped;
    // null when no transaction is open.
    [[nodiscard]] static std::shared_ptr<void> holdCurrent();
};

} // namespace ui
