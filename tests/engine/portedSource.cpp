/*
 * Interposes three libpulse calls under their own names and forwards each one, through dlsym with
 * RTLD_NEXT, to the library's real function. A PortedSource object installs an offer in
 * process-wide state: one source name, its ports, the active port and the ports to refuse. While
 * an offer exists, source-info queries have their answers routed through answer, which gives the
 * offered source the offer's ports and active port. A switch to an offered, unrefused port updates
 * the offer, and a suspend and resume make the server announce a change. switchElsewhere changes
 * the active port from the test's side and makes the server announce it by toggling mute twice.
 */
#include "portedSource.h"

#include "pulseServer.h"

#include <dlfcn.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace tavisto::test {
namespace {

// The fake port set for one source; ports listed in refused are passed on to the real server when
// a switch is asked for.
struct Offer {
    std::string source;
    std::vector<SourcePort> ports;
    std::string active;
    std::vector<std::string> refused;
};

// The caller's callback of one source query.
struct Query {
    pa_source_info_cb_t callback = nullptr;
    void* userdata = nullptr;
};

// Only one offer exists at a time; a new PortedSource replaces it.
struct State {
    std::mutex lock;  // libpulse's thread answers while the test thread changes the offer
    // Null while no PortedSource exists; then every call goes straight to the server.
    std::unique_ptr<Offer> offer;
    // Freed with the offer: a query the caller gave up on never calls back.
    std::vector<std::unique_ptr<Query>> queries;
};

// A function-local static, built on first use, so the interposed functions can reach it before any
// test has run.
State& state()
{
    static State s;
    return s;
}

template <typename Function>
Function next(const char* name)
{
    // RTLD_NEXT finds the next definition of the name after this object, the library's real
    // function, cast here to its pointer type.
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// The query's own callback when a source offers ports, else none.
Query* query(pa_source_info_cb_t callback, void* userdata)
{
    // The returned Query is owned by state and stays valid until the offer's destructor clears the
    // list.
    std::lock_guard<std::mutex> guard(state().lock);
    if (!state().offer) {
        return nullptr;
    }
    state().queries.push_back(std::make_unique<Query>(Query{callback, userdata}));
    return state().queries.back().get();
}

// Called by libpulse in place of the caller's callback; q carries the caller's callback and
// userdata.
void answer(pa_context* c, const pa_source_info* info, int eol, void* userdata)
{
    const auto* q = static_cast<const Query*>(userdata);
    Offer offer;
    {
        std::lock_guard<std::mutex> guard(state().lock);
        if (state().offer) {
            // A copy is taken, so the lock is not held during the caller's callback.
            offer = *state().offer;
        }
    }
    // The end of a list, other sources and unnamed entries pass through unchanged.
    if (eol != 0 || !info || !info->name || offer.source != info->name) {
        q->callback(c, info, eol, q->userdata);
        return;
    }
    // ports and list live only for this callback, and their names point into the local copy of the
    // offer.
    std::vector<pa_source_port_info> ports(offer.ports.size());
    std::vector<pa_source_port_info*> list;
    pa_source_info withPorts = *info;
    // Stays null when the active name is not among the offered ports.
    withPorts.active_port = nullptr;
    for (std::size_t k = 0; k < ports.size(); ++k) {
        ports[k].name = offer.ports[k].name.c_str();
        ports[k].description = offer.ports[k].description.c_str();
        // Descending priorities: with three ports the first gets 3 and the last 1.
        ports[k].priority = static_cast<std::uint32_t>(ports.size() - k);
        ports[k].available = PA_PORT_AVAILABLE_UNKNOWN;
        list.push_back(&ports[k]);
        if (offer.ports[k].name == offer.active) {
            withPorts.active_port = &ports[k];
        }
    }
    withPorts.n_ports = static_cast<std::uint32_t>(list.size());
    withPorts.ports = list.data();
    q->callback(c, &withPorts, eol, q->userdata);
}

// Muting and unmuting is a change either server announces; PipeWire says
// nothing of suspending a source that is idle anyway.
void announceChange(const std::string& source)
{
    // Two toggles leave the mute state as it was but produce change events.
    PulseServer::pactl("set-source-mute " + source + " toggle");
    PulseServer::pactl("set-source-mute " + source + " toggle");
}

}  // namespace

PortedSource::PortedSource(std::string source, std::vector<SourcePort> ports, std::string active)
{
    std::lock_guard<std::mutex> guard(state().lock);
    // The refused list starts empty.
    state().offer = std::make_unique<Offer>(Offer{std::move(source), std::move(ports), std::move(active), {}});
}

PortedSource::~PortedSource()
{
    std::lock_guard<std::mutex> guard(state().lock);
    state().offer.reset();
    // Later queries find no offer and go straight to the server.
    state().queries.clear();
}

std::string PortedSource::activePort() const
{
    std::lock_guard<std::mutex> guard(state().lock);
    // Dereferences the offer, which exists while this object lives.
    return state().offer->active;
}

void PortedSource::switchElsewhere(const std::string& port)
{
    std::string source;
    {
        std::lock_guard<std::mutex> guard(state().lock);
        state().offer->active = port;
        source = state().offer->source;
    }
    // Runs outside the lock, because pactl is a separate command.
    announceChange(source);
}

void PortedSource::refuse(const std::string& port)
{
    std::lock_guard<std::mutex> guard(state().lock);
    // Only later switch requests are affected; the active port stays as it is.
    state().offer->refused.push_back(port);
}

}  // namespace tavisto::test

using tavisto::test::answer;
using tavisto::test::next;
using tavisto::test::query;
using tavisto::test::state;

extern "C" pa_operation* pa_context_get_source_info_by_name(pa_context* c, const char* name, pa_source_info_cb_t cb,
                                                            void* userdata)
{
    static const auto server =
        next<decltype(&pa_context_get_source_info_by_name)>("pa_context_get_source_info_by_name");
    tavisto::test::Query* q = query(cb, userdata);
    // With an offer, every by-name query goes through answer, which alters only the offered
    // source's entry.
    return q ? server(c, name, answer, q) : server(c, name, cb, userdata);
}

extern "C" pa_operation* pa_context_get_source_info_list(pa_context* c, pa_source_info_cb_t cb, void* userdata)
{
    static const auto server = next<decltype(&pa_context_get_source_info_list)>("pa_context_get_source_info_list");
    tavisto::test::Query* q = query(cb, userdata);
    // Same routing for the listing of every source.
    return q ? server(c, answer, q) : server(c, cb, userdata);
}

extern "C" pa_operation* pa_context_set_source_port_by_name(pa_context* c, const char* source, const char* port,
                                                            pa_context_success_cb_t cb, void* userdata)
{
    static const auto server =
        next<decltype(&pa_context_set_source_port_by_name)>("pa_context_set_source_port_by_name");
    bool offered = false;
    {
        std::lock_guard<std::mutex> guard(state().lock);
        auto* offer = state().offer.get();
        // Handled locally only when the source matches, the port is not refused and it is among
        // the offered ports.
        if (offer && source && port && offer->source == source &&
            std::find(offer->refused.begin(), offer->refused.end(), port) == offer->refused.end() &&
            std::any_of(offer->ports.begin(), offer->ports.end(),
                        [&](const tavisto::test::SourcePort& p) { return p.name == port; })) {
            offer->active = port;
            offered = true;
        }
    }
    if (!offered) {
        // Anything else goes to the real server, which answers as it would without the offer.
        return server(c, source, port, cb, userdata);
    }
    // A real switch makes the server announce the source's change; suspending
    // and resuming it does the same, and the resume answers the caller.
    if (pa_operation* op = pa_context_suspend_source_by_name(c, source, 1, nullptr, nullptr)) {
        // The suspend is not waited for, so its operation reference is dropped at once.
        pa_operation_unref(op);
    }
    // The resume's operation goes back to the caller, and its completion calls the caller's
    // success callback.
    return pa_context_suspend_source_by_name(c, source, 0, cb, userdata);
}
