// kx-console-emulator: the game's side of the phone link, for tests and the
// demo. Flags, scenario format and control protocol: README.md here.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "console_emulator/config.h"
#include "console_emulator/emulator.h"
#include "console_emulator/emulator_log.h"
#include "console_emulator/recorder.h"
#include "console_emulator/scenario.h"

namespace ce = kx::console_emulator;

// Exits with 2 when the command line, the scenario or the start fails, with 1 when the summary
// can't be written or PunchFailed() holds after the run, and otherwise with 0.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto commandLine = ce::ParseCommandLine(args, &error);
  if (!commandLine) {
    std::cerr << "kx-console-emulator: " << error << "\n";
    return 2;
  }
  if (commandLine->help) {
    std::cout << ce::UsageText();
    return 0;
  }
  ce::EmulatorConfig config = commandLine->config;
  ce::Scenario scenario = ce::DefaultScenario();
  if (!config.scenarioFile.empty()) {
    auto loaded = ce::LoadScenario(config.scenarioFile, &error);
    if (!loaded) {
      std::cerr << "kx-console-emulator: " << error << "\n";
      return 2;
    }
    scenario = std::move(*loaded);
    // Runs before the emulator is constructed, because the emulator is given the config with the
    // identity this call may change.
    if (!ce::ApplyConsoleBlock(scenario, commandLine->givenIdentity, &config.identity, &error)) {
      std::cerr << "kx-console-emulator: " << config.scenarioFile << ": " << error << "\n";
      return 2;
    }
  }

  // The signals are taken by sigtimedwait below, never by a handler, so
  // every thread started from here on must have them blocked.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  // Writing to a connection the peer has closed then fails with an error instead of killing the
  // process.
  signal(SIGPIPE, SIG_IGN);

  ce::ConsoleEmulator emulator(config, std::move(scenario));
  if (!emulator.Start(&error)) {
    std::cerr << "kx-console-emulator: " << error << "\n";
    return 2;
  }
  for (const std::string& line : emulator.ReadyLines()) std::cout << line << "\n";
  // Printed after the ready lines and flushed by endl, so a program reading through a pipe sees it
  // at once.
  std::cout << "ready" << std::endl;

  // This is 100 ms in nanoseconds. The timeout lets the loop notice a run that finished by itself;
  // sigtimedwait then returns -1, which matches neither signal.
  const timespec tick{0, 100 * 1000 * 1000};
  while (!emulator.Finished()) {
    int received = sigtimedwait(&signals, nullptr, &tick);
    if (received == SIGINT || received == SIGTERM) {
      emulator.RequestEnd(received == SIGINT ? "SIGINT" : "SIGTERM");
      break;
    }
  }
  emulator.Stop();

  // Taken after Stop(), so the summary covers what happened up to the shutdown.
  ce::RunSummary summary = emulator.Summary();
  std::cout << ce::SummaryText(summary) << std::flush;
  if (!config.summaryJson.empty()) {
    std::ofstream out(config.summaryJson, std::ios::binary | std::ios::trunc);
    out << LightJSON::JSON::Stringify(ce::SummaryJson(summary)) << "\n";
    if (!out.good()) {
      std::cerr << "kx-console-emulator: cannot write the summary to " << config.summaryJson << "\n";
      return 1;
    }
  }
  return emulator.PunchFailed() ? 1 : 0;
}
