#pragma once
// Ports for a source of a private PulseAudio server. Only hardware sources
// (ALSA cards) offer ports, and a test machine has none, so a test binary
// that links portedSource.cpp answers for them at the libpulse boundary (a
// link seam): the server's answers about the offered source carry the ports
// given here, and switching to one of them records it and makes the server
// announce a change of the source, as it does when a real port switches.
// Every other call, and a switch to a port not offered, goes to the server
// unchanged; its sources have no ports, so it refuses such a switch.

#include <string>
#include <vector>

namespace tavisto::test {

struct SourcePort {
    std::string name;         // the server's port name
    std::string description;  // what a mixer shows
};

class PortedSource {
public:
    // The source (its server name) offers ports, active being the one in use.
    PortedSource(std::string source, std::vector<SourcePort> ports, std::string active);
    ~PortedSource();
    PortedSource(const PortedSource&) = delete;
    PortedSource& operator=(const PortedSource&) = delete;

    std::string activePort() const;
    // Another mixer program switched the port: the server says the source changed.
    void switchElsewhere(const std::string& port);
    // The port stays listed, but switching to it goes to the server, which
    // refuses it (as when a card's profile changed meanwhile).
    void refuse(const std::string& port);
};

}  // namespace tavisto::test
