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

#include "platform/ui/animation/animator.h"
#include "platform/ui/templates/assets_folder.h"
#include "platform/ui/layout/canvas.h"
#include "platform/ui/templates/component_registry.h"
#include "platform/ui/animation/easing.h"
#include "platform/ui/layout/geometry.h"
#include "platform/ui/widgets/graphic.h"
#include "platform/ui/widgets/image.h"
#include "platform/ui/widgets/input_field.h"
#include "platform/ui/layout/layout.h"
#include "platform/ui/widgets/mesh_graphic.h"
#include "platform/ui/input/pointer_events.h"
#include "platform/ui/input/raycaster.h"
#include "platform/ui/layout/rect_transform.h"
#include "platform/ui/render/screen.h"
#include "platform/ui/widgets/scroll_rect.h"
#include "platform/ui/widgets/selectable.h"
#include "platform/ui/render/shader_globals.h"
#include "platform/ui/widgets/slider.h"
#include "platform/ui/templates/template_library.h"
#include "platform/ui/widgets/text.h"
#include "platform/ui/render/texture.h"
#include "platform/ui/templates/theme.h"
#include "platform/ui/widgets/touch_keyboard.h"
#include "platform/ui/animation/tween.h"
