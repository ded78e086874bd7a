// The setup program's resources: accelerator table 109, icon group 8 and the
// manifest (elevation, common controls 6, DPI awareness, compatibility, the
// system libraries pinned to the system folder).
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "foundation/XOwners.h"
#include "setup/SetupCommandIds.h"
#include "setup/SetupPath.h"

namespace {

class SetupResourcesTest : public testing::Test {
protected:
    // Loaded as a data file and image resource, so the DLL's code is not run and only its
    // resources are read.
    void SetUp() override {
        module_.reset(::LoadLibraryExW((ModuleFolder() + L"setup_resources.dll").c_str(), nullptr,
                                       LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
        ASSERT_TRUE(module_);
    }
    // Returns the raw bytes of the resource, or an empty string when it does not exist, which the
    // tests treat as missing.
    std::string Resource(LPCWSTR type, LPCWSTR name) {
        HRSRC found = ::FindResourceW(module_, name, type);
        if (!found) return "";
        HGLOBAL loaded = ::LoadResource(module_, found);
        return std::string(static_cast<const char*>(::LockResource(loaded)), ::SizeofResource(module_, found));
    }
    XModule module_;
};

TEST_F(SetupResourcesTest, AcceleratorsSendEnterEscAndCtrlROnly) {
    // Accelerator resources are a packed table of 8-byte entries: flags,
    // key, command, padding (the last entry's flags carry 0x80).
    const std::string table = Resource(RT_ACCELERATOR, MAKEINTRESOURCEW(IDR_SETUP_ACCEL));
    // The table must consist of whole entries, exactly 12 of them.
    ASSERT_EQ(table.size() % 8, 0u);
    ASSERT_EQ(table.size() / 8, 12u);
    int onF22 = 0;
    for (size_t i = 0; i < table.size(); i += 8) {
        const auto* e = reinterpret_cast<const WORD*>(table.data() + i);
        // Masking with 0x7F drops the end-of-table bit, so the last entry's flags compare like the
        // others.
        const WORD flags = e[0] & 0x7F, key = e[1], cmd = e[2];
        // Every entry is a virtual-key accelerator that does not highlight a menu.
        EXPECT_EQ(flags & (FVIRTKEY | FNOINVERT), FVIRTKEY | FNOINVERT) << cmd;
        if (key == VK_RETURN) EXPECT_EQ(cmd, ID_SETUP_ENTER);
        else if (key == VK_ESCAPE) EXPECT_EQ(cmd, ID_SETUP_ESCAPE);
        else if (key == 'R') {
            EXPECT_EQ(cmd, ID_SETUP_RELOAD);
            EXPECT_TRUE(flags & FCONTROL);
        } else {
            // Any other key must be VK_F22, so those commands cannot be reached from the keyboard.
            EXPECT_EQ(key, VK_F22) << cmd;
            ++onF22;
        }
    }
    EXPECT_EQ(onF22, 9);
}

TEST_F(SetupResourcesTest, IconGroupAndManifest) {
    EXPECT_FALSE(Resource(RT_GROUP_ICON, MAKEINTRESOURCEW(IDI_SETUP_ICON)).empty());
    const std::string manifest = Resource(RT_MANIFEST, MAKEINTRESOURCEW(1));
    ASSERT_FALSE(manifest.empty());
    // Elevation, common controls 6, DPI awareness and the five compatibility GUIDs must each
    // appear somewhere in the manifest text.
    for (const char* part : {"level=\"requireAdministrator\" uiAccess=\"false\"", "Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
                             ">true</dpiAware>", "{e2011457-1546-43c5-a5fe-008deee3d3f0}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
                             "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
                             "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"})
        EXPECT_NE(manifest.find(part), std::string::npos) << part;
    const char* pinned[] = {"IPHLPAPI.dll", "TextShaping.dll", "advapi32.dll", "apphelp.dll", "crypt32.dll",
                            "cryptbase.dll", "cryptsp.dll", "dpapi.dll", "edputil.dll", "iertutil.dll",
                            "kernel32.dll", "msasn1.dll", "ncrypt.dll", "netutils.dll", "oleaccrc.dll",
                            "profapi.dll", "propsys.dll", "sspicli.dll", "urlmon.dll", "uxtheme.dll",
                            "version.dll", "wininet.dll", "wldap32.dll", "wldp.dll", "ws2_32.dll"};
    size_t files = 0;
    for (size_t at = manifest.find("<file "); at != std::string::npos; at = manifest.find("<file ", at + 1)) ++files;
    EXPECT_EQ(files, 25u);
    // Each must be an exact element whose loadFrom is the same name under %SystemRoot%\system32.
    for (const char* dll : pinned)
        EXPECT_NE(manifest.find(std::string("<file name=\"") + dll + "\" loadFrom=\"%SystemRoot%\\system32\\" + dll + "\"/>"),
                  std::string::npos)
            << dll;
}

}  // namespace
