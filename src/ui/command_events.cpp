/*
 * Each accessor returns one event, constructed on its first call and shared by all callers.
 */
#include "ui/command_events.h"

namespace kx::CommandEvents {

Event<const LightJSON::JSONPtr&>& OnPress() {
  static Event<const LightJSON::JSONPtr&> event;
  return event;
}

Event<const LightJSON::JSONPtr&>& OnSlide() {
  static Event<const LightJSON::JSONPtr&> event;
  return event;
}

}  // namespace kx::CommandEvents
