/*
 * Opens the native library by its build path and checks that each listed routine resolves through
 * dlsym by its plain name, reporting every name that does not.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

// The program binds the library's routines by name at run time, so every
// routine must be visible under its plain C name.
TEST(Exports, EveryKernelAndAccessorIsFoundByName)
{
    // RTLD_NOW resolves every undefined symbol at load, so a missing dependency fails here;
    // RTLD_LOCAL keeps the library's symbols out of the global scope.
    void* lib = dlopen(TAVISTO_NATIVE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    const char* names[] = {
        "peekL", "peekW", "peekB", "pokeL", "pokeW", "pokeB",
        "getMinMaxStereoSint16", "getMinMaxStereoUint8", "getMinMaxMonoSint16", "getMinMaxMonoUint8",
        "getMaxLevelDviAdpcmStereo", "getMaxLevelDviAdpcmMono",
        "volumeSint16", "volumeUint8", "volumeDviAdpcmStereo", "volumeDviAdpcmMono",
        "fadeInOutSint16", "fadeInOutUint8", "blankSint16", "blankUint8",
        "InstallKeyHook", "UninstallKeyHook", "ReallyUninstallKeyHook", "setKeyHookHandler",
        "keyHookFileDescriptor", "processKeyHookEvents", "GetShutdownPrivilege", "voidPtrToLong",
        "setNativeMessageHandler", "setThreadNativeMessageHandler",
        "MP3InitEncoder", "MP3SetConfigure", "MP3GetConfigure", "MP3DetectConfigure", "MP3ProcessFrame",
        "appendDataToEncoder", "MP3CloseEncoder", "stringToByteArray",
        "WMAInitEncoder", "WMAEncodedRate", "WMAWriteSamples", "WMACloseEncoder",
        "FLACInitEncoder", "FLACWriteSamples", "FLACCloseEncoder",
        "OpusInitEncoder", "OpusWriteSamples", "OpusCloseEncoder",
    };
    for (const char* name : names) {
        // A C++-mangled symbol would not match the plain name and would fail here.
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    }
    dlclose(lib);
}

}  // namespace
