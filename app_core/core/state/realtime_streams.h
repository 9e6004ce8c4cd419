#pragma once

#include <variant>

#include "core/api/realtime/realtime_event.h"
#include "core/util/event_stream.h"

namespace zelvo {

// The realtime socket came back after a loss: events missed meanwhile are made up by reloading what they change.
struct RealtimeReconnected {};

// The session's account events, one typed stream per kind, delivered one at a time and in order while a session
// runs. Each store listens to the kinds it follows.
class RealtimeStreams {
 public:
  EventStream<api::DeviceStateEvent>& deviceStates() { return deviceStates_; }
  EventStream<api::DeviceProgressEvent>& deviceProgress() { return deviceProgress_; }
  EventStream<api::DeviceMetricsEvent>& deviceMetrics() { return deviceMetrics_; }
  EventStream<api::NotificationEvent>& notifications() { return notifications_; }
  EventStream<api::BillingEvent>& billing() { return billing_; }
  EventStream<api::UnknownEvent>& unknown() { return unknown_; }
  EventStream<RealtimeReconnected>& reconnected() { return reconnected_; }

  void publish(const api::RealtimeEvent& event) {
    std::visit([this](const auto& typed) { streamOf(typed).emit(typed); }, event);
  }

 private:
  EventStream<api::DeviceStateEvent>& streamOf(const api::DeviceStateEvent&) { return deviceStates_; }
  EventStream<api::DeviceProgressEvent>& streamOf(const api::DeviceProgressEvent&) { return deviceProgress_; }
  EventStream<api::DeviceMetricsEvent>& streamOf(const api::DeviceMetricsEvent&) { return deviceMetrics_; }
  EventStream<api::NotificationEvent>& streamOf(const api::NotificationEvent&) { return notifications_; }
  EventStream<api::BillingEvent>& streamOf(const api::BillingEvent&) { return billing_; }
  EventStream<api::UnknownEvent>& streamOf(const api::UnknownEvent&) { return unknown_; }

  EventStream<api::DeviceStateEvent> deviceStates_;
  EventStream<api::DeviceProgressEvent> deviceProgress_;
  EventStream<api::DeviceMetricsEvent> deviceMetrics_;
  EventStream<api::NotificationEvent> notifications_;
  EventStream<api::BillingEvent> billing_;
  EventStream<api::UnknownEvent> unknown_;
  EventStream<RealtimeReconnected> reconnected_;
};

}  // namespace zelvo
