/*
 * Replaces each character that file names may not hold with a full-width counterpart, one byte at
 * a time. Other bytes are copied as they are, and the bytes of UTF-8 multibyte sequences never
 * equal these ASCII characters.
 */
#include "edit/translateFilename.h"

namespace tavisto {

std::string translateFilename(const std::string& utf8)
{
    std::string out;
    out.reserve(utf8.size() + 8);
    for (const char c : utf8) {
        switch (c) {
        case '\\': out += "￥"; break;
        case '/': out += "／"; break;
        case ':': out += "："; break;
        case '*': out += "＊"; break;
        case '?': out += "？"; break;
        case '<': out += "＜"; break;
        case '>': out += "＞"; break;
        case '|': out += "｜"; break;
        case '"': out += "”"; break;  // names are kept in CP932, which has it
        default: out += c; break;
        }
    }
    return out;
}

}  // namespace tavisto
