#pragma once
// What the network-port tests share: a port on its own worker thread with sinks for data and
// events, and a scripted RFC 2217 server on a CTcpTestPeer that speaks the telnet side the way
// a device server does.

#include "platform/net/CTelnetEngine.h"
#include "portlib/CDcb.h"
#include "portlib/CPortRfc2217.h"
#include "portlib/CPortTcp.h"
#include "portlib/CThreadMan.h"
#include "tests/portlib/CPortSinks.h"
#include "tests/support/CTcpTestPeer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A port, its owner's parameters and its worker.
template <class TPort>
class CNetworkPortUnderTest {
public:
    CNetworkPortUnderTest() : m_port(&m_owner)
    {
        m_threadMan.SetPort(&m_port);
        m_port.SetThreadMan(&m_threadMan);
    }
    ~CNetworkPortUnderTest()
    {
        m_port.Close();
        m_threadMan.SetPort(nullptr);
    }

    bool Open(const std::string& name, std::uint32_t eventMask = 0)
    {
        return m_port.Open(name, m_data.Callback(), 4096, m_events.Callback(), eventMask);
    }

    CDcb m_owner;
    CThreadMan m_threadMan;
    TPort m_port;
    CDataSink m_data;
    CEventSink m_events;
};

// The COM-PORT subnegotiations in bytes a client sent, IACs made single: each one's command
// byte and value.
struct CComPortCommand {
    std::uint8_t command;
    std::vector<std::uint8_t> value;
    bool operator==(const CComPortCommand&) const = default;
};
std::vector<CComPortCommand> ComPortCommands(const std::string& wire);

std::string Bytes(std::initializer_list<int> bytes);
// IAC SB COM-PORT command value IAC SE, with the value's IACs doubled.
std::string ComPortMessage(std::uint8_t command, const std::vector<std::uint8_t>& value);

// The server side of an RFC 2217 handshake on an accepted connection: agrees to the client's
// COM-PORT offer and binary mode, and answers the four parameter commands, with the rate the
// client asked for or answeredRate. False when the client's commands did not come.
bool ServeRfc2217Handshake(CTcpTestPeer& server, std::uint32_t answeredRate = 0);
