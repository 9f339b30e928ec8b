/*
 * Turns `--key N [--release]` into a KeyRequest and writes and reads the one-line form sent over
 * the hand-over socket. KeyOrder then turns each arrival into the key events to act on.
 */
#include "app/keyRequest.h"

#include <algorithm>
#include <chrono>
#include <sstream>

namespace tavisto {

namespace {

const char* const kKeyOption = "--key";
const char* const kReleaseOption = "--release";
const char* const kMadeAtOption = "--at";

}  // namespace

bool asksToHandOverKey(const std::vector<std::string>& args)
{
    return std::find(args.begin(), args.end(), kKeyOption) != args.end();
}

std::optional<KeyRequest> parseKeyRequest(const std::vector<std::string>& args)
{
    KeyRequest request;
    bool haveKey = false;
    bool haveRelease = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A second --key, or one with no argument after it, falls to the else branch and rejects
        // the whole request.
        if (args[i] == kKeyOption && !haveKey && i + 1 < args.size()) {
            const std::string& n = args[++i];
            if (n.size() != 1 || n[0] < '0' || n[0] > '9') {
                return std::nullopt;
            }
            request.digit = n[0] - '0';
            haveKey = true;
        } else if (args[i] == kReleaseOption && !haveRelease) {
            request.released = true;
            haveRelease = true;
        } else {
            return std::nullopt;
        }
    }
    if (!haveKey) {
        return std::nullopt;
    }
    return request;
}

std::int64_t keyRequestClock()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string keyRequestLine(const KeyRequest& request)
{
    std::string line = std::string(kKeyOption) + " " + std::to_string(request.digit);
    if (request.released) {
        line += std::string(" ") + kReleaseOption;
    }
    if (request.madeAt >= 0) {
        line += std::string(" ") + kMadeAtOption + " " + std::to_string(request.madeAt);
    }
    return line;
}

std::optional<KeyRequest> keyRequestOfLine(const std::string& line)
{
    // Only the exact form keyRequestLine writes: an ordinary command line
    // never starts with "--key", as such a start never hands it over.
    std::istringstream words(line);
    std::vector<std::string> args;
    for (std::string w; words >> w;) {
        args.push_back(w);
    }
    std::int64_t madeAt = -1;
    // The --at pair is only taken as the last two words and removed before parseKeyRequest, which
    // does not know it.
    if (args.size() >= 2 && args[args.size() - 2] == kMadeAtOption) {
        const std::string& t = args.back();
        // No more than 18 digits keeps stoll within the int64 range.
        if (t.empty() || t.size() > 18 || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return std::nullopt;
        }
        madeAt = std::stoll(t);
        args.resize(args.size() - 2);
    }
    auto request = parseKeyRequest(args);
    if (!request) {
        return std::nullopt;
    }
    request->madeAt = madeAt;
    // Rebuilding the line and comparing it rejects any other spacing, order or leading zeros. For
    // example, "--release --key 3" and "--key 3 --at 007" both give nullopt.
    if (keyRequestLine(*request) != line) {
        return std::nullopt;
    }
    return request;
}

std::vector<KeyRequest> KeyOrder::arrive(const KeyRequest& request)
{
    // Clamping keeps a digit outside 0-9 from indexing past the array.
    std::int64_t& last = lastRelease_[std::clamp(request.digit, 0, 9)];
    if (request.released) {
        last = std::max(last, request.madeAt);
        return {request};
    }
    // Example: a release made at 500 arrived first, so last is 500. A press made at 400 then
    // returns the press and a copy marked released. A press of unknown time (-1) is never paired.
    if (request.madeAt >= 0 && request.madeAt < last) {
        KeyRequest release = request;
        release.released = true;
        return {request, release};
    }
    return {request};
}

const char* keyRequestUsage()
{
    return "使い方: tavisto --key 数字 [--release]\n"
           "  動いているTavistoに、テンキーの数字キー(0-9)が押された(--release: 離された)ことを伝えます。\n"
           "  デスクトップのキーボードショートカットにテンキーを割り当てるときに使います。\n";
}

}  // namespace tavisto
