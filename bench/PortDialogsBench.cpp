// Filling the port list of the port dialogs: a full refresh over a fake tree of 200 devices
// (USB serial ports, standard serial ports, HID serial-emulation devices, bulk devices) and
// the sorted fill of the drop-down list, as each drop-down of the parameter dialog does.
#include "platform/settings/CSettingsStore.h"
#include "portdialogs/CPortManGui.h"
#include "portlib/CPortList.h"
#include "tests/support/CFakeDeviceSource.h"
#include "tests/support/CFakeHidDevices.h"
#include "tests/support/CTempDir.h"
#include "tests/support/HidTestDescriptors.h"
#include "util/CDropDownCombo.h"
#include "util/CListControl.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kDevices = 200;

class CFakeTree {
public:
    CFakeTree()
    {
        std::vector<CRawDevice> devices;
        for (int i = 0; i < kDevices; ++i) {
            const std::string n = std::to_string(i);
            CFakeUsb usb;
            usb.serial = "SN" + n;
            usb.product = "USB Serial Port";
            usb.portPath = "1-" + std::to_string(i / 4 + 1) + "." + std::to_string(i % 4 + 1);
            usb.address = i + 2;
            switch (i % 4) {
            case 0:
                devices.push_back(CFakeDeviceSource::UsbTty("ttyUSB" + n, "ftdi_sio", usb));
                break;
            case 1:
                devices.push_back(CFakeDeviceSource::SerialTty("ttyS" + n, "serial8250"));
                break;
            case 2:
                devices.push_back(CFakeDeviceSource::UsbHidraw("hidraw" + n, usb));
                m_hid.Add("/dev/hidraw" + n, kHidComDescriptor, 0x2a1f,
                          static_cast<std::uint16_t>(i), "Terminal", usb.serial);
                break;
            default: devices.push_back(CFakeDeviceSource::UsbBulkInterface(usb)); break;
            }
        }
        m_source.SetDevices(std::move(devices));
    }

    CTempDir m_folder;
    CSettingsStore m_settings{m_folder.File("user.ini")};
    CFakeDeviceSource m_source;
    CFakeHidDevices m_hid;
};

void BM_FillPortCombo(benchmark::State& state)
{
    CFakeTree tree;
    CPortList portList(tree.m_source, tree.m_settings);
    portList.Refresh();
    CDropDownCombo combo;
    combo.setEditable(true);
    combo.setProperty("sorted", true);
    CListControl list(&combo);
    for (auto _ : state)
        CPortManGui::FillPortCombo(list, "ttyUSB100", true, portList);
    state.counters["entries"] = combo.count();
}
BENCHMARK(BM_FillPortCombo)->Unit(benchmark::kMillisecond);

} // namespace
