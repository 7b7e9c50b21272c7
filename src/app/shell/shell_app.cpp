/*
 * Turns parsed options into one run and returns its exit status. Input that can be refused
 * (script, certificate, replay file) is checked first, so bad input returns 2 before the engine, a
 * screen or a window is made; a gallery run leaves earlier still. RunShell then keeps the printer,
 * keyboard, vibration and host as locals and lends them to the components that the onBuilt
 * callback puts on one element. One of three loops drives the engine until it stops. The
 * controller writes the status through a pointer when it is destroyed, so the status is read only
 * after the engine has gone.
 */
#include "app/shell/shell_app.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/shell/app_event_watcher.h"
#include "app/shell/command_line.h"
#include "app/shell/player_script.h"
#include "app/shell/screen_gallery.h"
#include "app/shell/script_player.h"
#include "app/shell/session_event_printer.h"
#include "app/shell/shell_controller.h"
#include "app/shell/start_scene.h"
#include "app/shell/stdin_commands.h"
#include "app/shell/stop_signal.h"
#include "network/discovery/discovery_settings.h"
#include "notifications/desktop_push_plugin.h"
#include "notifications/notification_manager.h"
#include "online/sdk/local_crvservices.h"
#include "platform/device/host_facilities.h"
#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/engine/real_time_driver.h"
#include "platform/haptics/vibration.h"
#include "platform/locale/locale_info.h"
#include "platform/log/log.h"
#include "platform/sensors/accelerometer.h"
#include "platform/sensors/replay_accelerometer.h"
#include "platform/sensors/synthetic_dancer.h"
#include "platform/ui/desktop/desktop_host.h"
#include "platform/ui/gestures/gesture_library.h"
#include "platform/ui/input/headless_input.h"
#include "platform/ui/input/pointer_input.h"
#include "platform/ui/keyboard/scripted_keyboard.h"
#include "platform/ui/audio/audio_device.h"
#include "platform/ui/render/headless_screen.h"
#include "platform/ui/templates/template_library.h"

namespace kx::shell {
namespace {

void PrintError(const std::string& text) { std::fprintf(stderr, "kinexa-controller: %s\n", text.c_str()); }

// Reads in binary so that the bytes arrive unchanged. An empty file still returns true with an
// empty text: the inserting stream fails, not `in`, so callers must judge the content themselves.
bool ReadFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream out;
  out << in.rdbuf();
  text = out.str();
  return static_cast<bool>(in) || in.eof();
}

// The descriptor of --connect, as discovery would have made it.
bool BuildConsole(const ShellOptions& options, ConsoleServer& console) {
  // The URL doubles as the display name, as no console has announced one. With a pinned
  // certificate the whole file text is kept, once a PEM header has been found in it; the
  // certificate itself is not parsed here. On false, `console` is left half filled and must not be
  // used.
  console.Protocol = options.protocol;
  console.PairingUrl = *options.connectUrl;
  console.RequiresPunchPairing = options.punch;
  console.DisplayName = *options.connectUrl;
  if (options.pinCertFile) {
    std::string pem;
    if (!ReadFile(*options.pinCertFile, pem) || pem.find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
      PrintError("--pin-cert: cannot read a PEM certificate from " + *options.pinCertFile);
      return false;
    }
    console.TlsCertificate = pem;
  }
  return true;
}

// Default installs nothing and leaves the accelerometer as it is. The other sources replace the
// process-wide one, so this has to run before the scene is built. False means the message is
// already on stderr and the caller returns 2.
bool InstallMotion(const ShellOptions& options) {
  switch (options.motion) {
    case MotionSource::Default:
      return true;
    case MotionSource::Synthetic:
      platform::SetAccelerometer(std::make_shared<platform::SyntheticDancer>());
      return true;
    case MotionSource::Replay: {
      std::error_code error;
      // The overload with an error code does not throw: a path that cannot be examined counts as
      // no such file.
      if (!std::filesystem::is_regular_file(options.replayFile, error)) {
        PrintError("--motion replay: no such file " + options.replayFile);
        return false;
      }
      auto replay = platform::ReplayAccelerometer::FromFile(options.replayFile, /*loop=*/true);
      // A file that exists but yields no reading is refused here, since a loop over no samples
      // would have nothing to play.
      if (replay.samples().empty()) {
        PrintError("--motion replay: no reading in " + options.replayFile);
        return false;
      }
      platform::SetAccelerometer(std::make_shared<platform::ReplayAccelerometer>(std::move(replay)));
      return true;
    }
  }
  return true;
}

// Discovery and relay share two ports, crosswise: discovery sends to discoveryPort, where the
// relay listens, and the relay replies to discoveryLocalPort, which discovery is bound to.
// Changing one side alone breaks the pair.
StartSceneSettings SceneSettings(const ShellOptions& options) {
  StartSceneSettings settings;
  // This machine only, unless the local network was asked for.
  settings.session.connection.punchListenAddress = options.lan ? "0.0.0.0" : "127.0.0.1";
  DiscoverySettings udp = DiscoverySettings::ForDesktop(options.lan);
  udp.localAddress = options.lan ? "0.0.0.0" : "127.0.0.1";
  udp.localPort = options.discoveryLocalPort;
  udp.destinationPort = options.discoveryPort;
  // Seconds become whole milliseconds, the rest cut off: 1.5 gives 1500 ms, 0.0015 gives 1 ms.
  udp.roundLength = std::chrono::milliseconds(static_cast<int64_t>(options.discoveryRoundSeconds * 1000));
  settings.discovery.udp = udp;
  // Without the local network the relay listens on the loopback broadcast address, so it stays on
  // this machine like the addresses above.
  settings.relay.listenAddress = options.lan ? "0.0.0.0" : "127.255.255.255";
  settings.relay.listenPort = options.discoveryPort;
  settings.relay.replyPort = options.discoveryLocalPort;
  return settings;
}

// Renders the samples once per language and returns 0 only if at least one page was written and
// nothing failed. A sample that did not load counts as a failure from the start: with 2 load
// errors and 10 pages, one of them in error, it prints 9 written, 3 failed and returns 1.
int RunGalleryOnly(const ShellOptions& options) {
  std::vector<std::string> errors;
  const std::vector<GallerySample> samples = LoadGallerySamples(DefaultGalleryFolder(), errors);
  for (const auto& error : errors) PrintError("gallery: " + error);
  std::vector<std::string> languages;
  if (options.galleryAllLanguages) {
    languages = GalleryLanguages();
  } else {
    languages.push_back(options.language.value_or(platform::DesktopLocaleInfo::Override()));
  }
  size_t written = 0;
  size_t failed = errors.size();
  for (const std::string& language : languages) {
    // With all languages each one gets its own subfolder, as the same sample names come back for
    // every language and would otherwise share one folder. A single language writes straight into
    // galleryDir.
    const std::string folder =
        options.galleryAllLanguages ? (std::filesystem::path(*options.galleryDir) / language).string() : *options.galleryDir;
    for (const GalleryPage& page : RunScreenGallery(samples, language, folder)) {
      const std::string where = (options.galleryAllLanguages ? language + "/" : std::string()) + page.sample;
      if (!page.error.empty()) {
        PrintError("gallery: " + where + ": " + page.error);
        ++failed;
        continue;
      }
      ++written;
      // Problems on a page are reported but leave the result alone: the page was written and
      // counts as such.
      for (const auto& problem : page.problems) {
        PrintError("gallery: " + where + ": " + problem.element + " \"" + problem.text + "\" " + problem.problem);
      }
    }
  }
  std::printf("gallery: %zu written, %zu failed, in %s\n", written, failed, options.galleryDir->c_str());
  return failed == 0 && written > 0 ? 0 : 1;
}

}  // namespace

int RunShell(const ShellOptions& options) {
  // Nobody hears a headless run: it opens no sound device at all.
  if (options.headless) platform::AudioDevice::StaySilent("headless run");
  // Set ahead of everything that may read the locale, the gallery below included.
  if (options.language) platform::DesktopLocaleInfo::SetOverride(*options.language);
  if (options.galleryDir) return RunGalleryOnly(options);

  // Loaded here and not in onBuilt, so that a faulty script returns 2 before anything has been
  // started.
  ParsedScript script;
  if (options.scriptFile) {
    script = LoadScript(*options.scriptFile);
    if (!script.ok) {
      PrintError("--script: " + script.error);
      return 2;
    }
  }

  std::optional<ConsoleServer> console;
  if (options.connectUrl) {
    ConsoleServer built;
    if (!BuildConsole(options, built)) return 2;
    console = built;
  }
  if (!InstallMotion(options)) return 2;
  // Both defaults take the same address and have to be in place before LoadStartScene builds what
  // may read them.
  if (options.serviceUrl) {
    crvservices::LocalCrvservices::SetDefaultServerUrl(*options.serviceUrl);
    SetDefaultRegistrationHost(*options.serviceUrl);
  }
  if (options.openedByNotification) {
    push::DesktopPushPlugin::Settings().openedByNotification = push::NotificationLaunch::Parse(*options.openedByNotification);
  }
  StopSignal stopSignal;
  // A reader of the event lines that goes away must not kill the run.
  std::signal(SIGPIPE, SIG_IGN);

#if !defined(__ANDROID__)
  // On the phone the library's loading installed the phone's own.
  platform::HostFacilities facilities({options.headless, options.network, options.openLinks});
#endif
  // Held by pointer so that it can be destroyed by hand further down. Locals go in reverse order,
  // so at the end of the scope the printer, keyboard and status declared below would go before the
  // components that point to them.
  auto engine = std::make_unique<Engine>();
  // The headless phone: its screen (for layout, touches and pictures), a
  // touch keyboard and a vibration motor that report what they do.
  std::unique_ptr<ui::HeadlessScreen> screen;
  ui::ScriptedKeyboard keyboard;
  // Printed with --events; a script waits on its lines either way.
  auto printer = std::make_unique<SessionEventPrinter>(nullptr, options.events);
  ReportingVibration vibration(*printer);
  // The window, made before the scene so that a script can type into its
  // keyboard and take its pictures; it opens when it runs.
  std::unique_ptr<ui::DesktopHost> host;
  // Only a headless run installs the scripted keyboard and the reporting vibration as the
  // process-wide ones. With a window the host brings its own keyboard.
  if (options.headless) {
    screen = std::make_unique<ui::HeadlessScreen>(options.desktop.logicalWidth, options.desktop.logicalHeight,
                                                  options.desktop.safeAreaInsets);
    ui::TouchKeyboard::Install(&keyboard);
    platform::Vibration::Install(&vibration);
  } else {
    host = std::make_unique<ui::DesktopHost>(options.desktop);
  }
  // Followed before the scene is loaded, so that requests and usage events raised while it is
  // being built are printed too.
  printer->FollowSystemRequests();
  printer->FollowStatistics();

  // A run whose controller never came to be has failed.
  int status = 1;
  StartSceneSettings settings = SceneSettings(options);
  // Captures the locals by reference, which therefore have to outlive the scene. It also moves the
  // script's steps out, so it is good for one call only.
  settings.onBuilt = [&](StartScene& scene) {
    if (options.headless) {
      // The input and the gesture library are both given the headless density, so that distances
      // in touches and in gestures are measured alike.
      ui::PointerInput* input = ui::PointerInput::Current() ? ui::PointerInput::Current() : ui::CreateEventSystem();
      if (input) input->settings.dpi = ui::kHeadlessDpi;
      if (ui::GestureLibrary* gestures = ui::GestureLibrary::Current()) gestures->settings.dpi = ui::kHeadlessDpi;
    }
    if (scene.connection) printer->FollowConnection(*scene.connection);
    Element* shell = engine->CreateElement("Shell");
    shell->DontDestroyOnLoad();
    shell->AddComponent<AppEventWatcher>(*printer);

    ScriptPlayer::Hooks playerHooks;
    playerHooks.printer = printer.get();
    if (options.headless) {
      playerHooks.keyboard = &keyboard;
      playerHooks.takeScreenshot = [&](const std::string& file) { return screen && screen->SaveScreenshot(file); };
    } else {
      playerHooks.keyboard = &host->keyboard();
      playerHooks.takeScreenshot = [&](const std::string& file) { return host->isOpen() && host->SaveScreenshot(file); };
    }
    // The player comes before StdinCommands and the controller because both take a pointer to it.
    // The script's steps are queued at once, marked as coming from the file.
    ScriptPlayer* player = shell->AddComponent<ScriptPlayer>(ScriptPlayerSettings{}, std::move(playerHooks));
    for (ScriptStep& step : script.steps) player->Enqueue(std::move(step), /*fromFile=*/true);
    shell->AddComponent<StdinCommands>(StdinCommandSettings{}, player);

    ShellController::Hooks hooks;
    hooks.stopRequested = &StopSignal::requested();
    hooks.printer = printer.get();
    hooks.exitStatus = &status;
    hooks.player = player;
    // Dereferencing screenshotFile relies on the controller: it calls this hook only while
    // ScreenshotPending() holds, which requires the option.
    hooks.takeScreenshot = [&]() { return screen && screen->SaveScreenshot(*options.screenshotFile); };
    ShellController* controller = shell->AddComponent<ShellController>(options, scene, console, std::move(hooks));
    // Set last, as both callbacks need the controller. A scripted quit ends the run directly; a
    // failed step only leaves a note that the controller acts on in its next Update.
    player->SetOnQuit([controller] { controller->RequestEnd("the script quit"); });
    player->SetOnFailed([controller](const std::string&) { controller->ScriptFailed(); });
  };
  LoadStartScene(*engine, std::move(settings));

  // The virtual clock needs a run that ends by itself and has no network. Headless with --for 5
  // steps through the five seconds without waiting; headless with no time, screenshot or script
  // would step without end, so it takes the real-time driver.
  const bool virtualClock =
      options.headless && !options.realTime && !options.UsesNetwork() &&
      (options.forSeconds || options.screenshotFile || options.scriptFile);
  if (host) {
    const bool ran = host->Run(*engine);
    // The window goes first, as it detached from the engine when it stopped.
    host.reset();
    if (!ran) {
      PrintError("no window could be opened (no display?); try --headless");
      return 1;
    }
  } else if (virtualClock) {
    HeadlessDriver driver(*engine);
    while (driver.Step()) {
    }
  } else {
    // An idleWakeSeconds of 0 or less turns idle sleep off. Otherwise it caps each sleep, so input
    // that wakes nobody is noticed after that time at the latest.
    RealTimeDriver driver(*engine);
    // Without a window, nothing but the engine's own work wakes the loop.
    driver.idleSleep = options.desktop.idleWakeSeconds > 0;
    driver.maxIdleSeconds = options.desktop.idleWakeSeconds;
    driver.Run();
  }
  // The controller hands its status over as it is destroyed, at the quit
  // or, at the latest, with the engine.
  engine.reset();
  // Both objects are locals about to go, so the process-wide pointers to them are cleared, but
  // only if they still point here. This follows the engine's end because components may use them
  // until then.
  if (ui::TouchKeyboard::Current() == &keyboard) ui::TouchKeyboard::Install(nullptr);
  if (platform::Vibration::Current() == &vibration) platform::Vibration::Install(nullptr);
  log::Info("[ShellApp] RunShell - Exit status " + std::to_string(status));
  return status;
}

// Help is looked at before errors, so asking for it prints the usage and returns 0 even if the
// rest of the line is wrong. A line that cannot be parsed returns 2, like the input refused in
// RunShell.
int ShellMain(const std::vector<std::string>& args) {
  ParsedCommandLine parsed = ParseCommandLine(args);
  if (parsed.help) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (!parsed.ok) {
    PrintError(parsed.error);
    std::fputs("run kinexa-controller --help for the options\n", stderr);
    return 2;
  }
  return RunShell(parsed.options);
}

}  // namespace kx::shell
