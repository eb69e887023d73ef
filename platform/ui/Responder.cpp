/*
 * Tracks the first responder in one pointer shared by all responders, and passes events up the
 * chain. becomeFirstResponder has the current holder resign before taking over. Each event default
 * calls the same method on nextResponder, until an override keeps the event or the chain ends and
 * it is dropped.
 */
#include "platform/ui/Responder.h"

namespace ui {

namespace {
Responder* g_firstResponder = nullptr;
}

Responder::~Responder()
{
    // The pointer owns nothing, so it would dangle if a dying holder left it set.
    if (g_firstResponder == this)
        g_firstResponder = nullptr;
}

bool Responder::becomeFirstResponder()
{
    if (g_firstResponder == this)
        return true;
    if (!canBecomeFirstResponder())
        return false;
    // A holder that refuses keeps the status.
    if (g_firstResponder && !g_firstResponder->resignFirstResponder())
        return false;
    g_firstResponder = this;
    return true;
}

bool Responder::resignFirstResponder()
{
    if (g_firstResponder != this)
        return true;
    if (!canResignFirstResponder())
        return false;
    g_firstResponder = nullptr;
    return true;
}

bool Responder::isFirstResponder() const
{
    return g_firstResponder == this;
}

Responder* Responder::currentFirstResponder()
{
    return g_firstResponder;
}

void Responder::touchesBegan(const TouchSet& touches)
{
    if (auto* next = nextResponder())
        next->touchesBegan(touches);
}

void Responder::touchesMoved(const TouchSet& touches)
{
    if (auto* next = nextResponder())
        next->touchesMoved(touches);
}

void Responder::touchesEnded(const TouchSet& touches)
{
    if (auto* next = nextResponder())
        next->touchesEnded(touches);
}

void Responder::touchesCancelled(const TouchSet& touches)
{
    if (auto* next = nextResponder())
        next->touchesCancelled(touches);
}

void Responder::remoteControlReceivedWithEvent(RemoteControlEvent event)
{
    if (auto* next = nextResponder())
        next->remoteControlReceivedWithEvent(event);
}

} // namespace ui
