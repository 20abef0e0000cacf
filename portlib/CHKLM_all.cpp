#include "portlib/CHKLM_all.h"

CHKLM_all::CHKLM_all(std::string keyName) : CHKLM(std::move(keyName), std::string()) {}

std::string CHKLM_all::OpenBaseKey() const
{
    return "AllApps";
}
