/*
 * Turns a setup's recapSetup into a tree of template elements and hangs it on a screen. A display
 * text wins; otherwise recapType selects a builder from a table, which is given recapData. The
 * typed builders share one path: Recap::Begin makes a container with a dancer banner, the parts go
 * onto its score element, and either that element alone or the whole container is returned.
 * Elements are built without a parent and attached at the end. A part whose template is missing is
 * left out and the rest is still built.
 */
#include "console_screens/older_games/recaps/recap_builder.h"

#include <algorithm>
#include <map>

#include "localization/localization_manager.h"
#include "localization/string_processor.h"
#include "network/protocol/json_read.h"
#include "platform/engine/element.h"
#include "platform/log/log.h"
#include "platform/ui/templates/template_library.h"
#include "platform/ui/widgets/text.h"
#include "ui/ui_screen.h"

namespace kx {
namespace {

using protocol::HasMember;
using protocol::Member;
using protocol::ReadBool;
using protocol::ReadInt;
using protocol::ReadNumber;
using protocol::ReadText;

// Template names of the recap parts.
constexpr char kContainer[] = "older_recap_container";
constexpr char kTextRecap[] = "older_recap_text";
constexpr char kDancerBanner[] = "older_recap_dancer_banner";
constexpr char kScoreText[] = "older_recap_score_text";
constexpr char kStars[] = "older_recap_stars";
constexpr char kStar[] = "older_recap_star";
constexpr char kSuperstar[] = "older_recap_superstar";
constexpr char kMegastar[] = "older_recap_megastar";
constexpr char kSuperstarTitle[] = "older_recap_superstar_title";
constexpr char kMegastarTitle[] = "older_recap_megastar_title";
constexpr char kPoints[] = "older_recap_points";
constexpr char kCalories[] = "older_recap_calories";
constexpr char kMicrophones[] = "older_recap_microphones";
constexpr char kMicrophone[] = "older_recap_microphone";
constexpr char kJewels[] = "older_recap_jewels";
// Completed with an index from 0, as in older_recap_jewel_0; the kids' superstar prefix below
// works the same way.
constexpr char kJewelPrefix[] = "older_recap_jewel_";
constexpr char kKidsStars[] = "older_recap_kids_stars";
constexpr char kKidsStar[] = "older_recap_kids_star";
constexpr char kKidsSuperstarPrefix[] = "older_recap_kids_superstar_";
constexpr char kVictory[] = "older_recap_victory";

// A null parent gives null, so calls can be nested: when a list's template is missing, its
// children are skipped instead of being created with no parent.
Element* Add(const std::string& templateName, Element* parent) {
  if (!parent) return nullptr;
  return ui::TemplateLibrary::Default().Instantiate(templateName, parent);
}

// Does nothing when the root, the child or its Text is missing, so callers can pass the result of
// Add unchecked.
void SetChildText(Element* root, std::string_view path, const std::string& text) {
  Element* child = root ? root->FindPath(path) : nullptr;
  if (auto* label = child ? child->GetComponent<ui::Text>() : nullptr) label->SetText(text);
}

// A recap container being filled: its score container receives the parts.
struct Recap {
  RecapContainer* container = nullptr;
  // Where the parts go: the container's ScoreContainer, or the container's own element when that
  // is not set. It is null only when the container could not be made.
  Element* score = nullptr;
  // The place mark for a superstar or megastar title. Without it InstantiateStars still adds the
  // icons but no title.
  Element* banner = nullptr;

  static Recap Begin() {
    Recap r;
    r.container = ui::TemplateLibrary::Default().Instantiate<RecapContainer>(kContainer, nullptr);
    if (r.container) {
      r.score = r.container->ScoreContainer ? r.container->ScoreContainer.Get() : r.container->element();
      r.banner = Add(kDancerBanner, r.score);
    }
    return r;
  }
  explicit operator bool() const { return score != nullptr; }

  // The banner goes along because the title is placed beside it, not in the star list.
  Element* Stars(int stars) const {
    Element* list = Add(kStars, score);
    RecapBuilder::InstantiateStars(list, stars, banner);
    return list;
  }

  // Only the score parts: the rest of the container goes.
  Element* ScoreOnly() const {
    if (!container) return nullptr;
    // Here the score element is the container's root, so destroying the container would destroy
    // the result too.
    if (score == container->element()) return score;
    // Detached before the container is destroyed, or it would go down with its parent. The
    // container must not be used afterwards, so make this the last call on a Recap.
    score->SetParent(nullptr);
    Element::Destroy(container->element());
    return score;
  }
  Element* Whole() const { return container ? container->element() : nullptr; }
};

using Build = Element* (*)(const LightJSON::JSONPtr&);

// A new recapType needs a row here. Types may share a builder, as orrin and pellam do; vantor gets
// the container's score part with no figures added.
const std::map<std::string, Build, std::less<>>& Builders() {
  static const std::map<std::string, Build, std::less<>> builders = {
      {"marlow", &RecapBuilder::BuildMarlowRecap}, {"tessel", &RecapBuilder::BuildTesselRecap},
      {"orrin", &RecapBuilder::BuildPellamRecap},  {"pellam", &RecapBuilder::BuildPellamRecap},
      {"corda", &RecapBuilder::BuildCordaRecap},   {"vantor", &RecapBuilder::BuildBaseRecap},
      {"halvo", &RecapBuilder::BuildHalvoRecap},   {"tamsin", &RecapBuilder::BuildTamsinRecap},
      {"ferro", &RecapBuilder::BuildFerroRecap},
  };
  return builders;
}

}  // namespace

void RecapBuilder::AddRecapSetup(UiScreen* screen, const JSONPtr& setup) {
  if (!screen) return;
  JSONPtr recapSetup = Member(setup, "recapSetup");
  if (!recapSetup) return;
  // Keeps its own layout: the rectangle is relative to the new parent.
  if (Element* recap = BuildRecap(recapSetup)) recap->SetParent(screen->element());
}

Element* RecapBuilder::BuildRecap(const JSONPtr& recapSetup) {
  const std::string text = ReadText(recapSetup, "recapDisplayText");
  // The text outranks the type: when both are given, recapType is not even read.
  if (!text.empty()) return BuildTextRecap(text);
  const std::string type = ReadText(recapSetup, "recapType");
  auto it = Builders().find(type);
  if (it == Builders().end()) {
    // An empty type is passed over in silence; only an unknown name is logged. Both leave the
    // screen without a recap.
    if (!type.empty()) log::Info("UiBuilder : no recap for recapType '" + type + "'");
    return nullptr;
  }
  return it->second(Member(recapSetup, "recapData"));
}

Element* RecapBuilder::BuildTextRecap(const std::string& text) {
  Element* recap = ui::TemplateLibrary::Default().Instantiate(kTextRecap, nullptr);
  SetChildText(recap, "Card/Message", text);
  return recap;
}

Element* RecapBuilder::BuildMarlowRecap(const JSONPtr& data) {
  Recap r = Recap::Begin();
  if (!r) return nullptr;
  Element* list = Add(kMicrophones, r.score);
  const int microphones = ReadInt(data, "microphones");
  // A count of 3 adds three microphones, zero or less adds none. The test of list ends the loop at
  // once when the list's template is missing.
  for (int i = 0; i < microphones && list; ++i) Add(kMicrophone, list);
  return r.ScoreOnly();
}

Element* RecapBuilder::BuildTesselRecap(const JSONPtr& data) {
  Recap r = Recap::Begin();
  if (!r) return nullptr;
  Element* panel = Add(kPoints, r.score);
  SetChildText(panel, "Points", StringProcessor::formatScore(ReadInt(data, "tesselTotalPoints")));
  SetChildText(panel, "RankContainer/RankValue", StringProcessor::makeRankString(ReadInt(data, "tesselRank")));
  return r.ScoreOnly();
}

Element* RecapBuilder::BuildPellamRecap(const JSONPtr& data) {
  Recap r = Recap::Begin();
  if (!r) return nullptr;
  SetChildText(Add(kScoreText, r.score), "", StringProcessor::formatScore(ReadInt(data, "songScore")));
  r.Stars(ReadInt(data, "stars"));
  // The one typed recap that keeps the whole container; the others return the score part alone.
  return r.Whole();
}

Element* RecapBuilder::BuildCordaRecap(const JSONPtr& data) {
  Recap r = Recap::Begin();
  if (!r) return nullptr;
  r.Stars(ReadInt(data, "stars"));
  Element* panel = Add(kCalories, r.score);
  SetChildText(panel, "Song/SongScoreValue", StringProcessor::formatCalories(ReadNumber(data, "songCalories")));
  const double playlist = ReadNumber(data, "playlistCalories");
  SetChildText(panel, "Playlist/PlaylistScoreValue", StringProcessor::formatCalories(playlist));
  // A playlist total of exactly 0 hides the whole Playlist block, so the text set just before is
  // not seen; 0.5 keeps it visible.
  if (Element* part = panel ? panel->FindPath("Playlist") : nullptr) part->SetActive(playlist != 0);
  return r.ScoreOnly();
}

Element* RecapBuilder::BuildBaseRecap(const JSONPtr&) {
  Recap r = Recap::Begin();
  return r ? r.ScoreOnly() : nullptr;
}

Element* RecapBuilder::BuildHalvoRecap(const JSONPtr& data) {
  Recap r = Recap::Begin();
  if (!r) return nullptr;
  SetChildText(Add(kScoreText, r.score), "", StringProcessor::formatScore(ReadInt(data, "songScore")));
  r.Stars(ReadInt(data, "stars"));
  // Presence decides whether there is a banner, the value only what it says: without the member no
  // banner appears, with false it shows the defeat text. Both outcomes use the same template.
  if (HasMember(data, "challengeVictory")) {
    const bool won = ReadBool(data, "challengeVictory");
    Element* banner = Add(kVictory, r.score);
    SetChildText(banner, "Label",
                 LocalizationManager::TryGetLocalizedString(won ? kVictoryTextId : kDefeatTextId,
                                                            won ? "You win!" : "You lose!"));
  }
  return r.ScoreOnly();
}

Element* RecapBuilder::BuildTamsinRecap(const JSONPtr& data) {
  Recap r = Recap::Begin();
  if (!r) return nullptr;
  InstantiateTamsinStars(Add(kKidsStars, r.score), ReadInt(data, "stars"));
  return r.ScoreOnly();
}

Element* RecapBuilder::BuildFerroRecap(const JSONPtr& data) {
  Recap r = Recap::Begin();
  if (!r) return nullptr;
  Element* list = Add(kJewels, r.score);
  // Each jewel has its own numbered template, so the count is capped at the number of templates.
  // Two diamonds ask for older_recap_jewel_0 and older_recap_jewel_1.
  const int jewels = std::min(ReadInt(data, "diamonds"), kJewelTemplates);
  for (int i = 0; i < jewels && list; ++i) Add(kJewelPrefix + std::to_string(i), list);
  return r.ScoreOnly();
}

// The count picks the kind of icon, and at most five are shown. 3 gives three plain stars and no
// title, 6 gives five superstar icons with the superstar title, and 7 or more gives five megastar
// icons with the megastar title.
void RecapBuilder::InstantiateStars(Element* starContainer, int stars, Element* recapDancer) {
  if (!starContainer || stars <= 0) return;
  const char* icon = kStar;
  const char* title = nullptr;
  if (stars >= 7) {
    icon = kMegastar;
    title = kMegastarTitle;
  } else if (stars == 6) {
    icon = kSuperstar;
    title = kSuperstarTitle;
  }
  // The title becomes a sibling of the banner, not its child, which is why it needs the banner's
  // parent. With the banner at index 0, the title moves to index 1.
  if (title && recapDancer) {
    // Right after the banner it crowns.
    if (Element* image = Add(title, recapDancer->parent())) image->SetSiblingIndex(recapDancer->GetSiblingIndex() + 1);
  }
  for (int i = 0; i < std::min(stars, 5); ++i) Add(icon, starContainer);
}

// Above 5 the stars are replaced by one fixed set of numbered superstar pieces, so 6 and 9 look
// the same. Up to 5 each star is its own element: 4 gives four, and zero or less leaves the list
// empty.
void RecapBuilder::InstantiateTamsinStars(Element* starContainer, int stars) {
  if (!starContainer) return;
  if (stars > 5) {
    for (int j = 0; j < kKidsSuperstarIcons; ++j) Add(kKidsSuperstarPrefix + std::to_string(j), starContainer);
  } else {
    for (int i = 0; i < stars; ++i) Add(kKidsStar, starContainer);
  }
}

}  // namespace kx
