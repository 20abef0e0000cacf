#pragma once
// The port list as the port-name source of the string groups, installed for as long as this
// object lives.

#include "strings/CPortNameSource.h"

class CPortList;

class CPortListNameSource final : public CPortNameSource {
public:
    // The list must outlive this object.
    explicit CPortListNameSource(const CPortList& list);
    // Puts the first-word default back.
    ~CPortListNameSource() override;

    CPortListNameSource(const CPortListNameSource&) = delete;
    CPortListNameSource& operator=(const CPortListNameSource&) = delete;

    std::string PortNameOf(std::string_view name) const override;

private:
    const CPortList& m_list;
};
