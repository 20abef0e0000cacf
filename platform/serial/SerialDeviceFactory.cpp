/*
 * Creates serial devices through a replaceable maker; one mutex covers both replacing and running
 * it, so a maker must not call either function here.
 */
#include "platform/serial/SerialDeviceFactory.h"

#include "platform/serial/CTermiosDevice.h"

#include <mutex>

namespace {

std::mutex s_makerMutex;
CSerialDeviceMaker s_maker;

} // namespace

std::unique_ptr<CSerialDevice> CreateSerialDevice()
{
    {
        std::lock_guard lock(s_makerMutex);
        if (s_maker)
            return s_maker();
    }
    return std::make_unique<CTermiosDevice>();
}

void SetSerialDeviceMaker(CSerialDeviceMaker maker)
{
    std::lock_guard lock(s_makerMutex);
    s_maker = std::move(maker);
}
