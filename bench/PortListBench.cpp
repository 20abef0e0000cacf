// The port list: a full Refresh over a fake tree of 200 devices (USB and standard serial
// ports, HID serial-emulation devices and unserved HID devices, bulk devices), into a new list
// and into a list that knows every device already.
#include "platform/settings/CSettingsStore.h"
#include "portlib/CPortList.h"
#include "tests/support/CFakeDeviceSource.h"
#include "tests/support/CFakeHidDevices.h"
#include "tests/support/CTempDir.h"
#include "tests/support/HidTestDescriptors.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kDevices = 200;

// Builds 200 devices in a repeating cycle of five kinds, 40 of each, and keeps the sources and
// settings that a CPortList is constructed from. It must outlive such a list.
class CFakeTree {
public:
    CFakeTree()
    {
        std::vector<CRawDevice> devices;
        for (int i = 0; i < kDevices; ++i) {
            const std::string n = std::to_string(i);
            CFakeUsb usb;
            // Every third device, starting with 0, has an empty serial number, so the list also
            // meets devices without one.
            usb.serial = i % 3 ? "SN" + n : std::string();
            usb.product = "USB Serial Port";
            // Four devices share each middle number, which keeps the paths unique: 5 gives "1-2.2"
            // and 8 gives "1-3.1".
            usb.portPath = "1-" + std::to_string(i / 4 + 1) + "." + std::to_string(i % 4 + 1);
            usb.address = i + 2;
            switch (i % 5) {
            case 0:
                devices.push_back(CFakeDeviceSource::UsbTty("ttyUSB" + n, "ftdi_sio", usb));
                break;
            case 1:
                devices.push_back(CFakeDeviceSource::UsbTty("ttyACM" + n, "cdc_acm", usb));
                break;
            case 2:
                devices.push_back(CFakeDeviceSource::SerialTty("ttyS" + n, "serial8250"));
                break;
            case 3: {
                // The device and its HID entry must carry the same number and serial, as they
                // describe one device to two separate fakes. Numbers 3 and 13 get the
                // serial-emulation descriptor, 8 and 18 the keyboard one.
                devices.push_back(CFakeDeviceSource::UsbHidraw("hidraw" + n, usb));
                // Half of them serial-emulation devices, half keyboards that are not listed.
                m_hid.Add("/dev/hidraw" + n, i % 2 ? kHidComDescriptor : kKeyboardDescriptor,
                          0x2a1f, static_cast<std::uint16_t>(i), "Terminal", usb.serial);
                break;
            }
            default: devices.push_back(CFakeDeviceSource::UsbBulkInterface(usb)); break;
            }
        }
        m_source.SetDevices(std::move(devices));
    }

    CTempDir m_folder;
    // Takes its path from m_folder, which therefore has to be declared first.
    CSettingsStore m_settings{m_folder.File("user.ini")};
    CFakeDeviceSource m_source;
    CFakeHidDevices m_hid;
};

void BM_PortListRefresh(benchmark::State& state)
{
    CFakeTree tree;
    std::size_t entries = 0;
    for (auto _ : state) {
        // Constructed inside the loop so that each Refresh starts with a new list; construction,
        // the combo box fill and destruction are timed as well.
        CPortList list(tree.m_source, tree.m_settings);
        benchmark::DoNotOptimize(list.Refresh());
        std::vector<std::string> box;
        list.FillComboBox(box, true, PK_ALL, CStringHistory());
        entries = box.size();
    }
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_PortListRefresh)->Unit(benchmark::kMillisecond);

void BM_PortListRefreshKnownDevices(benchmark::State& state)
{
    CFakeTree tree;
    CPortList list(tree.m_source, tree.m_settings);
    // Runs outside the timed loop, so that even the first measured Refresh finds the devices
    // already known.
    list.Refresh();
    for (auto _ : state)
        benchmark::DoNotOptimize(list.Refresh());
}
BENCHMARK(BM_PortListRefreshKnownDevices)->Unit(benchmark::kMillisecond);

void BM_PortListLookup(benchmark::State& state)
{
    CFakeTree tree;
    CPortList list(tree.m_source, tree.m_settings);
    list.Refresh();
    // The numbers follow the cycle of five in CFakeTree: 100 is a ttyUSB, 101 a ttyACM and 102 a
    // ttyS device. If the cycle changes, these names must change too, or the lookups no longer
    // match existing ports.
    const std::string names[] = {"ttyUSB100   USB Serial Port", "TTYACM101:", "/dev/ttyS102",
                                 "Bulk7", "unknown name"};
    // Steps through the names in turn, so the reported time is an average over the five spellings,
    // not the cost of one.
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(list.Lookup(names[i++ % std::size(names)]));
}
BENCHMARK(BM_PortListLookup);

} // namespace

BENCHMARK_MAIN();
