// A persistent component with no behaviour of its own, on which code that is
// not a component (the online engine, the HTTP engines) runs its routines:
//
//   Singleton<GlobalRoutineHost>::Instance()->StartRoutine(Poll());
#pragma once

#include "app/core/singleton.h"

namespace kx {

class GlobalRoutineHost : public Singleton<GlobalRoutineHost> {};

}  // namespace kx
