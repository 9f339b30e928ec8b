#include "base/streamUrl.h"

#include <algorithm>
#include <cctype>

namespace tavisto {

namespace {

bool startsWithNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

// Characters that end a URL's authority: a path, query or fragment, or the
// text around the URL.
bool endsAuthority(char c)
{
    return c == '/' || c == '?' || c == '#' || std::isspace(static_cast<unsigned char>(c)) || c == '"' ||
           c == '\'' || c == '<' || c == '>' || c == '(' || c == ')';
}

}  // namespace

bool isStreamUrl(const std::string& text)
{
    return (startsWithNoCase(text, "http://") && text.size() > 7) ||
           (startsWithNoCase(text, "https://") && text.size() > 8);
}

std::string maskUrlUserInfo(const std::string& text)
{
    std::string out;
    std::size_t at = 0;
    for (;;) {
        const std::size_t scheme = text.find("://", at);
        if (scheme == std::string::npos) {
            out.append(text, at, std::string::npos);
            return out;
        }
        const std::size_t host = scheme + 3;
        std::size_t end = host;
        while (end < text.size() && !endsAuthority(text[end])) {
            ++end;
        }
        // The last '@' of the authority ends the user-info (a password may hold '@' itself).
        const std::size_t sign = text.rfind('@', end == host ? host : end - 1);
        out.append(text, at, host - at);
        if (sign != std::string::npos && sign >= host && sign < end) {
            out += "***";
            out.append(text, sign, end - sign);
        } else {
            out.append(text, host, end - host);
        }
        at = end;
    }
}

}  // namespace tavisto
