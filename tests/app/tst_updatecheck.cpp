/*
 * Runs the update checker against a local HTTP server that serves generated appcasts, and checks
 * both the outcome it signals and the message box it shows. A manual check has to answer in every
 * case, while an automatic one shows a box only for a newer version. The manual table goes through
 * the shared checker instance; the other server tests build their own, because a checker makes its
 * automatic check only once. The rows treat 1.8.3 as the version that is running.
 */
#include "KorvanTestMain.h"
#include "LocalHttpServer.h"
#include "ModalAnswerer.h"
#include "SPUUpdateChecker.h"
#include "SPUUpdateLibrary.h"

#include <QSignalSpy>

namespace {

// Builds a feed with one item for each version, in the order given. The text is inserted without
// escaping, so it must not contain characters special to XML. An empty list gives a well-formed
// channel without items.
QByteArray appcast(const QStringList& versions)
{
    QByteArray items;
    for (const QString& v : versions)
        items += "<item><title>Korvan " + v.toUtf8()
            + "</title><enclosure url=\"https://example.invalid/k.exe\" sparkle:version=\"" + v.toUtf8()
            + "\" length=\"1\" type=\"application/octet-stream\"/></item>";
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\" "
           "xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel><title>Korvan</title>"
        + items + "</channel></rss>";
}

} // namespace

class TestUpdateCheck : public QObject
{
    Q_OBJECT

private slots:
    void newestVersion_data();
    void newestVersion();
    void manualCheckReports_data();
    void manualCheckReports();
    void automaticCheckIsSilentUnlessNewer_data();
    void automaticCheckIsSilentUnlessNewer();
    void manualCheckDuringTheAutomaticOneAnswers();
};

void TestUpdateCheck::newestVersion_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("newest");
    QTest::newRow("one item") << appcast({ QStringLiteral("1.8.3") }) << QStringLiteral("1.8.3");
    // Parts must be compared as numbers, since as text "1.9.2" would come after "1.10.0". The
    // newest stands in the middle, so taking the first or the last item fails too.
    QTest::newRow("newest wins, not the first")
        << appcast({ QStringLiteral("1.8.3"), QStringLiteral("1.10.0"), QStringLiteral("1.9.2") })
        << QStringLiteral("1.10.0");
    // Here the version is an element and not an attribute, and the prefix is bound to a different
    // namespace, so the reader must not insist on the usual one.
    QTest::newRow("element form") << QByteArray("<rss xmlns:sparkle=\"s\"><channel><item><sparkle:version>2.0.1"
                                                "</sparkle:version></item></channel></rss>")
                                  << QStringLiteral("2.0.1");
    // The version is reported as written: its last zero must not be trimmed away.
    QTest::newRow("trailing zero parts") << appcast({ QStringLiteral("1.8.3.0"), QStringLiteral("1.8.2.9") })
                                         << QStringLiteral("1.8.3.0");
    QTest::newRow("no items") << appcast({}) << QString();
    QTest::newRow("not xml") << QByteArray("<html><body>502 Bad Gateway") << QString();
    // The document is well formed, but its only version has no number in it, so the result is as
    // empty as for a feed without items.
    QTest::newRow("garbage version") << appcast({ QStringLiteral("latest") }) << QString();
}

void TestUpdateCheck::newestVersion()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, newest);
    QCOMPARE(SPUUpdateChecker::newestVersion(document).toString(), newest);
}

void TestUpdateCheck::manualCheckReports_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("textPart");
    QTest::newRow("newer") << 200 << appcast({ QStringLiteral("1.8.3"), QStringLiteral("1.9.0") })
                           << int(SPUUpdateChecker::Outcome::NewerAvailable) << QStringLiteral("1.9.0");
    QTest::newRow("same") << 200 << appcast({ QStringLiteral("1.8.3") }) << int(SPUUpdateChecker::Outcome::UpToDate)
                          << QStringLiteral("nejnovější verzi");
    QTest::newRow("same, with a fourth part")
        << 200 << appcast({ QStringLiteral("1.8.3.0") }) << int(SPUUpdateChecker::Outcome::UpToDate)
        << QStringLiteral("nejnovější verzi");
    QTest::newRow("newer in the fourth part")
        << 200 << appcast({ QStringLiteral("1.8.3.1") }) << int(SPUUpdateChecker::Outcome::NewerAvailable)
        << QStringLiteral("1.8.3.1");
    QTest::newRow("older") << 200 << appcast({ QStringLiteral("1.7.9") }) << int(SPUUpdateChecker::Outcome::UpToDate)
                           << QStringLiteral("nejnovější verzi");
    QTest::newRow("server error") << 500 << QByteArray("oops") << int(SPUUpdateChecker::Outcome::Failed)
                                  << QStringLiteral("Nepodařilo se zjistit");
    QTest::newRow("garbage") << 200 << QByteArray("\x01\x02garbage") << int(SPUUpdateChecker::Outcome::Failed)
                             << QStringLiteral("Nepodařilo se zjistit");
}

void TestUpdateCheck::manualCheckReports()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, outcome);
    QFETCH(QString, textPart);

    LocalHttpServer server;
    QVERIFY(server.listen());
    server.setHandler([status, body](const LocalHttpServer::Request&) {
        LocalHttpServer::Reply reply;
        reply.status = status;
        reply.reason = status == 200 ? "OK" : "Internal Server Error";
        reply.body = body;
        return reply;
    });
    SPUUpdateChecker* checker = SPUUpdateChecker::instance();
    QVERIFY(checker);
    // The win_sparkle call below takes no checker, so the address has to be set on the shared
    // instance beforehand. Each row points it at its own server.
    checker->setAppcastUrl(server.url(QStringLiteral("/korvan/files/app/korvan-win.xml")));
    QSignalSpy finished(checker, &SPUUpdateChecker::checkFinished);

    ModalAnswerer answerer;
    // Armed before the check starts, because the result box is modal and nothing else here would
    // press OK.
    answerer.clickButton(QStringLiteral("OK"));
    win_sparkle_check_update_with_ui();
    // Waiting this way keeps the event loop running, which the checker needs to receive the reply
    // and signal its outcome.
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).value<SPUUpdateChecker::Outcome>(), SPUUpdateChecker::Outcome(outcome));
    QTRY_VERIFY(answerer.answered());
    QVERIFY2(answerer.text().contains(textPart), qPrintable(answerer.text()));
    QCOMPARE(answerer.title(), QString());
    // One request for each check, also in the failing rows: an error must not cause a retry.
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(server.requests().at(0).method, QByteArray("GET"));
    QCOMPARE(server.requests().at(0).path, QByteArray("/korvan/files/app/korvan-win.xml"));
}

void TestUpdateCheck::automaticCheckIsSilentUnlessNewer_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("shown");
    QTest::newRow("newer") << appcast({ QStringLiteral("2.0.0") }) << true;
    QTest::newRow("same") << appcast({ QStringLiteral("1.8.3") }) << false;
    QTest::newRow("garbage") << QByteArray("nothing") << false;
}

void TestUpdateCheck::automaticCheckIsSilentUnlessNewer()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, shown);
    LocalHttpServer server;
    QVERIFY(server.listen());
    server.setHandler([body](const LocalHttpServer::Request&) {
        LocalHttpServer::Reply reply;
        reply.body = body;
        return reply;
    });
    // A checker of its own, as at a fresh start-up.
    SPUUpdateChecker checker;
    checker.setAppcastUrl(server.url(QStringLiteral("/appcast.xml")));
    checker.setAutomaticCheckDelay(0);
    QSignalSpy finished(&checker, &SPUUpdateChecker::checkFinished);
    checker.setAutomaticChecks(true);
    QCOMPARE(finished.count(), 0); // never blocks the caller
    QTRY_COMPARE(finished.count(), 1);
    // One more turn of the event loop lets a box that follows the signal open before it is looked
    // for.
    QCoreApplication::processEvents();
    QWidget* box = QApplication::activeModalWidget();
    QCOMPARE(box != nullptr, shown);
    if (box) {
        QVERIFY(qobject_cast<QMessageBox*>(box)->text().contains(QStringLiteral("2.0.0")));
        // An open modal box would still be there when the next row asks for the active one.
        box->close();
    }
    // Scheduling again in the same run does not check a second time.
    checker.setAutomaticChecks(true);
    // The delay is 0, so a second check would show itself within this short wait.
    QTest::qWait(50);
    QCOMPARE(finished.count(), 1);
}

// Calls checkWithUi from inside the server's handler, when the automatic request has been sent but
// not answered. The running check must then serve both: one request, one finished signal, and a
// box even though 1.8.3 is not newer, which an automatic check alone would keep to itself.
void TestUpdateCheck::manualCheckDuringTheAutomaticOneAnswers()
{
    // Declared before the server, and so destroyed after it, because the server's handler holds a
    // reference to the checker.
    SPUUpdateChecker checker;
    LocalHttpServer server;
    QVERIFY(server.listen());
    // The examiner asks while the automatic request is at the server.
    server.setHandler([&checker](const LocalHttpServer::Request&) {
        checker.checkWithUi();
        LocalHttpServer::Reply reply;
        reply.body = appcast({ QStringLiteral("1.8.3") });
        return reply;
    });
    checker.setAppcastUrl(server.url(QStringLiteral("/appcast.xml")));
    checker.setAutomaticCheckDelay(0);
    QSignalSpy finished(&checker, &SPUUpdateChecker::checkFinished);
    ModalAnswerer answerer;
    answerer.clickButton(QStringLiteral("OK"));
    checker.setAutomaticChecks(true);
    QTRY_VERIFY(answerer.answered());
    QVERIFY2(answerer.text().contains(QStringLiteral("nejnovější verzi")), qPrintable(answerer.text()));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(server.requests().size(), 1);
}

KORVAN_TEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
