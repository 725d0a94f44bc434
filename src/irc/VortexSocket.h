#pragma once
// VortexSocket: the Qt side of TVortex. A QTcpSocket in line mode (LF, line end kept), reporting on the
// event loop; TLS through QSslSocket, verified against the system's certificates (plus a PEM file's)
// and the server's name, a failed verification ending the attempt with the certificate problem;
// SOCKS5 through QNetworkProxy when a SOCKS server is set; the ident listener on port 113.
// It takes the engine's queued work after each report it delivers, at once when the engine says work
// is waiting, and again when the engine says when.
//
//     VortexSocket socket;
//     TVortex sckIRC{socket};   // the socket must outlive the engine
//
// An exception that escapes the engine's handling of a report is caught here and raised as
// SocketBgException; the connection is aborted unless the handler cleared CanClose.

#include "irc/VortexLineSplitter.h"
#include "irc/VortexLink.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;

class VortexSocket : public QObject, public VortexLink {
    Q_OBJECT
public:
    static constexpr std::uint16_t NotConnected = 10057; // send on a closed socket, as Winsock numbers it
    // A netsplit's 2,500 quits (about 140 KB) are read, and answered, in one pass, not in three with a
    // repaint of the window (and its trip to the display server) between them; a flood's pass stays
    // a few milliseconds.
    static constexpr qint64 ReadBufferCap = 192 * 1024;

    explicit VortexSocket(QObject* parent = nullptr);
    ~VortexSocket() override;

    void outputWaiting() override;
    // Puts everything the engine has queued on the wire, held back or not, and returns once it was
    // handed to the network: for the last lines before the program exits.
    void flush();

    // Bytes held for lines not yet handed on: Qt's read buffer and an unfinished line.
    std::size_t heldBytes() const;
    // The last error code, the argument of SocketError.
    std::uint16_t LastError() const { return lastError_; }
    // For tests: the listener's port (0 when none) and the port the ident listener binds (113).
    std::uint16_t identPort() const;
    void setIdentPort(std::uint16_t port) { identListenPort_ = port; }

    // The first address of the machine's own interfaces: not loopback when there is another, IPv4 first.
    static std::string FirstLocalAddress();

private:
    // Takes what the engine's queue lets go now (everything: all of it), and asks again when it says.
    void drain(bool everything = false);
    void drainAfterReport(); // drain, unless the engine says nothing changed since the last look
    void perform(const VortexRequest& request);
    void open(const VortexEndpoint& where);
    void discard();
    void send(std::string_view bytes);
    void close();
    void abortConnection();
    // A failed attempt is reported as made and then closed, the order the engine expects, after the
    // reason; false when the connection ended under the reports.
    void reportFailedAttempt(QTcpSocket* socket, VortexLinkFailure why, const std::string& detail);
    bool listenIdent();
    void hookEventLoop();

    void onConnected(QTcpSocket* socket);
    void onReadyRead(QTcpSocket* socket);
    void onDisconnected(QTcpSocket* socket);
    void onError(QTcpSocket* socket);
    void onIdentConnection();
    void deliverLines(QTcpSocket* socket);
    void reportClosed(QTcpSocket* socket);
    // Runs one engine report, then takes the work it left queued; false when the connection ended
    // under it (reconnect, abort, exception).
    bool guarded(QTcpSocket* socket, const std::function<void()>& report);
    bool current(QTcpSocket* socket) const { return socket != nullptr && socket == socket_; }

    QTcpSocket* socket_ = nullptr; // the current connection, owned
    QTcpServer* ident_ = nullptr;
    std::uint16_t identListenPort_ = 113;
    VortexLineSplitter splitter_;
    bool everConnected_ = false;
    bool failed_ = false; // the attempt failed: sends until the close report go nowhere
    bool closeReported_ = false;
    bool continuationPosted_ = false; // a queued deliverLines is waiting on the event loop
    std::uint16_t lastError_ = 0;
    std::string tlsProblem_; // the certificate problems of the current attempt
    int reporting_ = 0;      // reports being delivered, nested ones counted
    bool loopHooked_ = false;
    QTimer due_;                              // asks the engine again when it holds work back
    VortexClock::time_point armedFor_{};      // the deadline due_ waits for, while it runs
    std::optional<std::uint64_t> askedEpoch_; // the engine's OutputEpoch when OutputDue was last asked
};
