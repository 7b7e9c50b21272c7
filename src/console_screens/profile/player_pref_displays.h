// The player's profile on dancer cards and banners: one small component per
// stored profile value (name, colour, alias, avatar, portrait border). Each
// reads the preferences again on start and, while enabled, whenever the
// game sends a profile or an input setup, and drives one text or graphic.
//
// Components of the card templates. Frame thread only.
#pragma once

#include "json/json.h"
#include "platform/engine/component.h"
#include "platform/engine/weak_ref.h"

namespace kx::ui {
class Graphic;
class Text;
}  // namespace kx::ui

namespace kx {

class AbstractPlayerPref : public Component {
 public:
  // The text or graphic this component drives (its own element's when
  // unset).
  WeakRef<ui::Graphic> customComponent;

  virtual void UpdatePrefs(const LightJSON::JSONPtr& setupJsonObject) = 0;

 protected:
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;

  ui::Text* text() const;
  ui::Graphic* graphic() const { return customComponent.Get(); }

 private:
  SubscriptionBag sessionEvents_;
};

class PlayerPrefName : public AbstractPlayerPref {
 public:
  void UpdatePrefs(const LightJSON::JSONPtr& setupJsonObject) override;
};

class PlayerPrefColor : public AbstractPlayerPref {
 public:
  static constexpr float kUnsetGrey = 0.22f;
  void UpdatePrefs(const LightJSON::JSONPtr& setupJsonObject) override;
};

class PlayerPrefAlias : public AbstractPlayerPref {
 public:
  void UpdatePrefs(const LightJSON::JSONPtr& setupJsonObject) override;
};

class PlayerPrefImage : public AbstractPlayerPref {
 public:
  void UpdatePrefs(const LightJSON::JSONPtr& setupJsonObject) override;
};

class PlayerPrefPortraitBorder : public AbstractPlayerPref {
 public:
  bool IsFront = true;
  void UpdatePrefs(const LightJSON::JSONPtr& setupJsonObject) override;
};

}  // namespace kx
