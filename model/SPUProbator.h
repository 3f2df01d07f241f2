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
        // A profile file exists but cannot be read or is not a sound profile;
        // it is never replaced by a new one.
        UnreadableProfile,
        // The password library failed (for want of memory, say): the
        // password was neither accepted nor refused.
        CryptoFailure,
        // A new profile could not be written, so its password would be lost.
        SaveFailed,
    };
    Q_ENUM(SignInResult)

    enum class ProfileState { Missing, Readable, Unreadable };
    Q_ENUM(ProfileState)

    explicit SPUProbator(QObject* parent = nullptr);

    QString name() const;
    QString guid() const;
    QDateTime dateCreated() const;
    QDateTime lastLogin() const;
    bool hasPassword() const;

    // Reads a profile file; none when it is missing, unreadable or not JSON.
    static SPUProbator* fromFile(const QString& path);

    // Writes the profile file below `probatorsFolder` (atomically); on
    // failure `error`, when given, gets the reason.
    bool save(const QString& probatorsFolder, QString* error = nullptr) const;

    // Finds or creates the profile for the user name entered on the sign-in
    // screen and records the sign-in. The first sign-in of a name sets its
    // password; later ones must give the same password. Returns none when the
    // password is empty or wrong, in which case no file is changed.
    // A stored hash whose cost settings lie above the program's limits is
    // refused, and one made with other settings than the program's is made
    // again at the program's cost after the password was verified.
    static SPUProbator* signIn(
        const QString& userName, const QString& password, SignInResult* result = nullptr, QString* error = nullptr);

    // What the sign-in screen tells the examiner about a refused sign-in;
    // `detail` is the reason of a failed save.
    static QString refusalText(SignInResult result, const QString& userName, const QString& detail = QString());

    // Whether a readable profile exists for this entered user name.
    static bool profileExists(const QString& userName);
    static ProfileState profileState(const QString& userName);

    // Whether a stored password hash is one the program verifies: Argon2 in
    // the library's text form with costs no higher than the limits below.
    static bool isAcceptableHash(const QByteArray& hash);
    static constexpr int maxHashMemoryKiB = 128 * 1024;
    static constexpr int maxHashPasses = 4;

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
    enum class Verification { Accepted, Refused, Failed };
    bool setPassword(const QString& password);
    Verification verifyPassword(const QString& password) const;
    bool needsRehash() const;
    static SPUProbator* readProfile(const QString& path, ProfileState* state);

    QString m_name;
    QString m_guid;
    QDateTime m_dateCreated;
    QDateTime m_lastLogin;
    QByteArray m_passwordHash;
};
