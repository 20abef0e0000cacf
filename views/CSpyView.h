#pragma once
// The upper view of a spy window: it watches a link between two other devices through two
// ports that each hear one direction. The first port's bytes are recorded as received, the
// second port's as transmitted, into one store in the order they arrive; the spy never sends.
//
// Each port has its own reader thread; both record through the line view's entry points,
// whose store lock orders their blocks. The port managers post their events to the view.

#include "portlib/CPortMessageReceiver.h"
#include "portlib/PortEvents.h"
#include "portlib/TSpecificPortFunctor2.h"
#include "views/CLineView.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class CCmdUI;
class CPortManGui;

class CSpyView : public CLineView, public CPortMessageReceiver {
    Q_OBJECT

public:
    static constexpr std::string_view kSection = "SpyView";
    static constexpr std::string_view kFirstPortSection = "SpyView0";
    static constexpr std::string_view kSecondPortSection = "SpyView1";
    static constexpr unsigned kFirstEventMessage = 0x9001;
    static constexpr unsigned kSecondEventMessage = 0x9011;
    static constexpr unsigned kReadChunk = 4096;
    // The events that matter to a spy: a device that leaves and comes back.
    static constexpr std::uint32_t kEventMask = kPevDeviceBack | kPevDeviceGone;

    // Creates both port managers and reads their parameters and the off-line flag.
    explicit CSpyView(QWidget* parent = nullptr);
    // Writes the parameters (unless off line) and the flag, and closes both ports.
    ~CSpyView() override;

    // Opens both ports (unless off line), then the line view's start; a terminal log file's
    // document stays as it is, off line. The reading starts; a port that did not open brings
    // up the parameter dialog.
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, std::intptr_t hint, CObject* hintObject) override;

    // The reader threads: port 0 records as received, port 1 as transmitted.
    virtual bool OnSpyData(int port, const unsigned char* bytes, unsigned count);
    // A port manager's event: the panes and command states refresh.
    virtual std::intptr_t OnSpyEvent(int port, std::uint32_t eventWord, std::uint32_t value);

    // Closes both ports and opens them again without flow control; a port that does not open
    // is reported, and Yes brings up the parameter dialog and tries again.
    void Reopen();

    CPortManGui& GetPortMan(int port) const { return *m_portMans[static_cast<std::size_t>(port)]; }
    bool IsConfigured() const { return m_bConfigured; }
    bool IsOffline() const { return m_bOffline; }

    // CPortMessageReceiver: the managers' events arrive as posted messages.
    void SendData(unsigned message, const unsigned char* data, unsigned count) override;
    void PostEvent(unsigned message, std::uint32_t eventWord, std::uint32_t errorCode) override;

protected:
    void OnClearWindow() override;

private:
    void MapCommands();
    void MapPanes();
    void Create();
    bool OnFirstPortData(const unsigned char* bytes, unsigned count);
    bool OnSecondPortData(const unsigned char* bytes, unsigned count);
    void StartReading();
    // The parameter dialog; on OK both managers take its values. True on OK.
    bool RunParameterDialog();
    void OnPortOptions();
    void OnBaudRate(unsigned rate);
    void OnLineFormat(unsigned dataBits, unsigned parity, unsigned stopBits);
    void UpdatePortPane(CCmdUI& ui, int port);
    void UpdateComPort(CCmdUI& ui) const;
    void UpdateTitle();

    TPortDataFunctor<CSpyView> m_firstDataCallback{&CSpyView::OnFirstPortData, this};
    TPortDataFunctor<CSpyView> m_secondDataCallback{&CSpyView::OnSecondPortData, this};
    std::array<std::unique_ptr<CPortManGui>, 2> m_portMans;
    bool m_bCreated = false;
    bool m_bConfigured = false;
    bool m_bOffline = false;
    // A loaded log takes the spy off line for what it shows, not by the user's choice: the
    // stored flag is then written back as it was read.
    bool m_bStoredOffline = false;
    bool m_bKeepStoredOffline = false;
    std::string m_lastTitle;
};
