#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

// An examiner's profile: the normalised user name, the examiner GUID derived
// from it, when the profile was made and when the examiner last signed in.
// It is stored as "probator.json" in a folder named by the GUID below the
// probators folder. The profile also keeps a salted Argon2id hash of the
// examiner's password ("passwordHash"); the password itself is never stored.
class SPUProbator : public QObject
{
    Q_OBJECT

public:
    enum class SignInResult {
        SignedIn, // an existing profile, password verified (or set for the first time)
        Created, // a new profile with this password
        WrongPassword,
        EmptyPassword,
        EmptyName,
    };
    Q_ENUM(SignInResult)

    explicit SPUProbator(QObject* parent = nullptr);

    QString name() const;
    QString guid() const;
    QDateTime dateCreated() const;
    QDateTime lastLogin() const;
    bool hasPassword() const;

    // Reads a profile file; none when it is missing, unreadable or not JSON.
    static SPUProbator* fromFile(const QString& path);

    // Writes the profile file below `probatorsFolder` (atomically).
    bool save(const QString& probatorsFolder) const;

    // Finds or creates the profile for the user name entered on the sign-in
    // screen and records the sign-in. The first sign-in of a name sets its
    // password; later ones must give the same password. Returns none when the
    // password is empty or wrong, in which case no file is changed.
    static SPUProbator* signIn(const QString& userName, const QString& password, SignInResult* result = nullptr);

    // Whether a readable profile exists for this entered user name.
    static bool profileExists(const QString& userName);

    // The examiner key of an entered user name: normalised, upper case,
    // folded to plain letters.
    static QString examinerKey(const QString& userName);

    // The examiner GUID of an examiner key: a name-based (version 5) UUID of
    // the key's UTF-8 bytes in the fixed namespace below, lower case, without
    // braces. The same key gives the same GUID on every installation.
    static QString examinerGuid(const QString& key);

    // Whether `text` has the form of an examiner GUID.
    static bool isExaminerGuid(const QString& text);

    static QString profilePath(const QString& probatorsFolder, const QString& guid);

private:
    bool setPassword(const QString& password);
    bool verifyPassword(const QString& password) const;

    QString m_name;
    QString m_guid;
    QDateTime m_dateCreated;
    QDateTime m_lastLogin;
    QByteArray m_passwordHash;
};
