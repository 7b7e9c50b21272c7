/*
 * Puts logging and an initialisation guard in front of one platform implementation, chosen at
 * construction. Settings, Initialize and Dispose go to it in any state; the remaining operations
 * first ask IsInitialized, whose answer comes from the implementation, so the facade keeps no
 * state of its own that could disagree.
 */
#include "notifications/notifications_manager.h"

#include <utility>

#include "notifications/notifications_manager_desktop.h"

namespace kx::push {

namespace {

// Built on first use, so the factory can be installed while a native library is still loading.
NotificationsManager::ImplementationFactory& Factory() {
  static NotificationsManager::ImplementationFactory factory;
  return factory;
}

// An installed factory that returns null falls through to the desktop implementation, so the
// default constructor always ends up with a usable object.
std::unique_ptr<INotificationsManager> MakeImplementation() {
  if (Factory()) {
    if (auto implementation = Factory()()) return implementation;
  }
  return std::make_unique<NotificationsManagerDesktop>();
}

}  // namespace

void NotificationsManager::SetImplementationFactory(ImplementationFactory factory) { Factory() = std::move(factory); }

NotificationsManager::NotificationsManager() : NotificationsManager(MakeImplementation()) {}

// The implementation must not be null: the methods dereference it without a check.
NotificationsManager::NotificationsManager(std::unique_ptr<INotificationsManager> implementation)
    : impl_(std::move(implementation)) {
  logger_.Enable = true;
}

NotificationsManager::~NotificationsManager() = default;

void NotificationsManager::Dispose() {
  logger_.Info("Dispose() called.");
  impl_->Dispose();
}

void NotificationsManager::Initialize(NotificationReceivedCallback callback) {
  logger_.Info("Initialize() called.");
  // Returning here drops the new callback, and the one from the first call stays in use.
  if (IsInitialized()) {
    logger_.Warn("Already initialized, ignoring it. Use Dispose() if you want to re-initialize.");
    return;
  }
  impl_->Initialize(std::move(callback));
}

// This logs too, so every guarded operation writes two lines: its own, then this one with the
// current state.
bool NotificationsManager::IsInitialized() {
  const bool initialized = impl_->IsInitialized();
  logger_.Info(std::string("IsInitialized() called. isInitialized: ") + BoolText(initialized));
  return initialized;
}

// Not guarded, because NotificationManager sets the timeout before it calls Initialize.
void NotificationsManager::SetTimeout(int32_t timeout) {
  logger_.Info("SetTimeout() called. timeout: " + std::to_string(timeout));
  impl_->SetTimeout(timeout);
}

void NotificationsManager::EnableNotificationsInForeground(bool enabled) {
  logger_.Info(std::string("EnableNotificationsInForeground() called. enabled: ") + BoolText(enabled));
  impl_->EnableNotificationsInForeground(enabled);
}

void NotificationsManager::EnableForegroundNotificationsCallback(bool enabled) {
  logger_.Info(std::string("EnableForegroundNotificationsCallback() called. enabled: ") + BoolText(enabled));
  impl_->EnableForegroundNotificationsCallback(enabled);
}

void NotificationsManager::ClearAllScheduledNotifications() {
  logger_.Info("ClearAllScheduledNotifications() called.");
  if (IsInitialized()) impl_->ClearAllScheduledNotifications();
}

void NotificationsManager::CheckAppWasOpenedViaNotification() {
  logger_.Info("CheckAppWasOpenedViaNotification() called.");
  if (IsInitialized()) impl_->CheckAppWasOpenedViaNotification();
}

bool NotificationsManager::CheckNotificationPermission() {
  logger_.Info("CheckNotificationPermission() called.");
  // False can mean either that permission is missing or that the library is not initialised; in
  // the second case the implementation is not asked.
  return IsInitialized() && impl_->CheckNotificationPermission();
}

void NotificationsManager::RequestNotificationPermission() {
  logger_.Info("RequestNotificationPermission() called.");
  if (IsInitialized()) impl_->RequestNotificationPermission();
}

void NotificationsManager::RegisterForRemoteNotifications() {
  logger_.Info("RegisterForRemoteNotifications() called.");
  if (IsInitialized()) impl_->RegisterForRemoteNotifications();
}

std::string NotificationsManager::GetToken() {
  logger_.Info("GetToken() called.");
  // Empty also stands for "not initialised", which lets a caller simply poll until a token
  // appears.
  return IsInitialized() ? impl_->GetToken() : std::string();
}

}  // namespace kx::push
