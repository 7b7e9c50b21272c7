// The interface message of a large carousel as the game sends it, shared by
// the JSON and the carousel benchmarks: rows of items with long titles,
// cover addresses, badges and two actions each whose commands are complete
// messages serialised into texts (so the text carries many escaped quotes).
#pragma once

#include <random>
#include <string>

#include "json/json.h"

namespace kx::bench {

using LightJSON::JSON;
using LightJSON::JSONPtr;

// Draws the length first, then one letter per step, so a word uses up a varying amount of the
// generator. Both bounds are inclusive: minLength must not exceed maxLength, and 0 to 25 covers
// the alphabet without reaching the terminating null of kLetters.
inline std::string Word(std::mt19937& rng, int minLength, int maxLength) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz";
  std::uniform_int_distribution<int> length(minLength, maxLength);
  std::uniform_int_distribution<int> letter(0, 25);
  std::string word;
  for (int i = length(rng); i > 0; --i) word += kLetters[letter(rng)];
  return word;
}

// Joins words of 3 to 9 letters with single spaces, so three words give 11 to 29 characters. Needs
// words >= 1, because the capital is made by rewriting the first character.
inline std::string Title(std::mt19937& rng, int words) {
  std::string title;
  for (int i = 0; i < words; ++i) {
    if (i) title += ' ';
    title += Word(rng, 3, 9);
  }
  // Shifts a lower-case ASCII letter to its capital: 'q' is 113, and 113 - 97 + 65 = 81, which is
  // 'Q'.
  title[0] = static_cast<char>(title[0] - 'a' + 'A');
  return title;
}

// A phone command as the game embeds it in an action: a complete message
// serialised into a text, so the carousel carries many escaped quotes.
inline std::string Command(const char* commandClass, int row, int item) {
  JSONPtr root = JSON::Object();
  root->SetField("__class", commandClass);
  root->SetField("rowIndex", row);
  root->SetField("itemIndex", item);
  JSONPtr message = JSON::Object();
  message->SetField("root", root);
  return JSON::Stringify(message);
}

// Title and flag come from the generator, while the command depends only on row and item. Two
// actions of one item therefore carry the same command text.
inline JSONPtr Action(std::mt19937& rng, const char* actionClass, int row, int item) {
  JSONPtr action = JSON::Object();
  action->SetField("__class", actionClass);
  action->SetField("title", "[C:#FFCC00]" + Title(rng, 2));
  action->SetField("command", Command("KX_ChangeItem_PhoneCommandData", row, item));
  action->SetField("isChangingSetup", rng() % 4 == 0);
  return action;
}

// Interface message with a carousel of `rows` rows of `items` items.
inline std::string CarouselMessage(int rows, int items) {
  // The fixed seed makes repeated calls with the same counts return the same text within one
  // build. All parts share this one generator, so adding or moving a draw changes every random
  // value after it.
  std::mt19937 rng(42);
  JSONPtr carousel = JSON::Object();
  carousel->SetField("isEnabled", true);
  carousel->SetField("hasVisibleActions", true);
  JSONPtr texts = JSON::Object();
  for (int i = 0; i < 12; ++i) texts->SetField("LOC_" + Word(rng, 4, 10), Title(rng, 3));
  carousel->SetField("localizedTexts", texts);
  JSONPtr rowList = JSON::Array();
  // A count of zero or less skips its loop and leaves an empty array; the rest of the message is
  // still built.
  for (int r = 0; r < rows; ++r) {
    JSONPtr row = JSON::Object();
    row->SetField("title", Title(rng, 2));
    row->SetField("id", 1000 + r);
    JSONPtr itemList = JSON::Array();
    for (int i = 0; i < items; ++i) {
      JSONPtr item = JSON::Object();
      // Widened before multiplying, so the product is computed in 64 bits. Row 2, item 7 gives
      // 200007; ids stay distinct between rows while a row has at most 100000 items.
      item->SetField("id", static_cast<int64_t>(r) * 100000 + i);
      item->SetField("title", Title(rng, 3));
      item->SetField("image", "https://cdn.kinexa-content.example/maps/" + Word(rng, 6, 12) + "/cover_" +
                                  std::to_string(i) + "@2x.png");
      item->SetField("isEnabled", rng() % 5 != 0);
      item->SetField("new", rng() % 7 == 0);
      item->SetField("favorite", rng() % 3 == 0);
      // Sent as the integer 0 or 1, unlike the boolean flags above.
      item->SetField("isLocked", static_cast<int>(rng() % 2));
      item->SetField("unlimited", static_cast<int>(rng() % 2));
      item->SetField("stars", static_cast<int>(rng() % 6));
      // Going through float keeps single-precision rounding in the double: 100 / 1000 becomes
      // about 0.1000000015 instead of 0.1. Values run from 0 to 0.999.
      item->SetField("progress", static_cast<double>(static_cast<float>(rng() % 1000) / 1000.0f));
      JSONPtr actions = JSON::Array();
      actions->Elements().push_back(Action(rng, "KX_PlayAction", r, i));
      actions->Elements().push_back(Action(rng, "KX_FavoriteAction", r, i));
      item->SetField("actions", actions);
      itemList->Elements().push_back(item);
    }
    row->SetField("items", itemList);
    rowList->Elements().push_back(row);
  }
  carousel->SetField("rows", rowList);

  JSONPtr setup = JSON::Object();
  setup->SetField("__class", "KX_PhoneUiData");
  setup->SetField("showDancerCardOnScreen", true);
  setup->SetField("mainCarousel", carousel);
  JSONPtr navigation = JSON::Array();
  for (int i = 0; i < 5; ++i) {
    JSONPtr entry = JSON::Object();
    entry->SetField("title", Title(rng, 1));
    entry->SetField("icon", "https://cdn.kinexa-content.example/icons/" + Word(rng, 5, 8) + ".png");
    // Row -1 lies outside the carousel's rows, which count from 0; the item index is the entry's
    // place in the bar, 0 to 4.
    entry->SetField("command", Command("KX_Shortcut_PhoneCommandData", -1, i));
    navigation->Elements().push_back(entry);
  }
  setup->SetField("navigationBar", navigation);

  JSONPtr input = JSON::Object();
  input->SetField("isEnabled", true);
  input->SetField("applyOnPopup", false);
  JSONPtr position = JSON::Object();
  position->SetField("rowIndex", 0);
  // The position is fixed whatever the counts, so it names an existing item only with at least one
  // row and four items.
  position->SetField("itemIndex", 3);
  position->SetField("actionIndex", 0);
  input->SetField("carouselPosSetup", position);

  JSONPtr message = JSON::Object();
  message->SetField("__class", "KX_PhoneUiSetupData");
  message->SetField("setupData", setup);
  message->SetField("isPopup", false);
  message->SetField("inputSetup", input);
  return JSON::Stringify(message);
}

}  // namespace kx::bench
