/*
 * Puts settings below the fixed section "AllApps" by overriding OpenBaseKey, so the application
 * name handed to the base class stays empty.
 */
#include "portlib/CHKLM_all.h"

CHKLM_all::CHKLM_all(std::string keyName, EWrites writes)
    : CHKLM(std::move(keyName), std::string(), writes)
{}

std::string CHKLM_all::OpenBaseKey() const
{
    return "AllApps";
}
