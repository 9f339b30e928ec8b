/*
 * Keeps a doubly linked list of block numbers threaded through a vector of per-block links indexed
 * by block number, with first, last and count kept beside it. Inserts refuse a block that is out
 * of range or already listed, and deletes refuse one that is not listed. Each refusal is reported
 * through the message port and returns false, leaving the links untouched. members walks the list
 * for reading. checkLinks tests every invariant and describes the first broken one, or returns an
 * empty string when all hold. resize empties the list for a new block count.
 */
#include "tape/blockList.h"

#include <string>

namespace tavisto {

void BlockList::resize(int n)
{
    // Resizing always empties the list, since old links could name blocks past the new size.
    first = -1;
    last = -1;
    count = 0;
    links.assign(static_cast<std::size_t>(n), ListLink{});
}

bool BlockList::refuseInsert(int b, const char* operation, MessagePort& port) const
{
    if (b < 0 || b >= static_cast<int>(links.size())) {
        port.systemMsgBox(std::string("バグ：") + operation + "：ブロック番号が範囲外 " + std::to_string(b), vbOKOnly, "");
        return true;
    }
    if (links[b].inList) {
        port.systemMsgBox(std::string("バグ：") + operation + "：既にリストに入っている", vbOKOnly, "");
        return true;
    }
    return false;
}

void BlockList::link(int b, int prev, int next)
{
    // Block numbers are stored in 16 bits, so the list can only hold blocks 0 to 32767.
    links[b] = {static_cast<std::int16_t>(prev), static_cast<std::int16_t>(next), true};
    // A prev of -1 makes b the head: inserting 5 before head 2 sets first to 5 and links[2].prev
    // to 5.
    if (prev >= 0) {
        links[prev].next = static_cast<std::int16_t>(b);
    } else {
        first = static_cast<std::int16_t>(b);
    }
    if (next >= 0) {
        links[next].prev = static_cast<std::int16_t>(b);
    } else {
        last = static_cast<std::int16_t>(b);
    }
    ++count;
}

bool BlockList::addToListHead(int b, MessagePort& port)
{
    if (refuseInsert(b, "addToListHead", port)) {
        return false;
    }
    link(b, -1, first);
    return true;
}

bool BlockList::addToListTail(int b, MessagePort& port)
{
    if (refuseInsert(b, "addToListTail", port)) {
        return false;
    }
    link(b, last, -1);
    return true;
}

bool BlockList::addToListAfter(int a, int b, MessagePort& port)
{
    if (refuseInsert(b, "addToListAfter", port)) {
        return false;
    }
    if (!contains(a)) {
        port.systemMsgBox("バグ：addToListAfter：リストに入っていない", vbOKOnly, "");
        return false;
    }
    // a's old successor becomes b's next, so b lands between them; if a was last, next is -1 and b
    // becomes last.
    link(b, a, links[a].next);
    return true;
}

bool BlockList::addToListBefore(int a, int b, MessagePort& port)
{
    if (refuseInsert(b, "addToListBefore", port)) {
        return false;
    }
    if (!contains(a)) {
        port.systemMsgBox("バグ：addToListBefore：リストに入っていない", vbOKOnly, "");
        return false;
    }
    link(b, links[a].prev, a);
    return true;
}

bool BlockList::deleteFromList(int b, MessagePort& port)
{
    if (!contains(b)) {
        port.systemMsgBox("バグ：deleteFromList：リストに入っていない", vbOKOnly, "");
        return false;
    }
    const int prev = links[b].prev;
    const int next = links[b].next;
    if (prev >= 0) {
        links[prev].next = static_cast<std::int16_t>(next);
    } else {
        first = static_cast<std::int16_t>(next);
    }
    if (next >= 0) {
        links[next].prev = static_cast<std::int16_t>(prev);
    } else {
        last = static_cast<std::int16_t>(prev);
    }
    // Clearing the entry also drops the inList flag, so b may be inserted again later.
    links[b] = ListLink{};
    --count;
    return true;
}

// A block that is not listed is no error here and produces no message.
void BlockList::deleteFromListIfIn(int b, MessagePort& port)
{
    if (contains(b)) {
        deleteFromList(b, port);
    }
}

std::vector<std::int16_t> BlockList::members() const
{
    std::vector<std::int16_t> out;
    const int n = static_cast<int>(links.size());
    // The walk stops after n members or at an out-of-range link, so a corrupted cycle cannot loop
    // forever; such damage gives a shortened list, not a report.
    for (int b = first; b >= 0 && b < n && static_cast<int>(out.size()) < n; b = links[b].next) {
        out.push_back(static_cast<std::int16_t>(b));
    }
    return out;
}

std::string BlockList::checkLinks() const
{
    const int n = static_cast<int>(links.size());
    auto inRange = [n](int b) { return b >= -1 && b < n; };
    if (!inRange(first) || !inRange(last)) {
        return "先頭または末尾のブロック番号が範囲外です";
    }
    if ((first < 0) != (last < 0)) {
        return "先頭と末尾が食い違っています";
    }
    if (count < 0 || count > n) {
        return "要素数 " + std::to_string(count) + " が範囲外です";
    }
    int walked = 0;
    int prev = -1;
    for (int b = first; b >= 0; b = links[b].next) {
        // Having already taken n steps means some block is being visited a second time.
        if (walked == n) {
            return "リンクが循環しています";
        }
        if (!links[b].inList) {
            return "ブロック " + std::to_string(b) + " のリスト登録フラグが立っていません";
        }
        if (links[b].prev != prev) {
            return "ブロック " + std::to_string(b) + " の前リンクが食い違っています";
        }
        if (!inRange(links[b].next)) {
            return "ブロック " + std::to_string(b) + " の次リンクが範囲外です";
        }
        prev = b;
        ++walked;
    }
    if (prev != last) {
        return "末尾のブロック番号が食い違っています";
    }
    if (walked != count) {
        return "要素数 " + std::to_string(count) + " がリンクの数 " + std::to_string(walked) + " と合いません";
    }
    // The walk only sees reachable blocks, so counting flags over every entry catches blocks
    // marked inList that no link reaches.
    int flagged = 0;
    for (const ListLink& l : links) {
        flagged += l.inList ? 1 : 0;
    }
    if (flagged != count) {
        return "リストに入っていないブロックにリスト登録フラグが立っています";
    }
    return {};
}

}  // namespace tavisto
