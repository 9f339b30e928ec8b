#pragma once
// Asking the system to power off, hibernate or suspend: logind over the
// system bus, never interactive (nobody may be there to answer a password
// prompt after an unattended recording).

#include "base/settings.h"

#include <string>

namespace tavisto {

enum class PowerAction { powerOff, hibernate, suspend };

// "UseHibernate" wins over "UseSuspend"; neither: power off.
PowerAction powerActionOf(const Settings& settings);

// Calls logind's PowerOff, Hibernate or Suspend with interactive false on the
// system bus (DBUS_SYSTEM_BUS_ADDRESS when set); "" when logind accepted it,
// else the D-Bus error's name and text. UI thread; waits at most 25 s.
std::string requestPower(PowerAction action);

}  // namespace tavisto
