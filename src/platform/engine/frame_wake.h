// Wakes the frame thread when it sleeps until its next deadline, so work
// that another thread hands over (a console message, a finished download)
// runs at once and not at the next timer. The host that owns the wait
// installs the waker; without one, waking does nothing (the loop then wakes
// every frame time anyway).
//
// Threading: WakeFrameThread from any thread; SetFrameWaker from the frame
// thread. The waker must itself be safe to call from any thread.
#pragma once

namespace kx {

void WakeFrameThread();
void SetFrameWaker(void (*waker)());

}  // namespace kx
