/*
 * Keeps the three addresses as function-local statics handed out by reference, so assigning
 * through an accessor changes what later calls read, the two composed addresses included.
 */
#include "app/settings/settings_links.h"

#include "platform/build_settings.h"
#include "online/http/http_text.h"

namespace kx {

std::string& SettingsLinks::LegalUrl() {
  static std::string url = build::KX_LEGAL_URL;
  return url;
}

std::string& SettingsLinks::SurveyUrl() {
  static std::string url = build::KX_SURVEY_URL;
  return url;
}

std::string& SettingsLinks::CrvWebpageUrl() {
  static std::string url = build::KX_CRV_WEBPAGE_URL;
  return url;
}

std::string SettingsLinks::LegalPage(const std::string& twoLetterLanguage) {
  std::string base = LegalUrl();
  // A base of "host/legal" with "en" gives "host/legal/en"; a slash already there is not doubled.
  if (!base.empty() && base.back() != '/') base += '/';
  return base + EscapeQueryValue(twoLetterLanguage);
}

std::string SettingsLinks::FeedbackSurvey(const std::string& profileId) {
  const std::string& base = SurveyUrl();
  // A base of "host/s?a=1" with profile "7" gives "host/s?a=1&ForelID=7"; without the question
  // mark the separator would be "?".
  const char separator = base.find('?') == std::string::npos ? '?' : '&';
  return base + separator + "ForelID=" + EscapeQueryValue(profileId);
}

}  // namespace kx
