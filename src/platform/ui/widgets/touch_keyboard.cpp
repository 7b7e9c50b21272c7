/*
 * Holds one process-wide keyboard pointer, null until Install; a later Install overwrites it
 * without deleting anything.
 */
#include "platform/ui/widgets/touch_keyboard.h"

namespace kx::ui {
namespace {
ITouchKeyboard* g_keyboard = nullptr;
}

void TouchKeyboard::Install(ITouchKeyboard* keyboard) { g_keyboard = keyboard; }
ITouchKeyboard* TouchKeyboard::Current() { return g_keyboard; }

}  // namespace kx::ui
