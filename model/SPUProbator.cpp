#include "SPUProbator.h"

#include "SPUApplication.h"
#include "SPUDataFiles.h"
#include "SPUUtilities.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUuid>

#include <sodium.h>

namespace {

// Namespace of the examiner GUIDs. Changing it would orphan every profile
// and test already stored.
const QUuid examinerNamespace(QStringLiteral("{5c0b7e2a-91d4-4f3e-8a6b-2f17c9e4d3a1}"));

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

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

bool SPUProbator::hasPassword() const
{
    return !m_passwordHash.isEmpty();
}

SPUProbator* SPUProbator::fromFile(const QString& path)
{
    QJsonDocument doc;
    if (!SPUDataFiles::readJsonFile(path, &doc))
        return nullptr;
    const QJsonObject object = doc.object();
    auto* probator = new SPUProbator();
    probator->m_guid = object.value(QStringLiteral("guid")).toString();
    probator->m_name = object.value(QStringLiteral("name")).toString();
    probator->m_lastLogin = QDateTime::fromString(object.value(QStringLiteral("lastLogin")).toString(), Qt::TextDate);
    probator->m_dateCreated
        = QDateTime::fromString(object.value(QStringLiteral("dateCreated")).toString(), Qt::TextDate);
    probator->m_passwordHash = object.value(QStringLiteral("passwordHash")).toString().toLatin1();
    return probator;
}

bool SPUProbator::save(const QString& probatorsFolder) const
{
    if (!isExaminerGuid(m_guid))
        return false;
    QJsonObject object;
    object.insert(QStringLiteral("guid"), m_guid);
    object.insert(QStringLiteral("name"), m_name);
    object.insert(QStringLiteral("dateCreated"), m_dateCreated.toString(Qt::TextDate));
    object.insert(QStringLiteral("lastLogin"), m_lastLogin.toString(Qt::TextDate));
    if (!m_passwordHash.isEmpty())
        // With its size: the array form would end the text at a NUL byte.
        object.insert(
            QStringLiteral("passwordHash"), QString::fromLatin1(m_passwordHash.constData(), m_passwordHash.size()));
    if (!SPUDataFiles::makePrivatePath(probatorsFolder + QLatin1Char('/') + m_guid))
        return false;
    return SPUDataFiles::writeFileAtomically(profilePath(probatorsFolder, m_guid), QJsonDocument(object).toJson());
}

SPUProbator* SPUProbator::signIn(const QString& userName, const QString& password, SignInResult* result)
{
    auto answer = [result](SignInResult r) {
        if (result)
            *result = r;
    };
    const QString name = normalizeName(userName.trimmed());
    if (name.isEmpty()) {
        answer(SignInResult::EmptyName);
        return nullptr;
    }
    if (password.isEmpty()) {
        answer(SignInResult::EmptyPassword);
        return nullptr;
    }
    const QString guid = examinerGuid(examinerKey(userName));
    const QString folder = probatorsFolder();
    SPUProbator* probator = fromFile(profilePath(folder, guid));
    SignInResult outcome = SignInResult::SignedIn;
    if (probator) {
        if (probator->hasPassword()) {
            if (!probator->verifyPassword(password)) {
                delete probator;
                answer(SignInResult::WrongPassword);
                return nullptr;
            }
        } else if (!probator->setPassword(password)) {
            delete probator;
            answer(SignInResult::WrongPassword);
            return nullptr;
        }
        probator->m_lastLogin = currentDateTimeWithOffset();
        probator->m_name = name;
        // A damaged file may have lost its GUID; the file's place decides.
        probator->m_guid = guid;
    } else {
        probator = new SPUProbator();
        probator->m_guid = guid;
        probator->m_name = name;
        probator->m_dateCreated = currentDateTimeWithOffset();
        probator->m_lastLogin = probator->m_dateCreated;
        if (!probator->setPassword(password)) {
            delete probator;
            answer(SignInResult::WrongPassword);
            return nullptr;
        }
        outcome = SignInResult::Created;
    }
    probator->save(folder);
    answer(outcome);
    return probator;
}

bool SPUProbator::profileExists(const QString& userName)
{
    const QString guid = examinerGuid(examinerKey(userName));
    SPUProbator* probator = fromFile(profilePath(probatorsFolder(), guid));
    const bool exists = probator != nullptr;
    delete probator;
    return exists;
}

QString SPUProbator::examinerKey(const QString& userName)
{
    return removeDiacritics(normalizeName(userName.trimmed()).toUpper());
}

QString SPUProbator::examinerGuid(const QString& key)
{
    return QUuid::createUuidV5(examinerNamespace, key.toUtf8()).toString(QUuid::WithoutBraces).toLower();
}

bool SPUProbator::isExaminerGuid(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    return pattern.match(text).hasMatch();
}

QString SPUProbator::profilePath(const QString& probatorsFolder, const QString& guid)
{
    return probatorsFolder + QLatin1Char('/') + guid + QStringLiteral("/probator.json");
}

bool SPUProbator::setPassword(const QString& password)
{
    if (password.isEmpty() || !sodiumReady())
        return false;
    const QByteArray utf8 = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        return false;
    m_passwordHash = QByteArray(hash);
    sodium_memzero(hash, sizeof hash);
    return true;
}

bool SPUProbator::verifyPassword(const QString& password) const
{
    if (password.isEmpty() || m_passwordHash.isEmpty() || !sodiumReady())
        return false;
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(
               m_passwordHash.constData(), utf8.constData(), static_cast<unsigned long long>(utf8.size()))
        == 0;
}
