#pragma once
// Where the account password is kept: the desktop's secret store, never a settings file. Here the
// Secret Service (gnome-keyring, KWallet) through QtKeychain; on Windows QtKeychain uses the
// credential store. Answers come later on the event loop, each exactly once.

#include <QString>
#include <functional>

class SecretStore {
public:
    enum class Outcome {
        Ok,
        NotFound,    // the store runs but holds nothing under that key
        Unavailable, // no store runs, or it refused; error says why
    };
    struct Result {
        Outcome outcome = Outcome::Unavailable;
        QString error;
        QString secret; // read only
    };
    using Done = std::function<void(const Result&)>;

    virtual ~SecretStore() = default;
    virtual void read(const QString& key, Done done) = 0;
    virtual void write(const QString& key, const QString& secret, Done done) = 0;
    virtual void remove(const QString& key, Done done) = 0;
};
