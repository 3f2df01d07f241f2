#include "KorvanTestMain.h"
#include "SPUApplication.h"
#include "SPUProbator.h"
#include "SPUSubTest.h"
#include "SPUTest.h"
#include "SPUUtilities.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <ctime>
#include <sys/resource.h>

namespace {

QJsonObject readJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QString aGuid()
{
    return QStringLiteral("0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9");
}

} // namespace

class TestTestRecord : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void newRecordDefaults();
    void testGuidForm_data();
    void testGuidForm();
    void roundTrip_data();
    void roundTrip();
    void readDefaults_data();
    void readDefaults();
    void subtestEntries();
    void readDataSurvivesSaveAndProtocol_data();
    void readDataSurvivesSaveAndProtocol();
    void stopTimersOfReadData();
    void setBirthDateTakesOnlyValidText();
    void stopSubtestTimers();
    void unparseableStartTimeKeepsTheValue_data();
    void unparseableStartTimeKeepsTheValue();
    void subtestVariantDefaultsToTheTests_data();
    void subtestVariantDefaultsToTheTests();
    void setJsonValueAtPath_data();
    void setJsonValueAtPath();
    void protocolJson();
    void protocolJsonWords_data();
    void protocolJsonWords();
    void pathsAndUrls();
    void saveRefusesUnsafeTargets();
    void interruptedSaveKeepsThePreviousFile();

private:
    SPUProbator* m_probator = nullptr;
};

void TestTestRecord::initTestCase()
{
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    tzset();
    m_probator = SPUProbator::signIn(QStringLiteral("Jan Novák"), QStringLiteral("heslo"));
    QVERIFY(m_probator);
}

void TestTestRecord::cleanupTestCase()
{
    delete m_probator;
}

void TestTestRecord::testGuidForm_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("upper case") << QStringLiteral("0A1B2C3D-4E5F-4000-8000-00000000ABCD") << true;
    QTest::newRow("lower case") << QStringLiteral("0a1b2c3d-4e5f-4000-8000-00000000abcd") << false;
    QTest::newRow("line break after it") << QStringLiteral("0A1B2C3D-4E5F-4000-8000-00000000ABCD\n") << false;
    QTest::newRow("braces") << QStringLiteral("{0A1B2C3D-4E5F-4000-8000-00000000ABCD}") << false;
    QTest::newRow("dash misplaced") << QStringLiteral("0A1B2C3D4-E5F-4000-8000-00000000ABCD") << false;
    QTest::newRow("path") << QStringLiteral("../../00000000-0000-4000-8000-0000000") << false;
    QTest::newRow("not hexadecimal") << QStringLiteral("0A1B2C3D-4E5F-4000-8000-00000000ABCG") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestTestRecord::testGuidForm()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QCOMPARE(SPUTest::isTestGuid(text), accepted);
}

void TestTestRecord::newRecordDefaults()
{
    QObject parent;
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    SPUTest test(m_probator, &parent);
    QVERIFY(SPUTest::isTestGuid(test.guid()));
    QCOMPARE(test.status(), int(SPUTest::New));
    QCOMPARE(test.sex(), 2);
    QCOMPARE(test.selectedQuestionIndex(), -1);
    QVERIFY(!test.trial());
    QVERIFY(!test.hasBirthDate());
    QVERIFY(test.name().isEmpty() && test.note().isEmpty());
    QCOMPARE(test.dataVersion(), QStringLiteral("1.8.3"));
    QCOMPARE(test.probator(), m_probator);
    QCOMPARE(test.dateCreated().timeSpec(), Qt::OffsetFromUTC);
    QVERIFY(test.dateCreated() >= before);
    QVERIFY(test.dateClosed().isNull());
    QCOMPARE(test.subTests().size(), 15);
    for (int i = 1; i <= 15; ++i) {
        QCOMPARE(test.subTest(i)->index(), i);
        QCOMPARE(test.subTest(i)->parent(), &test);
    }
    QCOMPARE(test.subTest(0), nullptr);
    QCOMPARE(test.subTest(16), nullptr);
    QVERIFY(SPUTest(m_probator, nullptr).guid() != test.guid());

    SPUTest empty;
    QCOMPARE(empty.guid(), QString());
    QCOMPARE(empty.sex(), 2);
    QCOMPARE(empty.dataVersion(), QStringLiteral("Windows/1.8.3"));
    QVERIFY(!empty.dateCreated().isValid());
    QCOMPARE(empty.probator(), nullptr);
}

void TestTestRecord::roundTrip_data()
{
    QTest::addColumn<bool>("withBirthDate");
    QTest::newRow("with birth date") << true;
    QTest::newRow("without birth date") << false;
}

void TestTestRecord::roundTrip()
{
    QFETCH(bool, withBirthDate);
    QTemporaryDir folder;
    SPUTest test(m_probator, nullptr);
    test.setName(QStringLiteral("Šimon Černý"));
    test.setNote(QStringLiteral("Poznámka \"s uvozovkami\"\na druhý řádek"));
    if (withBirthDate)
        test.setBirthDate(QDate(2011, 9, 30).toString(Qt::TextDate));
    test.setSpu(0);
    test.setSex(1);
    test.setVariant(1);
    test.setTrial(true);
    test.setStatus(SPUTest::ToCheck);
    test.setSelectedQuestionIndex(6);
    test.setDateCreated(QDateTime(QDate(2014, 3, 5), QTime(9, 7), Qt::OffsetFromUTC, 3600));
    test.subTest(6)->setData(QVariantMap{ { QStringLiteral("status"), QStringLiteral("partial") },
        { QStringLiteral("answers"), QVariantList{ QStringLiteral("a"), 2, true } } });
    QVERIFY(test.save(folder.path()));

    const QString path = folder.path() + QLatin1Char('/') + test.guid() + QStringLiteral("/test.json");
    const QJsonObject json = readJson(path);
    QStringList keys{ QStringLiteral("dateCreated"), QStringLiteral("guid"), QStringLiteral("name"),
        QStringLiteral("note"), QStringLiteral("probatorGUID"), QStringLiteral("selectedQuestionIndex"),
        QStringLiteral("sex"), QStringLiteral("spu"), QStringLiteral("status"), QStringLiteral("subTests"),
        QStringLiteral("trial"), QStringLiteral("variant") };
    if (withBirthDate)
        keys.prepend(QStringLiteral("birthDate"));
    QCOMPARE(json.keys(), keys);
    QCOMPARE(json.value(QStringLiteral("dateCreated")).toString(), QStringLiteral("2014-03-05T09:07:00+01:00"));
    QCOMPARE(json.value(QStringLiteral("probatorGUID")).toString(), m_probator->guid());
    if (withBirthDate)
        QCOMPARE(json.value(QStringLiteral("birthDate")).toString(), QStringLiteral("2011-09-30"));
    QCOMPARE(json.value(QStringLiteral("subTests")).toArray().size(), 15);

    QScopedPointer<SPUTest> back(SPUTest::fromFile(path));
    QVERIFY(back);
    QCOMPARE(back->guid(), test.guid());
    QCOMPARE(back->name(), test.name());
    QCOMPARE(back->note(), test.note());
    QCOMPARE(back->hasBirthDate(), withBirthDate);
    QCOMPARE(back->birthDate(), test.birthDate());
    QCOMPARE(back->spu(), 0);
    QCOMPARE(back->sex(), 1);
    QCOMPARE(back->variant(), 1);
    QVERIFY(back->trial());
    QCOMPARE(back->status(), int(SPUTest::ToCheck));
    QCOMPARE(back->selectedQuestionIndex(), 6);
    QCOMPARE(back->dateCreated(), test.dateCreated());
    QCOMPARE(back->dateCreated().offsetFromUtc(), 3600);
    QCOMPARE(back->probatorGUID(), m_probator->guid());
    QCOMPARE(back->probator(), nullptr);
    QCOMPARE(back->subTest(6)->status(), int(SPUSubTest::Partial));
    QCOMPARE(back->subTest(6)->variant(), 1);
    QCOMPARE(back->subTest(6)->data().toMap().value(QStringLiteral("answers")).toList().size(), 3);
    QCOMPARE(back->subTest(2)->variant(), 1);

    // Saving again replaces the file.
    back->setName(QStringLiteral("Jiný"));
    QVERIFY(back->save(folder.path()));
    QCOMPARE(readJson(path).value(QStringLiteral("name")).toString(), QStringLiteral("Jiný"));
}

void TestTestRecord::readDefaults_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("sparse") << QByteArray("{\"guid\": \"G\"}");
    QTest::newRow("wrong types") << QByteArray(
        "{\"guid\": \"G\", \"name\": 5, \"note\": [1], \"birthDate\": 20110930, \"spu\": \"1\", "
        "\"sex\": true, \"variant\": null, \"trial\": 1, \"status\": \"3\", \"selectedQuestionIndex\": "
        "{}, \"dateCreated\": 12, \"probatorGUID\": false, \"subTests\": {\"index\": 1}}");
    QTest::newRow("birth date not a date") << QByteArray("{\"guid\": \"G\", \"birthDate\": \"2011-02-30\"}");
    QTest::newRow("empty birth date") << QByteArray("{\"guid\": \"G\", \"birthDate\": \"\"}");
    QTest::newRow("array at top") << QByteArray("[{\"guid\": \"X\"}]");
}

void TestTestRecord::readDefaults()
{
    QFETCH(QByteArray, content);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("test.json"));
    writeFile(path, content);
    QScopedPointer<SPUTest> test(SPUTest::fromFile(path));
    QVERIFY(test);
    QVERIFY(test->guid() == QStringLiteral("G") || test->guid().isEmpty());
    QCOMPARE(test->name(), QString());
    QCOMPARE(test->note(), QString());
    QVERIFY(!test->hasBirthDate());
    QCOMPARE(test->spu(), 0);
    QCOMPARE(test->sex(), 0); // a missing sex reads as male
    QCOMPARE(test->variant(), 0);
    QVERIFY(!test->trial());
    QCOMPARE(test->status(), 0);
    QCOMPARE(test->selectedQuestionIndex(), 0);
    QVERIFY(!test->dateCreated().isValid());
    QCOMPARE(test->probatorGUID(), QString());
    QCOMPARE(test->subTests().size(), 15);
    QCOMPARE(test->dataVersion(), QStringLiteral("Windows/1.8.3"));
}

void TestTestRecord::subtestEntries()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("test.json"));
    const QJsonArray entries{
        QJsonObject{ { QStringLiteral("index"), 2 }, { QStringLiteral("variant"), 1 }, { QStringLiteral("status"), 1 },
            { QStringLiteral("data"), QJsonObject{ { QStringLiteral("a"), 1 } } } },
        // The stored number only survives without a "status" member in the data.
        QJsonObject{ { QStringLiteral("index"), 3 }, { QStringLiteral("status"), 1 },
            { QStringLiteral("data"), QJsonObject{ { QStringLiteral("status"), QStringLiteral("complete") } } } },
        QJsonObject{ { QStringLiteral("index"), 16 }, { QStringLiteral("status"), 2 } },
        QJsonObject{ { QStringLiteral("index"), 0 }, { QStringLiteral("status"), 2 } },
        QJsonValue(7),
        QJsonValue(QStringLiteral("x")),
        QJsonObject{ { QStringLiteral("index"), 5 }, { QStringLiteral("status"), 2 }, { QStringLiteral("data"), 9 } },
    };
    writeFile(path,
        QJsonDocument(QJsonObject{ { QStringLiteral("guid"), aGuid() }, { QStringLiteral("subTests"), entries } })
            .toJson());
    QScopedPointer<SPUTest> test(SPUTest::fromFile(path));
    QVERIFY(test);
    QCOMPARE(test->subTests().size(), 15);
    QCOMPARE(test->subTest(2)->status(), 1);
    QCOMPARE(test->subTest(2)->variant(), 1);
    QCOMPARE(test->subTest(2)->data().toMap().value(QStringLiteral("a")).toInt(), 1);
    QCOMPARE(test->subTest(3)->status(), 2);
    QCOMPARE(test->subTest(5)->status(), 2);
    QCOMPARE(test->subTest(5)->data().toMap(), QVariantMap());
    for (int i : { 1, 4, 6, 15 }) {
        QCOMPARE(test->subTest(i)->status(), 0);
        QVERIFY(!test->subTest(i)->data().isValid());
    }
}

void TestTestRecord::readDataSurvivesSaveAndProtocol_data()
{
    QTest::addColumn<QByteArray>("json");
    const QJsonObject three{ { QStringLiteral("status"), QStringLiteral("partial") },
        { QStringLiteral("answers"),
            QJsonArray{ QStringLiteral("a \"b\" {c} [d], e"), QStringLiteral("dlouhá odpověď se \\ a \" uvnitř"), 7,
                2.5, true, QJsonValue() } },
        { QStringLiteral("timers"),
            QJsonObject{ { QStringLiteral("t1"),
                QJsonObject{ { QStringLiteral("value"), 40 }, { QStringLiteral("startTime"), QString() } } } } } };
    const QJsonObject record{ { QStringLiteral("guid"), aGuid() },
        { QStringLiteral("subTests"),
            QJsonArray{ QJsonObject{ { QStringLiteral("index"), 3 }, { QStringLiteral("status"), 0 },
                            { QStringLiteral("data"), three } },
                QJsonObject{ { QStringLiteral("index"), 4 }, { QStringLiteral("status"), 2 } },
                QJsonObject{ { QStringLiteral("index"), 5 }, { QStringLiteral("status"), 1 },
                    { QStringLiteral("data"), QJsonObject() } } } } };
    QTest::newRow("as the program writes it") << QJsonDocument(record).toJson();
    QTest::newRow("compact") << QJsonDocument(record).toJson(QJsonDocument::Compact);
    QByteArray edited = QJsonDocument(record).toJson();
    edited.replace("\n", "\r\n").replace("    ", "\t");
    QTest::newRow("edited by hand") << edited;
    // A layout the cut does not follow: the record is read all the same,
    // with the parser's choice of the duplicated member (the last; the first
    // is a number, as the toolkit's parser loses a replaced object).
    QByteArray twice = QJsonDocument(record).toJson(QJsonDocument::Compact);
    QVERIFY(twice.contains("[{\"data\":{"));
    twice.replace("[{\"data\":{", "[{\"data\":0,\"data\":{");
    QTest::newRow("data member twice") << twice;
}

void TestTestRecord::readDataSurvivesSaveAndProtocol()
{
    QFETCH(QByteArray, json);
    QTemporaryDir folder;
    const QString path = folder.filePath(aGuid() + QStringLiteral("/test.json"));
    writeFile(path, json);
    const QJsonDocument written = QJsonDocument::fromJson(json);
    QVERIFY(!written.isNull());
    QMap<int, QJsonObject> stored;
    for (const QJsonValue& entry : written.object().value(QStringLiteral("subTests")).toArray())
        stored.insert(entry.toObject().value(QStringLiteral("index")).toInt(),
            entry.toObject().value(QStringLiteral("data")).toObject());

    QScopedPointer<SPUTest> test(SPUTest::fromFile(path));
    QVERIFY(test);
    QCOMPARE(test->subTest(3)->status(), 1);
    QCOMPARE(test->subTest(4)->status(), 2);
    QCOMPARE(test->subTest(5)->status(), 1);
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
        QCOMPARE(test->subTest(it.key())->data(), QVariant(it.value().toVariantMap()));
        QCOMPARE(test->subTest(it.key())->toJson().value(QStringLiteral("data")).toObject(), it.value());
    }
    QVERIFY(!test->subTest(6)->data().isValid());

    // Subtests read from the file carry their data into the protocol; the
    // others do not appear there.
    QScopedPointer<QJsonDocument> protocol(test->toProtocolJson());
    const QJsonObject subtestData = protocol->object().value(QStringLiteral("subtestData")).toObject();
    QCOMPARE(subtestData.keys(), (QStringList{ QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5") }));
    QCOMPARE(subtestData.value(QStringLiteral("3")).toObject(), stored.value(3));
    QCOMPARE(subtestData.value(QStringLiteral("4")).toObject(), QJsonObject());

    // Saved and read again, nothing changes.
    QVERIFY(test->save(folder.path()));
    QScopedPointer<SPUTest> again(SPUTest::fromFile(path));
    QVERIFY(again);
    for (int i = 1; i <= 15; ++i) {
        QCOMPARE(again->subTest(i)->status(), test->subTest(i)->status());
        QCOMPARE(again->subTest(i)->data().toMap(), test->subTest(i)->data().toMap());
    }
    const QJsonArray entries = readJson(path).value(QStringLiteral("subTests")).toArray();
    QCOMPARE(entries.size(), 15);
    QCOMPARE(entries.at(2).toObject().value(QStringLiteral("data")).toObject(), stored.value(3));
}

void TestTestRecord::stopTimersOfReadData()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("test.json"));
    const QString ninetySecondsAgo = currentDateTimeWithOffset().addSecs(-90).toString(Qt::ISODate);
    auto timer = [](int value, const QString& start) {
        return QJsonObject{ { QStringLiteral("value"), value }, { QStringLiteral("startTime"), start } };
    };
    const QJsonArray entries{ QJsonObject{ { QStringLiteral("index"), 2 },
                                  { QStringLiteral("data"),
                                      QJsonObject{ { QStringLiteral("status"), QStringLiteral("partial") },
                                          { QStringLiteral("timers"),
                                              QJsonObject{ { QStringLiteral("t1"), timer(5, ninetySecondsAgo) },
                                                  { QStringLiteral("t2"), timer(33, QString()) } } } } } },
        QJsonObject{ { QStringLiteral("index"), 7 }, { QStringLiteral("status"), 2 },
            { QStringLiteral("data"), QJsonObject{ { QStringLiteral("x"), 1 } } } } };
    writeFile(path,
        QJsonDocument(QJsonObject{ { QStringLiteral("guid"), aGuid() }, { QStringLiteral("subTests"), entries } })
            .toJson());
    QScopedPointer<SPUTest> test(SPUTest::fromFile(path));
    QVERIFY(test);
    test->stopSubtestTimers();
    const QVariantMap timers = test->subTest(2)->data().toMap().value(QStringLiteral("timers")).toMap();
    const QVariantMap t1 = timers.value(QStringLiteral("t1")).toMap();
    QVERIFY2(qAbs(t1.value(QStringLiteral("value")).toInt() - 90) <= 1,
        qPrintable(t1.value(QStringLiteral("value")).toString()));
    QCOMPARE(t1.value(QStringLiteral("startTime")).toString(), QString());
    QCOMPARE(timers.value(QStringLiteral("t2")).toMap().value(QStringLiteral("value")).toInt(), 33);
    QCOMPARE(test->subTest(2)->status(), 1);
    QCOMPARE(test->subTest(7)->status(), 2);
    QCOMPARE(test->subTest(7)->data().toMap().value(QStringLiteral("x")).toInt(), 1);
    // The finalised timer is what gets written.
    QVERIFY(test->save(folder.path()));
    const QJsonObject saved = readJson(folder.filePath(aGuid() + QStringLiteral("/test.json")))
                                  .value(QStringLiteral("subTests"))
                                  .toArray()
                                  .at(1)
                                  .toObject()
                                  .value(QStringLiteral("data"))
                                  .toObject();
    QCOMPARE(saved.value(QStringLiteral("timers"))
                 .toObject()
                 .value(QStringLiteral("t1"))
                 .toObject()
                 .value(QStringLiteral("startTime")),
        QJsonValue(QString()));
}

void TestTestRecord::setBirthDateTakesOnlyValidText()
{
    SPUTest test(m_probator, nullptr);
    test.setBirthDate(QStringLiteral("nonsense"));
    QVERIFY(!test.hasBirthDate());
    test.setBirthDate(QDate(2010, 1, 31).toString(Qt::TextDate));
    QCOMPARE(test.birthDate(), QDate(2010, 1, 31));
    test.setBirthDate(QString());
    QCOMPARE(test.birthDate(), QDate(2010, 1, 31));
}

void TestTestRecord::stopSubtestTimers()
{
    SPUTest test(m_probator, nullptr);
    const QString ninetySecondsAgo = currentDateTimeWithOffset().addSecs(-90).toString(Qt::ISODate);
    test.subTest(1)->setData(QVariantMap{ { QStringLiteral("status"), QStringLiteral("partial") },
        { QStringLiteral("timers"),
            QVariantMap{
                { QStringLiteral("t1"),
                    QVariantMap{ { QStringLiteral("value"), 5 }, { QStringLiteral("startTime"), ninetySecondsAgo } } },
                { QStringLiteral("t2"),
                    QVariantMap{ { QStringLiteral("value"), 33 }, { QStringLiteral("startTime"), QString() } } } } },
        { QStringLiteral("answers"), QVariantList{ 1 } } });
    test.subTest(2)->setData(QVariantMap{ { QStringLiteral("status"), QStringLiteral("complete") } });
    test.subTest(2)->setStatus(0); // the data's status is derived again
    test.stopSubtestTimers();

    const QVariantMap timers = test.subTest(1)->data().toMap().value(QStringLiteral("timers")).toMap();
    const QVariantMap t1 = timers.value(QStringLiteral("t1")).toMap();
    QVERIFY2(qAbs(t1.value(QStringLiteral("value")).toInt() - 90) <= 1,
        qPrintable(t1.value(QStringLiteral("value")).toString()));
    QCOMPARE(t1.value(QStringLiteral("startTime")).toString(), QString());
    QCOMPARE(timers.value(QStringLiteral("t2")).toMap().value(QStringLiteral("value")).toInt(), 33);
    QCOMPARE(test.subTest(1)->data().toMap().value(QStringLiteral("answers")).toList().size(), 1);
    QCOMPARE(test.subTest(1)->status(), 1);
    QCOMPARE(test.subTest(2)->status(), 2);
    QVERIFY(!test.subTest(3)->data().isValid());
}

void TestTestRecord::unparseableStartTimeKeepsTheValue_data()
{
    QTest::addColumn<QVariant>("startTime");
    QTest::newRow("words") << QVariant(QStringLiteral("včera ráno"));
    QTest::newRow("half a date") << QVariant(QStringLiteral("2026-13-40T25:61"));
    QTest::newRow("a number") << QVariant(1234);
}

void TestTestRecord::unparseableStartTimeKeepsTheValue()
{
    QFETCH(QVariant, startTime);
    SPUTest test(m_probator, nullptr);
    test.subTest(4)->setData(QVariantMap{ { QStringLiteral("timers"),
        QVariantMap{ { QStringLiteral("t"),
            QVariantMap{ { QStringLiteral("value"), 125 }, { QStringLiteral("startTime"), startTime } } } } } });
    test.stopSubtestTimers();
    const QVariantMap timer
        = test.subTest(4)->data().toMap().value(QStringLiteral("timers")).toMap().value(QStringLiteral("t")).toMap();
    QCOMPARE(timer.value(QStringLiteral("value")).toInt(), 125);
    // The timer is stopped all the same.
    QCOMPARE(timer.value(QStringLiteral("startTime")).toString(), QString());
}

void TestTestRecord::subtestVariantDefaultsToTheTests_data()
{
    QTest::addColumn<int>("testVariant");
    QTest::addColumn<QJsonValue>("entryVariant");
    QTest::addColumn<int>("expected");
    QTest::newRow("repeated test, entry without variant") << 1 << QJsonValue(QJsonValue::Undefined) << 1;
    QTest::newRow("repeated test, variant null") << 1 << QJsonValue(QJsonValue::Null) << 1;
    QTest::newRow("repeated test, entry says basic") << 1 << QJsonValue(0) << 0;
    QTest::newRow("basic test, entry without variant") << 0 << QJsonValue(QJsonValue::Undefined) << 0;
    QTest::newRow("basic test, entry says repeated") << 0 << QJsonValue(1) << 1;
}

void TestTestRecord::subtestVariantDefaultsToTheTests()
{
    QFETCH(int, testVariant);
    QFETCH(QJsonValue, entryVariant);
    QFETCH(int, expected);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("test.json"));
    QJsonObject entry{ { QStringLiteral("index"), 3 }, { QStringLiteral("status"), 1 } };
    if (!entryVariant.isUndefined())
        entry.insert(QStringLiteral("variant"), entryVariant);
    writeFile(path,
        QJsonDocument(QJsonObject{ { QStringLiteral("guid"), aGuid() }, { QStringLiteral("variant"), testVariant },
                          { QStringLiteral("subTests"), QJsonArray{ entry } } })
            .toJson());
    QScopedPointer<SPUTest> test(SPUTest::fromFile(path));
    QVERIFY(test);
    QCOMPARE(test->subTest(3)->variant(), expected);
    // Subtests without an entry follow the test.
    QCOMPARE(test->subTest(7)->variant(), testVariant);
}

void TestTestRecord::setJsonValueAtPath_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("top level") << QByteArray("{\"a\":1}") << "b" << QByteArray("{\"a\":1,\"b\":42}");
    QTest::newRow("replace") << QByteArray("{\"a\":1}") << "a" << QByteArray("{\"a\":42}");
    QTest::newRow("nested existing") << QByteArray("{\"t\":{\"x\":{\"v\":1,\"s\":\"q\"}}}") << "t.x.v"
                                     << QByteArray("{\"t\":{\"x\":{\"s\":\"q\",\"v\":42}}}");
    QTest::newRow("creates objects") << QByteArray("{}") << "t.x.v" << QByteArray("{\"t\":{\"x\":{\"v\":42}}}");
    QTest::newRow("replaces a non-object") << QByteArray("{\"t\":[1,2]}") << "t.v" << QByteArray("{\"t\":{\"v\":42}}");
}

void TestTestRecord::setJsonValueAtPath()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, path);
    QFETCH(QByteArray, after);
    QJsonObject object = QJsonDocument::fromJson(before).object();
    SPUTest::setJsonValueAtPath(object, path, QJsonValue(42));
    QCOMPARE(QJsonDocument(object).toJson(QJsonDocument::Compact), after);
}

void TestTestRecord::protocolJson()
{
    SPUTest test(m_probator, nullptr);
    test.setName(QStringLiteral("Eliška"));
    test.setBirthDate(QDate(2012, 5, 1).toString(Qt::TextDate));
    test.setNote(QStringLiteral("pozn."));
    test.setStatus(SPUTest::ToCheck);
    test.subTest(4)->setData(QVariantMap{ { QStringLiteral("status"), QStringLiteral("complete") } });

    QScopedPointer<QJsonDocument> open(test.toProtocolJson());
    QJsonObject json = open->object();
    QCOMPARE(json.keys(),
        (QStringList{ QStringLiteral("dataVersion"), QStringLiteral("dateClosed"), QStringLiteral("dateCreated"),
            QStringLiteral("guid"), QStringLiteral("note"), QStringLiteral("proband"), QStringLiteral("probator"),
            QStringLiteral("subtestData"), QStringLiteral("trial"), QStringLiteral("variant") }));
    QVERIFY(json.value(QStringLiteral("dateClosed")).isNull());
    QCOMPARE(json.value(QStringLiteral("dataVersion")).toString(), QStringLiteral("1.8.3"));
    QCOMPARE(json.value(QStringLiteral("dateCreated")).toString(), test.dateCreated().toString(Qt::ISODate));
    QCOMPARE(json.value(QStringLiteral("probator")).toObject(),
        (QJsonObject{
            { QStringLiteral("guid"), m_probator->guid() }, { QStringLiteral("name"), m_probator->name() } }));
    const QJsonObject proband = json.value(QStringLiteral("proband")).toObject();
    QCOMPARE(proband.value(QStringLiteral("name")).toString(), QStringLiteral("Eliška"));
    QCOMPARE(proband.value(QStringLiteral("birthDate")).toString(), QStringLiteral("2012-05-01"));
    QCOMPARE(json.value(QStringLiteral("subtestData")).toObject().keys(), QStringList{ QStringLiteral("4") });
    QVERIFY(test.dateClosed().isNull());

    // Closing stamps the date once per run.
    test.setStatus(SPUTest::Finished);
    QScopedPointer<QJsonDocument> closed(test.toProtocolJson());
    const QString stamp = closed->object().value(QStringLiteral("dateClosed")).toString();
    const QDateTime closedAt = QDateTime::fromString(stamp, Qt::ISODate);
    QVERIFY(closedAt.isValid());
    QVERIFY(qAbs(closedAt.secsTo(QDateTime::currentDateTime())) < 5);
    QVERIFY2(stamp.endsWith(QStringLiteral("+01:00")) || stamp.endsWith(QStringLiteral("+02:00")), qPrintable(stamp));
    QTest::qWait(1100);
    test.setStatus(SPUTest::Archived);
    QScopedPointer<QJsonDocument> again(test.toProtocolJson());
    QCOMPARE(again->object().value(QStringLiteral("dateClosed")).toString(), stamp);

    // Without an examiner the examiner object is empty.
    SPUTest read;
    QScopedPointer<QJsonDocument> anonymous(read.toProtocolJson());
    QVERIFY(anonymous->object().value(QStringLiteral("probator")).toObject().isEmpty());
    QCOMPARE(anonymous->object().value(QStringLiteral("dataVersion")).toString(), QStringLiteral("Windows/1.8.3"));
}

void TestTestRecord::protocolJsonWords_data()
{
    QTest::addColumn<int>("sex");
    QTest::addColumn<int>("spu");
    QTest::addColumn<int>("variant");
    QTest::addColumn<QString>("sexWord");
    QTest::addColumn<QString>("spuWord");
    QTest::addColumn<QString>("variantWord");
    QTest::newRow("male yes first") << 0 << 0 << 0 << "male"
                                    << "yes"
                                    << "first";
    QTest::newRow("female no repeated") << 1 << 1 << 1 << "female"
                                        << "no"
                                        << "repeated";
    QTest::newRow("unknowns") << 2 << 2 << 0 << "unknown"
                              << "unknown"
                              << "first";
    QTest::newRow("out of range") << 3 << -1 << 2 << ""
                                  << ""
                                  << "";
}

void TestTestRecord::protocolJsonWords()
{
    QFETCH(int, sex);
    QFETCH(int, spu);
    QFETCH(int, variant);
    QFETCH(QString, sexWord);
    QFETCH(QString, spuWord);
    QFETCH(QString, variantWord);
    SPUTest test(m_probator, nullptr);
    test.setSex(sex);
    test.setSpu(spu);
    test.setVariant(variant);
    QScopedPointer<QJsonDocument> doc(test.toProtocolJson());
    const QJsonObject json = doc->object();
    const QJsonObject proband = json.value(QStringLiteral("proband")).toObject();
    QCOMPARE(proband.contains(QStringLiteral("sex")), !sexWord.isEmpty());
    QCOMPARE(proband.value(QStringLiteral("sex")).toString(), sexWord);
    QCOMPARE(proband.contains(QStringLiteral("spu")), !spuWord.isEmpty());
    QCOMPARE(proband.value(QStringLiteral("spu")).toString(), spuWord);
    QCOMPARE(json.contains(QStringLiteral("variant")), !variantWord.isEmpty());
    QCOMPARE(json.value(QStringLiteral("variant")).toString(), variantWord);
    QVERIFY(!proband.contains(QStringLiteral("birthDate")));
}

void TestTestRecord::pathsAndUrls()
{
    SPUTest test(m_probator, nullptr);
    const QString folder = spuApp->testsPath() + QLatin1Char('/') + test.guid();
    QCOMPARE(test.protocolPath(false), folder + QStringLiteral("/protocol.pdf"));
    QCOMPARE(test.protocolPath(true), folder + QStringLiteral("/annonymized.pdf"));
    QCOMPARE(test.protocolUrl(true), QUrl::fromLocalFile(folder + QStringLiteral("/annonymized.pdf")));
    QCOMPARE(test.recordingUrl(9), QUrl::fromLocalFile(folder + QStringLiteral("/9.wav")));
    QCOMPARE(test.recordingUrl(12), QUrl::fromLocalFile(folder + QStringLiteral("/12.wav")));
    QCOMPARE(test.menuPagePath(), spuApp->subtestsPath() + QStringLiteral("/main/00a-main.html"));
    test.setVariant(1);
    QCOMPARE(test.menuPagePath(), spuApp->subtestsPath() + QStringLiteral("/main/00b-main.html"));
    QVERIFY(!test.hasProtocol());
    writeFile(test.protocolPath(false), "%PDF-1.4");
    QVERIFY(test.hasProtocol());
}

void TestTestRecord::saveRefusesUnsafeTargets()
{
    QTemporaryDir tests;
    QTemporaryDir outside;
    // A record read from a file whose GUID is not canonical never writes.
    writeFile(tests.filePath(QStringLiteral("x/test.json")), "{\"guid\": \"../../escape\"}");
    QScopedPointer<SPUTest> hostile(SPUTest::fromFile(tests.filePath(QStringLiteral("x/test.json"))));
    QVERIFY(hostile);
    QVERIFY(!hostile->save(tests.path()));
    QVERIFY(!QFile::exists(tests.path() + QStringLiteral("/../../escape/test.json")));

    // A link in place of the test's folder is not followed.
    writeFile(tests.filePath(QStringLiteral("y/test.json")),
        QJsonDocument(QJsonObject{ { QStringLiteral("guid"), aGuid() } }).toJson());
    QScopedPointer<SPUTest> linked(SPUTest::fromFile(tests.filePath(QStringLiteral("y/test.json"))));
    QVERIFY(QFile::link(outside.path(), tests.filePath(aGuid())));
    QVERIFY(!linked->save(tests.path()));
    QVERIFY(QDir(outside.path()).isEmpty());
}

void TestTestRecord::interruptedSaveKeepsThePreviousFile()
{
    QTemporaryDir tests;
    SPUTest test(m_probator, nullptr);
    test.setName(QStringLiteral("Původní"));
    QVERIFY(test.save(tests.path()));
    const QString path = tests.path() + QLatin1Char('/') + test.guid() + QStringLiteral("/test.json");
    QFile original(path);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    original.close();

    // Enough data that the write runs into a file size limit, as on a full disk.
    test.setName(QStringLiteral("Nový"));
    test.setNote(QString(20000, QLatin1Char('x')));
    struct rlimit saved;
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved_ok = test.save(tests.path());
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(!saved_ok);
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(original.readAll(), before);
    // No half-written temporary file is left beside it.
    QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList{ QStringLiteral("test.json") });
    QScopedPointer<SPUTest> back(SPUTest::fromFile(path));
    QCOMPARE(back->name(), QStringLiteral("Původní"));
}

KORVAN_TEST_MAIN(TestTestRecord)
#include "tst_testrecord.moc"
