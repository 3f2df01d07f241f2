#pragma once

#include <QDate>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QWebView;
class SPUProbator;
class SPUSubTest;

// One administration of the test battery to one proband: who was tested,
// when, in which variant, how far the administration has come, and the
// records of its 15 subtests. Stored as "test.json" in a folder named by the
// test's GUID below the tests folder.
class SPUTest : public QObject
{
    Q_OBJECT

public:
    enum TestStatus { New = 0, Ongoing = 1, ToCheck = 2, Finished = 3, Archived = 4 };
    Q_ENUM(TestStatus)

    // A new record for `probator`, with a fresh GUID, created now.
    SPUTest(SPUProbator* probator, QObject* parent);
    // An empty record, filled by fromFile.
    SPUTest();

    static SPUTest* fromFile(const QString& path);
    bool save(const QString& testsFolder, QString* error = nullptr) const;

    // The test as the document that fills the protocol page and is sent as
    // "data.json". The first call while the test is closed stamps dateClosed.
    QJsonDocument* toProtocolJson();

    // Packs the closed test for upload into folder + "/" + GUID + ".zip"
    // (used as it is when it exists) and hands out that path.
    bool zip(const QString& folder, QString& packagePath);

    QString guid() const;
    QString name() const;
    void setName(const QString& name);
    // The name without diacritics, as the overview's search compares it;
    // made once per name.
    const QString& foldedName() const;
    QString note() const;
    void setNote(const QString& note);
    // A null date when no birth date was entered.
    QDate birthDate() const;
    bool hasBirthDate() const;
    // Takes the date as text in the toolkit's text date form; a text that is
    // not a valid date leaves the birth date as it was.
    void setBirthDate(const QString& text);
    // Takes the birth date back to "not entered".
    void clearBirthDate();
    int spu() const;
    void setSpu(int spu);
    int sex() const;
    void setSex(int sex);
    int variant() const;
    // Also sets the variant of every subtest.
    void setVariant(int variant);
    int status() const;
    void setStatus(int status);
    bool trial() const;
    void setTrial(bool trial);
    int selectedQuestionIndex() const;
    void setSelectedQuestionIndex(int index);
    QDateTime dateCreated() const;
    void setDateCreated(const QDateTime& dateCreated);
    QDateTime dateClosed() const;
    QString dataVersion() const;
    SPUProbator* probator() const;
    void setProbator(SPUProbator* probator);
    QString probatorGUID() const;

    QList<SPUSubTest*> subTests() const;
    SPUSubTest* subTest(int index) const;
    static int subTestCount();

    QString protocolPath(bool anonymized) const;
    QUrl protocolUrl(bool anonymized) const;
    bool hasProtocol() const;
    QUrl recordingUrl(int subtestIndex) const;
    QString menuPagePath();

    // Finalises running timers kept in the subtests' data: each timer with a
    // start time gets the seconds elapsed since then as its value and an
    // empty start time.
    void stopSubtestTimers();

    // Sets the member at a dotted path ("timers.t1.value"), creating objects
    // on the way and replacing non-objects in the way.
    static void setJsonValueAtPath(QJsonObject& object, const QString& path, const QJsonValue& value);

    static bool isClosedStatus(int status);
    // A canonical test GUID: 36 characters, upper-case hex in 8-4-4-4-12.
    static bool isTestGuid(const QString& text);
    static QString testsFolder();

    // Renders the protocol and its anonymised form into the test's folder,
    // unless the test is closed (a closed test keeps its protocol). Announces
    // the run with procotolIsCreating() and ends it with protocolCreated().
    void createProtocol();
    // Fills the loaded protocol page with this test.
    void fillProtocol(QWebView* view);
    // Whether a run has loaded no page yet.
    bool isCreatingProtocol() const;

public slots:
    void handleCreateProtocol();
    void webPageLoaded(bool isOk);

signals:
    void protocolCreated(bool ok);
    void procotolIsCreating();

private:
    void createSubTests();
    QJsonObject toJson() const;
    QString folderPath() const;

    QString m_guid;
    QString m_note;
    QString m_name;
    mutable QString m_foldedName;
    mutable bool m_foldedNameKnown = false;
    QDate m_birthDate;
    int m_spu = 2;
    int m_sex = 2;
    int m_variant = 0;
    int m_status = New;
    int m_selectedQuestionIndex = -1;
    QDateTime m_dateCreated;
    QDateTime m_dateClosed;
    QPointer<SPUProbator> m_probator;
    QString m_dataVersion;
    QString m_probatorGUID;
    QString m_menuPagePath;
    QList<SPUSubTest*> m_subTests;
    bool m_trial = false;
    int m_protocolRunsLoading = 0;
};
