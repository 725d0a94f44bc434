#pragma once
// The secret store through QtKeychain, under the service name "Kestrune". An answer still under way
// when the store goes is dropped, never delivered to a caller that is gone.

#include "platform/SecretStore.h"

#include <QObject>

class QtSecretStore : public QObject, public SecretStore {
    Q_OBJECT
public:
    explicit QtSecretStore(QString service = QStringLiteral("Kestrune"), QObject* parent = nullptr);

    void read(const QString& key, Done done) override;
    void write(const QString& key, const QString& secret, Done done) override;
    void remove(const QString& key, Done done) override;

private:
    QString service_;
};
