// The interface engine in one include: layout, widgets, animation,
// tweening, templates and rendering.
//
//   Canvas* canvas = ui::CreateCanvas("Ui");                 // the screen
//   Element* popup = ui::TemplateLibrary::Default().Instantiate("popup_frame", canvas->element());
//   popup->FindPath("Frame/Title")->GetComponent<ui::Text>()->SetText("Hello");
//   popup->GetComponent<ui::Animator>()->SetBool("FadeIn", true);
//   ...
//   if (popup->GetComponent<ui::Animator>()->IsInState("Fade_Idle")) ...
//
// Coordinates are y-up everywhere (geometry.h): layout units inside the
// canvas, pixels from the screen's lower-left corner for pointers and world
// rectangles. Everything here runs on the frame thread.
#pragma once

#include "platform/ui/animator.h"
#include "platform/ui/assets_folder.h"
#include "platform/ui/canvas.h"
#include "platform/ui/component_registry.h"
#include "platform/ui/easing.h"
#include "platform/ui/geometry.h"
#include "platform/ui/graphic.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/layout.h"
#include "platform/ui/mesh_graphic.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/raycaster.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/screen.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"
#include "platform/ui/shader_globals.h"
#include "platform/ui/slider.h"
#include "platform/ui/template_library.h"
#include "platform/ui/text.h"
#include "platform/ui/texture.h"
#include "platform/ui/theme.h"
#include "platform/ui/touch_keyboard.h"
#include "platform/ui/tween.h"
