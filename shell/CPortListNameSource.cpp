// The port list behind the string groups' port names.
#include "shell/CPortListNameSource.h"

#include "portlib/CPortList.h"

CPortListNameSource::CPortListNameSource(const CPortList& list) : m_list(list)
{
    Install(this);
}

CPortListNameSource::~CPortListNameSource()
{
    if (&Active() == this)
        Install(nullptr);
}

std::string CPortListNameSource::PortNameOf(std::string_view name) const
{
    return m_list.PortNameOf(name);
}
