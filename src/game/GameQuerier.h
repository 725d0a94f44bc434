#pragma once
// Chocolate Doom's server query over UDP, from one socket of its own: rounds of probes to one server
// (the quickest answer of the round is its ping), and a search of the local network by broadcast, as
// the game's own -localsearch does. Nothing else is ever sent to a game server.
//
// A host in its waiting screen answers only between naps of about 100 ms, so one probe says little:
// a round sends 3 to 5, one after the other at random spacing, each waiting for its answer.

#include "game/OpenGameList.h"

#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

class QUdpSocket;

class TGameQuerier : public QObject {
    Q_OBJECT
public:
    struct Settings {
        int leastProbes = 3;
        int mostProbes = 5;
        std::chrono::milliseconds leastSpacing{150};
        std::chrono::milliseconds mostSpacing{400};
        std::chrono::milliseconds answerWait{1000}; // for one probe
        std::chrono::milliseconds searchWait{2000}; // for the answers to a broadcast
        quint16 searchPort = kGamePortDefault;
    };

    explicit TGameQuerier(QObject* parent = nullptr);
    ~TGameQuerier() override;
    Settings& settings() { return settings_; }

    // Starts a round to the server; `probes` 0 picks 3 to 5. A round to that key under way already
    // goes on, and this one is not started. The address may be a host name; one that names a whole
    // network (a broadcast or multicast address) gets no probe and no answer.
    void probe(const std::string& key, const QString& address, quint16 port, int probes = 0);
    bool probing(const std::string& key) const { return rounds_.contains(key); }
    // One round of its own, answered once to `done` (within `context`'s life) and not through probed.
    void probeOnce(const QString& address, quint16 port, int probes, QObject* context,
                   std::function<void(const OpenGameProbe&)> done);
    // Broadcasts one query to every network this computer is on.
    void searchLan();
    bool searching() const { return searchTimer_.isActive(); }

signals:
    void probed(const std::string& key, const OpenGameProbe& probe);
    void lanAnswered(const QString& address, quint16 port, const TQueryReply& reply,
                     std::chrono::microseconds ping);
    // The search's time is over; the keys ("address:port") of every server that answered.
    void lanSearchEnded(const std::vector<std::string>& keys);

private:
    struct Round {
        QHostAddress address;
        quint16 port = 0;
        int left = 0; // probes still to send
        std::chrono::steady_clock::time_point sentAt{};
        bool waiting = false; // a probe is out
        OpenGameProbe result;
        std::unique_ptr<QTimer> timer;
    };

    bool ensureSocket();
    void startRound(const std::string& key, const QHostAddress& address, quint16 port, int probes);
    void sendProbe(const std::string& key);
    void probeDone(const std::string& key);
    void finish(const std::string& key);
    void readDatagrams();

    Settings settings_;
    unsigned onceRounds_ = 0; // names probeOnce's rounds
    std::unique_ptr<QUdpSocket> socket_;
    std::map<std::string, Round> rounds_;
    std::mt19937 random_{std::random_device{}()};
    QTimer searchTimer_;
    std::chrono::steady_clock::time_point searchSentAt_{};
    std::vector<std::string> searchAnswers_;
};
