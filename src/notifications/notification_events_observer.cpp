/*
 * Fans each push event out to the registered observers through one process-wide list. Every event
 * method loops over a copy of that list taken when the event starts and passes its arguments on
 * unchanged. Registration and removal edit the list itself, so their effect shows from the next
 * event.
 */
#include "notifications/notification_events_observer.h"

#include <algorithm>

namespace kx::push {

namespace {

// A function-local static is built on first use, so an observer may register even while other
// static objects are still being initialised.
std::vector<INotificationEvents*>& List() {
  static std::vector<INotificationEvents*> observers;
  return observers;
}

}  // namespace

void NotificationEventsObserver::RegisterObserver(INotificationEvents* observer) {
  // Null is ignored, and so is a second registration of the same pointer. Each observer therefore
  // gets an event once, and one removal is enough.
  if (observer && std::find(List().begin(), List().end(), observer) == List().end()) List().push_back(observer);
}

void NotificationEventsObserver::RemoveObserver(INotificationEvents* observer) {
  // Does nothing when the observer is not in the list.
  std::erase(List(), observer);
}

std::vector<INotificationEvents*> NotificationEventsObserver::Observers() { return List(); }

void NotificationEventsObserver::OnNotificationReceived(const std::string& payload, bool isRemoteNotification,
                                                        bool isForegroundNotification,
                                                        const std::string& haldenNotificationId,
                                                        const std::string& haldenTemplateId,
                                                        const std::string& haldenJobExecutionId) {
  // An observer taken out during this pass is still in the copy and still gets called, so it has
  // to stay alive until the pass ends. One added during the pass waits for the next event.
  for (INotificationEvents* o : Observers()) {
    o->OnNotificationReceived(payload, isRemoteNotification, isForegroundNotification, haldenNotificationId,
                              haldenTemplateId, haldenJobExecutionId);
  }
}

void NotificationEventsObserver::OnRegistrationFinished(const std::string& federatedId, const std::string& status,
                                                        const std::string& message) {
  for (INotificationEvents* o : Observers()) o->OnRegistrationFinished(federatedId, status, message);
}

void NotificationEventsObserver::OnHaldenUserDataSet(const std::string& r, int32_t c, const std::string& m) {
  for (INotificationEvents* o : Observers()) o->OnHaldenUserDataSet(r, c, m);
}
void NotificationEventsObserver::OnHaldenUserDataGet(const std::string& r, int32_t c, const std::string& m) {
  for (INotificationEvents* o : Observers()) o->OnHaldenUserDataGet(r, c, m);
}
void NotificationEventsObserver::OnHaldenUserSegmentsGet(const std::string& r, int32_t c, const std::string& m) {
  for (INotificationEvents* o : Observers()) o->OnHaldenUserSegmentsGet(r, c, m);
}
void NotificationEventsObserver::OnHaldenUserDataReset(const std::string& r, int32_t c, const std::string& m) {
  for (INotificationEvents* o : Observers()) o->OnHaldenUserDataReset(r, c, m);
}

}  // namespace kx::push
