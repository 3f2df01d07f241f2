// The batch upload's progress dialog: its form, the arithmetic of the two
// bars and the label, and how often fast reports reach the screen.

#include "KorvanTestMain.h"
#include "SPUMultiProgressDialog.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QVBoxLayout>

class TestMultiProgress : public QObject
{
    Q_OBJECT

private slots:
    void form();
    void reports_data();
    void reports();
    void fastReportsAreGathered();

private:
    template <typename T> static T* child(QObject* dialog, const char* name)
    {
        T* widget = dialog->findChild<T*>(QLatin1String(name));
        if (!widget)
            qWarning("no %s", name);
        return widget;
    }
};

void TestMultiProgress::form()
{
    SPUMultiProgressDialog dialog(3);
    QCOMPARE(dialog.objectName(), QStringLiteral("SPUMultiProgressDialog"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Dialog"));
    QVERIFY(dialog.isModal());
    QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
    QCOMPARE(dialog.size(), QSize(400, 119));
    QCOMPARE(child<QLabel>(&dialog, "labelOverall")->text(), QStringLiteral("Celkový přenos, počet testů: 3"));
    QCOMPARE(child<QLabel>(&dialog, "labelSingle")->text(), QStringLiteral("Přenos testu 1..."));
    auto* overall = child<QProgressBar>(&dialog, "progressBarOverall");
    auto* single = child<QProgressBar>(&dialog, "progressBarSingle");
    QCOMPARE(overall->minimum(), 0);
    QCOMPARE(overall->maximum(), 3);
    QCOMPARE(overall->value(), 0);
    QCOMPARE(single->minimum(), 0);
    QCOMPARE(single->maximum(), 100);
    QCOMPARE(single->value(), 0);
    // Top to bottom in one column.
    auto* column = qobject_cast<QVBoxLayout*>(dialog.layout());
    QVERIFY(column);
    QCOMPARE(column->indexOf(child<QLabel>(&dialog, "labelOverall")), 0);
    QCOMPARE(column->indexOf(overall), 1);
    QCOMPARE(column->indexOf(child<QLabel>(&dialog, "labelSingle")), 2);
    QCOMPARE(column->indexOf(single), 3);
}

// Each row: reports (position, sent, total) given one after the other, then
// what the dialog shows.
void TestMultiProgress::reports_data()
{
    QTest::addColumn<int>("tests");
    QTest::addColumn<QList<QList<qint64>>>("reports");
    QTest::addColumn<int>("overall");
    QTest::addColumn<int>("single");
    QTest::addColumn<QString>("label");
    using R = QList<QList<qint64>>;
    QTest::newRow("first test, half") << 3 << R{ { 0, 50, 100 } } << 1 << 50 << QStringLiteral("Přenos testu 1...");
    QTest::newRow("share is cut, not rounded")
        << 3 << R{ { 0, 2, 3 } } << 1 << 66 << QStringLiteral("Přenos testu 1...");
    QTest::newRow("last test starts again from 0")
        << 3 << R{ { 0, 90, 100 }, { 2, 5, 100 } } << 3 << 5 << QStringLiteral("Přenos testu 3...");
    QTest::newRow("a new test shows 0 until it reports a share")
        << 3 << R{ { 0, 90, 100 }, { 1, 10, 0 } } << 2 << 0 << QStringLiteral("Přenos testu 2...");
    QTest::newRow("total of 0 leaves the bar")
        << 3 << R{ { 0, 40, 100 }, { 0, 60, 0 } } << 1 << 40 << QStringLiteral("Přenos testu 1...");
    QTest::newRow("more sent than the total leaves the bar")
        << 2 << R{ { 1, 40, 100 }, { 1, 120, 100 } } << 2 << 40 << QStringLiteral("Přenos testu 2...");
    QTest::newRow("all of it") << 2 << R{ { 1, 4096, 4096 } } << 2 << 100 << QStringLiteral("Přenos testu 2...");
    // The overall bar shows the test being sent, not the tests finished; the
    // count of the label stays what it was given.
    QTest::newRow("fewer packages than tests")
        << 5 << R{ { 1, 1, 2 } } << 2 << 50 << QStringLiteral("Přenos testu 2...");
}

void TestMultiProgress::reports()
{
    QFETCH(int, tests);
    QFETCH(QList<QList<qint64>>, reports);
    QFETCH(int, overall);
    QFETCH(int, single);
    QFETCH(QString, label);
    SPUMultiProgressDialog dialog(tests);
    for (const QList<qint64>& report : reports)
        dialog.setProgress(int(report.at(0)), report.at(1), report.at(2));
    // Reports may be gathered for a moment before they show.
    QTRY_COMPARE(child<QProgressBar>(&dialog, "progressBarSingle")->value(), single);
    QCOMPARE(child<QProgressBar>(&dialog, "progressBarOverall")->value(), overall);
    QCOMPARE(child<QLabel>(&dialog, "labelSingle")->text(), label);
    QCOMPARE(
        child<QLabel>(&dialog, "labelOverall")->text(), QStringLiteral("Celkový přenos, počet testů: %1").arg(tests));
}

void TestMultiProgress::fastReportsAreGathered()
{
    SPUMultiProgressDialog dialog(2);
    dialog.show();
    auto* single = child<QProgressBar>(&dialog, "progressBarSingle");
    auto* overall = child<QProgressBar>(&dialog, "progressBarOverall");
    QSignalSpy changes(single, &QProgressBar::valueChanged);
    QElapsedTimer clock;
    clock.start();
    for (int percent = 1; percent <= 99; ++percent)
        dialog.setProgress(0, percent, 100);
    const qint64 elapsed = clock.elapsed();
    // At most one update per interval, plus the first one: the reports did
    // not each wait for the screen.
    QVERIFY2(changes.count() <= 2 + elapsed / SPUMultiProgressDialog::updateInterval,
        qPrintable(QStringLiteral("%1 updates in %2 ms").arg(changes.count()).arg(elapsed)));
    // The last report shows soon after, without a further report.
    QTRY_COMPARE(single->value(), 99);
    // A new test in the batch shows at once.
    dialog.setProgress(1, 1, 100);
    QCOMPARE(overall->value(), 2);
    QCOMPARE(single->value(), 1);
}

KORVAN_TEST_MAIN(TestMultiProgress)
#include "tst_multiprogress.moc"
