/*
 * Tests two native helpers. callGetDiskFreeSpaceEx calls a routine it is given, turns its three
 * 64-bit outputs into doubles and returns the routine's answer. The bcopy exported by the native
 * library is loaded with dlopen and dlsym, so the C library's own bcopy is not picked up.
 */
#include "native/fileHelpers.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cerrno>

namespace {

// Answers only for /vol; any other root sets ENOENT and returns 0, and the 7 shows the answer is
// passed on.
int32_t fakeRoutine(const char* root, uint64_t* a, uint64_t* b, uint64_t* c)
{
    if (std::string(root) != "/vol") {
        errno = ENOENT;
        return 0;
    }
    *a = (uint64_t{1} << 32) + 5;  // both halves count, the low one unsigned
    *b = 0xFFFFFFFFu;
    *c = uint64_t{1} << 53;
    return 7;
}

TEST(CallGetDiskFreeSpaceEx, ConvertsEachResultAndPassesTheRoutinesAnswerOn)
{
    double a = -1;
    double b = -1;
    double c = -1;
    EXPECT_EQ(callGetDiskFreeSpaceEx(fakeRoutine, "/vol", &a, &b, &c), 7);
    // 2^32 + 5 = 4294967301, and 2^53 is still exact in a double.
    EXPECT_EQ(a, 4294967301.0);
    EXPECT_EQ(b, 4294967295.0);
    EXPECT_EQ(c, 9007199254740992.0);
    errno = 0;
    EXPECT_EQ(callGetDiskFreeSpaceEx(fakeRoutine, "/elsewhere", &a, &b, &c), 0);
    EXPECT_EQ(errno, ENOENT);
    // A null routine gives 0.
    EXPECT_EQ(callGetDiskFreeSpaceEx(nullptr, "/vol", &a, &b, &c), 0);
}

TEST(Bcopy, CopiesSourceFirstAndNothingFromANullSource)
{
    // Looked up in the library itself: the C library has a routine of that name.
    void* lib = dlopen(TAVISTO_NATIVE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    using Bcopy = void (*)(const void*, void*, int32_t);
    auto copy = reinterpret_cast<Bcopy>(dlsym(lib, "bcopy"));
    ASSERT_NE(copy, nullptr);
    char src[] = "abcdef";
    char dst[] = "------";
    copy(src, dst, 3);
    EXPECT_STREQ(dst, "abc---");
    // A null source or a negative count leaves the destination untouched.
    copy(nullptr, dst, 3);
    EXPECT_STREQ(dst, "abc---");
    copy(src, dst, -1);
    EXPECT_STREQ(dst, "abc---");
    copy(src, src + 1, 4);  // overlapping
    // Overlap copies as if through a buffer: four bytes shifted one place turn abcdef into aabcdf.
    EXPECT_STREQ(src, "aabcdf");
    dlclose(lib);
}

}  // namespace
