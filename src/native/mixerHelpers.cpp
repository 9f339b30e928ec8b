/*
 * Emulates a line-and-control mixer over PulseAudio. A process-wide MixerService holds the
 * connection and the open mixers, each bound to one sink or source by its server name. Calls that
 * query or change the server's state hold the service lock and wait for the answer in run. Control
 * descriptions and list items go into two process-wide tables that getControl and getListItem read
 * back by position, so a describe call must come before its getters. A subscription marks the
 * controls of affected mixers as changed, and mixerTakeChanges hands those IDs out.
 */
#include "native/mixerHelpers.h"

#include "native/pulseConnection.h"
#include "native/pulseDeviceNames.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tavisto {
namespace {

// Line IDs: fixed for the destination and the WAVE line; ports and loopbacks
// carry their index so that an ID stays valid while the server's lists change.
constexpr std::uint32_t destinationLine = 0x10000;
constexpr std::uint32_t portLineBase = 0x20000;
constexpr std::uint32_t waveLine = 0x30000;
// A loopback line's ID adds the low 24 bits of its sink input index, so index 5 gives 0x1000005.
// Port k of an input mixer is 0x20000 + k.
constexpr std::uint32_t loopbackLineBase = 0x1000000;  // + the sink input's index

// A control ID is its line's ID and its kind.
enum ControlKind : std::uint32_t { volumeKind = 0, muteKind = 1, muxKind = 2 };
// The line ID is shifted left two bits, with the kind in the low bits. For example, the WAVE
// line's mute control is 0x30000 << 2 | 1 = 0xC0001, which lineOfControl and kindOfControl take
// apart again. Loopback IDs use up to 25 bits, so their control IDs still fit in 32.
std::uint32_t controlIdOf(std::uint32_t line, ControlKind kind) { return line << 2 | kind; }
std::uint32_t lineOfControl(std::uint32_t id) { return id >> 2; }
ControlKind kindOfControl(std::uint32_t id) { return static_cast<ControlKind>(id & 3); }

constexpr std::int32_t levelMaximum = 65535;

void copyName(char* out, std::size_t size, const std::string& text)
{
    std::snprintf(out, size, "%s", text.c_str());
}

void writeMessage(char* message, std::int32_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
void writeMessage(char* message, std::int32_t size, const char* format, ...)
{
    if (!message || size <= 0) {
        return;
    }
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, static_cast<std::size_t>(size), format, args);
    va_end(args);
}

// One source line as shown to the caller. device is the server name of what it carries, and
// sinkInput is set only for loopback lines.
struct SourceLine {
    std::uint32_t id = 0;
    std::uint32_t componentType = 0;
    std::string name;
    std::string device;
    std::uint32_t sinkInput = PA_INVALID_INDEX;  // loopbacks
};

// An open mixer. It is a source when waveIn is set and a sink otherwise. sources holds the lines
// as last read by refreshSources. changed holds the control IDs marked since the last
// mixerTakeChanges; the set keeps each ID once and yields them in ascending order.
struct Mixer {
    bool waveIn = false;
    std::string device;  // the server's name of the source or sink
    std::string description;
    std::vector<SourceLine> sources;
    std::set<std::uint32_t> changed;
};

struct Control {
    std::uint32_t id = 0;
    std::uint32_t type = 0;
    std::uint32_t flags = 0;
    std::uint32_t items = 0;
    char name[TAVISTO_MIXER_NAME_BYTES] = {};
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
};

struct ListItem {
    std::uint32_t param1 = 0;
    std::uint32_t param2 = 0;
    char name[TAVISTO_MIXER_NAME_BYTES] = {};
};

// What the server says of one source or sink.
struct DeviceState {
    std::uint32_t index = PA_INVALID_INDEX;
    std::string name;
    std::string description;        // as shown: a monitor by its sink's name
    std::string serverDescription;  // the server's own
    // PA_INVALID_INDEX unless the source monitors a sink; in that case nameMonitors replaces
    // description.
    std::uint32_t monitorOf = PA_INVALID_INDEX;
    pa_cvolume volume{};
    bool mute = false;
    std::vector<std::pair<std::string, std::string>> ports;  // name, description
    std::string activePort;
};

// A sink input or source output. ownerModule is the module that created it, and processId is the
// client's process id as text, or empty when the stream does not carry one.
struct StreamState {
    std::uint32_t index = PA_INVALID_INDEX;
    std::uint32_t ownerModule = PA_INVALID_INDEX;
    std::uint32_t device = PA_INVALID_INDEX;  // sink (input) or source (output)
    std::string driver;
    std::string processId;
    pa_cvolume volume{};
    bool mute = false;
};

// The process-wide connection with its subscription; the tables of the
// enumerating routines are process-wide as well.
class MixerService : public PulseConnection {
public:
    // The WAVE level starts at normal volume on two channels. waveSet stays false, so this level
    // is not pushed onto new streams until a caller sets it.
    MixerService() : PulseConnection("Tavisto mixer") { pa_cvolume_set(&waveVolume, 2, PA_VOLUME_NORM); }

    std::map<std::int32_t, Mixer> mixers;
    std::int32_t nextHandle = 1;
    // This program's playback level while it has no stream, and for new ones.
    pa_cvolume waveVolume{};
    bool waveMute = false;
    bool waveSet = false;  // until then the server's own choice for new streams stands

    bool subscribe(int& code)
    {
        pa_context_set_subscribe_callback(context(), &MixerService::onEvent, this);
        const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE |
                                                             PA_SUBSCRIPTION_MASK_SINK_INPUT |
                                                             PA_SUBSCRIPTION_MASK_SERVER);
        return run(pa_context_subscribe(context(), mask, &MixerService::onSuccess, this), code);
    }

    // Waits for an operation; a server that did not answer is dropped, so
    // every later call fails at once instead of waiting again.
    bool run(pa_operation* op, int& code)
    {
        // Only a timeout drops the connection; other failures leave it in place for later calls.
        if (finish(op, code)) {
            return true;
        }
        if (code == PA_ERR_TIMEOUT && context()) {
            pa_context_disconnect(context());
        }
        return false;
    }

    // Waits for an operation that changes something; a change the server
    // refused is its error, not a success.
    bool change(pa_operation* op, int& code)
    {
        succeeded_ = false;  // the answer comes only while run() waits, lock released
        if (!run(op, code)) {
            return false;
        }
        // An operation that completed with success 0 leaves its reason in the context's errno. A
        // zero errno still becomes PA_ERR_UNKNOWN, so a refused change never reports code 0.
        if (!succeeded_) {
            code = pa_context_errno(context());
            code = code ? code : PA_ERR_UNKNOWN;
        }
        return succeeded_;
    }

    // Looks up the mixer's device by server name. An answer with no row leaves index invalid,
    // which becomes PA_ERR_NOENTITY, as when the device went away after opening. A monitor source
    // then gets its shown description, which costs a full sink list.
    bool device(const Mixer& m, DeviceState& out, int& code)
    {
        Ask<DeviceState> ask{this, &out};
        pa_operation* op = m.waveIn
            ? pa_context_get_source_info_by_name(context(), m.device.c_str(), &Ask<DeviceState>::one<pa_source_info>, &ask)
            : pa_context_get_sink_info_by_name(context(), m.device.c_str(), &Ask<DeviceState>::one<pa_sink_info>, &ask);
        if (!run(op, code)) {
            return false;
        }
        if (out.index == PA_INVALID_INDEX) {
            code = PA_ERR_NOENTITY;
            return false;
        }
        return out.monitorOf == PA_INVALID_INDEX || nameMonitors(&out, 1, code);
    }

    bool devices(bool waveIn, std::vector<DeviceState>& out, int& code)
    {
        out.clear();
        Ask<std::vector<DeviceState>> ask{this, &out};
        pa_operation* op =
            waveIn ? pa_context_get_source_info_list(context(), &Ask<std::vector<DeviceState>>::many<pa_source_info>, &ask)
                   : pa_context_get_sink_info_list(context(), &Ask<std::vector<DeviceState>>::many<pa_sink_info>, &ask);
        return run(op, code) && (!waveIn || nameMonitors(out.data(), out.size(), code));
    }

    // Monitors take the names the device list shows them by.
    bool nameMonitors(DeviceState* sources, std::size_t count, int& code)
    {
        // devices(false) lists sinks without calling back here, so the recursion stops after one
        // level. sourceShownName picks each name from the server's description, the monitored
        // sink's index and the sink list.
        std::vector<DeviceState> sinks;
        if (!devices(false, sinks, code)) {
            return false;
        }
        std::vector<SinkDescription> names;
        for (const auto& sink : sinks) {
            names.push_back({sink.index, sink.description});
        }
        for (std::size_t k = 0; k < count; ++k) {
            sources[k].description = sourceShownName(sources[k].serverDescription, sources[k].monitorOf, names);
        }
        return true;
    }

    // The server info callback fires once. A null answer or a missing default leaves name empty,
    // and the callback signals the waiting run either way.
    bool defaultDevice(bool waveIn, std::string& name, int& code)
    {
        struct Ctx {
            MixerService* self;
            bool waveIn;
            std::string* name;
        } ctx{this, waveIn, &name};
        pa_operation* op = pa_context_get_server_info(
            context(),
            [](pa_context*, const pa_server_info* i, void* u) {
                auto* c = static_cast<Ctx*>(u);
                const char* n = i ? (c->waveIn ? i->default_source_name : i->default_sink_name) : nullptr;
                *c->name = n ? n : "";
                c->self->signal();
            },
            &ctx);
        return run(op, code);
    }

    bool sinkInputs(std::vector<StreamState>& out, int& code)
    {
        out.clear();
        Ask<std::vector<StreamState>> ask{this, &out};
        return run(pa_context_get_sink_input_info_list(context(), &Ask<std::vector<StreamState>>::many<pa_sink_input_info>, &ask),
                   code);
    }

    bool sourceOutputs(std::vector<StreamState>& out, int& code)
    {
        out.clear();
        Ask<std::vector<StreamState>> ask{this, &out};
        return run(
            pa_context_get_source_output_info_list(context(), &Ask<std::vector<StreamState>>::many<pa_source_output_info>, &ask),
            code);
    }

    // Compares the stream's process id property with this process's id, both as decimal text. A
    // stream without the property has empty text and never matches.
    static bool isOwnPlayback(const StreamState& s) { return s.processId == std::to_string(::getpid()); }
    // PulseAudio names the module in the stream's driver; pipewire-pulse says
    // "PipeWire" there, and only the owner module tells.
    static bool isLoopback(const StreamState& s, const std::set<std::uint32_t>& loopbackModules)
    {
        return s.driver.find("loopback") != std::string::npos || loopbackModules.count(s.ownerModule) != 0;
    }

    // The indices of the loaded module-loopback instances.
    bool loopbackModules(std::set<std::uint32_t>& out, int& code)
    {
        out.clear();
        struct Ctx {
            MixerService* self;
            std::set<std::uint32_t>* out;
        } ctx{this, &out};
        return run(pa_context_get_module_info_list(
                       context(),
                       [](pa_context*, const pa_module_info* i, int eol, void* u) {
                           auto* c = static_cast<Ctx*>(u);
                           if (eol == 0 && i && i->name && std::strcmp(i->name, "module-loopback") == 0) {
                               c->out->insert(i->index);
                           }
                           c->self->signal();
                       },
                       &ctx),
                   code);
    }

    // The completion callback for changes. It records the server's verdict for change() and wakes
    // the waiting caller.
    static void onSuccess(pa_context*, int success, void* u)
    {
        auto* self = static_cast<MixerService*>(u);
        self->succeeded_ = success != 0;
        self->signal();
    }

private:
    bool succeeded_ = false;

    // The context for the info callbacks: where to write the answer, and which service to signal.
    // It lives on the caller's stack while run waits for the answers.
    template <typename T>
    struct Ask {
        MixerService* self;
        T* out;

        template <typename Info>
        static void fillDevice(DeviceState& d, const Info* i)
        {
            d.index = i->index;
            d.name = i->name ? i->name : "";
            // A missing description falls back to the server name. serverDescription keeps this
            // value before nameMonitors may replace description.
            d.description = i->description ? i->description : d.name;
            d.serverDescription = d.description;
            d.volume = i->volume;
            d.mute = i->mute != 0;
            // Ports keep the server's order, so port k becomes line portLineBase + k in
            // refreshSources and item k in getList.
            for (std::uint32_t k = 0; k < i->n_ports; ++k) {
                d.ports.emplace_back(i->ports[k]->name ? i->ports[k]->name : "",
                                     i->ports[k]->description ? i->ports[k]->description : "");
            }
            d.activePort = i->active_port && i->active_port->name ? i->active_port->name : "";
        }
        template <typename Info>
        static void fillStream(StreamState& s, const Info* i, std::uint32_t device)
        {
            s.index = i->index;
            s.ownerModule = i->owner_module;
            s.device = device;
            s.driver = i->driver ? i->driver : "";
            const char* pid = pa_proplist_gets(i->proplist, PA_PROP_APPLICATION_PROCESS_ID);
            s.processId = pid ? pid : "";
            s.volume = i->volume;
            s.mute = i->mute != 0;
        }

        // Each overload takes the info type's own device field: a sink input's sink or a source
        // output's source. Only sources carry monitor_of_sink.
        static void fill(DeviceState& d, const pa_source_info* i)
        {
            fillDevice(d, i);
            d.monitorOf = i->monitor_of_sink;
        }
        static void fill(DeviceState& d, const pa_sink_info* i) { fillDevice(d, i); }
        static void fill(StreamState& s, const pa_sink_input_info* i) { fillStream(s, i, i->sink); }
        static void fill(StreamState& s, const pa_source_output_info* i) { fillStream(s, i, i->source); }

        // Answers about one object (out is the object) or a list (out is a vector).
        template <typename Info>
        static void one(pa_context*, const Info* i, int eol, void* u)
        {
            // Every call signals, including the closing eol call, so the waiting run wakes. Only a
            // call with eol 0 and an info fills; one overwrites the single object, while many
            // appends a new element.
            auto* a = static_cast<Ask*>(u);
            if (eol == 0 && i) {
                fill(*a->out, i);
            }
            a->self->signal();
        }
        template <typename Info>
        static void many(pa_context*, const Info* i, int eol, void* u)
        {
            auto* a = static_cast<Ask*>(u);
            if (eol == 0 && i) {
                a->out->emplace_back();
                fill(a->out->back(), i);
            }
            a->self->signal();
        }
    };

    // libpulse's thread, lock held: every open mixer that may show the change
    // notes all its controls; a new stream of this program gets its level.
    static void onEvent(pa_context* c, pa_subscription_event_type_t t, std::uint32_t index, void* u)
    {
        auto* self = static_cast<MixerService*>(u);
        const auto facility = t & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const auto type = t & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        for (auto& [handle, m] : self->mixers) {
            // An input mixer cares only about source events, and an output mixer about sink and
            // sink input events; server events, such as a new default, touch every mixer. All
            // controls of the destination and of each known source line are marked, whether or not
            // they moved.
            const bool concerns = m.waveIn ? facility == PA_SUBSCRIPTION_EVENT_SOURCE
                                           : facility != PA_SUBSCRIPTION_EVENT_SOURCE;
            if (concerns || facility == PA_SUBSCRIPTION_EVENT_SERVER) {
                m.changed.insert(controlIdOf(destinationLine, volumeKind));
                m.changed.insert(controlIdOf(destinationLine, muteKind));
                m.changed.insert(controlIdOf(destinationLine, muxKind));
                for (const auto& s : m.sources) {
                    m.changed.insert(controlIdOf(s.id, volumeKind));
                    m.changed.insert(controlIdOf(s.id, muteKind));
                }
            }
        }
        // The new stream is looked up without waiting, and the operation is released at once.
        // onNewSinkInput runs when the answer arrives.
        if (facility == PA_SUBSCRIPTION_EVENT_SINK_INPUT && type == PA_SUBSCRIPTION_EVENT_NEW) {
            pa_operation* op = pa_context_get_sink_input_info(c, index, &MixerService::onNewSinkInput, self);
            if (op) {
                pa_operation_unref(op);
            }
        }
    }

    // Runs when the lookup asked for by onEvent answers. Rows from other processes, the closing
    // eol call and the time before waveSet are ignored.
    static void onNewSinkInput(pa_context* c, const pa_sink_input_info* i, int eol, void* u)
    {
        auto* self = static_cast<MixerService*>(u);
        if (eol != 0 || !i || !self->waveSet) {
            return;
        }
        StreamState s;
        Ask<StreamState>::fill(s, i);
        if (!isOwnPlayback(s)) {
            return;
        }
        pa_cvolume v = i->volume;
        // With a different channel count, every channel gets the loudest stored value; a stored
        // left 40 %, right 80 % on a six-channel stream gives all six 80 %. With the same count,
        // the stored values are copied as they are.
        pa_cvolume_set(&v, v.channels, pa_cvolume_max(&self->waveVolume));
        if (self->waveVolume.channels == v.channels) {
            v = self->waveVolume;
        }
        // Both requests are sent with no completion callback and are not waited for, since this
        // runs inside libpulse's callback.
        for (pa_operation* op : {pa_context_set_sink_input_volume(c, i->index, &v, nullptr, nullptr),
                                 pa_context_set_sink_input_mute(c, i->index, self->waveMute, nullptr, nullptr)}) {
            if (op) {
                pa_operation_unref(op);
            }
        }
    }
};

// The live service. mixerOpenDevice replaces it when the old connection is no longer good.
// LockedMixer copies the shared_ptr, so a service in use stays alive for the whole call.
std::shared_ptr<MixerService>& service()
{
    static std::shared_ptr<MixerService> s;
    return s;
}

// Written by getAllControlsFromLineID and read back by getControl; each describe call overwrites
// the entries it fills.
std::array<Control, TAVISTO_MIXER_MAX_CONTROLS>& controlTable()
{
    static std::array<Control, TAVISTO_MIXER_MAX_CONTROLS> t;
    return t;
}

std::array<ListItem, TAVISTO_MIXER_MAX_ITEMS>& listTable()
{
    static std::array<ListItem, TAVISTO_MIXER_MAX_ITEMS> t;
    return t;
}

// The live service with its lock, or an error when there is none.
struct LockedMixer {
    std::shared_ptr<MixerService> s;
    // Declared after s, so it is destroyed first, releasing the lock while the service still
    // exists.
    std::unique_ptr<PulseConnection::Lock> lock;
    Mixer* mixer = nullptr;
    int code = 0;

    // Holds the lock for the object's whole life. It sets code to PA_ERR_BADSTATE without a
    // service, to PA_ERR_INVALID for an unknown handle, or to the connection's last error. mixer
    // may be set even when code is non-zero, so callers check ok() first.
    explicit LockedMixer(std::int32_t handle)
    {
        s = service();
        if (!s) {
            code = PA_ERR_BADSTATE;
            return;
        }
        lock = std::make_unique<PulseConnection::Lock>(*s);
        const auto it = s->mixers.find(handle);
        if (it == s->mixers.end()) {
            code = PA_ERR_INVALID;
            return;
        }
        mixer = &it->second;
        if (!s->isGood()) {
            code = s->lastError();
        }
    }
    bool ok() const { return code == 0; }
};

// Scales so that normal volume is 65535, rounds to nearest and caps louder values. Half of normal,
// 32768, gives 32767.5 + 0.5 = 32768, and 1.5 times normal gives 65535.
std::int32_t toLevel(pa_volume_t v)
{
    const double x = static_cast<double>(v) / PA_VOLUME_NORM * levelMaximum;
    return static_cast<std::int32_t>(std::min<double>(levelMaximum, x + 0.5));
}

// Clamps to 0..65535, then scales back. 32768 gives 32768 / 65535 × 65536 ≈ 32768.5, which rounds
// to 32769.
pa_volume_t toVolume(std::int32_t level)
{
    const double x = std::clamp(level, 0, levelMaximum) / static_cast<double>(levelMaximum) * PA_VOLUME_NORM;
    return static_cast<pa_volume_t>(x + 0.5);
}

// Two channels read as left and right; one channel or more than two as one
// value, the loudest.
std::uint32_t channelsOf(const pa_cvolume& v) { return v.channels == 2 ? 2 : 1; }

// Writes min(channels, 2) values. When the caller asks for two but the volume has one channel or
// six, both values get the loudest channel. channels of 0 or less writes nothing.
void readChannels(const pa_cvolume& v, std::int32_t channels, std::int32_t* values)
{
    if (channels >= 2 && v.channels == 2) {
        values[0] = toLevel(v.values[0]);
        values[1] = toLevel(v.values[1]);
        return;
    }
    for (std::int32_t c = 0; c < std::min(channels, 2); ++c) {
        values[c] = toLevel(pa_cvolume_max(&v));
    }
}

// Starts from the current volume, so the channel count and values not set here stay. A
// zero-channel volume becomes stereo. Unless both sides are stereo, values[0] goes to every
// channel, so one value sets a six-channel sink evenly.
pa_cvolume writeChannels(pa_cvolume v, std::int32_t channels, const std::int32_t* values)
{
    if (v.channels == 0) {
        v.channels = 2;
    }
    if (channels >= 2 && v.channels == 2) {
        v.values[0] = toVolume(values[0]);
        v.values[1] = toVolume(values[1]);
    } else {
        pa_cvolume_set(&v, v.channels, toVolume(values[0]));
    }
    return v;
}

const SourceLine* findSource(const Mixer& m, std::uint32_t line)
{
    for (const auto& s : m.sources) {
        if (s.id == line) {
            return &s;
        }
    }
    return nullptr;
}

// Reads the source lines of a mixer afresh, lock held.
bool refreshSources(MixerService& s, Mixer& m, const DeviceState& d, int& code)
{
    // Rebuilds the lines from the server. An input mixer gets one line per port, or a single line
    // for the device itself when it has none. An output mixer gets the WAVE line first, then one
    // line per loopback playing into this sink, named after the source that loopback records from.
    m.sources.clear();
    if (m.waveIn) {
        if (d.ports.empty()) {
            m.sources.push_back({portLineBase, TAVISTO_MIXER_SRC_INPUT, d.description, d.name, PA_INVALID_INDEX});
        }
        for (std::size_t k = 0; k < d.ports.size(); ++k) {
            m.sources.push_back({portLineBase + static_cast<std::uint32_t>(k), TAVISTO_MIXER_SRC_INPUT,
                                 d.ports[k].second, d.name, PA_INVALID_INDEX});
        }
        return true;
    }
    m.sources.push_back({waveLine, TAVISTO_MIXER_SRC_WAVEOUT, "WAVE", d.name, PA_INVALID_INDEX});
    std::vector<StreamState> inputs;
    std::vector<StreamState> outputs;
    std::vector<DeviceState> sources;
    std::set<std::uint32_t> loopbacks;
    if (!s.sinkInputs(inputs, code) || !s.sourceOutputs(outputs, code) || !s.devices(true, sources, code) ||
        !s.loopbackModules(loopbacks, code)) {
        return false;
    }
    for (const auto& in : inputs) {
        // A loopback is two streams of one module: a sink input playing here and a source output
        // recording elsewhere. They are paired through their common owner module.
        if (in.device != d.index || !MixerService::isLoopback(in, loopbacks)) {
            continue;
        }
        // The loopback's other half records from the source it carries.
        for (const auto& out : outputs) {
            if (out.ownerModule != in.ownerModule || out.ownerModule == PA_INVALID_INDEX) {
                continue;
            }
            for (const auto& src : sources) {
                if (src.index == out.device) {
                    // The mask keeps the ID inside the loopback range, while the full index stays
                    // in sinkInput for the stream lookups.
                    m.sources.push_back({loopbackLineBase + (in.index & 0xFFFFFF), TAVISTO_MIXER_SRC_INPUT,
                                         src.description, src.name, in.index});
                }
            }
        }
    }
    return true;
}

void fillLine(TavistoMixerLine* line, std::uint32_t id, std::uint32_t type, std::uint32_t channels,
              std::uint32_t controls, std::uint32_t sources, const std::string& name, const std::string& device)
{
    *line = TavistoMixerLine{};
    line->lineId = id;
    line->componentType = type;
    line->channels = channels;
    line->controls = controls;
    line->sources = sources;
    copyName(line->name, sizeof line->name, name);
    copyName(line->device, sizeof line->device, device);
}

// The volume of a line: the device's, a loopback's, or this program's streams.
struct LineVolume {
    // The first matching stream's level and mute, and every sink input that matched, all of which
    // writeLine sets.
    pa_cvolume volume{};
    bool mute = false;
    std::vector<std::uint32_t> streams;  // sink inputs the line sets
};

// The destination and every line of an input mixer read the device's own volume, so all port lines
// of an input show the source level. The WAVE line gathers all of this process's sink inputs and
// reports the first one's level. A loopback line finds its single sink input. With no own stream,
// WAVE reports the stored level; a loopback that vanished gives PA_ERR_NOENTITY.
bool readLine(MixerService& s, const Mixer& m, std::uint32_t line, LineVolume& out, int& code)
{
    const SourceLine* src = line == destinationLine ? nullptr : findSource(m, line);
    if (line != destinationLine && !src) {
        code = PA_ERR_NOENTITY;
        return false;
    }
    if (line == destinationLine || m.waveIn) {
        DeviceState d;
        if (!s.device(m, d, code)) {
            return false;
        }
        out.volume = d.volume;
        out.mute = d.mute;
        return true;
    }
    std::vector<StreamState> inputs;
    if (!s.sinkInputs(inputs, code)) {
        return false;
    }
    bool found = false;
    for (const auto& in : inputs) {
        const bool mine = src->id == waveLine ? MixerService::isOwnPlayback(in) : in.index == src->sinkInput;
        if (mine) {
            if (!found) {
                out.volume = in.volume;
                out.mute = in.mute;
            }
            found = true;
            out.streams.push_back(in.index);
        }
    }
    if (src->id == waveLine && !found) {
        out.volume = s.waveVolume;
        out.mute = s.waveMute;
        return true;
    }
    if (!found) {
        code = PA_ERR_NOENTITY;
    }
    return found;
}

// Exactly one of volume and mute is given. Device-level lines set the device by name. The WAVE
// line first stores the value, so streams created later get it, and succeeds with nothing else to
// do when it has no stream. Then each stream found by readLine is set in order, and the first
// refused change stops the loop.
bool writeLine(MixerService& s, const Mixer& m, std::uint32_t line, const LineVolume& was, const pa_cvolume* volume,
               const int* mute, int& code)
{
    pa_context* c = s.context();
    if (line == destinationLine || m.waveIn) {
        const char* dev = m.device.c_str();
        if (volume) {
            pa_operation* op = m.waveIn ? pa_context_set_source_volume_by_name(c, dev, volume, MixerService::onSuccess, &s)
                                        : pa_context_set_sink_volume_by_name(c, dev, volume, MixerService::onSuccess, &s);
            return s.change(op, code);
        }
        pa_operation* op = m.waveIn ? pa_context_set_source_mute_by_name(c, dev, *mute, MixerService::onSuccess, &s)
                                    : pa_context_set_sink_mute_by_name(c, dev, *mute, MixerService::onSuccess, &s);
        return s.change(op, code);
    }
    if (line == waveLine) {
        s.waveSet = true;
        if (volume) {
            s.waveVolume = *volume;
        } else {
            s.waveMute = *mute != 0;
        }
    }
    for (std::uint32_t index : was.streams) {
        pa_operation* op = volume ? pa_context_set_sink_input_volume(c, index, volume, MixerService::onSuccess, &s)
                                  : pa_context_set_sink_input_mute(c, index, *mute, MixerService::onSuccess, &s);
        if (!s.change(op, code)) {
            return false;
        }
    }
    return true;
}

}  // namespace
}  // namespace tavisto

using namespace tavisto;

// Reuses the live service while its connection is good. Otherwise it builds, connects and
// subscribes a new one, and only then makes it live, so a failed attempt leaves the old one in
// place. Handles come from a per-service counter starting at 1.
int32_t mixerOpenDevice(const char* deviceName, int32_t waveIn, int32_t* handle, char* message, int32_t messageSize)
{
    auto& live = service();
    int code = 0;
    bool good = false;
    if (live) {
        // The lock is held only for the check and is released before a replacement is built.
        PulseConnection::Lock lock(*live);
        good = live->isGood();
    }
    if (!good) {
        // Mixers of a lost connection stay closed; a new connection starts empty.
        auto fresh = std::make_shared<MixerService>();
        if (!fresh->connect(code)) {
            writeMessage(message, messageSize, "%s", pa_strerror(code));
            return code;
        }
        {
            PulseConnection::Lock lock(*fresh);
            if (!fresh->subscribe(code)) {
                writeMessage(message, messageSize, "%s", pa_strerror(code));
                return code;
            }
        }
        live = fresh;
    }
    PulseConnection::Lock lock(*live);
    Mixer m;
    m.waveIn = waveIn != 0;
    std::vector<DeviceState> all;
    if (!live->devices(m.waveIn, all, code)) {
        writeMessage(message, messageSize, "%s", pa_strerror(code));
        return code;
    }
    std::string wanted;
    if (!deviceName || !*deviceName) {
        if (!live->defaultDevice(m.waveIn, wanted, code)) {
            writeMessage(message, messageSize, "%s", pa_strerror(code));
            return code;
        }
    }
    // A device by its server name, the name it is shown by, or the server's
    // description (which older settings hold); "" for the default.
    for (const auto& d : all) {
        const bool found = (deviceName && *deviceName)
                               ? d.name == deviceName || d.description == deviceName || d.serverDescription == deviceName
                               : d.name == wanted;
        // The first match in the server's order wins, so two devices that share a description
        // resolve to the earlier one.
        if (found) {
            m.device = d.name;
            m.description = d.description;
            break;
        }
    }
    // No match leaves device empty, which is reported as PA_ERR_NOENTITY in both the message and
    // the return value.
    if (m.device.empty()) {
        code = PA_ERR_NOENTITY;
        writeMessage(message, messageSize, "%s", pa_strerror(code));
        return code;
    }
    *handle = live->nextHandle++;
    live->mixers.emplace(*handle, std::move(m));
    return 0;
}

void mixerCloseDevice(int32_t handle)
{
    auto& live = service();
    if (!live) {
        return;
    }
    PulseConnection::Lock lock(*live);
    live->mixers.erase(handle);
}

namespace {

// A list control's item count, limited to the table; a larger one is told
// in the message (prefix names the routine) and the routine goes on.
std::int32_t limitItems(std::int32_t items, const char* prefix, char* message, std::int32_t messageSize)
{
    if (items <= TAVISTO_MIXER_MAX_ITEMS) {
        return items;
    }
    writeMessage(message, messageSize, "%scMultipleItemsが大きすぎます。 %d", prefix, items);
    return TAVISTO_MIXER_MAX_ITEMS;
}

// The line of a level or mute control as the server has it now.
bool valueLine(LockedMixer& x, std::uint32_t controlId, LineVolume& v)
{
    // A selector control ID is refused with PA_ERR_INVALID. An error already in x is kept, and
    // nothing is read.
    if (x.ok() && kindOfControl(controlId) == muxKind) {
        x.code = PA_ERR_INVALID;
    }
    return x.ok() && readLine(*x.s, *x.mixer, lineOfControl(controlId), v, x.code);
}

// The source behind an input mixer's selector; only input mixers have one.
bool selectorDevice(LockedMixer& x, std::uint32_t controlId, DeviceState& d)
{
    if (x.ok() && (kindOfControl(controlId) != muxKind || !x.mixer->waveIn)) {
        x.code = PA_ERR_INVALID;
    }
    return x.ok() && x.s->device(*x.mixer, d, x.code);
}

// The source lines are refreshed on each call, so the count reported here is what
// mixerGetSourceLine indexes. An input mixer reports one control, the selector, when its device
// has ports, and none otherwise; an output mixer reports two, volume and mute.
std::int32_t destinationLineOf(LockedMixer& x, TavistoMixerLine* line)
{
    DeviceState d;
    if (!x.s->device(*x.mixer, d, x.code) || !refreshSources(*x.s, *x.mixer, d, x.code)) {
        return x.code;
    }
    const bool selector = x.mixer->waveIn && !d.ports.empty();
    fillLine(line, destinationLine, x.mixer->waveIn ? TAVISTO_MIXER_DST_WAVEIN : TAVISTO_MIXER_DST_SPEAKERS,
             channelsOf(d.volume), x.mixer->waveIn ? (selector ? 1 : 0) : 2,
             static_cast<std::uint32_t>(x.mixer->sources.size()), d.description, d.name);
    return 0;
}

// Source lines report two controls and no sources of their own. The channel count comes from a
// fresh read, so a WAVE line without streams reports the stored level's channel count.
std::int32_t lineOf(LockedMixer& x, std::uint32_t lineId, TavistoMixerLine* line)
{
    if (lineId == destinationLine) {
        return destinationLineOf(x, line);
    }
    const SourceLine* src = findSource(*x.mixer, lineId);
    LineVolume v;
    if (!src) {
        return PA_ERR_NOENTITY;
    }
    if (!readLine(*x.s, *x.mixer, lineId, v, x.code)) {
        return x.code;
    }
    fillLine(line, src->id, src->componentType, channelsOf(v.volume), 2, 0, src->name, src->device);
    return 0;
}

}  // namespace

int32_t mixerGetDestinationLine(int32_t handle, TavistoMixerLine* line)
{
    LockedMixer x(handle);
    return x.ok() ? destinationLineOf(x, line) : x.code;
}

// The index counts into the source list as of the last destination line read; the list is not
// refreshed here.
int32_t mixerGetSourceLine(int32_t handle, int32_t index, TavistoMixerLine* line)
{
    LockedMixer x(handle);
    if (!x.ok()) {
        return x.code;
    }
    if (index < 0 || static_cast<std::size_t>(index) >= x.mixer->sources.size()) {
        return PA_ERR_NOENTITY;
    }
    return lineOf(x, x.mixer->sources[static_cast<std::size_t>(index)].id, line);
}

int32_t mixerGetLineById(int32_t handle, uint32_t lineId, TavistoMixerLine* line)
{
    LockedMixer x(handle);
    return x.ok() ? lineOf(x, lineId, line) : x.code;
}

// Hands out up to max changed IDs in ascending order and removes them; the rest wait for the next
// call. ids must hold max entries, and a max of 0 or less hands out nothing.
int32_t mixerTakeChanges(int32_t handle, uint32_t* ids, int32_t max, int32_t* count)
{
    *count = 0;
    LockedMixer x(handle);
    if (!x.ok()) {
        return x.code;
    }
    auto& changed = x.mixer->changed;
    while (!changed.empty() && *count < max) {
        ids[(*count)++] = *changed.begin();
        changed.erase(changed.begin());
    }
    return 0;
}

// Fills the control table for one line, writing at most count entries capped to the table size,
// and returns an error code, not a count. The input destination gets the selector with its port
// count, and other lines get Volume at 0 and Mute at 1. Entries that are not written keep their
// older contents.
int32_t getAllControlsFromLineID(int32_t handle, uint32_t lineId, int32_t count)
{
    LockedMixer x(handle);
    if (!x.ok()) {
        return x.code;
    }
    auto& table = controlTable();
    const auto add = [&](std::size_t at, ControlKind kind, std::uint32_t type, std::uint32_t items,
                         const char* name, std::int32_t maximum) {
        if (at >= static_cast<std::size_t>(std::clamp<std::int32_t>(count, 0, TAVISTO_MIXER_MAX_CONTROLS))) {
            return;
        }
        Control& c = table[at];
        c = Control{};
        c.id = controlIdOf(lineId, kind);
        c.type = type;
        c.items = items;
        copyName(c.name, sizeof c.name, name);
        c.maximum = maximum;
    };
    if (lineId == destinationLine && x.mixer->waveIn) {
        DeviceState d;
        if (!x.s->device(*x.mixer, d, x.code)) {
            return x.code;
        }
        if (!d.ports.empty()) {
            add(0, muxKind, TAVISTO_MIXER_CONTROL_MUX, static_cast<std::uint32_t>(d.ports.size()), "録音入力", 0);
        }
        return 0;
    }
    if (lineId != destinationLine && !findSource(*x.mixer, lineId)) {
        return PA_ERR_NOENTITY;
    }
    add(0, volumeKind, TAVISTO_MIXER_CONTROL_VOLUME, 0, "Volume", levelMaximum);
    add(1, muteKind, TAVISTO_MIXER_CONTROL_MUTE, 0, "Mute", 1);
    return 0;
}

// An index outside the table is clamped to its ends rather than refused. name receives the whole
// fixed-size field, so the caller's buffer must hold TAVISTO_MIXER_NAME_BYTES.
void getControl(int32_t index, uint32_t* controlId, uint32_t* controlType, uint32_t* controlFlags, uint32_t* items,
                char* name, int32_t* minimum, int32_t* maximum)
{
    const Control& c = controlTable()[static_cast<std::size_t>(std::clamp<std::int32_t>(index, 0, TAVISTO_MIXER_MAX_CONTROLS - 1))];
    *controlId = c.id;
    *controlType = c.type;
    *controlFlags = c.flags;
    *items = c.items;
    std::memcpy(name, c.name, sizeof c.name);
    *minimum = c.minimum;
    *maximum = c.maximum;
}

// Fills the first items entries of the list table with the source's ports in order, zeroing
// entries beyond the port count. A message from limitItems stays on success and is overwritten by
// an error message.
int32_t getList(int32_t handle, uint32_t controlId, int32_t items, char* message, int32_t messageSize)
{
    items = limitItems(items, "getList: ", message, messageSize);
    LockedMixer x(handle);
    DeviceState d;
    if (!selectorDevice(x, controlId, d)) {
        writeMessage(message, messageSize, "getList: mixerGetControlDetails エラー ctrlid=0x%.08Xh hmx=0x%.04Xh, mmr=%d %s!",
                     controlId, static_cast<unsigned>(handle), x.code, pa_strerror(x.code));
        return x.code;
    }
    auto& table = listTable();
    for (std::int32_t k = 0; k < items; ++k) {
        ListItem& item = table[static_cast<std::size_t>(k)];
        item = ListItem{};
        if (static_cast<std::size_t>(k) < d.ports.size()) {
            // param1 is the same line ID that refreshSources gave this port's line.
            item.param1 = portLineBase + static_cast<std::uint32_t>(k);
            copyName(item.name, sizeof item.name, d.ports[static_cast<std::size_t>(k)].second);
        }
    }
    return 0;
}

void getListItem(int32_t index, uint32_t* param1, uint32_t* param2, char* name)
{
    const ListItem& item = listTable()[static_cast<std::size_t>(std::clamp<std::int32_t>(index, 0, TAVISTO_MIXER_MAX_ITEMS - 1))];
    *param1 = item.param1;
    *param2 = item.param2;
    std::memcpy(name, item.name, sizeof item.name);
}

// Reports the position of the active port among the first items ports. When nothing matches, it
// leaves 0 selected and writes a message, but still returns 0.
int32_t getMuxValueUniform(int32_t handle, uint32_t controlId, int32_t items, int32_t* selected, char* message,
                           int32_t messageSize)
{
    *selected = 0;
    items = limitItems(items, "", message, messageSize);
    LockedMixer x(handle);
    DeviceState d;
    if (!selectorDevice(x, controlId, d)) {
        writeMessage(message, messageSize,
                     "getMuxValueUniform: mixerGetControlDetailsエラー　ctrlid=0x%.08Xh  hmx=0x%.04Xh, mmr=%d %s!",
                     controlId, static_cast<unsigned>(handle), x.code, pa_strerror(x.code));
        return x.code;
    }
    for (std::int32_t k = 0; k < items && static_cast<std::size_t>(k) < d.ports.size(); ++k) {
        if (d.ports[static_cast<std::size_t>(k)].first == d.activePort) {
            *selected = k;
            return 0;
        }
    }
    writeMessage(message, messageSize, "getMuxValueUniformにてひとつもTRUEがありませんでした。");
    return 0;
}

// Selects a port by position; the index must be below both items and the port count. A failed
// selector check, a bad index or a refused change all end in the same message, carrying x.code.
int32_t setMuxValueUniform(int32_t handle, uint32_t controlId, int32_t items, int32_t index, char* message,
                           int32_t messageSize)
{
    items = limitItems(items, "setMuxValueUniform: ", message, messageSize);
    LockedMixer x(handle);
    DeviceState d;
    if (selectorDevice(x, controlId, d)) {
        if (index < 0 || index >= items || static_cast<std::size_t>(index) >= d.ports.size()) {
            x.code = PA_ERR_INVALID;
        } else if (x.s->change(pa_context_set_source_port_by_name(x.s->context(), d.name.c_str(),
                                                                   d.ports[static_cast<std::size_t>(index)].first.c_str(),
                                                                   MixerService::onSuccess, x.s.get()),
                               x.code)) {
            return 0;
        }
    }
    writeMessage(message, messageSize,
                 "setMuxValueUniform: mixerSetControlDetailsエラー　ctrlid=0x%.08Xh  hmx=0x%.04Xh, mmr=%d %s!",
                 controlId, static_cast<unsigned>(handle), x.code, pa_strerror(x.code));
    return x.code;
}

// A mute control writes values[0] only, and a volume control writes up to two levels, as
// readChannels does.
int32_t getValue(int32_t handle, uint32_t controlId, int32_t channels, int32_t* values, char* message,
                 int32_t messageSize)
{
    LockedMixer x(handle);
    LineVolume v;
    if (valueLine(x, controlId, v)) {
        if (kindOfControl(controlId) == muteKind) {
            values[0] = v.mute ? 1 : 0;
        } else {
            readChannels(v.volume, channels, values);
        }
        return 0;
    }
    writeMessage(message, messageSize,
                 "getValue: mixerGetControlDetails エラー　ctrlid=0x%.08Xh hmx=0x%.04Xh, mmr=%d %s!", controlId,
                 static_cast<unsigned>(handle), x.code, pa_strerror(x.code));
    return x.code;
}

// The line is read first, so the write starts from the current channel layout and reaches the
// streams present now. Any non-zero values[0] mutes.
int32_t setValue(int32_t handle, uint32_t controlId, int32_t channels, const int32_t* values, char* message,
                 int32_t messageSize)
{
    LockedMixer x(handle);
    LineVolume v;
    if (valueLine(x, controlId, v)) {
        bool done = false;
        if (kindOfControl(controlId) == muteKind) {
            const int mute = values[0] != 0;
            done = writeLine(*x.s, *x.mixer, lineOfControl(controlId), v, nullptr, &mute, x.code);
        } else {
            const pa_cvolume nv = writeChannels(v.volume, channels, values);
            done = writeLine(*x.s, *x.mixer, lineOfControl(controlId), v, &nv, nullptr, x.code);
        }
        if (done) {
            return 0;
        }
    }
    writeMessage(message, messageSize,
                 "setValue: mixerSetControlDetails エラー　ctrlid=0x%.08Xh hmx=0x%.04Xh, mmr=%d %s!", controlId,
                 static_cast<unsigned>(handle), x.code, pa_strerror(x.code));
    return x.code;
}
