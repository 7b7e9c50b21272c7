// Test-side rendering of a parsed tree that, unlike the writer, tells an
// entry with no value ("~") apart from a NULL value ("null").
#pragma once

#include <string>

#include "json/json.h"

namespace LightJSON::testing {

inline std::string Describe(const JSONPtr& value) {
  if (!value) return "~";
  std::string out;
  if (value->IsObject()) {
    out += '{';
    for (const auto& [key, member] : value->Children()) {
      if (out.size() > 1) out += ',';
      out += JSON::Stringify(JSON::String(key)) + ":" + Describe(member);
    }
    return out + '}';
  }
  if (value->IsArray()) {
    out += '[';
    for (const JSONPtr& element : value->Elements()) {
      if (out.size() > 1) out += ',';
      out += Describe(element);
    }
    return out + ']';
  }
  return JSON::Stringify(value);
}

}  // namespace LightJSON::testing
