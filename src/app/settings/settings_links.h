// The external addresses the settings open: the legal page (followed by the
// phone's two-letter language), the feedback survey (with the profile id in
// "ForelID") and the maker's web page. Build settings by default; tests and
// hosts may point them elsewhere.
#pragma once

#include <string>

namespace kx {

struct SettingsLinks {
  static std::string& LegalUrl();
  static std::string& SurveyUrl();
  static std::string& CrvWebpageUrl();

  // The legal page for `twoLetterLanguage`: "https://host/" + "en".
  static std::string LegalPage(const std::string& twoLetterLanguage);
  // The survey with "ForelID" = `profileId`, percent-encoded, appended as
  // the address's first or next query member.
  static std::string FeedbackSurvey(const std::string& profileId);
};

}  // namespace kx
