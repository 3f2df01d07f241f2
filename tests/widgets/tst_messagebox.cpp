/*
 * Builds a message box through each entry point of SPUMessageBox and checks that a text full of
 * markup reaches the box's label unchanged, as plain text. The data slot names the way, the test
 * slot takes the matching branch, and both branches read the box with one shared lambda before the
 * comparisons at the end.
 */
#include "KorvanTestMain.h"
#include "ModalAnswerer.h"
#include "SPUMessageBox.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

// Every box of the program shows its text as typed: a proband's or an
// examiner's name with markup in it, or a server's answer, is never read as
// rich text.
class TestMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void textIsPlain_data();
    void textIsPlain();
};

void TestMessageBox::textIsPlain_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("create") << QStringLiteral("create");
    QTest::newRow("exec") << QStringLiteral("exec");
    QTest::newRow("confirm") << QStringLiteral("confirm");
}

void TestMessageBox::textIsPlain()
{
    QFETCH(QString, way);
    const QString text = QStringLiteral("Smazat test <h1>Eva</h1> &amp; <b>Novák</b>?");
    // Starts at a value other than the expected one, so a box that was not looked at fails the
    // comparisons below.
    Qt::TextFormat format = Qt::AutoText;
    QString shown;
    Qt::TextFormat labelFormat = Qt::AutoText;
    const auto look = [&](QMessageBox* box) {
        format = box->textFormat();
        // The label is found by the object name Qt gives it inside QMessageBox; if it is not
        // found, shown stays empty and the last comparison fails.
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            shown = label->text();
            labelFormat = label->textFormat();
        }
    };
    if (way == QLatin1String("create")) {
        std::unique_ptr<QMessageBox> box(
            SPUMessageBox::create(QMessageBox::Question, QString(), text, QMessageBox::Ok, nullptr));
        look(box.get());
    } else {
        // The handler has to be in place before exec or confirm is called, because a modal box
        // holds up the calling code until it is closed.
        ModalAnswerer answerer;
        answerer.handle([&](QWidget* widget) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            QVERIFY(box);
            look(box);
            box->reject();
        });
        if (way == QLatin1String("exec"))
            SPUMessageBox::exec(QMessageBox::Warning, QString(), text, QMessageBox::Ok, nullptr);
        else
            QVERIFY(!SPUMessageBox::confirm(
                QMessageBox::Question, QString(), text, QStringLiteral("Zpět"), QStringLiteral("Smazat"), nullptr));
        QVERIFY(answerer.answered());
    }
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(labelFormat, Qt::PlainText);
    QCOMPARE(shown, text);
}

KORVAN_TEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
