/*
 * Catches keypad digits for the whole X11 display. A single KeyHook, built on first use, holds its
 * own XCB connection. While the target is non-zero it grabs keypad 0 to 9 on every root window,
 * and processEvents turns the caught key events into calls of the registered handler. install and
 * uninstall add or drop the grabs, and reallyUninstall closes the connection. Keycodes and the
 * NumLock bit are read from the server anew before each grab, and a generation counter lets
 * processEvents notice that the handler replaced the connection.
 */
#include "native/keyHook.h"

#include "native/nativeMessage.h"

#include <xcb/xcb.h>
// xkb.h names a member "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr xcb_keysym_t keysymKp0 = 0xffb0;  // XK_KP_0; XK_KP_9 follows at + 9
constexpr xcb_keysym_t keysymNumLock = 0xff7f;
// Codes handed to the handler start here: keypad digit n becomes 96 + n, so keypad 7 is reported
// as 103.
constexpr int32_t virtualKeyNumpad0 = 96;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

// One grabbed keycode and the code reported for it. Each keycode enters keys_ at most once per
// mapping read, since readKeyboardMapping keeps only the first keypad digit found on it.
struct KeypadKey {
    xcb_keycode_t keycode;
    int32_t virtualKey;
};

void reportHookError(unsigned code, const std::string& description)
{
    char number[16];
    std::snprintf(number, sizeof number, "0x%08x", code);
    const std::string text = std::string("SetWindowsHookEx error GetLastError = ") + number + " (" + description + ")\n";
    tavisto_native::showNativeMessage(text.c_str(), "Error");
}

// The process has one keyboard and one display, so the hook is one object.
class KeyHook {
public:
    ~KeyHook() { disconnect(); }

    // The target is stored before anything else, so events already queued go to the new target. A
    // non-zero target opens the connection if needed and grabs once; later calls with another
    // target only swap it. The argument comes back even when no display could be opened.
    intptr_t install(intptr_t target)
    {
        target_ = target;
        if (target_ == 0) {
            ungrabKeys();
        } else if (connect() && !grabbed_) {
            grabKeys();
        }
        return target;
    }

    void uninstall()
    {
        target_ = 0;
        ungrabKeys();
    }

    // Besides closing the connection, this clears both once-only flags, so the next install may
    // dial the display again and may report a failed grab again.
    void reallyUninstall()
    {
        target_ = 0;
        disconnect();
        connectFailed_ = false;
        grabFailureReported_ = false;
    }

    void setHandler(KeyHookHandler handler) { handler_ = handler; }

    // Opens the connection on demand so the caller can watch the descriptor before any install.
    // Gives -1 when DISPLAY is unset or empty, or when an earlier connect failed.
    int32_t fileDescriptor() { return connect() ? xcb_get_file_descriptor(conn_) : -1; }

    // Drains only events already available and never blocks; a press becomes x 0 and a release x
    // 1. Keys not in keys_, or arriving while no target or handler is set, are read and dropped.
    // Returns how many calls reached the handler.
    int32_t processEvents()
    {
        int32_t delivered = 0;
        // Compared on each turn with generation_, which connect and disconnect bump; conn_ alone
        // cannot show a connection that the handler closed and reopened.
        const unsigned generation = generation_;
        // The handler may close or reopen the connection; stop at once then.
        while (conn_ && generation == generation_) {
            XcbReply<xcb_generic_event_t> event(xcb_poll_for_event(conn_));
            if (!event) {
                if (xcb_connection_has_error(conn_)) {
                    // The display went away; do not dial it again on every activation.
                    disconnect();
                    connectFailed_ = true;
                }
                break;
            }
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
                const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event.get());
                const int32_t virtualKey = virtualKeyOf(key->detail);
                if (virtualKey != 0 && target_ != 0 && handler_) {
                    ++delivered;
                    handler_(target_, type == XCB_KEY_RELEASE ? 1 : 0, virtualKey);
                }
            } else if (type == XCB_MAPPING_NOTIFY) {
                const auto* mapping = reinterpret_cast<const xcb_mapping_notify_event_t*>(event.get());
                // Pointer remappings leave keycodes alone and are ignored. Ungrabbing first
                // matters: it releases the keycodes of the old mapping before grabKeys reads the
                // new one. Without a grab there is nothing to redo, because the next grab reads
                // the mapping anyway.
                if (mapping->request != XCB_MAPPING_POINTER && grabbed_) {
                    // Another layout may put the keypad digits on other keycodes.
                    ungrabKeys();
                    grabKeys();
                }
            }
        }
        return delivered;
    }

private:
    // Returns true at once when connected. Otherwise a single failure sets connectFailed_, which
    // stays until reallyUninstall, so an unreachable display is tried and reported once.
    // xcb_connect with null arguments reads DISPLAY itself.
    bool connect()
    {
        if (conn_) {
            return true;
        }
        const char* display = std::getenv("DISPLAY");
        if (connectFailed_ || !display || !*display) {
            return false;
        }
        xcb_connection_t* conn = xcb_connect(nullptr, nullptr);
        if (const int error = xcb_connection_has_error(conn)) {
            xcb_disconnect(conn);
            connectFailed_ = true;
            reportHookError(static_cast<unsigned>(error), std::string("xcb_connect: cannot open display \"") + display + "\"");
            return false;
        }
        conn_ = conn;
        ++generation_;
        // Every screen's root is kept, and each gets its own grabs, so keys are caught on whatever
        // screen has the focus.
        for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn_)); it.rem; xcb_screen_next(&it)) {
            roots_.push_back(it.data->root);
        }
        askForDetectableAutoRepeat();
        return true;
    }

    // The server then repeats a held key as presses only, with one release
    // at the end, instead of release-press pairs.
    void askForDetectableAutoRepeat()
    {
        // Cached extension data from libxcb. Without XKB on the server the request is skipped, and
        // held keys arrive as the server sends them.
        const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(conn_, &xcb_xkb_id);
        if (!xkb || !xkb->present) {
            return;
        }
        XcbReply<xcb_xkb_use_extension_reply_t> use(xcb_xkb_use_extension_reply(
            conn_, xcb_xkb_use_extension(conn_, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr));
        if (!use || !use->supported) {
            return;
        }
        const uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
        XcbReply<xcb_xkb_per_client_flags_reply_t> flags(xcb_xkb_per_client_flags_reply(
            conn_, xcb_xkb_per_client_flags(conn_, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0), nullptr));
    }

    void disconnect()
    {
        if (!conn_) {
            return;
        }
        // Closing the connection ends its grabs too.
        xcb_disconnect(conn_);
        conn_ = nullptr;
        ++generation_;
        roots_.clear();
        keys_.clear();
        grabbed_ = false;
    }

    int32_t virtualKeyOf(xcb_keycode_t keycode) const
    {
        for (const KeypadKey& key : keys_) {
            if (key.keycode == keycode) {
                return key.virtualKey;
            }
        }
        return 0;
    }

    // Finds the keycodes of keypad 0 to 9 and the modifier bit of NumLock in
    // the server's current keyboard mapping.
    void readKeyboardMapping()
    {
        keys_.clear();
        numLockMask_ = XCB_MOD_MASK_2;  // where every common layout puts it
        const xcb_setup_t* setup = xcb_get_setup(conn_);
        const xcb_keycode_t first = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        XcbReply<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
            conn_, xcb_get_keyboard_mapping(conn_, first, static_cast<uint8_t>(count)), nullptr));
        if (!mapping) {
            return;
        }
        // The reply holds perKeycode keysyms for each keycode in a row, so keycode first + i has
        // its keysyms from index i * perKeycode onward.
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
        const int perKeycode = mapping->keysyms_per_keycode;
        std::vector<xcb_keycode_t> numLockKeycodes;
        for (int i = 0; i < count; ++i) {
            const auto keycode = static_cast<xcb_keycode_t>(first + i);
            bool isKeypadDigit = false;
            for (int j = 0; j < perKeycode; ++j) {
                const xcb_keysym_t sym = keysyms[i * perKeycode + j];
                // Columns hold a key's meanings under different shift levels. The first keypad
                // digit on a keycode wins, so a key whose columns hold KP_7 is recorded once, with
                // code 103.
                if (!isKeypadDigit && sym >= keysymKp0 && sym <= keysymKp0 + 9) {
                    keys_.push_back({keycode, virtualKeyNumpad0 + static_cast<int32_t>(sym - keysymKp0)});
                    isKeypadDigit = true;
                } else if (sym == keysymNumLock) {
                    numLockKeycodes.push_back(keycode);
                }
            }
        }
        XcbReply<xcb_get_modifier_mapping_reply_t> modifiers(
            xcb_get_modifier_mapping_reply(conn_, xcb_get_modifier_mapping(conn_), nullptr));
        if (!modifiers) {
            return;
        }
        // The modifier map lists keycodes_per_modifier keycodes for each of Shift, Lock, Control
        // and Mod1 to Mod5, in that order. The row of the first NumLock keycode found gives the
        // bit; for example, row 4 gives 1 << 4, which is Mod2.
        const xcb_keycode_t* modifierKeys = xcb_get_modifier_mapping_keycodes(modifiers.get());
        const int perModifier = modifiers->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int k = 0; k < perModifier; ++k) {
                for (const xcb_keycode_t numLock : numLockKeycodes) {
                    if (modifierKeys[modifier * perModifier + k] == numLock) {
                        numLockMask_ = static_cast<uint16_t>(1u << modifier);
                        return;
                    }
                }
            }
        }
    }

    // Passive grabs match the modifier state exactly, so each lock state
    // that should still catch the key needs a grab of its own.
    std::vector<uint16_t> grabModifiers() const
    {
        // With NumLock off, or with Shift, Control or another modifier added, the state matches
        // neither grab, and the key reaches the focused program.
        return {numLockMask_, static_cast<uint16_t>(numLockMask_ | XCB_MOD_MASK_LOCK)};
    }

    // All grab requests are sent before any is checked, so the errors cost one wait instead of one
    // per request. grabbed_ is set even when some grabs failed, so ungrabKeys later releases the
    // whole set that was tried.
    void grabKeys()
    {
        readKeyboardMapping();
        std::vector<xcb_void_cookie_t> cookies;
        for (const xcb_window_t root : roots_) {
            for (const KeypadKey& key : keys_) {
                for (const uint16_t modifiers : grabModifiers()) {
                    cookies.push_back(xcb_grab_key_checked(conn_, 0, root, modifiers, key.keycode,
                                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
                }
            }
        }
        for (const xcb_void_cookie_t cookie : cookies) {
            XcbReply<xcb_generic_error_t> error(xcb_request_check(conn_, cookie));
            if (error && !grabFailureReported_) {
                // Usually BadAccess: another client owns that key; the others still work.
                grabFailureReported_ = true;
                reportHookError(error->error_code, "XGrabKey: a keypad key is grabbed by another program");
            }
        }
        grabbed_ = true;
    }

    // Releases exactly the keycode, root and modifier combinations that grabKeys took, using keys_
    // and numLockMask_ as that grab left them. It must therefore run before readKeyboardMapping
    // replaces them.
    void ungrabKeys()
    {
        if (!conn_ || !grabbed_) {
            return;
        }
        for (const xcb_window_t root : roots_) {
            for (const KeypadKey& key : keys_) {
                for (const uint16_t modifiers : grabModifiers()) {
                    xcb_ungrab_key(conn_, key.keycode, root, modifiers);
                }
            }
        }
        grabbed_ = false;
        // A round trip, so the keys pass on before this returns.
        XcbReply<xcb_get_input_focus_reply_t> sync(
            xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
    }

    xcb_connection_t* conn_ = nullptr;
    unsigned generation_ = 0;
    bool connectFailed_ = false;
    bool grabFailureReported_ = false;
    bool grabbed_ = false;
    intptr_t target_ = 0;
    KeyHookHandler handler_ = nullptr;
    std::vector<xcb_window_t> roots_;
    std::vector<KeypadKey> keys_;
    uint16_t numLockMask_ = XCB_MOD_MASK_2;
};

KeyHook& keyHook()
{
    static KeyHook hook;
    return hook;
}

}  // namespace

intptr_t InstallKeyHook(intptr_t target)
{
    return keyHook().install(target);
}

void UninstallKeyHook(void)
{
    keyHook().uninstall();
}

void ReallyUninstallKeyHook(void)
{
    keyHook().reallyUninstall();
}

void setKeyHookHandler(KeyHookHandler handler)
{
    keyHook().setHandler(handler);
}

int32_t keyHookFileDescriptor(void)
{
    return keyHook().fileDescriptor();
}

int32_t processKeyHookEvents(void)
{
    return keyHook().processEvents();
}
