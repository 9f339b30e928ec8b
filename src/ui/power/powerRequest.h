#pragma once
// Asking the system to power off, hibernate or suspend: logind over the
// system bus, never interactive (nobody may be there to answer a password
// prompt after an unattended recording).

#include "base/settings.h"

#include <string>

namespace tavisto {

enum class PowerAction { powerOff, hibernate, suspend };

// Why a request was not carried out, as far as the user can act on it.
enum class PowerFailure {
    none,
    noPermission,    // polkit or the bus denied it to this user
    noLoginManager,  // no system bus, or logind not on it or not answering
    refused,         // logind answered with any other error
};

struct PowerResult {
    PowerFailure failure = PowerFailure::none;
    std::string detail;  // the D-Bus error's name and text, for the error log
};

// "UseHibernate" wins over "UseSuspend"; neither: power off.
PowerAction powerActionOf(const Settings& settings);

// Calls logind's PowerOff, Hibernate or Suspend with interactive false on the
// system bus (DBUS_SYSTEM_BUS_ADDRESS when set). UI thread; waits at most 25 s.
PowerResult requestPower(PowerAction action);

// What a D-Bus error by this name means to the user.
PowerFailure powerFailureOf(const std::string& dbusErrorName);

// What failed and what the user can do, in words, for the message box.
std::string powerFailureMessage(PowerFailure failure);

}  // namespace tavisto
