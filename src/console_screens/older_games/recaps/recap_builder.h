// The result recaps of older games: a plain text, or a score panel whose
// parts depend on the game mode (stars with their superstar and megastar
// grades, song score, calories, points and rank, microphones, jewels, a
// victory banner). Recaps only show; they send nothing.
//
// Stateless. Frame thread only. A built element belongs to the caller (the
// screen it is attached to).
#pragma once

#include <string>

#include "json/json.h"
#include "platform/engine/component.h"
#include "platform/engine/weak_ref.h"

namespace kx {

class UiScreen;

// On the recap container template's root: where the score parts go.
class RecapContainer : public Component {
 public:
  WeakRef<Element> ScoreContainer;
};

class RecapBuilder {
 public:
  using JSONPtr = LightJSON::JSONPtr;

  static constexpr int32_t kVictoryTextId = 12905;
  static constexpr int32_t kDefeatTextId = 12906;
  // Children's superstar icons, and the most jewels a recap can show.
  static constexpr int kKidsSuperstarIcons = 5;
  static constexpr int kJewelTemplates = 5;

  // Reads "recapSetup" of `setup` and attaches the matching recap to
  // `screen`; nothing for a missing setup or an unknown type.
  static void AddRecapSetup(UiScreen* screen, const JSONPtr& setup);
  // The recap element for one recapSetup object, or null.
  static Element* BuildRecap(const JSONPtr& recapSetup);

  static Element* BuildTextRecap(const std::string& text);
  static Element* BuildMarlowRecap(const JSONPtr& data);
  static Element* BuildTesselRecap(const JSONPtr& data);
  static Element* BuildPellamRecap(const JSONPtr& data);
  static Element* BuildCordaRecap(const JSONPtr& data);
  static Element* BuildBaseRecap(const JSONPtr& data);
  static Element* BuildHalvoRecap(const JSONPtr& data);
  static Element* BuildTamsinRecap(const JSONPtr& data);
  static Element* BuildFerroRecap(const JSONPtr& data);

  static void InstantiateStars(Element* starContainer, int stars, Element* recapDancer);
  static void InstantiateTamsinStars(Element* starContainer, int stars);
};

}  // namespace kx
