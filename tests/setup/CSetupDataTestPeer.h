#pragma once
// The setup data's parts the setup tests set: the data zip read in place
// and the package's layout.
#include "setup/CSetupData.h"

class CSetupDataTestPeer {
public:
    explicit CSetupDataTestPeer(CSetupData& d) : d_(d) {}

    XZipReader& zip() { return d_.zip_; }
    SPayloadInfo& payload() { return d_.payload_; }

private:
    CSetupData& d_;
};
