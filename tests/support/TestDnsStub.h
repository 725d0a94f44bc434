#pragma once
// A DNS server on a 127.x address, port 53, that answers every question with "no such name" at once:
// servers that always look their clients up (ircd-hybrid, irc2) get an answer without a byte leaving
// the machine. Give the servers resolvConf() as their /etc/resolv.conf. Binding port 53 needs root or
// a network namespace of the test's own.

#include <atomic>
#include <string>
#include <thread>

class TestDnsStub {
public:
    TestDnsStub();
    ~TestDnsStub();
    TestDnsStub(const TestDnsStub&) = delete;
    TestDnsStub& operator=(const TestDnsStub&) = delete;

    const std::string& address() const { return address_; }
    std::string resolvConf() const { return "nameserver " + address_ + "\n"; }
    // How many questions it answered.
    int questions() const { return questions_.load(); }
    void stop();

private:
    void run();
    int fd_ = -1;
    std::string address_;
    std::atomic<bool> stop_{false};
    std::atomic<int> questions_{0};
    std::thread thread_;
};
