/*
 * Tests the codec configuration record and its process-wide holder. It checks the defaults of
 * XCodecConfig, that assignment copies every callback, name and version, and how the processor
 * count follows the affinity mask. It also checks that start-up fills only the allocator callbacks
 * still null. GetCodecConfig returns one shared object, so changes made here are seen by later
 * tests.
 */
#include <gtest/gtest.h>

#include "image/XCodecConfig.h"

namespace {

// Returns true, unlike the default preLoad, so a copy still holding the default would be told
// apart.
bool CountingPreLoad(const wchar_t*, uintptr_t) { return true; }

}  // namespace

TEST(XCodecConfig, DefaultRecord) {
    XCodecConfig config;
    EXPECT_EQ(config.alloc, nullptr);
    EXPECT_EQ(config.free, nullptr);
    ASSERT_NE(config.preLoad, nullptr);
    EXPECT_FALSE(config.preLoad(L"x.dll", 0));
    EXPECT_EQ(config.interfaceVersion, 0x31351512u);
    EXPECT_EQ(config.libraryNames[0], L"libraw.x64.dll");
    EXPECT_EQ(config.libraryNames[1], L"");
    EXPECT_EQ(config.libraryNames[XCODEC_LIBRARY_AVIF], L"libavif.x64.dll");
    EXPECT_EQ(config.libraryNames[12], L"icudtl.dat");
    EXPECT_EQ(config.libraryNames[13], L"libsqlite.x64.dll");
}

TEST(XCodecConfig, CopyTakesCallbacksNamesAndVersion) {
    XCodecConfig source;
    source.alloc = XCodecAlignedAlloc;
    source.free = XCodecAlignedFree;
    source.preLoad = CountingPreLoad;
    for (int i = 0; i < XCODEC_LIBRARY_COUNT; ++i) source.libraryNames[i] = L"n" + std::to_wstring(i);
    source.libraryNames[1].clear();
    source.interfaceVersion = 7;

    XCodecConfig copy;
    // The stale name must give way to the source's empty one: assignment overwrites every slot.
    copy.libraryNames[1] = L"stale";
    copy = source;
    EXPECT_EQ(copy.alloc, source.alloc);
    EXPECT_EQ(copy.free, source.free);
    EXPECT_EQ(copy.preLoad, source.preLoad);
    EXPECT_EQ(copy.interfaceVersion, 7u);
    for (int i = 0; i < XCODEC_LIBRARY_COUNT; ++i) EXPECT_EQ(copy.libraryNames[i], source.libraryNames[i]) << i;
}

TEST(XCodecGlobal, ProcessorCountIsWhatTheAffinityMaskAllows) {
    struct Case {
        uint64_t mask;
        uint32_t system, expected;
    } cases[] = {{0xFF, 8, 8}, {0x0C, 8, 2}, {0x1, 8, 1}, {0, 8, 8}, {0, 0, 1}, {~uint64_t{0}, 64, 64}};
    for (const Case& c : cases)
        EXPECT_EQ(ProcessorsAvailable(c.mask, c.system), c.expected) << std::hex << c.mask << " of " << c.system;
    // A process started on fewer processors than the system has sizes its work by them.
    DWORD_PTR process = 0, system = 0;
    ASSERT_TRUE(::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system));
    EXPECT_EQ(GetCodecConfig().processorCount, ProcessorsAvailable(process, 0));
}

TEST(XCodecGlobal, StartUpInstallsAlignedAllocatorOnce) {
    XCodecGlobal& global = GetCodecConfig();
    EXPECT_EQ(&global, &GetCodecConfig());
    EXPECT_GE(global.processorCount, 1u);
    // The image tests' environment has run the start-up step already.
    EXPECT_EQ(global.initialised, 1);
    EXPECT_EQ(global.config.alloc, XCodecAlignedAlloc);
    EXPECT_EQ(global.config.free, XCodecAlignedFree);
    void* block = global.config.alloc(10);
    ASSERT_NE(block, nullptr);
    // The block must be at least 4-byte aligned and goes back through the matching free callback.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 4, 0u);
    global.config.free(block);

    // Callbacks already set are kept.
    global.config.alloc = nullptr;
    XCodecFreeFn custom = [](void*) {};
    global.config.free = custom;
    // Only the null alloc slot is filled and the custom free is kept; free is then restored
    // because the global is shared.
    XCodecInstallDefaultAllocator();
    EXPECT_EQ(global.config.alloc, XCodecAlignedAlloc);
    EXPECT_EQ(global.config.free, custom);
    global.config.free = XCodecAlignedFree;
}

TEST(XCodecGlobal, FreeModulesReleasesTableAndLibraries) {
    XCodecGlobal& global = GetCodecConfig();
    global.blendTable = std::make_unique<uint8_t[]>(16);
    // FreeModules must release whatever module sits in a slot and clear it, along with the blend
    // table and keepAlive.
    global.modules[XCODEC_LIBRARY_AVIF] = LoadLibraryExW(L"version.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    ASSERT_NE(global.modules[XCODEC_LIBRARY_AVIF], nullptr);
    global.keepAlive = std::make_shared<int>(1);
    global.FreeModules();
    EXPECT_EQ(global.blendTable, nullptr);
    EXPECT_EQ(global.modules[XCODEC_LIBRARY_AVIF], nullptr);
    EXPECT_EQ(global.keepAlive, nullptr);
}
