/*
 * Connects one worker to its device through the shared MainController and turns the controller's
 * integer results into sentences. waitForResult runs a start function and spins a local event loop
 * until connectToDeviceEnd reports or the limit passes. connectToDevice makes the first attempt
 * and hands a net-mode password request to authenticate, which tries the accepted password, the
 * remembered ones, then ORVANE_PASSWORD or a typed one. A counter of connectFailed signals, kept
 * from construction on, lets answered tell whether one request went unanswered.
 */
#include "devicesession.h"

#include "connectresult.h"
#include "maincontroller.h"
#include "rememberedpasswords.h"
#include "workerchannel.h"

#include <QEventLoop>
#include <QProcessEnvironment>
#include <QTimer>

namespace {

// Longer than any attempt: the connection time-out, the password wait and
// three playlist reads with their answer waits.
constexpr int kAttemptLimitMs = 120000;
// Means no result yet; describe gives it its own sentence, so it must differ from every
// ConnectResult value.
constexpr int kNoResult = -1;

} // namespace

DeviceSession::DeviceSession(const CliRequest &request)
    : mController(MainController::getInstance()), mAddress(request.devices.value(0)),
      mNormalMode(request.normalMode), mModel(request.model)
{
    mInfo.setDeviceInfo(mModel);
    connect(mController, &MainController::connectFailed, this, [this] { ++mFailures; });
}

bool DeviceSession::answered(const std::function<void()> &request)
{
    // Example: mFailures is 3 before; one connectFailed during the request makes it 4, so the
    // answer is false.
    const int before = mFailures;
    request();
    return mFailures == before;
}

int DeviceSession::waitForResult(const std::function<void()> &start)
{
    int result = kNoResult;
    QEventLoop loop;
    // Only the first result counts: a connection that comes up after the
    // time-out reports once more.
    const auto end = connect(mController, &MainController::connectToDeviceEnd, &loop, [&](int ret) {
        // A late second report still quits the loop but leaves the first result in place.
        if (result == kNoResult)
            result = ret;
        loop.quit();
    });
    // The timer's context is the loop, so its quit is dropped once the loop is gone.
    QTimer::singleShot(kAttemptLimitMs, &loop, &QEventLoop::quit);
    start();
    // start() may report at once, in which case the loop is skipped; if the limit passes first,
    // kNoResult is returned.
    if (result == kNoResult)
        loop.exec();
    disconnect(end);
    return result;
}

QString DeviceSession::connectToDevice()
{
    const int ret = waitForResult([this] {
        if (mNormalMode)
            mController->connectToDeviceInNormalMode(mModel);
        else
            mController->connectToDeviceInNetMode(mAddress, mModel);
    });
    // In normal mode a password request falls through to describe, which says the device wants a
    // password.
    if (ret == ConnectResult::PasswordNeeded && !mNormalMode)
        return authenticate();
    // The connection's own sentence says refused from silence, with the
    // address.
    const QString reason = mController->connectFailureReason();
    if (ret == ConnectResult::NoAnswer && !reason.isEmpty())
        return reason;
    return describe(ret);
}

QString DeviceSession::authenticate()
{
    const auto tryPassword = [this](const QString &password) {
        const int ret = waitForResult([&] { mController->sendPassword(password); });
        if (ret == ConnectResult::Connected)
            mAcceptedPassword = password;
        return ret;
    };
    QStringList known = RememberedPasswords::forAddress(mAddress);
    if (!mAcceptedPassword.isEmpty())
        known.prepend(mAcceptedPassword);
    // The first password not refused ends the attempt, whether it connected or failed some other
    // way.
    for (const QString &password : qAsConst(known)) {
        const int ret = tryPassword(password);
        if (ret != ConnectResult::PasswordRefused)
            return describe(ret);
    }

    QString password =
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("ORVANE_PASSWORD"));
    // `typed` is true whenever the environment gives nothing, even if askPassword then returns
    // nothing; the empty check below catches that.
    const bool typed = password.isEmpty();
    if (typed)
        password = WorkerChannel::askPassword();
    if (password.isEmpty())
        return QStringLiteral("the device wants its password: set ORVANE_PASSWORD or run on a "
                              "terminal");
    const int ret = tryPassword(password);
    // What the user typed is remembered, as the window remembers it; a
    // password from the environment is the script's to keep.
    if (ret == ConnectResult::Connected && typed)
        RememberedPasswords::remember(mAddress, password);
    return describe(ret);
}

QString DeviceSession::describe(int connectResult)
{
    switch (connectResult) {
    case ConnectResult::Connected:
        return QString();
    case ConnectResult::NoAddress:
        return QStringLiteral("no address to connect to");
    case ConnectResult::NoAnswer:
        return QStringLiteral("no answer from the device (connection timed out)");
    case ConnectResult::PasswordRefused:
        return QStringLiteral("password refused");
    case ConnectResult::ListsUnreadable:
        return QStringLiteral("connected, but the device did not send its playlist");
    case ConnectResult::PasswordNeeded:
        return QStringLiteral("the device wants a password");
    case kNoResult:
        return QStringLiteral("no result from the connection attempt");
    default:
        return QStringLiteral("connection failed (%1)").arg(connectResult);
    }
}
