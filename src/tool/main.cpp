#include <cstdio>
#include <cstring>

namespace {

int usage(std::FILE* out)
{
    std::fputs("usage: tavisto-tool COMMAND [ARGS...]\n", out);
    return out == stdout ? 0 : 2;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        return usage(stdout);
    }
    return usage(stderr);
}
