/*
 * Exercises the store's unpacking against the program's real data folder, using the archive beside
 * the executable as well as one built on the spot and one that does not exist. The tests share the
 * application object, its store and the files on disk, so init() resets the archive path, the
 * sign-in and the unpacked files before each of them. Some tests call unpackData() and check its
 * result directly; others go through sign-in or startUnpacking() and must wait for the run before
 * looking at the disk.
 */
#include "KorvanBuildSettings.h"
#include "KorvanTestMain.h"
#include "SPUApplication.h"
#include "SPUProbator.h"
#include "SPUTestManager.h"
#include "SPUUtilities.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <quazip.h>
#include <quazipfile.h>

// Unpacking at sign-in as the store runs it: on a pool thread, the failure
// reported through a queued signal that shows a box and ends the program.
class TestUnpacking : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void signInUnpacksAndSignOutRemovesSubtests();
    void existingFilesAreReplacedForeignFilesKept();
    void archiveReachingTheRecordsIsRefused();
    void missingArchiveShowsTheBoxOnceAndQuits();

private:
    // Runs the application's loop and returns its exit code. After 20 seconds the timer ends the
    // loop with 99, so a quit that never comes fails the comparison with 0 instead of hanging the
    // test.
    static int runUntilQuit()
    {
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
        timeout.start(20000);
        return QCoreApplication::exec();
    }
    SPUTestManager* store() const { return spuApp->testManager(); }
    QString data() const { return dataFolderPath(); }
};

void TestUnpacking::init()
{
    // Drops the path an earlier test may have set; the sign-in test then expects the archive
    // beside the executable.
    store()->setArchivePath(QString());
    spuApp->setProbator(nullptr);
    QDir(data() + QStringLiteral("/Subtests")).removeRecursively();
    // Removed separately because signing out deletes only the Subtests folder and leaves this
    // file.
    QFile::remove(data() + QStringLiteral("/protocol.html"));
}

void TestUnpacking::signInUnpacksAndSignOutRemovesSubtests()
{
    QVERIFY(QFile::exists(store()->archivePath()));
    QCOMPARE(store()->archivePath(), QCoreApplication::applicationDirPath() + QStringLiteral("/appdata.lib"));
    spuApp->setProbator(SPUProbator::signIn(QStringLiteral("Jan Novák"), QStringLiteral("heslo")));
    // Without this wait the checks below could run before the pool thread has written the files.
    store()->waitForUnpacking();
    QVERIFY(QFile::exists(data() + QStringLiteral("/protocol.html")));
    QVERIFY(QFileInfo(data() + QStringLiteral("/Subtests")).isDir());

    spuApp->setProbator(nullptr);
    QVERIFY(!QFileInfo::exists(data() + QStringLiteral("/Subtests")));
    QVERIFY(QFile::exists(data() + QStringLiteral("/protocol.html")));

    // Signing in again restores the pages; removing right after signing in
    // waits for the run instead of racing it.
    spuApp->setProbator(SPUProbator::signIn(QStringLiteral("Jan Novák"), QStringLiteral("heslo")));
    store()->removeSubtestsFolder();
    QVERIFY(!store()->isUnpacking());
    QVERIFY(!QFileInfo::exists(data() + QStringLiteral("/Subtests")));
}

void TestUnpacking::existingFilesAreReplacedForeignFilesKept()
{
    QFile stale(data() + QStringLiteral("/protocol.html"));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("stale");
    stale.close();
    QFile foreign(data() + QStringLiteral("/notes-of-the-examiner.txt"));
    QVERIFY(foreign.open(QIODevice::WriteOnly));
    foreign.write("keep me");
    foreign.close();

    QVERIFY(store()->unpackData());
    QFile fresh(data() + QStringLiteral("/protocol.html"));
    QVERIFY(fresh.open(QIODevice::ReadOnly));
    // Only the difference from the old content is checked, so the test does not depend on the text
    // packed in the archive.
    QVERIFY(fresh.readAll() != "stale");
    QVERIFY(foreign.open(QIODevice::ReadOnly));
    QCOMPARE(foreign.readAll(), QByteArray("keep me"));
}

void TestUnpacking::archiveReachingTheRecordsIsRefused()
{
    const QString guid = QStringLiteral("0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9");
    // The same relative path is used for an archive entry below, so extracting that entry would
    // overwrite this record.
    const QString record = data() + QStringLiteral("/tests/") + guid + QStringLiteral("/test.json");
    QVERIFY(QDir().mkpath(QFileInfo(record).path()));
    QFile real(record);
    QVERIFY(real.open(QIODevice::WriteOnly));
    real.write("{\"name\": \"Eva\"}");
    real.close();

    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("appdata.lib"));
    {
        QuaZip zip(archive);
        QVERIFY(zip.open(QuaZip::mdCreate));
        // The entry aimed at the record stands between two ordinary ones, so the later check on
        // 00a-main.html shows that the harmless entry before it is not left behind either.
        const QList<QPair<QString, QByteArray>> entries{
            { QStringLiteral("Subtests/main/00a-main.html"), "menu" },
            { QStringLiteral("tests/") + guid + QStringLiteral("/test.json"), "{\"name\": \"planted\"}" },
            { QStringLiteral("protocol.html"), "protocol" },
        };
        for (const auto& entry : entries) {
            QuaZipFile out(&zip);
            QVERIFY(out.open(QIODevice::WriteOnly, QuaZipNewInfo(entry.first), KorvanBuildSettings::archivePassword));
            out.write(entry.second);
            out.close();
        }
        zip.close();
    }
    store()->setArchivePath(archive);
    // The failure is looked at here, not shown.
    disconnect(store(), &SPUTestManager::unpackFailed, nullptr, nullptr);
    // Must be created after the disconnect, which drops every receiver of the signal and would
    // take the spy with it.
    QSignalSpy failed(store(), &SPUTestManager::unpackFailed);
    QVERIFY(!store()->unpackData());
    QCOMPARE(failed.count(), 1);
    QVERIFY(real.open(QIODevice::ReadOnly));
    QCOMPARE(real.readAll(), QByteArray("{\"name\": \"Eva\"}"));
    QVERIFY(!QFileInfo::exists(data() + QStringLiteral("/Subtests/main/00a-main.html")));
    // init() does not clear this folder, so the record would otherwise stay for later tests.
    QDir(data() + QStringLiteral("/tests")).removeRecursively();
}

void TestUnpacking::missingArchiveShowsTheBoxOnceAndQuits()
{
    // Every sign-in starts unpacking; the failure handler is connected once.
    for (int i = 0; i < 3; ++i) {
        // If each start added another connection, the failure below would be reported several
        // times and the box count would exceed 1.
        store()->startUnpacking();
        store()->waitForUnpacking();
    }
    store()->setArchivePath(QCoreApplication::applicationDirPath() + QStringLiteral("/no-such-appdata.lib"));
    // Makes sure there is a folder for the failed run to remove, which the last check relies on.
    QDir().mkpath(data() + QStringLiteral("/Subtests/main"));

    // Answer every box that shows, and count them.
    int boxes = 0;
    QString title, text;
    int icon = -1;
    // A non-null marker that is never dereferenced: comparing equal to nullptr later proves that a
    // box was seen and had no parent.
    QWidget* parent = reinterpret_cast<QWidget*>(1);
    QTimer answering;
    answering.setInterval(10);
    // The timer keeps firing inside the box's own event loop, so it can answer a box that blocks
    // its caller. Ticks without a visible message box do nothing.
    connect(&answering, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        ++boxes;
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        parent = box->parentWidget();
        // Clicked last, since closing the box may end its life and the values above must be read
        // first.
        box->button(QMessageBox::Ok)->click();
    });
    answering.start();
    store()->startUnpacking();
    // The box comes through the event loop; once it is answered the program
    // quits, which ends the application's loop with 0.
    QCOMPARE(runUntilQuit(), 0);
    // Keeps events and the answering timer running a little longer, so that a second box would
    // still be counted.
    QTest::qWait(100);
    QCOMPARE(boxes, 1);
    QCOMPARE(title, QStringLiteral("Korvan"));
    QCOMPARE(icon, int(QMessageBox::Critical));
    QCOMPARE(parent, nullptr);
    QCOMPARE(text,
        QStringLiteral("Datové soubory aplikace se nepodařilo rozbalit.\n\nZkontrolujte oprávnění "
                       "datové složky ")
            + data() + QStringLiteral("/ nebo kontaktuje správce počítače.\n\nAplikace nemůže pokračovat."));
    QVERIFY(!QFileInfo::exists(data() + QStringLiteral("/Subtests")));
}

KORVAN_TEST_MAIN(TestUnpacking)
#include "tst_unpacking.moc"
