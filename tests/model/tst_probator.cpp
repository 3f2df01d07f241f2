#include "KorvanTestMain.h"
#include "SPUApplication.h"
#include "SPUProbator.h"
#include "SPUTestManager.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

namespace {

QString profileFile(const QString& guid)
{
    return SPUProbator::profilePath(spuApp->probatorsPath(), guid);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QSettings* settings()
{
    static QSettings s(QSettings::UserScope, QStringLiteral("Velmora University"), QStringLiteral("Korvan"));
    s.sync();
    return &s;
}

} // namespace

class TestProbator : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void examinerGuidIsStableAndLowerCase();
    void spellingsOfOneNameAreOneExaminer_data();
    void spellingsOfOneNameAreOneExaminer();
    void firstSignInCreatesACompleteProfile();
    void returningExaminerKeepsCreationDate();
    void wrongOrEmptyPasswordChangesNothing_data();
    void wrongOrEmptyPasswordChangesNothing();
    void profileWithoutPasswordGetsOneAtNextSignIn();
    void damagedProfileIsReplaced();
    void fromFileDefaults();
    void setProbatorRemembersThePreviousExaminer();
    void lastProbatorNameDropsUnusableSettings_data();
    void lastProbatorNameDropsUnusableSettings();
};

void TestProbator::init()
{
    spuApp->setProbator(nullptr);
    QDir(spuApp->probatorsPath()).removeRecursively();
    settings()->clear();
    settings()->sync();
}

void TestProbator::examinerGuidIsStableAndLowerCase()
{
    const QString guid = SPUProbator::examinerGuid(QStringLiteral("JAN NOVAK"));
    QVERIFY(SPUProbator::isExaminerGuid(guid));
    // Profiles and tests are found by this value on every installation: it
    // must never change from one build to the next. (Checked against an
    // independent UUID version 5 implementation.)
    QCOMPARE(guid, QStringLiteral("b44ee014-d312-565c-90b1-b1830de6007b"));
    QVERIFY(SPUProbator::examinerGuid(QStringLiteral("EVA MALA")) != guid);
    QVERIFY(!SPUProbator::isExaminerGuid(guid.toUpper()));
    QVERIFY(!SPUProbator::isExaminerGuid(QStringLiteral("{") + guid + QStringLiteral("}")));
    QVERIFY(!SPUProbator::isExaminerGuid(QStringLiteral("../../etc/passwd")));
}

void TestProbator::spellingsOfOneNameAreOneExaminer_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("storedName");
    QTest::newRow("lower case") << QStringLiteral("jan novák") << QStringLiteral("Jan Novák");
    QTest::newRow("spaces around") << QStringLiteral("  Jan Novák \t") << QStringLiteral("Jan Novák");
    QTest::newRow("capitals without accents") << QStringLiteral("JAN NOVAK") << QStringLiteral("JAN NOVAK");
    QTest::newRow("mixed") << QStringLiteral("jan NOVÁK") << QStringLiteral("Jan NOVÁK");
}

void TestProbator::spellingsOfOneNameAreOneExaminer()
{
    QFETCH(QString, entry);
    QFETCH(QString, storedName);
    QScopedPointer<SPUProbator> first(SPUProbator::signIn(QStringLiteral("Jan Novák"), QStringLiteral("heslo")));
    QVERIFY(first);
    QScopedPointer<SPUProbator> again(SPUProbator::signIn(entry, QStringLiteral("heslo")));
    QVERIFY(again);
    QCOMPARE(again->guid(), first->guid());
    QCOMPARE(again->name(), storedName);
    QScopedPointer<SPUProbator> stored(SPUProbator::fromFile(profileFile(first->guid())));
    QVERIFY(stored);
    QCOMPARE(stored->name(), storedName);
    QCOMPARE(QDir(spuApp->probatorsPath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
}

void TestProbator::firstSignInCreatesACompleteProfile()
{
    SPUProbator::SignInResult result;
    QVERIFY(!SPUProbator::profileExists(QStringLiteral("Eva Malá")));
    QScopedPointer<SPUProbator> probator(
        SPUProbator::signIn(QStringLiteral("eva malá"), QStringLiteral("tajné heslo 1"), &result));
    QVERIFY(probator);
    QCOMPARE(result, SPUProbator::SignInResult::Created);
    QVERIFY(SPUProbator::profileExists(QStringLiteral("EVA MALA")));

    const QByteArray bytes = readAll(profileFile(probator->guid()));
    QVERIFY(!bytes.contains("tajn"));
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    QCOMPARE(object.keys(),
        (QStringList{ QStringLiteral("dateCreated"), QStringLiteral("guid"), QStringLiteral("lastLogin"),
            QStringLiteral("name"), QStringLiteral("passwordHash") }));
    QCOMPARE(object.value(QStringLiteral("guid")).toString(), probator->guid());
    QCOMPARE(object.value(QStringLiteral("name")).toString(), QStringLiteral("Eva Malá"));
    QCOMPARE(object.value(QStringLiteral("dateCreated")), object.value(QStringLiteral("lastLogin")));
    QVERIFY(QDateTime::fromString(object.value(QStringLiteral("dateCreated")).toString(), Qt::TextDate).isValid());
    QVERIFY(object.value(QStringLiteral("passwordHash")).toString().startsWith(QStringLiteral("$argon2id$")));
    // Indented, as the toolkit's writer writes by default.
    QVERIFY(bytes.contains("\n    \"guid\""));
    QCOMPARE(QFileInfo(profileFile(probator->guid())).permissions() & 0x0077, QFileDevice::Permissions());
}

void TestProbator::returningExaminerKeepsCreationDate()
{
    QScopedPointer<SPUProbator> first(SPUProbator::signIn(QStringLiteral("Petr Dvořák"), QStringLiteral("abc")));
    QVERIFY(first);
    QTest::qWait(1100); // the text date form has whole seconds
    SPUProbator::SignInResult result;
    QScopedPointer<SPUProbator> again(
        SPUProbator::signIn(QStringLiteral("petr dvořák"), QStringLiteral("abc"), &result));
    QVERIFY(again);
    QCOMPARE(result, SPUProbator::SignInResult::SignedIn);
    QCOMPARE(again->dateCreated().toString(Qt::TextDate), first->dateCreated().toString(Qt::TextDate));
    QVERIFY(again->lastLogin() > first->lastLogin());
}

void TestProbator::wrongOrEmptyPasswordChangesNothing_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("expected");
    QTest::newRow("wrong") << QStringLiteral("Jana Nová") << QStringLiteral("jiné")
                           << int(SPUProbator::SignInResult::WrongPassword);
    QTest::newRow("letter case matters") << QStringLiteral("jana nová") << QStringLiteral("SPRÁVNÉ")
                                         << int(SPUProbator::SignInResult::WrongPassword);
    QTest::newRow("empty") << QStringLiteral("Jana Nová") << QString() << int(SPUProbator::SignInResult::EmptyPassword);
    QTest::newRow("blank name") << QStringLiteral("   ") << QStringLiteral("správné")
                                << int(SPUProbator::SignInResult::EmptyName);
}

void TestProbator::wrongOrEmptyPasswordChangesNothing()
{
    QFETCH(QString, entry);
    QFETCH(QString, password);
    QFETCH(int, expected);
    QScopedPointer<SPUProbator> owner(SPUProbator::signIn(QStringLiteral("Jana Nová"), QStringLiteral("správné")));
    QVERIFY(owner);
    const QByteArray before = readAll(profileFile(owner->guid()));

    SPUProbator::SignInResult result = SPUProbator::SignInResult::SignedIn;
    QScopedPointer<SPUProbator> refused(SPUProbator::signIn(entry, password, &result));
    QVERIFY(!refused);
    QCOMPARE(int(result), expected);
    QCOMPARE(readAll(profileFile(owner->guid())), before);
    QCOMPARE(QDir(spuApp->probatorsPath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);

    // A new name with an empty password makes no profile either.
    QVERIFY(!SPUProbator::signIn(QStringLiteral("Nový Jméno"), QString()));
    QVERIFY(!SPUProbator::profileExists(QStringLiteral("Nový Jméno")));
}

void TestProbator::profileWithoutPasswordGetsOneAtNextSignIn()
{
    const QString guid = SPUProbator::examinerGuid(SPUProbator::examinerKey(QStringLiteral("Karel Starý")));
    QVERIFY(QDir().mkpath(spuApp->probatorsPath() + QLatin1Char('/') + guid));
    QFile file(profileFile(guid));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(
        QJsonObject{ { QStringLiteral("guid"), guid }, { QStringLiteral("name"), QStringLiteral("Karel Starý") },
            { QStringLiteral("dateCreated"), QStringLiteral("Mon Mar 3 08:00:00 2014") },
            { QStringLiteral("lastLogin"), QStringLiteral("Mon Mar 3 08:00:00 2014") } })
                   .toJson());
    file.close();

    SPUProbator::SignInResult result;
    QScopedPointer<SPUProbator> probator(
        SPUProbator::signIn(QStringLiteral("Karel Starý"), QStringLiteral("nové"), &result));
    QVERIFY(probator);
    QCOMPARE(result, SPUProbator::SignInResult::SignedIn);
    QCOMPARE(probator->dateCreated(), QDateTime(QDate(2014, 3, 3), QTime(8, 0)));
    QVERIFY(probator->hasPassword());
    // From now on the password is checked.
    QVERIFY(!SPUProbator::signIn(QStringLiteral("Karel Starý"), QStringLiteral("jiné")));
    QScopedPointer<SPUProbator> again(SPUProbator::signIn(QStringLiteral("Karel Starý"), QStringLiteral("nové")));
    QVERIFY(again);
}

void TestProbator::damagedProfileIsReplaced()
{
    const QString guid = SPUProbator::examinerGuid(SPUProbator::examinerKey(QStringLiteral("Lída")));
    QVERIFY(QDir().mkpath(spuApp->probatorsPath() + QLatin1Char('/') + guid));
    QFile file(profileFile(guid));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{\"guid\": \"trunc");
    file.close();
    QVERIFY(!SPUProbator::fromFile(profileFile(guid)));

    SPUProbator::SignInResult result;
    QScopedPointer<SPUProbator> probator(SPUProbator::signIn(QStringLiteral("lída"), QStringLiteral("x"), &result));
    QVERIFY(probator);
    QCOMPARE(result, SPUProbator::SignInResult::Created);
    QScopedPointer<SPUProbator> stored(SPUProbator::fromFile(profileFile(guid)));
    QVERIFY(stored);
    QCOMPARE(stored->guid(), guid);
}

void TestProbator::fromFileDefaults()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("probator.json"));
    QVERIFY(!SPUProbator::fromFile(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{\"guid\": 5, \"lastLogin\": \"yesterday\"}");
    file.close();
    QScopedPointer<SPUProbator> probator(SPUProbator::fromFile(path));
    QVERIFY(probator);
    QCOMPARE(probator->guid(), QString());
    QCOMPARE(probator->name(), QString());
    QVERIFY(!probator->lastLogin().isValid());
    QVERIFY(!probator->dateCreated().isValid());
    QVERIFY(!probator->hasPassword());
}

void TestProbator::setProbatorRemembersThePreviousExaminer()
{
    SPUProbator* first = SPUProbator::signIn(QStringLiteral("Alena První"), QStringLiteral("1"));
    QVERIFY(first);
    const QString firstGuid = first->guid();
    spuApp->setProbator(first);
    QCOMPARE(spuApp->probator(), first);
    // Nothing was held before: nothing written yet.
    QVERIFY(!settings()->contains(QStringLiteral("Probator")));

    SPUProbator* second = SPUProbator::signIn(QStringLiteral("Bohdan Druhý"), QStringLiteral("2"));
    QVERIFY(second);
    spuApp->setProbator(second);
    QCOMPARE(settings()->value(QStringLiteral("Probator")).toString(), firstGuid);

    spuApp->setProbator(nullptr);
    QCOMPARE(spuApp->probator(), nullptr);
    settings()->sync();
    QCOMPARE(
        settings()->value(QStringLiteral("Probator")).toString(), second->examinerGuid(QStringLiteral("BOHDAN DRUHY")));
    QCOMPARE(SPUApplication::lastProbatorName(), QStringLiteral("Bohdan Druhý"));

    // Signing out again keeps the last examiner.
    spuApp->setProbator(nullptr);
    QCOMPARE(SPUApplication::lastProbatorName(), QStringLiteral("Bohdan Druhý"));
}

void TestProbator::lastProbatorNameDropsUnusableSettings_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("no such profile") << QStringLiteral("0f0e0d0c-0b0a-5908-8706-050403020100");
    QTest::newRow("not a guid") << QStringLiteral("../../../etc");
    QTest::newRow("upper-case guid") << QStringLiteral("0F0E0D0C-0B0A-5908-8706-050403020100");
}

void TestProbator::lastProbatorNameDropsUnusableSettings()
{
    QFETCH(QString, value);
    settings()->setValue(QStringLiteral("Probator"), value);
    settings()->sync();
    QCOMPARE(SPUApplication::lastProbatorName(), QString());
    settings()->sync();
    QVERIFY(!settings()->contains(QStringLiteral("Probator")));
}

KORVAN_TEST_MAIN(TestProbator)
#include "tst_probator.moc"
