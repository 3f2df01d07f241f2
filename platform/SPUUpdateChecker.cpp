/*
 * Downloads the appcast, picks its highest version and compares it with the application's own.
 * Timer and manual requests both go through startCheck(), which allows one download at a time; the
 * reply then passes through handleReply() and newestVersion() to report(). Whether a box may
 * appear travels beside the download in m_pendingWithUi, so a manual request can join a silent
 * check. Failures end in report() too, so checkFinished is emitted for them as well.
 */
#include "SPUUpdateChecker.h"

#include "SPUMessageBox.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QXmlStreamReader>

namespace {
SPUUpdateChecker* theInstance = nullptr;
constexpr int transferTimeout = 15000;
} // namespace

SPUUpdateChecker::SPUUpdateChecker(QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
    , m_automaticTimer(new QTimer(this))
{
    m_automaticTimer->setSingleShot(true);
    connect(m_automaticTimer, &QTimer::timeout, this, [this] { startCheck(false); });
}

void SPUUpdateChecker::setAppcastUrl(const QUrl& url)
{
    m_appcastUrl = url;
}

QUrl SPUUpdateChecker::appcastUrl() const
{
    return m_appcastUrl;
}

void SPUUpdateChecker::setShutdownRequestCallback(void (*callback)())
{
    // Kept for the installer's sake; this implementation never installs an
    // update and so never asks the program to shut down.
    m_shutdownCallback = callback;
}

void SPUUpdateChecker::setAutomaticCheckDelay(int milliseconds)
{
    // The delay is read when the timer starts, so it has to be set before
    // setAutomaticChecks(true); a later change does not move a running timer.
    m_automaticDelay = milliseconds;
}

void SPUUpdateChecker::setAutomaticChecks(bool enabled)
{
    if (!enabled) {
        m_automaticTimer->stop();
        return;
    }
    // The flag stays set after a cancel, so enabling again does not start a second countdown.
    if (m_automaticScheduled)
        return;
    m_automaticScheduled = true;
    m_automaticTimer->start(m_automaticDelay);
}

void SPUUpdateChecker::checkWithUi()
{
    // The examiner asked: the automatic check that has not started yet is
    // not needed any more.
    m_automaticTimer->stop();
    startCheck(true);
}

void SPUUpdateChecker::startCheck(bool withUi)
{
    if (m_pending) {
        // A check already under way answers this request too.
        m_pendingWithUi = m_pendingWithUi || withUi;
        return;
    }
    // This is set before the address test and the download, because handleReply() reads it when
    // the reply ends.
    m_pendingWithUi = withUi;
    if (!m_appcastUrl.isValid() || m_appcastUrl.isEmpty()) {
        report(Outcome::Failed, QVersionNumber(), withUi);
        return;
    }
    QNetworkRequest request(m_appcastUrl);
    // Redirects are followed unless they lead from https to plain http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // A stalled transfer is aborted after 15 seconds and still emits finished, so it arrives in
    // handleReply() as an error and m_pending does not block later checks.
    request.setTransferTimeout(transferTimeout);
    QNetworkReply* reply = m_network->get(request);
    m_pending = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { handleReply(reply); });
}

void SPUUpdateChecker::handleReply(QNetworkReply* reply)
{
    // The reply is still emitting its finished signal here, so it may only be deleted once control
    // is back in the event loop.
    reply->deleteLater();
    // The state of this check is cleared before report(), so a slot on checkFinished that asks for
    // another check starts a new one instead of joining a finished one.
    m_pending = nullptr;
    const bool withUi = m_pendingWithUi;
    m_pendingWithUi = false;
    // The attribute is missing for replies that are not HTTP; toInt() then gives 0, which passes
    // the test below.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status >= 400) {
        report(Outcome::Failed, QVersionNumber(), withUi);
        return;
    }
    const QVersionNumber newest = newestVersion(reply->readAll());
    if (newest.isNull()) {
        report(Outcome::Failed, QVersionNumber(), withUi);
        return;
    }
    // "1.8.3.0" and "1.8.3" are one version.
    const QVersionNumber running = QVersionNumber::fromString(QCoreApplication::applicationVersion()).normalized();
    report(newest.normalized() > running ? Outcome::NewerAvailable : Outcome::UpToDate, newest, withUi);
}

void SPUUpdateChecker::report(Outcome outcome, const QVersionNumber& newest, bool withUi)
{
    // The signal comes before the silence rule, so listeners also hear of automatic checks that
    // show nothing.
    emit checkFinished(outcome, newest.toString());
    if (!withUi && outcome != Outcome::NewerAvailable)
        return;
    const QString running = QCoreApplication::applicationVersion();
    QString text;
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (outcome) {
    case Outcome::NewerAvailable:
        text = tr("Je k dispozici nová verze aplikace %1: %2. Používáte verzi %3.\n\n"
                  "Novou verzi si stáhněte z webové stránky aplikace.")
                   .arg(QCoreApplication::applicationName(), newest.toString(), running);
        break;
    case Outcome::UpToDate:
        text = tr("Používáte nejnovější verzi aplikace %1 (%2).").arg(QCoreApplication::applicationName(), running);
        break;
    case Outcome::Failed:
        icon = QMessageBox::Warning;
        text = tr("Nepodařilo se zjistit, zda je k dispozici nová verze aplikace. "
                  "Zkontrolujte prosím připojení k internetu.");
        break;
    }
    QMessageBox* box = SPUMessageBox::create(icon, QString(), text, QMessageBox::Ok, QApplication::activeWindow());
    // The box is shown without a nested event loop and deletes itself when closed, so no pointer
    // to it is kept.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}

QVersionNumber SPUUpdateChecker::newestVersion(const QByteArray& appcast)
{
    QVersionNumber newest;
    QXmlStreamReader xml(appcast);
    auto consider = [&newest](const QString& text) {
        const QVersionNumber v = QVersionNumber::fromString(text.trimmed());
        if (!v.isNull() && (newest.isNull() || v.normalized() > newest.normalized()))
            newest = v;
    };
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        // The name is compared with its prefix as written; the feed must use the prefix "sparkle"
        // literally.
        const QStringRef name = xml.qualifiedName();
        if (name == QLatin1String("enclosure")) {
            for (const QXmlStreamAttribute& attribute : xml.attributes()) {
                if (attribute.qualifiedName() == QLatin1String("sparkle:version"))
                    consider(attribute.value().toString());
            }
        } else if (name == QLatin1String("sparkle:version")) {
            // This moves the reader to the closing tag. A child element inside the version is an
            // error here and makes the whole result null.
            consider(xml.readElementText());
        }
    }
    // A feed that breaks off or is malformed yields no version, even if some were read before the
    // error.
    if (xml.hasError())
        return QVersionNumber();
    return newest;
}

SPUUpdateChecker* SPUUpdateChecker::instance()
{
    return theInstance;
}

void SPUUpdateChecker::setInstance(SPUUpdateChecker* checker)
{
    theInstance = checker;
}
