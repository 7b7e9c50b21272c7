// Where a chain keeps a screen handed to it before the screen may show: an
// invisible, untouchable holder below the chain's element. The screen's own
// components keep running there (a popup may prepare itself), but nothing
// of it is drawn or hit.
#pragma once

#include "platform/engine/element.h"

namespace kx {

// Creates the holder as the first child of `owner`.
Element* CreatePendingHolder(Element* owner);

}  // namespace kx
