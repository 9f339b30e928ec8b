#include "app/keyRequest.h"

#include <algorithm>
#include <sstream>

namespace tavisto {

namespace {

const char* const kKeyOption = "--key";
const char* const kReleaseOption = "--release";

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

std::string keyRequestLine(const KeyRequest& request)
{
    std::string line = std::string(kKeyOption) + " " + std::to_string(request.digit);
    if (request.released) {
        line += std::string(" ") + kReleaseOption;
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
    const auto request = parseKeyRequest(args);
    if (!request || keyRequestLine(*request) != line) {
        return std::nullopt;
    }
    return request;
}

const char* keyRequestUsage()
{
    return "使い方: tavisto --key 数字 [--release]\n"
           "  動いているTavistoに、テンキーの数字キー(0-9)が押された(--release: 離された)ことを伝えます。\n"
           "  デスクトップのキーボードショートカットにテンキーを割り当てるときに使います。\n";
}

}  // namespace tavisto
