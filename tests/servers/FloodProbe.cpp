// Measures what each server family lets one client send before it slows or drops that client, with
// the shipped flood settings: ngircd with its penalties, inspircd's default connect class, ircd-hybrid's
// shipped class, irc2 and ircu (compiled-in rules). For PRIVMSG to a channel, NOTICE to a user and WHO
// #channel it sends a burst and records when each line reaches the other side, then keeps a steady
// rate and records the lag. Then the byte budgets: how many bytes of long lines in one write the
// server takes without dropping the client, and how fast long lines may follow each other. Run by
// bench/irc-flood inside a private network namespace; prints one line per measurement.
#include "support/TestClassicIrcd.h"
#include "support/TestHybrid.h"
#include "support/TestInspircd.h"
#include "support/TestIrcServer.h"
#include "support/TestLineClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {
QStringList summary; // key=value pairs of the small bursts, printed last

enum class Kind { ChannelMessage, UserNotice, ChannelWho, LongMessage };

const char* kindName(Kind k)
{
    switch (k) {
    case Kind::ChannelMessage:
        return "PRIVMSG#chan";
    case Kind::UserNotice:
        return "NOTICE-user";
    case Kind::ChannelWho:
        return "WHO#chan";
    case Kind::LongMessage:
        return "PRIVMSG#chan-255";
    }
    return "?";
}

// A sender and a watcher in a channel of their own, so nothing left over from an earlier
// measurement's queue is counted.
struct Pair {
    std::unique_ptr<TestLineClient> sender, watcher;
    QString channel;
};

Pair connectPair(std::uint16_t port, int n)
{
    Pair p;
    p.watcher = std::make_unique<TestLineClient>(port);
    p.sender = std::make_unique<TestLineClient>(port);
    const QString w = QString("watch%1").arg(n), s = QString("send%1").arg(n);
    p.channel = QString("#probe%1").arg(n);
    if (!p.watcher->registerAs(w) || !p.sender->registerAs(s)) return {};
    p.watcher->send("JOIN " + p.channel);
    p.watcher->waitFor(" 366 " + w + " " + p.channel);
    p.sender->send("JOIN " + p.channel);
    p.sender->waitFor(" 366 " + s + " " + p.channel);
    // Let registration penalties run out before the clock starts.
    WaitFor([] { return false; }, 3000);
    p.sender->clearLines();
    p.watcher->clearLines();
    return p;
}

QString line(Kind k, int seq, const Pair& p)
{
    switch (k) {
    case Kind::ChannelMessage:
        return QString("PRIVMSG %1 :m%2").arg(p.channel).arg(seq);
    case Kind::UserNotice:
        return QString("NOTICE %1 :m%2").arg(p.watcher->nick()).arg(seq);
    case Kind::ChannelWho:
        return "WHO " + p.channel;
    case Kind::LongMessage:
        // As long as the input line takes: 255 characters of text.
        return QString("PRIVMSG %1 :m%2 ")
            .arg(p.channel)
            .arg(seq)
            .leftJustified(static_cast<int>(QString("PRIVMSG %1 :").arg(p.channel).size()) + 255, u'x');
    }
    return {};
}

// Arrival times (ms on the sender's clock) of the answers, one per line sent.
std::vector<qint64> arrivals(Pair& p, Kind k)
{
    std::vector<qint64> out;
    TestLineClient& side = k == Kind::ChannelWho ? *p.sender : *p.watcher;
    const QRegularExpression mark(
        k == Kind::ChannelWho
            ? QString(" 315 %1 ").arg(p.sender->nick())
            : QString("^:%1!\\S+ (PRIVMSG|NOTICE) \\S+ :m\\d+( x*)?$").arg(p.sender->nick()));
    // Each client has its own clock; move the other side's times onto the sender's.
    const qint64 offset = p.sender->elapsedMs() - side.elapsedMs();
    for (int i = 0; i < side.lines().size(); ++i)
        if (mark.match(side.lines()[i]).hasMatch()) out.push_back(side.lineTimesMs()[i] + offset);
    return out;
}

QString trouble(const TestLineClient& c)
{
    static const QRegularExpression re("(ERROR|[Ff]lood|throttl|RecvQ|Excess|penalty)");
    for (const auto& l : c.lines())
        if (re.match(l).hasMatch()) return l;
    return {};
}

void burst(const QString& family, std::uint16_t port, Kind k, int n, int& serial, int watchMs)
{
    Pair p = connectPair(port, ++serial);
    if (!p.sender) {
        std::printf("%s %s burst=%d: could not connect\n", qPrintable(family), kindName(k), n);
        return;
    }
    const qint64 t0 = p.sender->elapsedMs();
    QByteArray all;
    for (int i = 0; i < n; ++i)
        all += line(k, i, p).toUtf8() + "\r\n";
    p.sender->socket().write(all);
    p.sender->socket().flush();
    WaitFor([&] { return static_cast<int>(arrivals(p, k).size()) >= n || p.sender->closed(); }, watchMs);
    const auto a = arrivals(p, k);
    int inHalfSecond = 0;
    for (qint64 t : a)
        inHalfSecond += (t - t0) <= 500 ? 1 : 0;
    // Steady rate from the arrivals after the first burst answers.
    double rate = 0;
    if (static_cast<int>(a.size()) > inHalfSecond + 4) {
        const double span =
            static_cast<double>(a.back() - a[static_cast<std::size_t>(inHalfSecond)]) / 1000.0;
        if (span > 0) rate = (static_cast<double>(a.size()) - inHalfSecond - 1) / span;
    }
    if (n <= 20) {
        const QString key = QString("%1_%2").arg(family, kindName(k)).replace('#', "").replace('-', '_');
        // answered below the burst size: the server dropped the rest without a word.
        summary << QString("%1_answered=%2/%3").arg(key).arg(a.size()).arg(n)
                << QString("%1_at_once=%2").arg(key).arg(inHalfSecond)
                << QString("%1_per_s=%2").arg(key).arg(rate, 0, 'f', 2);
    }
    std::printf(
        "%s %s burst=%d: answered=%zu within0.5s=%d drain=%.2f/s last=%.1fs closed=%s%s trouble=\"%s\"\n",
        qPrintable(family), kindName(k), n, a.size(), inHalfSecond, rate,
        a.empty() ? 0.0 : static_cast<double>(a.back() - t0) / 1000.0, p.sender->closed() ? "yes" : "no",
        p.sender->closed() ? qPrintable(QString(" at=%1s").arg((p.sender->closedAtMs() - t0) / 1000.0)) : "",
        qPrintable(trouble(*p.sender)));
    std::fflush(stdout);
}

void steady(const QString& family, std::uint16_t port, Kind k, double perSecond, int seconds, int& serial)
{
    Pair p = connectPair(port, ++serial);
    if (!p.sender) return;
    const int n = static_cast<int>(perSecond * seconds);
    const qint64 t0 = p.sender->elapsedMs();
    std::vector<qint64> sentAt;
    for (int i = 0; i < n && !p.sender->closed(); ++i) {
        const qint64 due = t0 + static_cast<qint64>(i * 1000.0 / perSecond);
        WaitFor([&] { return p.sender->elapsedMs() >= due; }, 60000);
        p.sender->send(line(k, i, p));
        sentAt.push_back(p.sender->elapsedMs());
    }
    WaitFor([&] { return static_cast<int>(arrivals(p, k).size()) >= n || p.sender->closed(); }, 5000);
    const auto a = arrivals(p, k);
    double maxLag = 0, lastLag = 0;
    for (std::size_t i = 0; i < a.size() && i < sentAt.size(); ++i) {
        lastLag = static_cast<double>(a[i] - sentAt[i]) / 1000.0;
        maxLag = std::max(maxLag, lastLag);
    }
    std::printf("%s %s steady=%.2f/s for %ds: sent=%zu answered=%zu maxlag=%.2fs lastlag=%.2fs closed=%s "
                "trouble=\"%s\"\n",
                qPrintable(family), kindName(k), perSecond, seconds, sentAt.size(), a.size(), maxLag, lastLag,
                p.sender->closed() ? "yes" : "no", qPrintable(trouble(*p.sender)));
    std::fflush(stdout);
}

// Long lines written at once, adding up to `bytes`: does the server keep the client?
void byteBurst(const QString& family, std::uint16_t port, int bytes, int& serial)
{
    Pair p = connectPair(port, ++serial);
    if (!p.sender) return;
    QByteArray all;
    int n = 0;
    while (all.size() + line(Kind::LongMessage, n, p).size() + 2 <= bytes)
        all += line(Kind::LongMessage, n++, p).toUtf8() + "\r\n";
    p.sender->socket().write(all);
    p.sender->socket().flush();
    WaitFor([&] { return p.sender->closed(); }, 4000);
    std::printf("%s unread-burst bytes=%lld lines=%d: answered=%zu closed=%s trouble=\"%s\"\n",
                qPrintable(family), static_cast<long long>(all.size()), n,
                arrivals(p, Kind::LongMessage).size(), p.sender->closed() ? "yes" : "no",
                qPrintable(trouble(*p.sender)));
    std::fflush(stdout);
}

void measure(const QString& family, std::uint16_t port, const std::vector<double>& rates, int bigBurst)
{
    if (qEnvironmentVariableIsSet("FLOOD_BYTES_ONLY")) bigBurst = 0;
    int serial = 0;
    if (bigBurst > 0)
        for (Kind k : {Kind::ChannelMessage, Kind::UserNotice, Kind::ChannelWho}) {
            burst(family, port, k, 20, serial, 40000);
            burst(family, port, k, bigBurst, serial, 30000);
            for (double r : rates)
                steady(family, port, k, r, 15, serial);
        }
    for (int bytes : {900, 1024, 1200, 2048, 2600, 4096, 6000, 6400, 8192, 9000})
        byteBurst(family, port, bytes, serial);
    // Long lines, one after the other at a steady pace: which pace the server keeps up with.
    for (double r : {1.0, 0.5, 0.33, 0.25, 0.2})
        steady(family, port, Kind::LongMessage, r, 40, serial);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList families =
        argc > 1 ? app.arguments().mid(1) : QStringList{"ngircd", "inspircd", "hybrid"};
    // "family" or "family:rate,rate,..." (lines per second for the steady runs).
    for (const QString& arg : families) {
        const QString f = arg.section(':', 0, 0);
        std::vector<double> rates;
        for (const QString& r : arg.section(':', 1).split(',', Qt::SkipEmptyParts))
            rates.push_back(r.toDouble());
        const auto ratesOr = [&](std::vector<double> fallback) { return rates.empty() ? fallback : rates; };
        if (f == "ngircd") {
            TestIrcServerOptions o;
            o.keepPenalties = true;
            TestIrcServer s(o);
            measure(f, s.port(), ratesOr({0.9, 2.0, 4.0, 8.0}), 200);
        } else if (f == "inspircd") {
            TestInspircd s;
            measure(f, s.port(), ratesOr({0.9, 1.1, 2.0}), 400);
        } else if (f == "hybrid") {
            TestHybrid s;
            measure(f, s.port(), ratesOr({0.9, 2.0, 10.0}), 200);
        } else if (f == "irc2" || f == "ircu") {
            TestClassicIrcd s(f == "irc2" ? TestIrcdFamily::Irc2 : TestIrcdFamily::Ircu);
            measure(f, s.port(), ratesOr({0.3, 0.5, 0.9}), 60);
        } else {
            std::fprintf(stderr, "unknown server family %s (ngircd, inspircd, hybrid, irc2, ircu)\n",
                         qPrintable(f));
            return 2;
        }
    }
    std::printf("irc-flood: %s\n", qPrintable(summary.join(' ')));
    return 0;
}
