/*
 * Checks the about page from three sides: its layout, the texts it shows, and the static
 * licenceHtml that reads the licence. The layout test compares the built widget with fixed
 * spacers, margins, logo and flags. The licence test shows the page and looks at the parsed
 * document, while a table of small temporary files tries licenceHtml alone with missing, empty,
 * Czech and folder paths. The tests build their own widgets and folders and share no state, so
 * they can run in any order.
 */
#include "KorvanTestMain.h"
#include "SPUAboutWidget.h"

#include <QFile>
#include <QLabel>
#include <QSpacerItem>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QVBoxLayout>

class TestAboutWidget : public QObject
{
    Q_OBJECT

private slots:
    void form();
    void licenceShown();
    void copyrightLine();
    void licenceFile_data();
    void licenceFile();
};

void TestAboutWidget::form()
{
    SPUAboutWidget about;
    QCOMPARE(about.objectName(), QStringLiteral("SPUAboutWidget"));

    auto* layout = about.findChild<QVBoxLayout*>(QStringLiteral("verticalLayout"));
    QVERIFY(layout);
    QCOMPARE(about.layout(), layout);
    QCOMPARE(layout->spacing(), 0);
    QCOMPARE(layout->contentsMargins(), QMargins(0, 0, 0, 0));

    auto* logo = about.findChild<QLabel*>(QStringLiteral("labelKorvanLogo"));
    auto* copyright = about.findChild<QLabel*>(QStringLiteral("labelCopyright"));
    auto* text = about.findChild<QTextEdit*>(QStringLiteral("textEditAbout"));
    QVERIFY(logo);
    QVERIFY(copyright);
    QVERIFY(text);

    // Top to bottom: spacer 20, logo, spacer 10, copyright, spacer 20, text.
    QCOMPARE(layout->count(), 6);
    // The two lists run in step: at i = 1, layout item 2 must be a spacer 10 high. The width is 20
    // for each of them.
    const QList<int> spacerHeights{ 20, 10, 20 };
    const QList<int> spacerIndexes{ 0, 2, 4 };
    for (int i = 0; i < spacerIndexes.size(); ++i) {
        QSpacerItem* spacer = layout->itemAt(spacerIndexes.at(i))->spacerItem();
        QVERIFY2(spacer, qPrintable(QStringLiteral("item %1 is not a spacer").arg(spacerIndexes.at(i))));
        QCOMPARE(spacer->sizeHint(), QSize(20, spacerHeights.at(i)));
    }
    QCOMPARE(layout->itemAt(1)->widget(), logo);
    QCOMPARE(layout->itemAt(3)->widget(), copyright);
    QCOMPARE(layout->itemAt(5)->widget(), text);

    const QPixmap pixmap = logo->pixmap(Qt::ReturnByValue);
    QVERIFY(!pixmap.isNull());
    // Images of different pixel formats can compare unequal though they look the same, so the
    // resource is first converted to the format of the label's pixmap.
    QCOMPARE(pixmap.toImage(),
        QImage(QStringLiteral(":/Images/Images/logo_spu.png")).convertToFormat(pixmap.toImage().format()));
    QCOMPARE(logo->alignment(), Qt::AlignCenter);

    QCOMPARE(copyright->font().pointSize(), 10);
    QCOMPARE(copyright->textFormat(), Qt::RichText);
    QCOMPARE(copyright->alignment(), Qt::AlignCenter);

    QCOMPARE(text->frameShape(), QFrame::NoFrame);
    QCOMPARE(text->lineWidth(), 0);
    QVERIFY(text->isReadOnly());
}

void TestAboutWidget::licenceShown()
{
    // Checked first, so that a licence missing from the resources is not mistaken for a fault in
    // the widget.
    QVERIFY(QFile::exists(QStringLiteral(":/html/Html/license.html")));
    SPUAboutWidget about;
    about.resize(1024, 650);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));

    auto* text = about.findChild<QTextEdit*>(QStringLiteral("textEditAbout"));
    QVERIFY(text);
    const QString plain = text->toPlainText();
    // Decoded as UTF-8: the Czech letters arrive intact.
    QVERIFY2(plain.contains(QStringLiteral("Licenční smlouva")), qPrintable(plain.left(200)));
    QVERIFY(plain.contains(QStringLiteral("Velmora University")));
    QVERIFY(plain.contains(QStringLiteral("osobních údajů")));
    // Tags visible in the plain text would mean that the HTML was shown as source instead of being
    // parsed.
    QVERIFY(!plain.contains(QStringLiteral("<h1")));
    QVERIFY(!plain.contains(QChar::ReplacementCharacter));
    // QTextEdit writes its own HTML from the document, which differs from the text it was given.
    // The expected value therefore passes through a second QTextEdit.
    QCOMPARE(text->toHtml(), [] {
        QTextEdit reference;
        reference.setHtml(SPUAboutWidget::licenceHtml(QStringLiteral(":/html/Html/license.html")));
        return reference.toHtml();
    }());
    // A resource that is not there gives nothing to show.
    QVERIFY(SPUAboutWidget::licenceHtml(QStringLiteral(":/html/Html/missing.html")).isEmpty());

    // The numbered articles are real lists, not typed-in numbers.
    int lists = 0;
    // Goes through paragraphs, so each numbered item counts: a decimal list of three items adds
    // three. Numbers typed into plain paragraphs have no textList and add nothing.
    for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next()) {
        if (block.textList() && block.textList()->format().style() == QTextListFormat::ListDecimal)
            ++lists;
    }
    QVERIFY2(lists > 20, qPrintable(QString::number(lists)));

    // The examiner can read but not change the agreement.
    const QString before = text->toHtml();
    text->setFocus();
    QTest::keyClicks(text, QStringLiteral("xyz"));
    QTest::keyClick(text, Qt::Key_Delete);
    QCOMPARE(text->toHtml(), before);
}

void TestAboutWidget::copyrightLine()
{
    SPUAboutWidget about;
    auto* copyright = about.findChild<QLabel*>(QStringLiteral("labelCopyright"));
    QVERIFY(copyright);
    const QString line = copyright->text();
    QVERIFY(line.contains(QStringLiteral("Velmora University")));
    QVERIFY(line.contains(QStringLiteral("©")));
    // Two lines of HTML.
    QCOMPARE(line.count(QStringLiteral("<br>")), 1);
    // With exactly one break and none at either end, there is something on both sides of it.
    QVERIFY(!line.startsWith(QStringLiteral("<br>")));
    QVERIFY(!line.endsWith(QStringLiteral("<br>")));
}

void TestAboutWidget::licenceFile_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("create");
    QTest::addColumn<QString>("expected");

    const QByteArray czech = QStringLiteral("<p>Příliš žluťoučký kůň</p>").toUtf8();
    QTest::newRow("missing") << QStringLiteral("missing.html") << QByteArray() << false << QString();
    QTest::newRow("empty") << QStringLiteral("empty.html") << QByteArray() << true << QString();
    QTest::newRow("utf-8") << QStringLiteral("cz.html") << czech << true
                           << QStringLiteral("<p>Příliš žluťoučký kůň</p>");
    // An empty name makes the test pass the temporary folder itself as the path; a folder cannot
    // be read as a file and must give an empty string.
    QTest::newRow("folder") << QString() << QByteArray() << false << QString();
}

void TestAboutWidget::licenceFile()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(bool, create);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = fileName.isEmpty() ? dir.path() : dir.filePath(fileName);
    if (create) {
        // The file object ends with this block, which flushes and closes it before licenceHtml
        // reads the path.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QCOMPARE(SPUAboutWidget::licenceHtml(path), expected);
}

KORVAN_TEST_MAIN(TestAboutWidget)
#include "tst_aboutwidget.moc"
