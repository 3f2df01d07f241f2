#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVersionNumber>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// Reads the update appcast (an RSS feed whose items carry "sparkle:version")
// and compares the newest version it lists with the running one.
//
// A manual check always reports its outcome in a message box. The automatic
// check runs once, a few seconds after start-up, without blocking anything; it
// says something only when a newer version is listed, and stays silent when
// the network or the feed is unavailable.
class SPUUpdateChecker : public QObject
{
    Q_OBJECT

public:
    enum class Outcome { NewerAvailable, UpToDate, Failed };
    Q_ENUM(Outcome)

    explicit SPUUpdateChecker(QObject* parent = nullptr);

    void setAppcastUrl(const QUrl& url);
    QUrl appcastUrl() const;
    void setShutdownRequestCallback(void (*callback)());
    void setAutomaticCheckDelay(int milliseconds);
    // Schedules the one automatic check of this run (true) or cancels it
    // while it has not started (false).
    void setAutomaticChecks(bool enabled);

    // Starts a check that reports its outcome in a message box.
    void checkWithUi();

    // The newest version listed in an appcast document, as listed, or a null
    // version when the document lists none. Versions are compared without
    // trailing zero parts: "1.8.3.0" is 1.8.3.
    static QVersionNumber newestVersion(const QByteArray& appcast);

    static SPUUpdateChecker* instance();
    static void setInstance(SPUUpdateChecker* checker);

signals:
    // Emitted at the end of every check, with the newest version found.
    void checkFinished(SPUUpdateChecker::Outcome outcome, const QString& newestVersion);

private:
    void startCheck(bool withUi);
    void handleReply(QNetworkReply* reply);
    void report(Outcome outcome, const QVersionNumber& newest, bool withUi);

    QNetworkAccessManager* m_network;
    QUrl m_appcastUrl;
    void (*m_shutdownCallback)() = nullptr;
    QTimer* m_automaticTimer;
    int m_automaticDelay = 5000;
    bool m_automaticScheduled = false;
    QPointer<QNetworkReply> m_pending;
    // Whether the check under way is to report in a box.
    bool m_pendingWithUi = false;
};
