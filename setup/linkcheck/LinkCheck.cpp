// Links the setup layer into a program in the 32-bit build, which runs no
// tests: every symbol the layer needs (the LZMA SDK's C code included) must
// resolve there. It is never run.
#include <windows.h>
#include "setup/CSetupData.h"
#include "setup/XExtract.h"
#include "setup/XPngSimple.h"
#include "setup/XZipReader.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
    RegisterSetupImageDecoders();
    RegisterSetupSkinArchive();
    CSetupData data;
    if (!data.CheckIntegrity(commandLine) || !data.ReadData(data.payload.config)) return 1;
    return StartExtractThread(nullptr, commandLine, data.payload.stub_size, data.payload.archive_size,
                              data.config.inst_path)
               ? 0
               : 2;
}
