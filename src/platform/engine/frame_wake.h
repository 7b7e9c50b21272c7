// Wakes the frame thread when it sleeps until its next deadline, so work
// that another thread hands over (a console message, a finished download)
// runs at once and not at the next timer. The loop that owns the wait
// installs the waker; without one, waking does nothing (the loop then wakes
// every frame time anyway).
//
// Threading: WakeFrameThread from any thread; SetFrameWaker from the frame
// thread. The waker runs under this module's lock, so once SetFrameWaker
// has replaced it no call into the old one is still running; it must be
// quick and must not wake the frame thread itself.
#pragma once

#include <functional>

namespace kx {

void WakeFrameThread();
void SetFrameWaker(std::function<void()> waker);

}  // namespace kx
