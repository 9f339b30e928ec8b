/*
 * Asks logind whether the user may power off, through one blocking CanPowerOff call over the
 * system bus. Each failure or refusal becomes a message through the native message handler and a
 * result of 0. Once the bus is open, the reply, the error and the bus are released before
 * returning, whatever the outcome.
 */
#include "native/systemHelpers.h"

#include "native/nativeMessage.h"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The texts keep the names the program's users and logs already know; the
// Linux error number and its description stand where the system's was.
void reportPrivilegeError(const char* call, int error, const char* description)
{
    char text[256];
    std::snprintf(text, sizeof text, "%s Error #%d (%s)", call, error, description);
    tavisto_native::showNativeMessage(text, nullptr);
}

}  // namespace

int32_t GetShutdownPrivilege(void)
{
    sd_bus* bus = nullptr;
    int r = sd_bus_open_system(&bus);
    if (r < 0) {
        // sd-bus returns negated errno values, so -r is the positive error number shown and
        // described.
        reportPrivilegeError("OpenProcessToken", -r, std::strerror(-r));
        return 0;
    }
    sd_bus_error error{};  // SD_BUS_ERROR_NULL, without its C-only compound literal
    sd_bus_message* reply = nullptr;
    r = sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                           "org.freedesktop.login1.Manager", "CanPowerOff", &error, &reply, "");
    int32_t result = 0;
    if (r < 0) {
        // logind's own error text is preferred when the failed call filled one in.
        reportPrivilegeError("OpenProcessToken", -r, error.message ? error.message : std::strerror(-r));
    } else {
        const char* answer = nullptr;
        r = sd_bus_message_read(reply, "s", &answer);
        if (r < 0) {
            reportPrivilegeError("OpenProcessToken", -r, std::strerror(-r));
        } else if (std::strcmp(answer, "yes") == 0 || std::strcmp(answer, "challenge") == 0) {
            result = 1;
        } else {
            char description[128];
            std::snprintf(description, sizeof description, "CanPowerOff = %s", answer);
            reportPrivilegeError("AdjustTokenPrivileges", EPERM, description);
        }
    }
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    sd_bus_flush_close_unref(bus);
    return result;
}

intptr_t voidPtrToLong(const void* pointer)
{
    return reinterpret_cast<intptr_t>(pointer);
}
