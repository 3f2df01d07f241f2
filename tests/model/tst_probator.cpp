/*
 * Runs examiner sign-in against real profile files and checks both the reported result and what is
 * left on disk. A profile's place follows from the examiner's name: examinerKey() gives the key,
 * examinerGuid() turns it into the folder name and profilePath() into the file, so a test can
 * plant a file exactly where signIn() will look. Most tests sign in once or write a profile by
 * hand, sign in again and compare the file before and after. The last ones follow the current
 * examiner through spuApp into the settings. Folder, settings and spuApp are shared by the tests,
 * which therefore depend on init() to empty them.
 */
#include "KorvanTestMain.h"
#include "SPUApplication.h"
#include "SPUProbator.h"
#include "SPUTestManager.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>

#include <sodium.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Serves both to read what sign-in wrote and to plant a file before sign-in, so the file need not
// exist.
QString profileFile(const QString& guid)
{
    return SPUProbator::profilePath(spuApp->probatorsPath(), guid);
}

// A missing file and a folder both give an empty array, the same as an empty file. A link is
// followed to its target.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces earlier content but makes no folders, so the parent must exist. The file is closed on
// return, and the bytes can then be read through its path.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The object is made at the first call and stays owned by this function. The sync at each call
// brings in changes that another QSettings object has written to the same store.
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
    void unreadableProfileIsRefused_data();
    void unreadableProfileIsRefused();
    void datesAreIsoAndOldFormsAreRead_data();
    void datesAreIsoAndOldFormsAreRead();
    void weakHashIsMadeAgainAfterSignIn();
    void libraryFailureIsNotAWrongPassword();
    void leftoversOfInterruptedSavesAreRemoved();
    void newProfileThatCannotBeSavedIsRefused();
    void fromFileDefaults();
    void setProbatorRemembersThePreviousExaminer();
    void lastProbatorNameDropsUnusableSettings_data();
    void lastProbatorNameDropsUnusableSettings();

private:
    void writeProfile(const QString& guid, const QJsonObject& object);
};

// Runs before each data row as well as before each plain test, so rows do not meet each other's
// profiles.
void TestProbator::init()
{
    // Signing out comes first because it may write the leaving examiner's guid to the settings,
    // which are then cleared.
    spuApp->setProbator(nullptr);
    QDir(spuApp->probatorsPath()).removeRecursively();
    settings()->clear();
    settings()->sync();
}

void TestProbator::examinerGuidIsStableAndLowerCase()
{
    // examinerGuid() is given the key form here, capitals without accents. A name as typed goes
    // through examinerKey() first, as the tests below do.
    const QString guid = SPUProbator::examinerGuid(QStringLiteral("JAN NOVAK"));
    QVERIFY(SPUProbator::isExaminerGuid(guid));
    // Profiles and tests are found by this value on every installation: it
    // must never change from one build to the next. (Checked against an
    // independent UUID version 5 implementation.)
    QCOMPARE(guid, QStringLiteral("b44ee014-d312-565c-90b1-b1830de6007b"));
    QVERIFY(SPUProbator::examinerGuid(QStringLiteral("EVA MALA")) != guid);
    // Exactly one spelling is accepted, lower case without braces, because the value becomes a
    // folder name below the probators folder.
    QVERIFY(!SPUProbator::isExaminerGuid(guid.toUpper()));
    QVERIFY(!SPUProbator::isExaminerGuid(QStringLiteral("{") + guid + QStringLiteral("}")));
    QVERIFY(!SPUProbator::isExaminerGuid(QStringLiteral("../../etc/passwd")));
}

void TestProbator::spellingsOfOneNameAreOneExaminer_data()
{
    // The stored name is trimmed and its words get a capital first letter, while the remaining
    // letters stay as typed: "jan NOVÁK" becomes "Jan NOVÁK".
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
    // The guid comes from the key, which ignores letter case, accents and outer spaces, so each
    // entry leads to the profile made by the first sign-in.
    QCOMPARE(again->guid(), first->guid());
    // The latest spelling replaces the earlier one: after "JAN NOVAK" the profile no longer says
    // "Jan Novák". The file is read again below to show that the change was saved.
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
    // Asked in another spelling than the one used to sign in, so the lookup has to go through the
    // key.
    QVERIFY(SPUProbator::profileExists(QStringLiteral("EVA MALA")));

    const QByteArray bytes = readAll(profileFile(probator->guid()));
    // Looks for the part of the password before its first accented letter, so the check does not
    // depend on how that letter would be encoded.
    QVERIFY(!bytes.contains("tajn"));
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    // keys() returns the names sorted, so the expected list is alphabetical whatever the order in
    // the file. An additional field would fail here.
    QCOMPARE(object.keys(),
        (QStringList{ QStringLiteral("dateCreated"), QStringLiteral("guid"), QStringLiteral("lastLogin"),
            QStringLiteral("name"), QStringLiteral("passwordHash") }));
    QCOMPARE(object.value(QStringLiteral("guid")).toString(), probator->guid());
    QCOMPARE(object.value(QStringLiteral("name")).toString(), QStringLiteral("Eva Malá"));
    QCOMPARE(object.value(QStringLiteral("dateCreated")), object.value(QStringLiteral("lastLogin")));
    // ISO 8601 with the offset, whatever the locale.
    const QString created = object.value(QStringLiteral("dateCreated")).toString();
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(Z|[+-]\\d\\d:\\d\\d)$"))
                 .match(created)
                 .hasMatch(),
        qPrintable(created));
    // Compared in whole seconds because the stored form has no fraction, while the object in
    // memory may carry one.
    QCOMPARE(
        QDateTime::fromString(created, Qt::ISODate).toSecsSinceEpoch(), probator->dateCreated().toSecsSinceEpoch());
    QVERIFY(object.value(QStringLiteral("passwordHash")).toString().startsWith(QStringLiteral("$argon2id$")));
    // Indented, as the toolkit's writer writes by default.
    QVERIFY(bytes.contains("\n    \"guid\""));
    // The mask takes in Qt's permission bits for group and others, so the file may be open to its
    // owner alone.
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
    // The second object's date was read from a text without fractions, so both are compared in
    // whole seconds.
    QCOMPARE(again->dateCreated().toString(Qt::TextDate), first->dateCreated().toString(Qt::TextDate));
    QVERIFY(again->lastLogin() > first->lastLogin());
}

void TestProbator::wrongOrEmptyPasswordChangesNothing_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("password");
    // The enumeration travels as an int, which spares it the meta-type declaration that a column
    // of its own type would need.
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

    // Starts at a value that no row expects, so a refusal that left the result untouched would
    // fail the comparison.
    SPUProbator::SignInResult result = SPUProbator::SignInResult::SignedIn;
    QScopedPointer<SPUProbator> refused(SPUProbator::signIn(entry, password, &result));
    QVERIFY(!refused);
    QCOMPARE(int(result), expected);
    // Equal bytes also mean that lastLogin was not moved by the refused attempt.
    QCOMPARE(readAll(profileFile(owner->guid())), before);
    QCOMPARE(QDir(spuApp->probatorsPath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);

    // A new name with an empty password makes no profile either.
    QVERIFY(!SPUProbator::signIn(QStringLiteral("Nový Jméno"), QString()));
    QVERIFY(!SPUProbator::profileExists(QStringLiteral("Nový Jméno")));
}

void TestProbator::profileWithoutPasswordGetsOneAtNextSignIn()
{
    // The same steps from name to guid as in sign-in, so that signIn() finds the file written
    // here.
    const QString guid = SPUProbator::examinerGuid(SPUProbator::examinerKey(QStringLiteral("Karel Starý")));
    QVERIFY(QDir().mkpath(spuApp->probatorsPath() + QLatin1Char('/') + guid));
    QFile file(profileFile(guid));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The object has no passwordHash, which marks a profile whose password is still to be chosen.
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
    // The stored text names no offset and is therefore read as local time, 8:00 on the machine
    // that runs the test.
    QCOMPARE(probator->dateCreated(), QDateTime(QDate(2014, 3, 3), QTime(8, 0)));
    // The password given at this sign-in becomes the profile's own. The two sign-ins that follow
    // show that it was saved and not just held in memory.
    QVERIFY(probator->hasPassword());
    // From now on the password is checked.
    QVERIFY(!SPUProbator::signIn(QStringLiteral("Karel Starý"), QStringLiteral("jiné")));
    QScopedPointer<SPUProbator> again(SPUProbator::signIn(QStringLiteral("Karel Starý"), QStringLiteral("nové")));
    QVERIFY(again);
}

// Writes past signIn() and its checks, so a test can store contents that sign-in would not
// produce. A check that fails in here returns from this helper with the test marked as failed.
void TestProbator::writeProfile(const QString& guid, const QJsonObject& object)
{
    QVERIFY(QDir().mkpath(spuApp->probatorsPath() + QLatin1Char('/') + guid));
    QFile file(profileFile(guid));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(object).toJson());
}

void TestProbator::unreadableProfileIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("truncated") << QStringLiteral("truncated");
    QTest::newRow("emptied by a full disk") << QStringLiteral("empty");
    QTest::newRow("an array") << QStringLiteral("array");
    QTest::newRow("another examiner's profile") << QStringLiteral("other guid");
    QTest::newRow("a folder in its place") << QStringLiteral("folder");
    QTest::newRow("a link in its place") << QStringLiteral("link");
    QTest::newRow("hash costing 1 GiB") << QStringLiteral("costly hash");
    QTest::newRow("hash of another kind") << QStringLiteral("foreign hash");
}

void TestProbator::unreadableProfileIsRefused()
{
    QFETCH(QString, kind);
    const QString entry = QStringLiteral("Lída Malá");
    const QString guid = SPUProbator::examinerGuid(SPUProbator::examinerKey(entry));
    const QString path = profileFile(guid);
    // Lives to the end of the test, because the link made below needs its target to exist during
    // sign-in.
    QTemporaryDir outside;
    // Acceptable as it stands, since a profile without a password may be signed in to. The cases
    // that start from it change one thing each, so the refusal can be traced to that one thing.
    const QJsonObject sound{ { QStringLiteral("guid"), guid }, { QStringLiteral("name"), entry } };
    auto withHash = [&sound](const QString& hash) {
        QJsonObject object = sound;
        object.insert(QStringLiteral("passwordHash"), hash);
        return object;
    };
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    if (kind == QLatin1String("truncated")) {
        QVERIFY(writeBytes(path, "{\"guid\": \"trunc"));
    } else if (kind == QLatin1String("empty")) {
        QVERIFY(writeBytes(path, QByteArray()));
    } else if (kind == QLatin1String("array")) {
        QVERIFY(writeBytes(path, "[1, 2]"));
    } else if (kind == QLatin1String("other guid")) {
        QJsonObject object = sound;
        // The guid is well formed but belongs to another name, so the mismatch with the folder is
        // what has to be noticed.
        object.insert(QStringLiteral("guid"), SPUProbator::examinerGuid(QStringLiteral("NEKDO JINY")));
        writeProfile(guid, object);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == QLatin1String("link")) {
        // The target holds a profile that would be accepted in its proper place, so the refusal
        // comes from the link itself.
        QVERIFY(writeBytes(outside.filePath(QStringLiteral("p.json")), QJsonDocument(sound).toJson()));
        QVERIFY(QFile::link(outside.filePath(QStringLiteral("p.json")), path));
    } else if (kind == QLatin1String("costly hash")) {
        // The m parameter counts KiB: 1048576 KiB are 1 GiB. profileState() is given no password,
        // so the hash has to be judged by its text, before that memory is spent.
        writeProfile(guid,
            withHash(QStringLiteral("$argon2id$v=19$m=1048576,t=4,p=1$c2FsdHNhbHRzYWx0c2FsdA$"
                                    "aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGhhc2g")));
    } else {
        writeProfile(guid, withHash(QStringLiteral("$2y$10$abcdefghijklmnopqrstuuWxyzABCDEFGHIJKLMNOPQRSTUVWXYZ012")));
    }
    const QByteArray before = readAll(path);
    QCOMPARE(SPUProbator::profileState(entry), SPUProbator::ProfileState::Unreadable);
    // An unreadable profile answers false here just like an absent one. A caller that must not
    // take the name for a free one has to ask profileState().
    QVERIFY(!SPUProbator::profileExists(entry));

    SPUProbator::SignInResult result = SPUProbator::SignInResult::SignedIn;
    QScopedPointer<SPUProbator> probator(SPUProbator::signIn(entry, QStringLiteral("nové heslo"), &result));
    QVERIFY(!probator);
    QCOMPARE(result, SPUProbator::SignInResult::UnreadableProfile);
    // Never replaced by a new profile.
    QCOMPARE(readAll(path), before);
    // Saving by renaming a new file over the path would turn the link into a plain file even with
    // equal contents, so the kind of entry is checked too.
    QCOMPARE(QFileInfo(path).isSymLink(), kind == QLatin1String("link"));
    QVERIFY(SPUProbator::refusalText(result, entry).contains(QStringLiteral("Lída Malá")));
}

void TestProbator::datesAreIsoAndOldFormsAreRead_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QDateTime>("expected");
    // The offset is fixed at 3600 seconds, one hour east of UTC, so the expected instant does not
    // depend on the time zone of the machine.
    const QDateTime winter(QDate(2026, 12, 18), QTime(20, 30, 5), Qt::OffsetFromUTC, 3600);
    QTest::newRow("ISO with offset") << QStringLiteral("2026-12-18T20:30:05+01:00") << winter;
    QTest::newRow("text form written under a Czech locale")
        << QStringLiteral("pá pro 18 20:30:05 2026 GMT+0100") << winter;
    QTest::newRow("text form written under an English locale")
        << QStringLiteral("Fri Dec 18 20:30:05 2026 GMT+0100") << winter;
    QTest::newRow("Czech text form, summer") << QStringLiteral("st čvc 15 08:00:00 2026 GMT+0200")
                                             << QDateTime(QDate(2026, 7, 15), QTime(8, 0), Qt::OffsetFromUTC, 7200);
    QTest::newRow("text form without offset")
        << QStringLiteral("Mon Mar 3 08:00:00 2014") << QDateTime(QDate(2014, 3, 3), QTime(8, 0), Qt::LocalTime);
}

void TestProbator::datesAreIsoAndOldFormsAreRead()
{
    QFETCH(QString, stored);
    QFETCH(QDateTime, expected);
    const QString entry = QStringLiteral("Olga Stará");
    // A real sign-in supplies a complete profile with a valid hash. Just the date is exchanged
    // below, and the second sign-in can use the same password.
    QScopedPointer<SPUProbator> first(SPUProbator::signIn(entry, QStringLiteral("heslo")));
    QVERIFY(first);
    QJsonObject object = QJsonDocument::fromJson(readAll(profileFile(first->guid()))).object();
    object.insert(QStringLiteral("dateCreated"), stored);
    writeProfile(first->guid(), object);

    QScopedPointer<SPUProbator> read(SPUProbator::fromFile(profileFile(first->guid())));
    QVERIFY(read);
    QCOMPARE(read->dateCreated(), expected);
    // Dates compare as instants, so 20:30:05+01:00 would equal 19:30:05Z. The offset needs a check
    // of its own.
    QCOMPARE(read->dateCreated().offsetFromUtc(), expected.offsetFromUtc());
    // The next save keeps it, in ISO form, in whatever locale it runs.
    QScopedPointer<SPUProbator> again(SPUProbator::signIn(entry, QStringLiteral("heslo")));
    QVERIFY(again);
    const QString written = QJsonDocument::fromJson(readAll(profileFile(first->guid())))
                                .object()
                                .value(QStringLiteral("dateCreated"))
                                .toString();
    QCOMPARE(QDateTime::fromString(written, Qt::ISODate), expected);
}

void TestProbator::weakHashIsMadeAgainAfterSignIn()
{
    const QString entry = QStringLiteral("Vít Slabý");
    const QString guid = SPUProbator::examinerGuid(SPUProbator::examinerKey(entry));
    // sodium_init() returns 0 the first time and 1 when the library is already initialised; a
    // negative value means failure.
    QVERIFY(sodium_init() >= 0);
    char weak[crypto_pwhash_STRBYTES];
    const QByteArray password = QStringLiteral("správné").toUtf8();
    // One pass over 8192 bytes, the lowest memory setting. The hash records it in KiB, hence
    // "m=8,t=1" in the text.
    QCOMPARE(
        crypto_pwhash_str(weak, password.constData(), static_cast<unsigned long long>(password.size()), 1, 8192), 0);
    QVERIFY(QByteArray(weak).contains("m=8,t=1"));
    writeProfile(guid,
        QJsonObject{ { QStringLiteral("guid"), guid }, { QStringLiteral("name"), entry },
            { QStringLiteral("passwordHash"), QString::fromLatin1(weak) } });

    // A wrong password changes nothing.
    QVERIFY(!SPUProbator::signIn(entry, QStringLiteral("jiné")));
    QVERIFY(readAll(profileFile(guid)).contains("m=8,t=1"));

    // A hash can be made again only while the plain password is at hand, which is the case once a
    // sign-in has succeeded.
    QScopedPointer<SPUProbator> probator(SPUProbator::signIn(entry, QStringLiteral("správné")));
    QVERIFY(probator);
    const QString hash
        = QJsonDocument::fromJson(readAll(profileFile(guid))).object().value(QStringLiteral("passwordHash")).toString();
    QVERIFY2(!hash.contains(QStringLiteral("m=8,t=1")), qPrintable(hash));
    // Returns 0 when the hash was made with exactly these limits, 1 when they differ and -1 when
    // the text is not a valid hash.
    QCOMPARE(crypto_pwhash_str_needs_rehash(
                 hash.toLatin1().constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE),
        0);
    // Shows that the new hash was made from the same password and that the profile still opens.
    QScopedPointer<SPUProbator> again(SPUProbator::signIn(entry, QStringLiteral("správné")));
    QVERIFY(again);
}

void TestProbator::libraryFailureIsNotAWrongPassword()
{
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer reserves a huge range of addresses for its own records, far more than the
    // limit set below would leave.
    QSKIP("the address space limit cannot be lowered under AddressSanitizer");
#else
    const QString entry = QStringLiteral("Pavla Paměť");
    QScopedPointer<SPUProbator> owner(SPUProbator::signIn(entry, QStringLiteral("heslo")));
    QVERIFY(owner);
    const QByteArray before = readAll(profileFile(owner->guid()));
    // Leave too little address space for the hash's 64 MiB.
    QFile statm(QStringLiteral("/proc/self/statm"));
    QVERIFY(statm.open(QIODevice::ReadOnly));
    // The first field of statm is the size of the process's address space, counted in pages.
    const qint64 pages = statm.readAll().split(' ').value(0).toLongLong();
    QVERIFY(pages > 0);
    struct rlimit saved;
    QCOMPARE(getrlimit(RLIMIT_AS, &saved), 0);
    struct rlimit tight = saved;
    // Present size plus 24 MiB: enough for small allocations, too little for the 64 MiB block.
    // With 200 MiB in use the limit becomes 224 MiB. Only the soft limit is lowered, so the
    // process may raise it again.
    tight.rlim_cur = rlim_t(pages * sysconf(_SC_PAGESIZE) + qint64(24) * 1024 * 1024);
    QCOMPARE(setrlimit(RLIMIT_AS, &tight), 0);
    SPUProbator::SignInResult result = SPUProbator::SignInResult::SignedIn;
    // Kept in a plain pointer and checked later, because a failing QVERIFY returns at once and
    // would leave the tight limit in force for the tests that follow.
    SPUProbator* probator = SPUProbator::signIn(entry, QStringLiteral("heslo"), &result);
    setrlimit(RLIMIT_AS, &saved);
    QVERIFY(!probator);
    QCOMPARE(result, SPUProbator::SignInResult::CryptoFailure);
    // The examiner must be able to tell this from a mistyped password, so the two texts have to
    // differ.
    QVERIFY(SPUProbator::refusalText(result, entry)
        != SPUProbator::refusalText(SPUProbator::SignInResult::WrongPassword, entry));
    QCOMPARE(readAll(profileFile(owner->guid())), before);
#endif
}

void TestProbator::leftoversOfInterruptedSavesAreRemoved()
{
    const QString entry = QStringLiteral("Tomáš Přerušený");
    QScopedPointer<SPUProbator> first(SPUProbator::signIn(entry, QStringLiteral("heslo")));
    QVERIFY(first);
    const QString folder = QFileInfo(profileFile(first->guid())).path();
    // The name has the form of QSaveFile's temporary files, the target's name followed by a dot
    // and six characters. The content breaks off as in an interrupted write.
    QVERIFY(writeBytes(folder + QStringLiteral("/probator.json.Xy12Ab"), "{\"name\": \"Tomáš Přerušený\""));
    QScopedPointer<SPUProbator> again(SPUProbator::signIn(entry, QStringLiteral("heslo")));
    QVERIFY(again);
    // Hidden files are listed as well, so the profile has to be the only file left in the folder.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{ QStringLiteral("probator.json") });
}

void TestProbator::newProfileThatCannotBeSavedIsRefused()
{
    // A file stands where the probators folder should be.
    QDir(spuApp->probatorsPath()).removeRecursively();
    QVERIFY(writeBytes(spuApp->probatorsPath(), "x"));
    SPUProbator::SignInResult result = SPUProbator::SignInResult::SignedIn;
    QString reason;
    QScopedPointer<SPUProbator> probator(
        SPUProbator::signIn(QStringLiteral("Nela Nová"), QStringLiteral("heslo"), &result, &reason));
    // Removed before the checks, since a failing one returns at once and the file would then block
    // the probators folder for later tests.
    QFile::remove(spuApp->probatorsPath());
    QVERIFY(!probator);
    QCOMPARE(result, SPUProbator::SignInResult::SaveFailed);
    QVERIFY(!reason.isEmpty());
    // The reason reported by the failed save has to reach the text shown to the examiner.
    QVERIFY(SPUProbator::refusalText(result, QStringLiteral("Nela Nová"), reason).contains(reason));
}

void TestProbator::fromFileDefaults()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("probator.json"));
    // Nothing has been written at this path yet: a missing file gives null, not an empty profile.
    QVERIFY(!SPUProbator::fromFile(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A number as guid and a word as date do not make reading fail. Such fields come back empty or
    // invalid, as do the missing ones, so callers of fromFile() have to check what they use.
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
    // Not put in a QScopedPointer as elsewhere, because the object is handed over to spuApp below.
    SPUProbator* first = SPUProbator::signIn(QStringLiteral("Alena První"), QStringLiteral("1"));
    QVERIFY(first);
    const QString firstGuid = first->guid();
    spuApp->setProbator(first);
    QCOMPARE(spuApp->probator(), first);
    // Nothing was held before: nothing written yet.
    QVERIFY(!settings()->contains(QStringLiteral("Probator")));

    SPUProbator* second = SPUProbator::signIn(QStringLiteral("Bohdan Druhý"), QStringLiteral("2"));
    QVERIFY(second);
    // The settings receive the examiner who leaves, not the one who arrives, so the first guid is
    // expected although the second examiner is now signed in.
    spuApp->setProbator(second);
    QCOMPARE(settings()->value(QStringLiteral("Probator")).toString(), firstGuid);

    spuApp->setProbator(nullptr);
    QCOMPARE(spuApp->probator(), nullptr);
    settings()->sync();
    QCOMPARE(
        settings()->value(QStringLiteral("Probator")).toString(), second->examinerGuid(QStringLiteral("BOHDAN DRUHY")));
    // The settings hold just the guid. The name comes from that examiner's profile, which must
    // therefore still be there.
    QCOMPARE(SPUApplication::lastProbatorName(), QStringLiteral("Bohdan Druhý"));

    // Signing out again keeps the last examiner.
    spuApp->setProbator(nullptr);
    QCOMPARE(SPUApplication::lastProbatorName(), QStringLiteral("Bohdan Druhý"));
}

void TestProbator::lastProbatorNameDropsUnusableSettings_data()
{
    // The first value has the right form but no profile behind it, while the other two fail on
    // form: a path, and the same guid in capitals.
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
    // The call is more than a query: it also removes the entry it cannot use, which the check
    // after the next sync confirms.
    QCOMPARE(SPUApplication::lastProbatorName(), QString());
    settings()->sync();
    QVERIFY(!settings()->contains(QStringLiteral("Probator")));
}

KORVAN_TEST_MAIN(TestProbator)
#include "tst_probator.moc"
