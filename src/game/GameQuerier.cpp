/*
 * Asks game servers for their state over one UDP socket and times the answers. A round goes from
 * probe through startRound to sendProbe, then alternates between probeDone and sendProbe until its
 * probes are spent and finish reports it through probed. readDatagrams matches replies to waiting
 * rounds by address and port, and while searchTimer_ runs it also reports them as answers to
 * searchLan. A round is held in rounds_ under its key until finish erases it, so a reference into
 * the map must not be used after that call.
 */
#include "game/GameQuerier.h"

#include <QHostInfo>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QPointer>
#include <QUdpSocket>
#include <algorithm>

namespace {

using Clock = std::chrono::steady_clock;

// One datagram is at most this long in the game's own reader.
constexpr qint64 kLongestDatagram = 1500;

QHostAddress Plain(const QHostAddress& address)
{
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v4) : address;
}

// The broadcast address of each network this computer is on: of the interfaces that are up and
// broadcast, or of every interface.
std::vector<QHostAddress> NetworkBroadcasts(bool everyInterface)
{
    std::vector<QHostAddress> out;
    for (const QNetworkInterface& nif : QNetworkInterface::allInterfaces()) {
        const auto flags = nif.flags();
        if (!everyInterface &&
            (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::CanBroadcast) ||
             flags.testFlag(QNetworkInterface::IsLoopBack)))
            continue;
        for (const QNetworkAddressEntry& entry : nif.addressEntries())
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol && !entry.broadcast().isNull() &&
                std::find(out.begin(), out.end(), entry.broadcast()) == out.end())
                out.push_back(entry.broadcast());
    }
    return out;
}

// An address another user named may only ever reach one computer: never a whole network.
bool IsOneComputer(const QHostAddress& address)
{
    if (address.isNull() || address.isMulticast() || address.isBroadcast() ||
        address == QHostAddress(QHostAddress::AnyIPv4) || address == QHostAddress(QHostAddress::AnyIPv6))
        return false;
    // The host's own server, asked every few seconds, needs no look at the networks.
    if (address.isLoopback()) return true;
    for (const QHostAddress& broadcast : NetworkBroadcasts(true))
        if (broadcast.isEqual(address)) return false;
    return true;
}

std::string KeyOf(const QHostAddress& address, quint16 port)
{
    return Plain(address).toString().toStdString() + ':' + std::to_string(port);
}

} // namespace

TGameQuerier::TGameQuerier(QObject* parent) : QObject(parent)
{
    searchTimer_.setSingleShot(true);
    connect(&searchTimer_, &QTimer::timeout, this,
            [this] { emit lanSearchEnded(std::exchange(searchAnswers_, {})); });
}

TGameQuerier::~TGameQuerier() = default;

bool TGameQuerier::ensureSocket()
{
    if (socket_) return true;
    auto socket = std::make_unique<QUdpSocket>();
    // Port 0 lets the system pick a free port. A failed bind leaves socket_ empty, so the next
    // call tries again.
    if (!socket->bind(QHostAddress::AnyIPv4, 0)) return false;
    connect(socket.get(), &QUdpSocket::readyRead, this, &TGameQuerier::readDatagrams);
    socket_ = std::move(socket);
    return true;
}

void TGameQuerier::probe(const std::string& key, const QString& address, quint16 port, int probes)
{
    if (rounds_.contains(key)) return;
    // The distribution requires that leastProbes does not exceed mostProbes.
    if (probes <= 0)
        probes = std::uniform_int_distribution<int>(settings_.leastProbes, settings_.mostProbes)(random_);
    const QHostAddress literal(address);
    // An empty address or port 0 also goes straight to startRound, which ends the round at once,
    // so the caller still gets probed, even before this method returns.
    if (!literal.isNull() || address.isEmpty() || port == 0) {
        startRound(key, literal, port, probes);
        return;
    }
    // A host name: the round waits for its address, and no second lookup starts meanwhile.
    rounds_[key].left = probes;
    QPointer<TGameQuerier> self(this);
    QHostInfo::lookupHost(address, this, [self, key, port, probes](const QHostInfo& info) {
        if (!self) return;
        QHostAddress found;
        for (const QHostAddress& a : info.addresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                found = a;
                break;
            }
        // The placeholder kept during the lookup goes, so startRound begins with a fresh Round.
        // When no IPv4 address was found, the null address ends that round with an empty result.
        self->rounds_.erase(key);
        self->startRound(key, found, port, probes);
    });
}

void TGameQuerier::startRound(const std::string& key, const QHostAddress& address, quint16 port, int probes)
{
    Round& round = rounds_[key];
    round.address = Plain(address);
    round.port = port;
    round.left = probes;
    round.timer = std::make_unique<QTimer>();
    round.timer->setSingleShot(true);
    // Literal and looked-up addresses alike are checked here, before the first datagram of a
    // round.
    if (!IsOneComputer(round.address) || port == 0 || !ensureSocket()) {
        round.left = 0;
        finish(key);
        return;
    }
    sendProbe(key);
}

void TGameQuerier::sendProbe(const std::string& key)
{
    Round& round = rounds_.at(key);
    const std::string query = EncodeQueryRequest();
    socket_->writeDatagram(query.data(), static_cast<qint64>(query.size()), round.address, round.port);
    round.sentAt = Clock::now();
    round.waiting = true;
    --round.left;
    // One timer serves both the wait for an answer and the pause between probes; the old
    // connection has to go first, or both handlers would run on the next timeout.
    round.timer->disconnect();
    connect(round.timer.get(), &QTimer::timeout, this, [this, key] { probeDone(key); });
    round.timer->start(static_cast<int>(settings_.answerWait.count()));
}

// Ends one probe, whether answered or timed out. At the default settings three unanswered probes
// take three waits of 1000 ms and two pauses of 150 to 400 ms, so finish comes after about 3.3 to
// 3.8 seconds.
void TGameQuerier::probeDone(const std::string& key)
{
    Round& round = rounds_.at(key);
    round.waiting = false;
    round.timer->stop();
    round.timer->disconnect();
    if (round.left <= 0) {
        finish(key);
        return;
    }
    const auto spacing = std::uniform_int_distribution<long long>(settings_.leastSpacing.count(),
                                                                  settings_.mostSpacing.count())(random_);
    connect(round.timer.get(), &QTimer::timeout, this, [this, key] { sendProbe(key); });
    round.timer->start(static_cast<int>(spacing));
}

void TGameQuerier::finish(const std::string& key)
{
    const auto it = rounds_.find(key);
    if (it == rounds_.end()) return;
    // The result is copied out and the round erased before the signal, so a receiver may start a
    // new round under the same key.
    OpenGameProbe result = it->second.result;
    result.at = Clock::now();
    rounds_.erase(it);
    emit probed(key, result);
}

void TGameQuerier::probeOnce(const QString& address, quint16 port, int probes, QObject* context,
                             std::function<void(const OpenGameProbe&)> done)
{
    const std::string key = "once " + std::to_string(++onceRounds_);
    // The handler disconnects itself, but its connection is known only once connect has returned;
    // the shared pointer lets it read the handle later.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection =
        connect(this, &TGameQuerier::probed, context,
                [key, done = std::move(done), connection](const std::string& k, const OpenGameProbe& p) {
                    if (k != key) return;
                    QObject::disconnect(*connection);
                    done(p);
                });
    // Comes after connecting, since a refused address is reported through probed before this call
    // returns.
    probe(key, address, port, probes);
}

void TGameQuerier::searchLan()
{
    if (!ensureSocket()) return;
    const std::string query = EncodeQueryRequest();
    std::vector<QHostAddress> targets{QHostAddress(QHostAddress::Broadcast)};
    // The limited broadcast leaves only by the default route; each network's own broadcast address
    // reaches the networks without one.
    for (const QHostAddress& broadcast : NetworkBroadcasts(false))
        if (std::find(targets.begin(), targets.end(), broadcast) == targets.end())
            targets.push_back(broadcast);
    searchAnswers_.clear();
    searchSentAt_ = Clock::now();
    for (const QHostAddress& target : targets)
        socket_->writeDatagram(query.data(), static_cast<qint64>(query.size()), target, settings_.searchPort);
    searchTimer_.start(static_cast<int>(settings_.searchWait.count()));
}

void TGameQuerier::readDatagrams()
{
    while (socket_ && socket_->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_->receiveDatagram(kLongestDatagram);
        const Clock::time_point at = Clock::now();
        const QByteArray data = datagram.data();
        const auto reply =
            DecodeQueryReply(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
        if (!reply) continue;
        const QHostAddress from = Plain(datagram.senderAddress());
        const auto port = static_cast<quint16>(datagram.senderPort());

        for (auto& [key, round] : rounds_) {
            if (!round.waiting || round.port != port || !round.address.isEqual(from)) continue;
            const auto ping = std::chrono::duration_cast<std::chrono::microseconds>(at - round.sentAt);
            round.result.reply = *reply;
            if (!round.result.ping || ping < *round.result.ping) round.result.ping = ping;
            // A copy, because probeDone may erase the round together with its key; the loop then
            // has to stop, as its iterator may be gone too.
            const std::string done = key;
            probeDone(done);
            break;
        }
        if (searchTimer_.isActive()) {
            const std::string key = KeyOf(from, port);
            // Several of the broadcasts may reach the same server; its first answer gives the ping
            // and later ones are dropped.
            if (std::find(searchAnswers_.begin(), searchAnswers_.end(), key) != searchAnswers_.end())
                continue;
            searchAnswers_.push_back(key);
            emit lanAnswered(from.toString(), port, *reply,
                             std::chrono::duration_cast<std::chrono::microseconds>(at - searchSentAt_));
        }
    }
}
