#pragma once

#include <string>

#include "alerts/alert_channel.h"

struct DBusConnection;

namespace trevik {

// Alerts as desktop notifications: org.freedesktop.Notifications.Notify on the session bus,
// through libdbus. The bus is the one of `bus_address`, else of DBUS_SESSION_BUS_ADDRESS;
// without one nothing can be delivered (said once by the error). The connection is made on
// the first alert and made again after a failure.
class DesktopChannel final : public AlertChannel {
 public:
  struct Setup {
    std::string bus_address;  // empty: the session bus of the environment
    std::string program;      // the notification's application name
  };
  explicit DesktopChannel(Setup setup);
  ~DesktopChannel() override;
  DesktopChannel(const DesktopChannel&) = delete;
  DesktopChannel& operator=(const DesktopChannel&) = delete;

  std::string Describe() const override;
  bool Deliver(const Alert& alert, const DeadlineSource& deadline, std::string& error) override;

 private:
  bool Connect(std::string& error);
  void Disconnect();

  Setup setup_;
  DBusConnection* connection_ = nullptr;
};

}  // namespace trevik
