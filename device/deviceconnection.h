#pragma once

#include "deviceinfo.h"
#include "deviceitem.h"
#include "passwordstore.h"
#include "workingmode.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QTimer;

// The three ways of connecting to a device, the search list, remembered
// passwords and the data requests needed right after connecting.
class DeviceConnection final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(DeviceConnection)

public:
    explicit DeviceConnection(QObject *parent = nullptr);
    ~DeviceConnection() override;

    int connectToDeviceInNormalMode(const QString &model);
    void connectToDeviceInNetMode(const QString &ip, const QString &model);
    int connectToDeviceBySearchedResult(QString &name);
    int sendPassword(QString password);

    int searchDevice();
    int findIndexFromSearchedDeviceList(QString address);

    int deviceWorkingMode() const { return mWorkingMode; }
    bool isDeviceConnected() const { return mIsConnected; }
    const QString &getDeviceVersionList() const { return mDeviceVersionList; }
    QString getDeviceIpAddress() const { return mDeviceIp; }
    DeviceInfo &getDeviceInfo() { return mDeviceInfo; }
    const QList<DeviceItem> &searchedDevices() const { return mSearchedDeviceList; }
    // Why the last attempt failed, in a sentence with the address
    // ("connection refused by 192.168.43.1:8000", "no answer within 5 s from
    // ..."); empty after a success. The result integers stay as they are.
    QString lastFailureReason() const { return mLastFailure; }

    int getDeviceStateData(QByteArray &out);
    int getPlaylistData(QByteArray &out);
    int getUsingPlayListName(QByteArray &out);
    int getMultiListsData(QByteArray &out);

    // Remembered passwords (PasswordStore, "password.txt") and the device
    // log ("log.txt").
    // A password is remembered with the address that accepted it and is
    // offered again only there; without an address it is kept but offered
    // nowhere.
    void readPasswordFile();
    void savePasswordToFile(QString name, QString password, QString address = QString());
    int test_getLogFile();
    // Why "password.txt" was last left unused, as a sentence; empty when it
    // never was.
    QString passwordFileProblemText() const { return mPasswordFileProblem; }

    // The text "log.txt" holds for a log answer: free of sockets and files.
    static QByteArray logFileContent(QByteArray answer);

    static const char *const kModelList;

signals:
    void connectToDeviceResult(int ret);
    void searchDeviceResult(QString deviceName);
    // "password.txt" could not be used (a link, locked, not written); the
    // sentence says what that means for the user.
    void passwordFileProblem(QString problem);

private slots:
    void onDeviceSearchResult(QString reslut);
    void onConnectionTimeout();

private:
    void onDeviceConnected();
    void onDeviceConnectFailed(const QString &reason);
    void warnOfPasswordFile();
    int startAttempt();

    PasswordStore mPasswordStore;
    QString mDeviceIp;
    QString mDeviceVersionList;
    int mWorkingMode = WorkingMode::None;
    QList<DeviceItem> mSearchedDeviceList;
    bool mIsConnected = false;
    QTimer *mConnectTimer = nullptr;
    DeviceInfo mDeviceInfo;
    bool mStartingConnection = false; // inside SocketManager::connectToHost
    QString mLastFailure;
    QString mPasswordFileProblem;
};
