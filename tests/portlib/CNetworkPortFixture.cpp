// The scripted RFC 2217 server side.
#include "tests/portlib/CNetworkPortFixture.h"

#include <algorithm>

using namespace Telnet;

// Takes ints so that values above 127, such as 0xFF, can be listed without a narrowing error. Zero
// bytes are kept, as the string grows by push_back and not from a C string.
std::string Bytes(std::initializer_list<int> bytes)
{
    std::string text;
    for (const int byte : bytes)
        text.push_back(static_cast<char>(byte));
    return text;
}

// Doubling keeps a value byte 0xFF from being read as the start of IAC SE: the value 00 FF goes
// out as 00 FF FF.
std::string ComPortMessage(std::uint8_t command, const std::vector<std::uint8_t>& value)
{
    std::string message = Bytes({kIac, kSb, kOptionComPort, command});
    for (const std::uint8_t byte : value) {
        message.push_back(static_cast<char>(byte));
        if (byte == kIac)
            message.push_back(static_cast<char>(byte));
    }
    return message + Bytes({kIac, kSe});
}

std::vector<CComPortCommand> ComPortCommands(const std::string& wire)
{
    std::vector<CComPortCommand> commands;
    const std::string start = Bytes({kIac, kSb, kOptionComPort});
    // The next search starts where the last body ended, so bytes inside a parsed body are not
    // taken for a new start.
    for (std::size_t at = wire.find(start); at != std::string::npos; at = wire.find(start, at)) {
        at += start.size();
        std::vector<std::uint8_t> body;
        while (at + 1 < wire.size()) {
            const auto byte = static_cast<std::uint8_t>(wire[at]);
            if (byte == kIac) {
                // IAC SE ends the body. With another second byte the pair stands for that byte, so
                // FF FF gives a single FF.
                const auto next = static_cast<std::uint8_t>(wire[at + 1]);
                at += 2;
                if (next == kSe)
                    break;
                body.push_back(next);
            } else {
                body.push_back(byte);
                ++at;
            }
        }
        // The first body byte is the command and the rest its value, which may be empty. A body
        // without bytes has no command and is dropped.
        if (!body.empty())
            commands.push_back({body[0], std::vector<std::uint8_t>(body.begin() + 1, body.end())});
    }
    return commands;
}

// Runs in the order the client expects: wait for its offer, agree, collect the parameter commands,
// then answer them in one send.
bool ServeRfc2217Handshake(CTcpTestPeer& server, std::uint32_t answeredRate)
{
    // What came along with the offer stays in wire, as commands may already follow it in the same
    // read.
    std::string wire = server.ReceiveUntil(Bytes({kIac, kWill, kOptionComPort}));
    if (wire.find(Bytes({kIac, kWill, kOptionComPort})) == std::string::npos)
        return false;
    if (!server.Send(Bytes(
            {kIac, kDo, kOptionComPort, kIac, kWill, kOptionBinary, kIac, kDo, kOptionBinary})))
        return false;
    // The four parameter commands follow the agreement.
    std::vector<CComPortCommand> commands;
    // The whole wire is parsed again in each round, so a command cut between two receives is found
    // once its rest is there. The number of rounds bounds the wait.
    for (int round = 0; round < 100; ++round) {
        commands = ComPortCommands(wire);
        const auto count = std::ranges::count_if(
            commands, [](const CComPortCommand& c) { return c.command >= 1 && c.command <= 4; });
        if (count >= 4)
            break;
        wire += server.Receive(1 << 16, 50);
    }
    std::string answers;
    for (const CComPortCommand& command : commands) {
        if (command.command < 1 || command.command > 4)
            continue;
        std::vector<std::uint8_t> value = command.value;
        // The rate travels as four bytes, highest first: 9600 is 0x2580 and gives 00 00 25 80.
        // Zero means that the client's own value is echoed.
        if (command.command == 1 && answeredRate != 0)
            value = {static_cast<std::uint8_t>(answeredRate >> 24),
                     static_cast<std::uint8_t>(answeredRate >> 16),
                     static_cast<std::uint8_t>(answeredRate >> 8),
                     static_cast<std::uint8_t>(answeredRate)};
        // A server answers with the command number plus 100, so command 1 is answered as 101.
        answers += ComPortMessage(static_cast<std::uint8_t>(command.command + 100), value);
    }
    // Without a parameter command to answer nothing is sent and the handshake fails.
    return !answers.empty() && server.Send(answers);
}
