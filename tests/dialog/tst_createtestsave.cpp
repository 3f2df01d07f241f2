/*
 * Makes the tests folder unwritable in several ways, saves from the dialog for new and edited
 * tests, and checks what the user is told and what is left in memory and on disk. The data rows
 * pick the way of blocking and whether an existing record is edited. An edited record is saved
 * first; then the folder is blocked, the dialog is filled in and confirmed, and the warning is
 * answered. After that the block is lifted, so that the file can be read and a second save tried.
 * One sign-in serves all rows.
 */
#include "KorvanTestMain.h"
#include "ModalAnswerer.h"
#include "SPUApplication.h"
#include "SPUCreateTestDlg.h"
#include "SPUProbator.h"
#include "SPUTest.h"
#include "SPUTestManager.h"
#include "UnwritableFolder.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTextEdit>

#include <memory>

// What the examiner sees when the new or modified test cannot be written.
class TestCreateTestSave : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void failedWriteIsShownAndTheRecordStays_data();
    void failedWriteIsShownAndTheRecordStays();

private:
    static SPUTestManager* store() { return spuApp->testManager(); }
    static QString noteOnDisk(const QString& guid);
    SPUProbator* m_examiner = nullptr;
};

QString TestCreateTestSave::noteOnDisk(const QString& guid)
{
    QFile file(spuApp->testsPath() + QLatin1Char('/') + guid + QStringLiteral("/test.json"));
    // A file that cannot be opened gives a marker instead of an empty string, so a row can tell a
    // test that was never written from one whose note is empty.
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<no file>");
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("note")).toString();
}

void TestCreateTestSave::initTestCase()
{
    m_examiner = SPUProbator::signIn(QStringLiteral("Eva Zkoušející"), QStringLiteral("heslo"));
    QVERIFY(m_examiner);
    spuApp->setProbator(m_examiner);
    store()->waitForUnpacking();
}

void TestCreateTestSave::cleanup()
{
    // Memory and disk are both emptied, since a row expects exactly one record in the store and
    // takes the first one as its own.
    store()->clearTests();
    QDir(spuApp->testsPath()).removeRecursively();
}

void TestCreateTestSave::failedWriteIsShownAndTheRecordStays_data()
{
    QTest::addColumn<UnwritableFolder::Kind>("kind");
    QTest::addColumn<bool>("modify");
    QTest::newRow("new test, read-only mount") << UnwritableFolder::Kind::ReadOnlyMount << false;
    QTest::newRow("new test, a file in place of the folder") << UnwritableFolder::Kind::FileInPlace << false;
    QTest::newRow("new test, file size limit") << UnwritableFolder::Kind::FileSizeLimit << false;
    QTest::newRow("modified test, read-only mount") << UnwritableFolder::Kind::ReadOnlyMount << true;
    QTest::newRow("modified test, file size limit") << UnwritableFolder::Kind::FileSizeLimit << true;
}

void TestCreateTestSave::failedWriteIsShownAndTheRecordStays()
{
    QFETCH(UnwritableFolder::Kind, kind);
    QFETCH(bool, modify);
    SPUTest* stored = nullptr;
    if (modify) {
        // Saved while the folder is still writable, so the file holds "původní" and can later show
        // that the failed save left it alone.
        stored = new SPUTest(m_examiner, nullptr);
        stored->setName(QStringLiteral("Šimon Malý"));
        stored->setNote(QStringLiteral("původní"));
        stored->setStatus(SPUTest::Ongoing);
        QVERIFY(store()->addTest(stored));
    }
    // The folder has to exist before it can be blocked, and the cleanup of the previous row
    // removed it.
    QDir().mkpath(spuApp->testsPath());
    UnwritableFolder::Scope unwritable(kind, spuApp->testsPath());
    if (!unwritable.isActive())
        QSKIP("this way of making a folder unwritable is not available here");

    auto dialog = std::make_unique<SPUCreateTestDlg>(nullptr, stored);
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("lineEditName"));
    auto* note = dialog->findChild<QTextEdit*>(QStringLiteral("textEditNote"));
    QVERIFY(name && note);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // An edited record already has its name; a new one gets it from typed keys.
    if (!modify)
        QTest::keyClicks(name, QStringLiteral("Petr"));
    note->setPlainText(QStringLiteral("nová poznámka"));

    // Set up before Return is pressed, because a modal box opened by the key press can keep
    // keyClick from returning until somebody answers it.
    ModalAnswerer answerer;
    answerer.clickButton(QStringLiteral("OK"));
    QTest::keyClick(name, Qt::Key_Return);
    QTRY_VERIFY(answerer.answered());
    QCOMPARE(answerer.icon(), int(QMessageBox::Warning));
    QCOMPARE(answerer.title(), QString());
    QVERIFY2(answerer.text().startsWith(modify ? QStringLiteral("Změny testu se nepodařilo uložit")
                                               : QStringLiteral("Nový test se nepodařilo uložit")),
        qPrintable(answerer.text()));
    // The reason is in the box, not only that something failed.
    QVERIFY2(answerer.text().count(QStringLiteral("\n\n")) >= 2, qPrintable(answerer.text()));

    // The record stays in memory with what was entered.
    QCOMPARE(store()->tests().size(), 1);
    SPUTest* test = store()->tests().first();
    QCOMPARE(test->note(), QStringLiteral("nová poznámka"));
    // The block has to end before the file is read and before the second save, which is expected
    // to succeed.
    unwritable.release();
    QCOMPARE(noteOnDisk(test->guid()), modify ? QStringLiteral("původní") : QStringLiteral("<no file>"));
    // Once the folder can be written again, saving works.
    QVERIFY(store()->saveTest(test));
    QCOMPARE(noteOnDisk(test->guid()), QStringLiteral("nová poznámka"));
}

KORVAN_TEST_MAIN(TestCreateTestSave)
#include "tst_createtestsave.moc"
