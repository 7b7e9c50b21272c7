/*
 * Turns console session events, console discovery, system requests and sent statistics into JSON
 * lines, one per event. The Follow methods subscribe handlers that pass an event name and a filler
 * to Print, which builds the document, writes it to the sink if printing is on, and then raises
 * OnPrinted with it. PrintDiscovery takes the same path but is called directly with a finished
 * result. The subscriptions are tracked in one shared member, and their handlers use this printer
 * whenever an event fires.
 */
#include "app/shell/session_event_printer.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "app/statistics/statistics.h"
#include "connection/connection_manager.h"
#include "json/json_text.h"
#include "network/console/console_type.h"
#include "network/session/console_network_manager.h"
#include "platform/device/system_requests.h"

namespace kx::shell {

using LightJSON::JSON;
using LightJSON::JSONPtr;

namespace {

// An absent value becomes null instead of dropping the field, so a reader can tell it from an
// empty string.
JSONPtr OptionalText(const std::optional<std::string>& text) { return text ? JSON::String(*text) : JSON::Null(); }

// A message that did not come as a document still shows up, as null.
JSONPtr MessageValue(const JSONPtr& message) { return message ? message : JSON::Null(); }

// Rounds to one decimal, for example 23.46 to 234.6, then 235, then 23.5. Halves go away from
// zero.
double Tenths(double value) { return std::round(value * 10.0) / 10.0; }

// The player's text says little; these say what actually happened.
void AddDisconnectCause(JSON& line, const CloseEventArgs& detail) {
  // Both must be blank to skip: a zero code with a stage set still gets its cause written. Past
  // this point closeCode and closeReason are written even when zero or empty, while the later
  // fields appear only when they hold something, so a reader must accept their absence.
  if (detail.Code == 0 && detail.Cause.stage.empty()) return;  // raised without a connection's end
  line.SetField("closeCode", static_cast<int>(detail.Code));
  line.SetField("closeReason", detail.Reason);
  const CloseCause& cause = detail.Cause;
  if (!cause.stage.empty()) line.SetField("stage", cause.stage);
  if (cause.httpStatus != 0) line.SetField("httpStatus", cause.httpStatus);
  if (!cause.tlsVerdict.empty()) line.SetField("tlsVerdict", cause.tlsVerdict);
  if (!cause.timeout.empty()) line.SetField("timeout", cause.timeout);
  if (cause.peerCode != 0) line.SetField("peerCloseCode", static_cast<int>(cause.peerCode));
}

}  // namespace

// `print` only governs the sink. With it off, documents are still built and OnPrinted is still
// raised, so listeners work with a silent printer.
SessionEventPrinter::SessionEventPrinter(Sink sink, bool print) : sink_(std::move(sink)), print_(print) {
  // Tests the member, since the parameter has already been moved from.
  if (!sink_) {
    sink_ = [](const std::string& line) {
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fputc('\n', stdout);
      // Output to a pipe is normally block buffered; without the flush a program reading the lines
      // would get them late and in bursts.
      std::fflush(stdout);
    };
  }
}

// The event name is set before the filler runs, and an empty `fill` leaves a line with the name
// alone. The filler is finished when Print returns, which is why the handlers can let it capture
// their parameters by reference.
void SessionEventPrinter::Print(const std::string& event, const std::function<void(JSON&)>& fill) {
  JSONPtr line = JSON::Object();
  line->SetField("event", event);
  if (fill) fill(*line);
  // Raw control characters from the console would make the line invalid
  // JSON and could drive the reader's terminal.
  if (print_) sink_(LightJSON::StringifyForText(*line));
  // Listeners get the document rather than the text, after the sink has had the line, so they can
  // read fields without parsing.
  OnPrinted.Raise(event, line);
}

// Subscribes to the session's events. The disconnect handler keeps a reference to `s`, so the
// session must be alive whenever that handler runs.
void SessionEventPrinter::Follow(ConsoleNetworkManager& s) {
  auto& bag = subscriptions_;
  bag.Track(s.OnConnectionOpened.Subscribe([this](ConsoleNetworkManager&) { Print("OnConnectionOpened"); }));
  bag.Track(s.OnConsoleConnected.Subscribe([this](int32_t gameVersion, const std::string& titleID,
                                                  int32_t protocolVersion, const std::string& platformName,
                                                  const std::string& consoleName) {
    Print("OnConsoleConnected", [&](JSON& j) {
      j.SetField("gameVersion", gameVersion);
      j.SetField("titleID", titleID);
      j.SetField("protocolVersion", protocolVersion);
      j.SetField("platformName", platformName);
      j.SetField("consoleName", consoleName);
    });
  }));
  bag.Track(s.OnConsoleDisconnected.Subscribe([this, &s](const std::string& errorMessage, bool hadConnection) {
    Print("OnConsoleDisconnected", [&](JSON& j) {
      j.SetField("errorMessage", errorMessage);
      j.SetField("hadConnection", hadConnection);
      // The event itself carries only the message and a flag; the cause is read from the session
      // at the moment the event fires.
      AddDisconnectCause(j, s.disconnectDetail());
    });
  }));
  bag.Track(s.OnConsoleConnectionError.Subscribe([this](const std::string& errorMessage) {
    Print("OnConsoleConnectionError", [&](JSON& j) { j.SetField("errorMessage", errorMessage); });
  }));
  bag.Track(s.OnPunchPairing.Subscribe([this](int32_t localPort, const std::string& consoleIP) {
    Print("OnPunchPairing", [&](JSON& j) {
      j.SetField("localPort", localPort);
      j.SetField("consoleIP", consoleIP);
    });
  }));
  bag.Track(s.OnPhoneShouldPlaySound.Subscribe([this](int32_t soundIndex) {
    Print("OnPhoneShouldPlaySound", [&](JSON& j) { j.SetField("soundIndex", soundIndex); });
  }));
  bag.Track(s.OnTriggerTransition.Subscribe([this](const std::string& displayText) {
    Print("OnTriggerTransition", [&](JSON& j) { j.SetField("displayText", displayText); });
  }));
  bag.Track(s.OnEnableCarousel.Subscribe([this](bool enabled, bool applyOnPopup) {
    Print("OnEnableCarousel", [&](JSON& j) {
      j.SetField("enabled", enabled);
      j.SetField("applyOnPopup", applyOnPopup);
    });
  }));
  bag.Track(s.OnEnableLobbyStartButton.Subscribe([this](bool enabled) {
    Print("OnEnableLobbyStartButton", [&](JSON& j) { j.SetField("enabled", enabled); });
  }));
  bag.Track(s.OnNewPhotoNotification.Subscribe([this](const std::pair<std::string, std::string>& photoLocation) {
    Print("OnNewPhotoNotification", [&](JSON& j) {
      // The pair is written as an object, with `first` under "key" and `second` under "value".
      JSONPtr pair = JSON::Object();
      pair->SetField("key", photoLocation.first);
      pair->SetField("value", photoLocation.second);
      j.SetField("photoLocation", pair);
    });
  }));
  bag.Track(s.OnPopupShouldDisappear.Subscribe([this] { Print("OnPopupShouldDisappear"); }));
  bag.Track(s.OnShortcutSetup.Subscribe([this](bool isEnabled) {
    Print("OnShortcutSetup", [&](JSON& j) { j.SetField("isEnabled", isEnabled); });
  }));
  bag.Track(s.OnOpenPhoneKeyboard.Subscribe([this](bool isPassword) {
    Print("OnOpenPhoneKeyboard", [&](JSON& j) { j.SetField("isPassword", isPassword); });
  }));
  bag.Track(s.OnShowPhotoToolbar.Subscribe([this](bool isEnabled) {
    Print("OnShowPhotoToolbar", [&](JSON& j) { j.SetField("isEnabled", isEnabled); });
  }));
  // These events share one handler signature, so a table replaces five equal subscriptions. The
  // table is local, but the pointers in it are used only inside the loop.
  const std::pair<EventFor<ConsoleNetworkManager::UIEventHandler>*, const char*> messageEvents[] = {
      {&s.OnUIMessageReceived, "OnUIMessageReceived"},
      {&s.OnShorcutNavMessageReceived, "OnShorcutNavMessageReceived"},
      {&s.OnSetupMessageReceived, "OnSetupMessageReceived"},
      {&s.OnProfileMessageReceived, "OnProfileMessageReceived"},
      {&s.OnInputMessageReceived, "OnInputMessageReceived"},
  };
  for (const auto& [event, name] : messageEvents) {
    // The lambda outlives the loop, so it captures its own string. The copy is also needed because
    // a structured binding cannot be captured by a lambda before C++20.
    std::string eventName = name;
    bag.Track(event->Subscribe([this, eventName](const JSONPtr& message) {
      Print(eventName, [&](JSON& j) { j.SetField("message", MessageValue(message)); });
    }));
  }
  bag.Track(s.OnShouldStartAccelerometer.Subscribe([this] { Print("OnShouldStartAccelerometer"); }));
  bag.Track(s.OnShouldStopAccelerometer.Subscribe([this] { Print("OnShouldStopAccelerometer"); }));
  bag.Track(s.OnLongPressEnabled.Subscribe([this](bool isEnabled) {
    Print("OnLongPressEnabled", [&](JSON& j) { j.SetField("isEnabled", isEnabled); });
  }));
  bag.Track(s.OnLinkQuality.Subscribe(
      [this](LinkQuality quality, std::optional<double> roundTripMs, double batchesPerSecond) {
        // roundTripMs is null when there is no measurement, so the field is present either way and
        // zero is not mistaken for "unknown".
        Print("OnLinkQuality", [&](JSON& j) {
          j.SetField("quality", std::string(LinkQualityName(quality)));
          // Tenths say all there is to say, and keep the line short.
          if (roundTripMs)
            j.SetField("roundTripMs", Tenths(*roundTripMs));
          else
            j.SetField("roundTripMs", nullptr);
          j.SetField("batchesPerSecond", Tenths(batchesPerSecond));
        });
      }));
}

// Shared by both discovery lines, so consoles look the same in each. An absent certificate and an
// empty one both give HasTlsCertificate false.
JSONPtr SessionEventPrinter::DescribeConsole(const ConsoleServer& console) {
  JSONPtr json = JSON::Object();
  json->SetField("Protocol", console.Protocol);
  json->SetField("PairingCode", OptionalText(console.PairingCode));
  json->SetField("PairingUrl", OptionalText(console.PairingUrl));
  // The certificate itself is long and says nothing in a line.
  json->SetField("HasTlsCertificate", console.TlsCertificate && !console.TlsCertificate->empty());
  json->SetField("Platform", ConsoleTypeName(console.Platform));
  json->SetField("TitleId", OptionalText(console.TitleId));
  json->SetField("DisplayName", OptionalText(console.DisplayName));
  json->SetField("RequiresPunchPairing", console.RequiresPunchPairing);
  return json;
}

void SessionEventPrinter::FollowSystemRequests() {
  subscriptions_.Track(platform::SystemRequests::OnRequest().Subscribe([this](const platform::SystemRequest& request) {
    // The line is named after the request's kind, so its event names come from whoever raises the
    // request, not from a fixed list here. Without a detail the "address" field is left out.
    Print(request.kind, [&](JSON& j) {
      if (!request.detail.empty()) j.SetField("address", request.detail);
    });
  }));
}

void SessionEventPrinter::FollowConnection(ConnectionManager& connection) {
  subscriptions_.Track(connection.OnConsoleDiscoveryStarted.Subscribe([this] { Print("OnConsoleDiscoveryStarted"); }));
  subscriptions_.Track(connection.OnConsoleDiscoveryFailed.Subscribe([this](ConnectionManager::DiscoveryError error) {
    Print("OnConsoleDiscoveryFailed", [&](JSON& j) {
      // Anything other than NoWifi is written as "Timeout", so a new error value needs its own
      // case here to be told apart.
      j.SetField("error", error == ConnectionManager::DiscoveryError::NoWifi ? "NoWifi" : "Timeout");
    });
  }));
  subscriptions_.Track(connection.OnConsoleDiscoveryFinished.Subscribe([this](const std::vector<ConsoleServer>& consoles) {
    Print("OnConsoleDiscoveryFinished", [&](JSON& j) {
      // A search that found nothing gives an empty array, not null.
      JSONPtr list = JSON::Array();
      for (const auto& console : consoles) list->Elements().push_back(DescribeConsole(console));
      j.SetField("consoles", list);
    });
  }));
}

void SessionEventPrinter::FollowStatistics() {
  subscriptions_.Track(Statistics::OnEventSent().Subscribe([this](const std::string& tag, const JSONPtr& data) {
    // Each statistic has the same event name, and the tag that tells them apart is a field of the
    // line.
    Print("Statistics", [&](JSON& j) {
      j.SetField("tag", tag);
      // The line gets its own copy, because an OnPrinted listener may keep the document after this
      // handler returns, while `data` still belongs to the sender.
      j.SetField("data", JSON::Clone(data));
    });
  }));
}

void SessionEventPrinter::PrintDiscovery(const std::vector<ConsoleServer>& consoles,
                                         const std::optional<HTTPReqStateStatusCode>& errorCodeTest) {
  // errorCodeTest is present either way: an object with both codes, or null when none was given.
  Print("OnDiscoveryCompleted", [&](JSON& j) {
    JSONPtr list = JSON::Array();
    for (const auto& console : consoles) list->Elements().push_back(DescribeConsole(console));
    j.SetField("consoles", list);
    if (errorCodeTest) {
      JSONPtr error = JSON::Object();
      error->SetField("reqState", errorCodeTest->reqState);
      error->SetField("statusCode", errorCodeTest->statusCode);
      j.SetField("errorCodeTest", error);
    } else {
      j.SetField("errorCodeTest", nullptr);
    }
  });
}

}  // namespace kx::shell
