// The bus channel on QtDBus.
#include "platform/ipc/CBusChannel.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QFileInfo>
#include <QObject>
#include <QVariant>

#include <unistd.h>

#include <atomic>
#include <map>
#include <set>

namespace {

// Exchanges signals whose arguments are all unsigned 64-bit integers over a session bus connection
// of the channel's own, under one object path and interface. Open has to succeed before anything
// can be subscribed or sent. Incoming signals run from the connection through CBusReceiver to
// Dispatch, which picks the handler by member name. A peer's departure may be noticed by the
// service watcher, by the presence check in WatchPeer or through loss of the connection; all three
// end in PeerGone, which reports a watched peer once.
constexpr int kFlushTimeoutMs = 2000;
// D-Bus reserves this path and interface for messages a client library creates inside its own
// process, such as the notice of a lost connection.
const QString kLocalPath = QStringLiteral("/org/freedesktop/DBus/Local");
const QString kLocalInterface = QStringLiteral("org.freedesktop.DBus.Local");

// The address variable wins; without it the socket "bus" in the runtime directory is used if it
// exists. An empty result makes Open fail.
QString SessionBusAddress()
{
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty())
        return address;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QFileInfo(runtime + QStringLiteral("/bus")).exists())
        return {};
    return QStringLiteral("unix:path=") + runtime + QStringLiteral("/bus");
}

QString NewConnectionName()
{
    // Qt hands out an existing connection when a name is used again, so channels sharing a name
    // would share a connection, and closing one would cut off the other.
    static std::atomic<unsigned> s_count{0};
    return QStringLiteral("kob3-bus-%1").arg(++s_count);
}

QList<QVariant> ToArguments(const std::vector<std::uint64_t>& args)
{
    QList<QVariant> arguments;
    // qulonglong travels as D-Bus type 't', the type Dispatch demands on the receiving side.
    for (const std::uint64_t value : args)
        arguments.push_back(QVariant::fromValue<qulonglong>(value));
    return arguments;
}

} // namespace

// Receives the connection's signals on the thread that opened the channel.
class CBusReceiver : public QObject {
    Q_OBJECT

public:
    // QDBusConnection delivers to slots of a QObject; these functions carry the calls on to the
    // channel, which sets them in its constructor.
    std::function<void(const QDBusMessage&)> m_onSignal;
    std::function<void()> m_onDisconnected;

public slots:
    void OnSignal(const QDBusMessage& message)
    {
        if (m_onSignal)
            m_onSignal(message);
    }
    void OnDisconnected()
    {
        if (m_onDisconnected)
            m_onDisconnected();
    }
};

struct CBusChannel::CImpl {
    QString m_path;
    QString m_interface;
    // Kept because the destructor has to close the connection by name.
    QString m_connectionName;
    std::unique_ptr<QDBusConnection> m_pConnection;
    CBusReceiver m_receiver;
    std::unique_ptr<QDBusServiceWatcher> m_pWatcher;
    // Member name to the expected number of arguments and the handler.
    std::map<std::string, std::pair<std::size_t, CSignalHandler>> m_handlers;
    // Peers whose departure is still to be reported.
    std::set<std::string> m_watched;
    CPeerGoneHandler m_onPeerGone;
    bool m_bConnected = false;

    void Dispatch(const QDBusMessage& message);
    void PeerGone(const std::string& peer);
    void Disconnected();
};

void CBusChannel::CImpl::Dispatch(const QDBusMessage& message)
{
    const auto found = m_handlers.find(message.member().toStdString());
    if (found == m_handlers.end())
        return;
    const auto& [argCount, handler] = found->second;
    // An argCount of 2 demands the signature "tt", and 0 demands an empty one. Any other signal is
    // dropped silently, so the conversions below meet nothing but 64-bit values.
    if (message.signature() != QString(QChar(u't')).repeated(static_cast<qsizetype>(argCount)))
        return;
    CBusSignal busSignal{found->first, message.service().toStdString(), {}};
    for (const QVariant& argument : message.arguments())
        busSignal.m_args.push_back(argument.toULongLong());
    // A copy: the handler may subscribe or close the channel.
    const CSignalHandler call = handler;
    call(busSignal);
}

void CBusChannel::CImpl::PeerGone(const std::string& peer)
{
    // The erase decides who reports: when the watcher and a queued presence check both name a
    // peer, the second finds it missing and returns. To hear of the same name again, the caller
    // has to call WatchPeer again.
    if (m_watched.erase(peer) == 0)
        return;
    if (m_pWatcher)
        m_pWatcher->removeWatchedService(QString::fromStdString(peer));
    if (m_onPeerGone)
        m_onPeerGone(peer);
}

void CBusChannel::CImpl::Disconnected()
{
    m_bConnected = false;
    // PeerGone erases from m_watched, which would invalidate the iterator of a loop over the set
    // itself.
    const std::set<std::string> watched = m_watched;
    for (const std::string& peer : watched)
        PeerGone(peer);
}

CBusChannel::CBusChannel(std::string path, std::string interface) : m_pImpl(new CImpl)
{
    m_pImpl->m_path = QString::fromStdString(path);
    m_pImpl->m_interface = QString::fromStdString(interface);
    m_pImpl->m_receiver.m_onSignal = [this](const QDBusMessage& message) {
        m_pImpl->Dispatch(message);
    };
    m_pImpl->m_receiver.m_onDisconnected = [this] { m_pImpl->Disconnected(); };
}

CBusChannel::~CBusChannel()
{
    // The watcher and m_pConnection both refer to the connection, so they are let go before its
    // name is removed from Qt's list.
    m_pImpl->m_pWatcher.reset();
    if (m_pImpl->m_pConnection) {
        m_pImpl->m_pConnection.reset();
        QDBusConnection::disconnectFromBus(m_pImpl->m_connectionName);
    }
}

bool CBusChannel::Open()
{
    // m_pConnection stays set even after a failed connect or a lost bus, so a further call reports
    // the state and makes no new attempt.
    if (m_pImpl->m_pConnection)
        return IsOpen();
    const QString address = SessionBusAddress();
    if (address.isEmpty())
        return false;
    m_pImpl->m_connectionName = NewConnectionName();
    m_pImpl->m_pConnection = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(address, m_pImpl->m_connectionName));
    m_pImpl->m_bConnected = m_pImpl->m_pConnection->isConnected();
    if (!m_pImpl->m_bConnected)
        return false;
    m_pImpl->m_pConnection->connect(QString(), kLocalPath, kLocalInterface,
                                    QStringLiteral("Disconnected"), &m_pImpl->m_receiver,
                                    SLOT(OnDisconnected()));
    m_pImpl->m_pWatcher = std::make_unique<QDBusServiceWatcher>();
    m_pImpl->m_pWatcher->setConnection(*m_pImpl->m_pConnection);
    // A unique name is unregistered when its owner's connection ends, so this mode is enough to
    // notice a departure.
    m_pImpl->m_pWatcher->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(m_pImpl->m_pWatcher.get(), &QDBusServiceWatcher::serviceUnregistered,
                     &m_pImpl->m_receiver,
                     [this](const QString& peer) { m_pImpl->PeerGone(peer.toStdString()); });
    return true;
}

bool CBusChannel::IsOpen() const
{
    return m_pImpl->m_pConnection && m_pImpl->m_bConnected && m_pImpl->m_pConnection->isConnected();
}

std::string CBusChannel::GetUniqueName() const
{
    return IsOpen() ? m_pImpl->m_pConnection->baseService().toStdString() : std::string();
}

bool CBusChannel::Subscribe(const std::string& member, std::size_t argCount, CSignalHandler handler)
{
    if (!IsOpen())
        return false;
    // Subscribing again to a member swaps the handler and the argument count, while the signal
    // connection made the first time stays in use. The empty service name in connect accepts the
    // signal from any sender.
    const bool known = m_pImpl->m_handlers.contains(member);
    m_pImpl->m_handlers[member] = {argCount, std::move(handler)};
    return known ||
           m_pImpl->m_pConnection->connect(QString(), m_pImpl->m_path, m_pImpl->m_interface,
                                           QString::fromStdString(member), &m_pImpl->m_receiver,
                                           SLOT(OnSignal(QDBusMessage)));
}

bool CBusChannel::Broadcast(const std::string& member, const std::vector<std::uint64_t>& args)
{
    if (!IsOpen())
        return false;
    QDBusMessage message = QDBusMessage::createSignal(m_pImpl->m_path, m_pImpl->m_interface,
                                                      QString::fromStdString(member));
    message.setArguments(ToArguments(args));
    // True means the message was queued for sending, not that anyone received it; Flush waits
    // until the bus has it.
    return m_pImpl->m_pConnection->send(message);
}

bool CBusChannel::SendTo(const std::string& peer, const std::string& member,
                         const std::vector<std::uint64_t>& args)
{
    if (!IsOpen() || peer.empty())
        return false;
    // A targeted signal carries a destination, so the bus routes it to that peer instead of to
    // every subscriber.
    QDBusMessage message =
        QDBusMessage::createTargetedSignal(QString::fromStdString(peer), m_pImpl->m_path,
                                           m_pImpl->m_interface, QString::fromStdString(member));
    message.setArguments(ToArguments(args));
    return m_pImpl->m_pConnection->send(message);
}

bool CBusChannel::Flush()
{
    if (!IsOpen())
        return false;
    // The bus answers in the order it was sent to: once it answered, it has the rest.
    const QDBusMessage ping = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    // Blocks the calling thread for up to two seconds without running an event loop, so no queued
    // handler runs meanwhile. A timeout comes back as an error message and yields false.
    const QDBusMessage answer = m_pImpl->m_pConnection->call(ping, QDBus::Block, kFlushTimeoutMs);
    return answer.type() == QDBusMessage::ReplyMessage;
}

bool CBusChannel::IsOwnUser(const std::string& peer) const
{
    if (!IsOpen() || peer.empty())
        return false;
    // The user id comes from the bus, not from the peer's own claim. An invalid reply, for
    // instance because the peer has left, counts as a foreign user.
    const QDBusReply<uint> reply =
        m_pImpl->m_pConnection->interface()->serviceUid(QString::fromStdString(peer));
    return reply.isValid() && reply.value() == geteuid();
}

void CBusChannel::WatchPeer(const std::string& peer)
{
    // The insert doubles as the duplicate check: a peer already watched gets no second watch and
    // no second report.
    if (peer.empty() || !m_pImpl->m_watched.insert(peer).second)
        return;
    if (!IsOpen()) {
        // Queued, so the handler runs from the event loop after this call has returned, not inside
        // it. With the receiver as context, Qt discards the call if the channel is destroyed
        // first, and the captured this is not used.
        QMetaObject::invokeMethod(
            &m_pImpl->m_receiver, [this, peer] { m_pImpl->PeerGone(peer); }, Qt::QueuedConnection);
        return;
    }
    const QString name = QString::fromStdString(peer);
    m_pImpl->m_pWatcher->addWatchedService(name);
    // It may have left before the watch was in place.
    const QDBusReply<bool> present = m_pImpl->m_pConnection->interface()->isServiceRegistered(name);
    if (!present.isValid() || !present.value())
        QMetaObject::invokeMethod(
            &m_pImpl->m_receiver, [this, peer] { m_pImpl->PeerGone(peer); }, Qt::QueuedConnection);
}

void CBusChannel::SetPeerGoneHandler(CPeerGoneHandler handler)
{
    m_pImpl->m_onPeerGone = std::move(handler);
}

#include "CBusChannel.moc"
