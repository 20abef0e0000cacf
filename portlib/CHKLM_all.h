#pragma once
// The machine-wide settings shared by all applications of the port library ("AllApps").

#include "portlib/CHKLM.h"

inline constexpr std::string_view kPortLibKeyName = "MQ_UsbLib";

class CHKLM_all : public CHKLM {
public:
    explicit CHKLM_all(std::string keyName = std::string(kPortLibKeyName),
                       EWrites writes = EWrites::Immediate);

protected:
    std::string OpenBaseKey() const override;
};
