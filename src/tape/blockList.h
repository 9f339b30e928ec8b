#pragma once
// A doubly linked list over block indexes, kept in an array of links so that
// insertion and removal are O(1) and the whole list is stored in the header.

#include "base/messagePort.h"

#include <cstdint>
#include <vector>

namespace tavisto {

struct ListLink {
    std::int16_t prev = -1;  // -1: none
    std::int16_t next = -1;
    bool inList = false;
};

class BlockList {
public:
    std::int16_t first = -1;
    std::int16_t last = -1;
    std::int16_t count = 0;
    std::vector<ListLink> links;

    // Empties the list and sizes it for block indexes 0 ... n - 1.
    void resize(int n);

    bool contains(int b) const { return b >= 0 && b < static_cast<int>(links.size()) && links[b].inList; }
    std::int16_t nextOf(int b) const { return links[b].next; }
    std::int16_t prevOf(int b) const { return links[b].prev; }

    // Each refuses (and changes nothing) when b already is a member or, for
    // After/Before, when a is not; the refusal is reported through port.
    bool addToListHead(int b, MessagePort& port);
    bool addToListTail(int b, MessagePort& port);
    bool addToListAfter(int a, int b, MessagePort& port);
    bool addToListBefore(int a, int b, MessagePort& port);
    bool deleteFromList(int b, MessagePort& port);
    void deleteFromListIfIn(int b, MessagePort& port);

    // The members in list order.
    std::vector<std::int16_t> members() const;

    // An empty string when first, last, count, the links and the inList flags
    // agree and every member lies in 0 ... links.size() - 1; otherwise what is
    // wrong. Never loops, whatever the links say.
    std::string checkLinks() const;

private:
    bool refuseInsert(int b, const char* operation, MessagePort& port) const;
    void link(int b, int prev, int next);
};

}  // namespace tavisto
