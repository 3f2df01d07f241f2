#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariant>

// One of the 15 subtests of a test: which content pages belong to it, the
// answers its page handed over (one opaque data map) and the status derived
// from them.
class SPUSubTest : public QObject
{
    Q_OBJECT

public:
    enum SubtestStatus { Empty = 0, Partial = 1, Complete = 2 };
    Q_ENUM(SubtestStatus)

    SPUSubTest(int index, QObject* parent);

    // A transient record read from one "subTests" entry of "test.json".
    static SPUSubTest* fromJson(const QJsonObject& entry);
    QJsonObject toJson() const;

    int index() const;
    int status() const;
    void setStatus(int status);
    int variant() const;
    void setVariant(int variant);
    bool hasSound() const;

    QVariant data() const;
    // Takes the page's data; an invalid value (the page returned nothing)
    // changes nothing. The status follows the data's "status" text.
    void setData(const QVariant& data);
    // Takes the "data" object of an entry read from disk: to every caller the
    // same as setData with the object as a map. The data are kept as compact
    // JSON text and turned into a map only when asked for, so that thousands
    // of loaded records stay small. The text is `length` bytes of `text` from
    // `from` on (the subtests of one record share the text of its file); with
    // a null `text` it is made here from `data`.
    void setStoredData(const QJsonObject& data, const QByteArray& text = QByteArray(), int from = 0, int length = -1);

    // Paths of the subtest's pages below the unpacked subtests folder, with
    // the variant form ("03b-main.html") tried before the plain one; empty
    // when the page does not exist.
    QString mainPagePath();
    QString adminPagePath();
    QString keyPagePath();
    QString resultsPagePath();

    static QString subtestsFolder();

private:
    QString variantPagePath(const QString& folder, const QString& kind) const;
    void deriveStatus(const QVariant& status);
    QJsonObject storedObject() const;

    int m_index;
    int m_status = Empty;
    int m_variant = 0;
    bool m_hasSound = false;
    QString m_mainPagePath;
    QString m_adminPagePath;
    QString m_keyPagePath;
    QString m_resultsPagePath;
    // The data set at run time, as given; invalid while the data are the
    // text read from disk.
    QVariant m_data;
    // The data read from disk and not replaced since: compact JSON text of an
    // object, the bytes m_storedFrom to m_storedFrom + m_storedLength of
    // m_storedText; m_storedText is null otherwise.
    QByteArray m_storedText;
    int m_storedFrom = 0;
    int m_storedLength = 0;
};
