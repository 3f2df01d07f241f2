/*
 * Signs users in against one JSON profile each, stored in a folder whose name is a GUID computed
 * from the user name. signIn drives the rest: it turns the name into a key and the key into a
 * GUID, reads the profile through readProfile, then checks the password against the stored Argon2
 * hash or creates a new profile, and saves the result. Reading separates a missing profile from an
 * unreadable one, since only a missing one may be created. Hash settings read from disk are
 * checked against limits before any hashing is done with them.
 */
#include "SPUProbator.h"

#include "SPUApplication.h"
#include "SPUDataFiles.h"
#include "SPUUtilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QUuid>

#include <sodium.h>

namespace {

// Namespace of the examiner GUIDs. Changing it would orphan every profile
// and test already stored.
const QUuid examinerNamespace(QStringLiteral("{5c0b7e2a-91d4-4f3e-8a6b-2f17c9e4d3a1}"));

// Runs sodium_init once, on first use, and remembers the answer for the life of the process. The
// library returns 0 on success, 1 when it was already initialised and -1 on failure, hence the
// test for >= 0.
bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Profile dates are written in ISO 8601 with their offset. Older profiles hold
// the toolkit's text form, whose day and month names follow the locale they
// were written under; those are read in any of the locales the program meets.
QDateTime readTextDate(const QString& text)
{
    // The expected order is weekday, month, day, time, year and an optional zone, as in "Tue Mar 5
    // 14:07:09 2024 GMT+0100". The weekday is skipped without a check.
    const QStringList parts = text.simplified().split(QLatin1Char(' '));
    if (parts.size() < 5)
        return QDateTime();
    // The list is built on the first call, with the system locale tried first; the first locale
    // that knows the month name decides.
    static const QList<QLocale> locales{ QLocale::system(), QLocale::c(), QLocale(QLocale::Czech),
        QLocale(QLocale::Slovak), QLocale(QLocale::English), QLocale(QLocale::German) };
    int month = 0;
    for (const QLocale& locale : locales) {
        // The test for month == 0 ends the loop at the first match, so a later month cannot
        // replace it.
        for (int m = 1; m <= 12 && month == 0; ++m) {
            if (parts.at(1).compare(locale.monthName(m, QLocale::ShortFormat), Qt::CaseInsensitive) == 0
                || parts.at(1).compare(locale.standaloneMonthName(m, QLocale::ShortFormat), Qt::CaseInsensitive) == 0)
                month = m;
        }
        if (month != 0)
            break;
    }
    // An unknown month leaves 0 here, and text that is not a number also turns into 0. Both make
    // the date invalid, which the check below catches.
    const QDate date(parts.at(4).toInt(), month, parts.at(2).toInt());
    QTime time = QTime::fromString(parts.at(3), QStringLiteral("HH:mm:ss"));
    // Second try for a time with milliseconds, such as 14:07:09.250.
    if (!time.isValid())
        time = QTime::fromString(parts.at(3), QStringLiteral("HH:mm:ss.zzz"));
    if (month == 0 || !date.isValid() || !time.isValid())
        return QDateTime();
    // Without a zone the time is taken as local time of this computer.
    if (parts.size() == 5)
        return QDateTime(date, time, Qt::LocalTime);
    // "GMT+0100" or "UTC"; anything else is no date of ours.
    static const QRegularExpression zone(QStringLiteral("^(?:GMT|UTC)(?:([+-])([0-9]{2})([0-9]{2}))?$"));
    const QRegularExpressionMatch match = zone.match(parts.at(5));
    if (!match.hasMatch())
        return QDateTime();
    // The offset is in seconds: +0130 gives (1 * 60 + 30) * 60 = 5400, and -0130 gives -5400. A
    // bare "GMT" or "UTC" has no sign group and stays at 0.
    int offset = 0;
    if (match.capturedLength(1) > 0) {
        offset = (match.captured(2).toInt() * 60 + match.captured(3).toInt()) * 60;
        if (match.captured(1) == QLatin1String("-"))
            offset = -offset;
    }
    return QDateTime(date, time, Qt::OffsetFromUTC, offset);
}

// Tries ISO 8601 first, then Qt's own text form, and the locale search last. Text that fits none
// of them gives an invalid date, which does not stop fromFile from loading the profile.
QDateTime readStoredDateTime(const QString& text)
{
    if (text.isEmpty())
        return QDateTime();
    const QDateTime iso = QDateTime::fromString(text, Qt::ISODate);
    if (iso.isValid())
        return iso;
    const QDateTime native = QDateTime::fromString(text, Qt::TextDate);
    if (native.isValid())
        return native;
    return readTextDate(text);
}

// A password hash in the library's text form, taken apart.
struct StoredHash
{
    // One of the crypto_pwhash_ALG_ values once parsed.
    int algorithm = 0;
    unsigned long long passes = 0;
    // Kept in KiB as in the "m=" field; crypto_pwhash wants bytes, so it is multiplied by 1024
    // where it is used.
    qint64 memoryKiB = 0;
    QByteArray salt;
    QByteArray hash;
};

// Returns an empty array when decoding fails; the size checks in parseStoredHash then refuse the
// hash.
QByteArray fromUnpaddedBase64(const QString& text)
{
    const QByteArray latin = text.toLatin1();
    // Decoded data is shorter than its Base64 text, so a buffer of the text's length is large
    // enough; 22 characters decode to 16 bytes. The surplus is cut off once the real length is
    // known.
    QByteArray bytes(latin.size(), Qt::Uninitialized);
    size_t length = 0;
    // With no characters to ignore and no end pointer given, the whole text has to be valid
    // Base64, or the call fails.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<size_t>(bytes.size()),
            latin.constData(), static_cast<size_t>(latin.size()), nullptr, &length, nullptr,
            sodium_base64_VARIANT_ORIGINAL_NO_PADDING)
        != 0)
        return QByteArray();
    bytes.truncate(static_cast<int>(length));
    return bytes;
}

// Accepts Argon2id and Argon2i of version 19 with one lane, a salt of the
// library's size and costs no higher than the program's limits: a profile
// edited to demand a gigabyte per attempt is refused before any work.
bool parseStoredHash(const QByteArray& text, StoredHash* parsed)
{
    // At most ten digits are accepted for the costs, so the numbers fit 64 bits even after the
    // memory is multiplied by 1024.
    static const QRegularExpression form(QStringLiteral("^\\$(argon2id|argon2i)\\$v=19\\$m=([0-9]{1,10}),t=([0-9]{1,10}"
                                                        "),p=([0-9]{1,3})\\$([A-Za-z0-9+/]+)\\$([A-Za-z0-9+/]+)$"));
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(text));
    if (!match.hasMatch() || match.captured(4) != QLatin1String("1"))
        return false;
    // The fields are filled before the limits are tested, so the contents of *parsed count only
    // when the function returns true.
    parsed->algorithm
        = match.captured(1) == QLatin1String("argon2id") ? crypto_pwhash_ALG_ARGON2ID13 : crypto_pwhash_ALG_ARGON2I13;
    parsed->memoryKiB = match.captured(2).toLongLong();
    parsed->passes = match.captured(3).toULongLong();
    parsed->salt = fromUnpaddedBase64(match.captured(5));
    parsed->hash = fromUnpaddedBase64(match.captured(6));
    // Argon2i needs at least three passes in libsodium, more than the general minimum, so the
    // lower bound depends on the algorithm.
    const unsigned long long minPasses
        = parsed->algorithm == crypto_pwhash_ALG_ARGON2I13 ? 3u : crypto_pwhash_OPSLIMIT_MIN;
    // The exact salt size matters because crypto_pwhash gets only a pointer to the salt and reads
    // crypto_pwhash_SALTBYTES from it; a shorter one would be read past its end. The bound on the
    // hash size also limits the buffer verifyPassword allocates. As an example of the units,
    // m=65536 means 67108864 bytes.
    return parsed->memoryKiB * 1024 >= qint64(crypto_pwhash_MEMLIMIT_MIN)
        && parsed->memoryKiB <= SPUProbator::maxHashMemoryKiB && parsed->passes >= minPasses
        && parsed->passes <= unsigned(SPUProbator::maxHashPasses) && parsed->salt.size() == crypto_pwhash_SALTBYTES
        && parsed->hash.size() >= int(crypto_pwhash_BYTES_MIN) && parsed->hash.size() <= 1024;
}

// Without an application object the folder is placed below the general data folder.
QString probatorsFolder()
{
    if (SPUApplication* app = SPUApplication::instance())
        return app->probatorsPath();
    return dataFolderPath() + QStringLiteral("/probators");
}

} // namespace

SPUProbator::SPUProbator(QObject* parent)
    : QObject(parent)
{
}

QString SPUProbator::name() const
{
    return m_name;
}

QString SPUProbator::guid() const
{
    return m_guid;
}

QDateTime SPUProbator::dateCreated() const
{
    return m_dateCreated;
}

QDateTime SPUProbator::lastLogin() const
{
    return m_lastLogin;
}

// Tells only that some hash text is present, not that it can be verified.
bool SPUProbator::hasPassword() const
{
    return !m_passwordHash.isEmpty();
}

// Copies the fields without judging them; a missing key becomes an empty string or an invalid
// date. The checks on GUID and hash are in readProfile. The new object has no parent, so the
// caller owns it.
SPUProbator* SPUProbator::fromFile(const QString& path)
{
    QJsonDocument doc;
    if (!SPUDataFiles::readJsonFile(path, &doc))
        return nullptr;
    const QJsonObject object = doc.object();
    auto* probator = new SPUProbator();
    probator->m_guid = object.value(QStringLiteral("guid")).toString();
    probator->m_name = object.value(QStringLiteral("name")).toString();
    probator->m_lastLogin = readStoredDateTime(object.value(QStringLiteral("lastLogin")).toString());
    probator->m_dateCreated = readStoredDateTime(object.value(QStringLiteral("dateCreated")).toString());
    probator->m_passwordHash = object.value(QStringLiteral("passwordHash")).toString().toLatin1();
    return probator;
}

// Returns an object, owned by the caller, only together with Readable; the other states come with
// null. `state` is written without a null check and must point to a variable.
SPUProbator* SPUProbator::readProfile(const QString& path, ProfileState* state)
{
    const QFileInfo info(path);
    // exists() follows links, so a link whose target is gone looks absent. The isSymLink test
    // makes it Unreadable instead of Missing, and signIn then does not create a profile in its
    // place.
    if (!info.exists() && !info.isSymLink()) {
        *state = ProfileState::Missing;
        return nullptr;
    }
    *state = ProfileState::Unreadable;
    // A profile is a plain file of our own writing; a link is never followed.
    if (info.isSymLink() || !info.isFile())
        return nullptr;
    // This first read only confirms that the file holds a JSON object. fromFile alone would turn
    // an array into a profile with empty fields.
    QJsonDocument doc;
    if (!SPUDataFiles::readJsonFile(path, &doc) || !doc.isObject())
        return nullptr;
    SPUProbator* probator = fromFile(path);
    // The file must be the profile its place names, with a hash (when it
    // has one) that the program is willing to verify.
    const QString expected = info.dir().dirName();
    // The folder name has to equal the stored GUID, so a profile copied into another user's folder
    // is refused.
    if (!probator || probator->m_guid != expected
        || (!probator->m_passwordHash.isEmpty() && !isAcceptableHash(probator->m_passwordHash))) {
        delete probator;
        return nullptr;
    }
    *state = ProfileState::Readable;
    return probator;
}

bool SPUProbator::save(const QString& probatorsFolder, QString* error) const
{
    // Checked before anything is written, because the GUID becomes part of the path: the pattern
    // lets no slash or ".." through.
    if (!isExaminerGuid(m_guid)) {
        if (error)
            *error = tr("Profil nemá platný identifikátor.");
        return false;
    }
    QJsonObject object;
    object.insert(QStringLiteral("guid"), m_guid);
    object.insert(QStringLiteral("name"), m_name);
    object.insert(QStringLiteral("dateCreated"), m_dateCreated.toString(Qt::ISODate));
    object.insert(QStringLiteral("lastLogin"), m_lastLogin.toString(Qt::ISODate));
    // The key is left out when there is no hash, and fromFile reads that back as a profile without
    // a password.
    if (!m_passwordHash.isEmpty())
        // With its size: the array form would end the text at a NUL byte.
        object.insert(
            QStringLiteral("passwordHash"), QString::fromLatin1(m_passwordHash.constData(), m_passwordHash.size()));
    const QString folder = probatorsFolder + QLatin1Char('/') + m_guid;
    if (QFileInfo(folder).isSymLink() || !SPUDataFiles::makePrivatePath(folder)) {
        if (error)
            *error = tr("Složku profilu %1 nelze vytvořit.").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    return SPUDataFiles::writeFileAtomically(
        profilePath(probatorsFolder, m_guid), QJsonDocument(object).toJson(), error);
}

// Returns a profile the caller owns, or null with the reason in `result`. `result` and `error` may
// both be null; `error` is filled only when a new profile cannot be saved.
SPUProbator* SPUProbator::signIn(const QString& userName, const QString& password, SignInResult* result, QString* error)
{
    auto answer = [result](SignInResult r) {
        if (result)
            *result = r;
    };
    // Common way out for refusals: frees the profile, if there is one, and reports the reason, so
    // no early return leaks the object.
    auto refuse = [&answer](SPUProbator* probator, SignInResult r) -> SPUProbator* {
        delete probator;
        answer(r);
        return nullptr;
    };
    const QString name = normalizeName(userName.trimmed());
    if (name.isEmpty())
        return refuse(nullptr, SignInResult::EmptyName);
    if (password.isEmpty())
        return refuse(nullptr, SignInResult::EmptyPassword);
    if (!sodiumReady())
        return refuse(nullptr, SignInResult::CryptoFailure);
    // The folder depends on the name alone, so the profile is found without a list of users.
    const QString guid = examinerGuid(examinerKey(userName));
    const QString folder = probatorsFolder();
    // Interrupted saves leave their temporary files beside the profile.
    SPUDataFiles::removeLeftoverTemporaryFiles(folder + QLatin1Char('/') + guid, QStringLiteral("probator.json"));
    ProfileState state = ProfileState::Missing;
    SPUProbator* probator = readProfile(profilePath(folder, guid), &state);
    // Has to come before the test of `probator`, which is null for an unreadable profile too.
    // Otherwise the branch for new users would write a fresh profile over the damaged one.
    if (state == ProfileState::Unreadable)
        return refuse(nullptr, SignInResult::UnreadableProfile);
    SignInResult outcome = SignInResult::SignedIn;
    if (probator) {
        if (probator->hasPassword()) {
            // A library failure is kept apart from a wrong password, so the user is not told that
            // a correct password is wrong.
            switch (probator->verifyPassword(password)) {
            case Verification::Accepted:
                break;
            case Verification::Refused:
                return refuse(probator, SignInResult::WrongPassword);
            case Verification::Failed:
                return refuse(probator, SignInResult::CryptoFailure);
            }
            // A hash of other cost settings than the program's own is made
            // again now that the password is known to be right. Should that
            // fail, the verified old hash stays.
            if (probator->needsRehash()) {
                const QByteArray verified = probator->m_passwordHash;
                if (!probator->setPassword(password))
                    probator->m_passwordHash = verified;
            }
        } else if (!probator->setPassword(password)) {
            return refuse(probator, SignInResult::CryptoFailure);
        }
        probator->m_lastLogin = currentDateTimeWithOffset();
        // The spelling typed this time replaces the stored one; both lead to the same key, so the
        // GUID is unchanged.
        probator->m_name = name;
    } else {
        probator = new SPUProbator();
        probator->m_guid = guid;
        probator->m_name = name;
        probator->m_dateCreated = currentDateTimeWithOffset();
        // Copied rather than read from the clock again, so both dates of a new profile are
        // identical.
        probator->m_lastLogin = probator->m_dateCreated;
        if (!probator->setPassword(password))
            return refuse(probator, SignInResult::CryptoFailure);
        outcome = SignInResult::Created;
    }
    QString reason;
    if (!probator->save(folder, &reason)) {
        // An existing examiner works on (only the time of this sign-in is
        // not kept); a new profile that is not on disk would lose its
        // password, so it is refused.
        if (outcome == SignInResult::Created) {
            if (error)
                *error = reason;
            return refuse(probator, SignInResult::SaveFailed);
        }
    }
    answer(outcome);
    return probator;
}

// Gives an empty text for the two successful results. `detail` is used only for SaveFailed.
QString SPUProbator::refusalText(SignInResult result, const QString& userName, const QString& detail)
{
    switch (result) {
    case SignInResult::SignedIn:
    case SignInResult::Created:
        return QString();
    case SignInResult::EmptyName:
        return tr("Zadejte prosím uživatelské jméno.");
    case SignInResult::EmptyPassword:
        return tr("Zadejte prosím heslo.");
    case SignInResult::WrongPassword:
        return tr("Nesprávné jméno nebo heslo.");
    case SignInResult::UnreadableProfile:
        return tr("Profil uživatele %1 na tomto počítači existuje, ale nelze jej přečíst: soubor je poškozený "
                  "nebo nepřístupný.\n\nPřihlášení není možné a nový profil se nevytvoří. Obraťte se prosím "
                  "na správce počítače.")
            .arg(normalizeName(userName.trimmed()));
    case SignInResult::CryptoFailure:
        return tr("Heslo se nepodařilo ověřit, protože knihovna pro ověřování hesel ohlásila chybu (například "
                  "nedostatek paměti).\n\nZkuste se prosím přihlásit znovu; pokud potíže trvají, obraťte se "
                  "na správce počítače.");
    case SignInResult::SaveFailed:
        // The detail is appended rather than passed through arg(), so a percent sign in it, from a
        // path for instance, has no effect.
        return tr("Nový profil se nepodařilo uložit, a proto se nelze přihlásit.\n\n") + detail;
    }
    // Reached only by a value outside the listed results.
    return QString();
}

// False for an unreadable profile as well as a missing one; profileState tells the two apart.
bool SPUProbator::profileExists(const QString& userName)
{
    return profileState(userName) == ProfileState::Readable;
}

SPUProbator::ProfileState SPUProbator::profileState(const QString& userName)
{
    const QString guid = examinerGuid(examinerKey(userName));
    ProfileState state = ProfileState::Missing;
    // Only the state is wanted, so the profile is freed at once; deleting null is harmless.
    delete readProfile(profilePath(probatorsFolder(), guid), &state);
    return state;
}

// Checks form and cost limits only, without computing a hash, so it is cheap enough to run on each
// profile read.
bool SPUProbator::isAcceptableHash(const QByteArray& hash)
{
    StoredHash parsed;
    return parseStoredHash(hash, &parsed);
}

// Names that come out as the same key share one profile. Changing any step here changes the GUIDs
// computed from the keys, and existing profiles would no longer be found.
QString SPUProbator::examinerKey(const QString& userName)
{
    return removeDiacritics(normalizeName(userName.trimmed()).toUpper());
}

// A version 5 UUID is a hash of namespace and key, so the same key gives the same GUID on any
// computer. Braces are left off to match the form isExaminerGuid accepts.
QString SPUProbator::examinerGuid(const QString& key)
{
    return QUuid::createUuidV5(examinerNamespace, key.toUtf8()).toString(QUuid::WithoutBraces).toLower();
}

// Upper-case hex digits are refused, in line with the lower-case text from examinerGuid.
bool SPUProbator::isExaminerGuid(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    return pattern.match(text).hasMatch();
}

// readProfile compares the parent folder's name with the stored GUID, and signIn clears leftovers
// in that same folder, so a change of layout has to be made in all three places.
QString SPUProbator::profilePath(const QString& probatorsFolder, const QString& guid)
{
    return probatorsFolder + QLatin1Char('/') + guid + QStringLiteral("/probator.json");
}

// Replaces the stored hash only after hashing has succeeded; on false the old one is untouched.
bool SPUProbator::setPassword(const QString& password)
{
    if (password.isEmpty() || !sodiumReady())
        return false;
    const QByteArray utf8 = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    // The library picks a random salt and writes it with the cost settings into the text, so
    // nothing else has to be stored, and hashing the same password twice gives different texts.
    if (crypto_pwhash_str(hash, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        return false;
    m_passwordHash = QByteArray(hash);
    // sodium_memzero is used because a plain memset on a buffer that is not read again may be
    // optimised away.
    sodium_memzero(hash, sizeof hash);
    return true;
}

// Without a password or a stored hash the answer is Refused; a hash that cannot be parsed, or a
// library error, gives Failed.
SPUProbator::Verification SPUProbator::verifyPassword(const QString& password) const
{
    if (password.isEmpty() || m_passwordHash.isEmpty())
        return Verification::Refused;
    StoredHash stored;
    if (!sodiumReady() || !parseStoredHash(m_passwordHash, &stored))
        return Verification::Failed;
    // The hash is computed again from the stored settings and compared here:
    // the library's own check gives one answer for a wrong password and for
    // its own failure (for want of memory, say).
    const QByteArray utf8 = password.toUtf8();
    // Argon2 output depends on the requested length, so exactly as many bytes are computed as are
    // stored.
    QByteArray computed(stored.hash.size(), Qt::Uninitialized);
    if (crypto_pwhash(reinterpret_cast<unsigned char*>(computed.data()),
            static_cast<unsigned long long>(computed.size()), utf8.constData(),
            static_cast<unsigned long long>(utf8.size()),
            reinterpret_cast<const unsigned char*>(stored.salt.constData()), stored.passes,
            static_cast<size_t>(stored.memoryKiB) * 1024u, stored.algorithm)
        != 0)
        return Verification::Failed;
    // sodium_memcmp takes the same time wherever the first difference lies, unlike memcmp.
    const bool same
        = sodium_memcmp(computed.constData(), stored.hash.constData(), static_cast<size_t>(computed.size())) == 0;
    sodium_memzero(computed.data(), static_cast<size_t>(computed.size()));
    return same ? Verification::Accepted : Verification::Refused;
}

// Any non-zero answer counts as yes, including the -1 the library gives for text it cannot read.
// signIn asks only after the password was accepted, since a new hash needs the plain password.
bool SPUProbator::needsRehash() const
{
    return crypto_pwhash_str_needs_rehash(
               m_passwordHash.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0;
}
