// Runs under xvfb-run: a client of its own holds the focus while xdotool
// types, and the hook must take the keypad digits away from it.
#include "native/keyHook.h"
#include "native/nativeMessage.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr xcb_keysym_t keysymKp0 = 0xffb0;
constexpr xcb_keysym_t keysymA = 0x61;
// Guards against a hang only; every wait ends as soon as its events are in.
constexpr auto giveUpAfter = std::chrono::seconds(20);

struct Caught {
    intptr_t target;
    int32_t x;
    int32_t y;
    bool operator==(const Caught& o) const { return target == o.target && x == o.x && y == o.y; }
};
std::vector<Caught> caught;
std::vector<std::string> messages;
void (*duringHandler)() = nullptr;

void recordKey(intptr_t target, int32_t x, int32_t y)
{
    caught.push_back({target, x, y});
    if (duringHandler) {
        duringHandler();
    }
}

void recordMessage(const char* text, const char*)
{
    messages.push_back(text);
}

std::ostream& operator<<(std::ostream& os, const Caught& c)
{
    return os << "{" << c.target << ", " << c.x << ", " << c.y << "}";
}

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

struct KeyEvent {
    bool press;
    xcb_keycode_t keycode;
};

// Another X client: a mapped window with the input focus that records the
// keys it is sent.
class FocusedClient {
public:
    FocusedClient()
    {
        conn_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(conn_)) {
            return;
        }
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
        root_ = screen->root;
        window_ = xcb_generate_id(conn_);
        const uint32_t mask = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_create_window(conn_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, 100, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &mask);
        xcb_map_window(conn_, window_);
        xcb_flush(conn_);
        while (std::unique_ptr<xcb_generic_event_t, FreeDeleter> e{xcb_wait_for_event(conn_)}) {
            if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                break;
            }
        }
        xcb_set_input_focus(conn_, XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
        sync();
        readMapping();
    }
    ~FocusedClient() { xcb_disconnect(conn_); }
    FocusedClient(const FocusedClient&) = delete;
    FocusedClient& operator=(const FocusedClient&) = delete;

    bool ok() const { return !xcb_connection_has_error(conn_) && window_ != 0; }

    xcb_keycode_t keycodeOf(xcb_keysym_t sym) const
    {
        for (size_t i = 0; i < keysyms_.size(); ++i) {
            if (keysyms_[i] == sym) {
                return static_cast<xcb_keycode_t>(firstKeycode_ + i / perKeycode_);
            }
        }
        return 0;
    }

    // The keys received up to and including the release of the sentinel "a",
    // which every xdotool call of the tests types last.
    std::vector<KeyEvent> keysUpToSentinel()
    {
        std::vector<KeyEvent> keys;
        const xcb_keycode_t sentinel = keycodeOf(keysymA);
        const auto deadline = std::chrono::steady_clock::now() + giveUpAfter;
        while (std::chrono::steady_clock::now() < deadline) {
            std::unique_ptr<xcb_generic_event_t, FreeDeleter> e{xcb_poll_for_event(conn_)};
            if (!e) {
                pollfd p{xcb_get_file_descriptor(conn_), POLLIN, 0};
                poll(&p, 1, 100);
                continue;
            }
            const uint8_t type = e->response_type & 0x7f;
            if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) {
                continue;
            }
            const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(e.get());
            keys.push_back({type == XCB_KEY_PRESS, key->detail});
            if (type == XCB_KEY_RELEASE && key->detail == sentinel) {
                return keys;
            }
        }
        ADD_FAILURE() << "the focused client never got the sentinel key";
        return keys;
    }

    // The locked modifiers as the server has them now.
    uint16_t modifierState()
    {
        std::unique_ptr<xcb_query_pointer_reply_t, FreeDeleter> r{
            xcb_query_pointer_reply(conn_, xcb_query_pointer(conn_, root_), nullptr)};
        return r ? r->mask : 0;
    }

private:
    void sync()
    {
        std::unique_ptr<xcb_get_input_focus_reply_t, FreeDeleter> r{
            xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr)};
    }

    void readMapping()
    {
        const xcb_setup_t* setup = xcb_get_setup(conn_);
        firstKeycode_ = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        std::unique_ptr<xcb_get_keyboard_mapping_reply_t, FreeDeleter> m{xcb_get_keyboard_mapping_reply(
            conn_, xcb_get_keyboard_mapping(conn_, firstKeycode_, static_cast<uint8_t>(count)), nullptr)};
        if (!m) {
            return;
        }
        perKeycode_ = m->keysyms_per_keycode;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(m.get());
        keysyms_.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(m.get()));
    }

    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_window_t window_ = 0;
    xcb_keycode_t firstKeycode_ = 0;
    size_t perKeycode_ = 1;
    std::vector<xcb_keysym_t> keysyms_;
};

void xdotool(const std::string& args)
{
    const std::string command = "xdotool " + args;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

class KeyHookOnX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY")) {
            GTEST_SKIP() << "needs an X server (run through xvfb-run)";
        }
        caught.clear();
        messages.clear();
        duringHandler = nullptr;
        setNativeMessageHandler(recordMessage);
        setKeyHookHandler(recordKey);
        client_ = std::make_unique<FocusedClient>();
        ASSERT_TRUE(client_->ok());
        setLock(numLockMask, true);
        setLock(capsLockMask, false);
    }
    void TearDown() override
    {
        ReallyUninstallKeyHook();
        setKeyHookHandler(nullptr);
        setNativeMessageHandler(nullptr);
        EXPECT_TRUE(messages.empty()) << messages.front();
    }

    static constexpr uint16_t numLockMask = XCB_MOD_MASK_2;
    static constexpr uint16_t capsLockMask = XCB_MOD_MASK_LOCK;

    void setLock(uint16_t mask, bool on)
    {
        if (((client_->modifierState() & mask) != 0) != on) {
            xdotool(mask == numLockMask ? "key Num_Lock" : "key Caps_Lock");
        }
        ASSERT_EQ((client_->modifierState() & mask) != 0, on);
    }

    // Lets the hook hand over what the server sent until count keys came.
    void pumpHook(size_t count)
    {
        processKeyHookEvents();
        const auto deadline = std::chrono::steady_clock::now() + giveUpAfter;
        while (caught.size() < count && std::chrono::steady_clock::now() < deadline) {
            pollfd p{keyHookFileDescriptor(), POLLIN, 0};
            poll(&p, 1, 100);
            processKeyHookEvents();
        }
    }

    // The keypad digits among the keys the focused client got.
    std::vector<xcb_keycode_t> keypadDigitsReceived(const std::vector<KeyEvent>& keys) const
    {
        std::vector<xcb_keycode_t> found;
        for (const KeyEvent& k : keys) {
            for (xcb_keysym_t d = 0; d < 10; ++d) {
                if (k.keycode == client_->keycodeOf(keysymKp0 + d)) {
                    found.push_back(k.keycode);
                }
            }
        }
        return found;
    }

    std::unique_ptr<FocusedClient> client_;
};

std::vector<Caught> pressAndRelease(intptr_t target, std::vector<int32_t> codes)
{
    std::vector<Caught> expected;
    for (const int32_t code : codes) {
        expected.push_back({target, 0, code});
        expected.push_back({target, 1, code});
    }
    return expected;
}

struct LockCase {
    const char* name;
    bool numLock;
    bool capsLock;
};

class KeyHookLocks : public KeyHookOnX11, public ::testing::WithParamInterface<LockCase> {};

// With NumLock off, xdotool locks NumLock itself before it types KP_2, so
// all three cases type the digits with NumLock on.
TEST_P(KeyHookLocks, EveryKeypadDigitReachesTheTargetAndNotTheFocusedClient)
{
    setLock(numLockMask, GetParam().numLock);
    setLock(capsLockMask, GetParam().capsLock);
    const intptr_t target = 0x5a5a;
    ASSERT_EQ(InstallKeyHook(target), target);
    processKeyHookEvents();
    xdotool("key KP_0 KP_1 KP_2 KP_3 KP_4 KP_5 KP_6 KP_7 KP_8 KP_9 a");

    const std::vector<KeyEvent> passed = client_->keysUpToSentinel();
    pumpHook(20);
    EXPECT_EQ(caught, pressAndRelease(target, {96, 97, 98, 99, 100, 101, 102, 103, 104, 105}));
    EXPECT_TRUE(keypadDigitsReceived(passed).empty());
    setLock(capsLockMask, false);
}

INSTANTIATE_TEST_SUITE_P(, KeyHookLocks,
                         ::testing::Values(LockCase{"NumLockOn", true, false}, LockCase{"NumLockAndCapsLockOn", true, true},
                                           LockCase{"NumLockOff", false, false}),
                         [](const ::testing::TestParamInfo<LockCase>& p) { return p.param.name; });

TEST_F(KeyHookOnX11, OtherKeysPassToTheFocusedClient)
{
    InstallKeyHook(1);
    processKeyHookEvents();
    // The keypad's operator keys and the main keyboard's digits, NumLock on.
    xdotool("key KP_Add KP_Enter KP_Decimal 2 a");
    std::vector<KeyEvent> passed = client_->keysUpToSentinel();
    const std::vector<xcb_keycode_t> expected = {
        client_->keycodeOf(0xffab), client_->keycodeOf(0xff8d), client_->keycodeOf(0xffae),
        client_->keycodeOf(0x32), client_->keycodeOf(keysymA)};
    // xdotool may toggle NumLock around a key it looks up; that is its own business.
    std::vector<xcb_keycode_t> pressed;
    for (const KeyEvent& k : passed) {
        if (k.press && k.keycode != client_->keycodeOf(0xff7f)) {
            pressed.push_back(k.keycode);
        }
    }
    EXPECT_EQ(pressed, expected);

    // NumLock off: the digit keys are the keypad's End and Down and pass on.
    setLock(numLockMask, false);
    xdotool("key KP_End KP_Down a");
    passed = client_->keysUpToSentinel();
    EXPECT_EQ(keypadDigitsReceived(passed).size(), 4u);  // press and release of each

    processKeyHookEvents();
    EXPECT_TRUE(caught.empty());
}

TEST_F(KeyHookOnX11, UninstalledHookLetsTheKeypadReachTheFocusedClientAgain)
{
    InstallKeyHook(1);
    UninstallKeyHook();
    processKeyHookEvents();
    xdotool("key KP_2 a");
    EXPECT_EQ(keypadDigitsReceived(client_->keysUpToSentinel()).size(), 2u);

    // The hook is still there: the next activation catches the keys again.
    InstallKeyHook(2);
    processKeyHookEvents();
    xdotool("key KP_2 a");
    EXPECT_TRUE(keypadDigitsReceived(client_->keysUpToSentinel()).empty());
    pumpHook(2);
    EXPECT_EQ(caught, pressAndRelease(2, {98}));

    caught.clear();
    ReallyUninstallKeyHook();
    xdotool("key KP_2 a");
    EXPECT_EQ(keypadDigitsReceived(client_->keysUpToSentinel()).size(), 2u);
    EXPECT_EQ(processKeyHookEvents(), 0);
    EXPECT_TRUE(caught.empty());

    InstallKeyHook(3);
    processKeyHookEvents();
    xdotool("key KP_9 a");
    EXPECT_TRUE(keypadDigitsReceived(client_->keysUpToSentinel()).empty());
    pumpHook(2);
    EXPECT_EQ(caught, pressAndRelease(3, {105}));
}

// Each activation names a new target; the keys go to the last one, with the
// target value handed back whole, also where it does not fit 32 bits.
TEST_F(KeyHookOnX11, LastActivatedTargetGetsTheKeys)
{
    int window = 0;
    const intptr_t first = 11;
    const intptr_t last = reinterpret_cast<intptr_t>(&window);
    EXPECT_EQ(InstallKeyHook(first), first);
    EXPECT_EQ(InstallKeyHook(last), last);
    processKeyHookEvents();
    xdotool("key KP_3 a");
    client_->keysUpToSentinel();
    pumpHook(2);
    EXPECT_EQ(caught, pressAndRelease(last, {99}));
}

// A held key: the server repeats it; the window must see presses only and
// one release, or momentary fast play would stop and start again.
TEST_F(KeyHookOnX11, HeldKeyArrivesAsRepeatedPressesAndOneRelease)
{
    InstallKeyHook(4);
    processKeyHookEvents();
    xdotool("keydown KP_3 sleep 1.5 keyup KP_3 key a");
    client_->keysUpToSentinel();
    pumpHook(3);
    processKeyHookEvents();
    ASSERT_GE(caught.size(), 3u);
    for (size_t i = 0; i + 1 < caught.size(); ++i) {
        EXPECT_EQ(caught[i], (Caught{4, 0, 99})) << i;
    }
    EXPECT_EQ(caught.back(), (Caught{4, 1, 99}));
}

// The window's key handling may switch the hook off (a settings change);
// the events still queued are then no longer handed over.
TEST_F(KeyHookOnX11, HandlerMayTakeTheHookDown)
{
    InstallKeyHook(5);
    processKeyHookEvents();
    xdotool("key KP_1 KP_2 a");
    client_->keysUpToSentinel();
    duringHandler = [] { ReallyUninstallKeyHook(); };
    pumpHook(1);
    duringHandler = nullptr;
    EXPECT_EQ(caught, (std::vector<Caught>{{5, 0, 97}}));
    EXPECT_EQ(processKeyHookEvents(), 0);
}

}  // namespace
