/*
 * Keeps uploads in one table, in SQLite or PostgreSQL, through Qt's SQL classes. Every operation
 * on the table first asks connection() for the calling thread's own database connection, because
 * Qt allows a connection to be used only in the thread that created it. The threads share the
 * settings and the list of connection names, and the mutex guards that list. On a new database
 * open() must succeed first, since it creates the table that storing, counting, the health check
 * and the CSV export use.
 */
#include "SqlResultStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>
#include <QVariant>

namespace {

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes
// inside: a"b,c becomes "a""b,c".
QString csvField(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Gives a JSON value as plain text for one CSV field. Strings lose their JSON quotes, objects and
// arrays become compact JSON, and null or a missing key gives an empty text, so an unknown age is
// an empty field.
QString jsonText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return QString::number(value.toDouble());
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    default:
        return QString();
    }
}

} // namespace

// Qt's connection names are global to the process; the random part keeps two stores from sharing a
// connection by accident.
SqlResultStore::SqlResultStore(const Settings& settings)
    : m_settings(settings)
    , m_prefix(QStringLiteral("korvan-store-%1-").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)))
{
}

// No thread may still be using the store here: the lock covers the list of names, not the
// connections being removed.
SqlResultStore::~SqlResultStore()
{
    QMutexLocker lock(&m_mutex);
    for (const QString& name : qAsConst(m_connections))
        QSqlDatabase::removeDatabase(name);
}

bool SqlResultStore::isPostgres() const
{
    return m_settings.driver == QLatin1String("postgres");
}

// Takes any text without a PostgreSQL scheme as an SQLite file, with or without "sqlite:" in
// front. Settings are returned even when something is wrong, and `error` is left alone on success,
// so the caller should pass an empty string and look at it afterwards.
SqlResultStore::Settings SqlResultStore::settingsFromUrl(const QString& text, QString* error)
{
    Settings settings;
    if (!text.startsWith(QLatin1String("postgresql://")) && !text.startsWith(QLatin1String("postgres://"))) {
        settings.driver = QStringLiteral("sqlite");
        settings.database = text.startsWith(QLatin1String("sqlite:")) ? text.mid(7) : text;
        if (settings.database.isEmpty() && error)
            *error = QStringLiteral("no database file given");
        return settings;
    }
    const QUrl url(text, QUrl::StrictMode);
    settings.driver = QStringLiteral("postgres");
    settings.host = url.host();
    settings.port = url.port(5432);
    settings.user = url.userName();
    // The path of the address starts with a slash, which is not part of the database name.
    settings.database = url.path().mid(1);
    // Qt separates connection options by semicolons: "sslmode=require&connect_timeout=5" becomes
    // "sslmode=require;connect_timeout=5".
    settings.options = QUrlQuery(url).toString(QUrl::FullyDecoded).replace(QLatin1Char('&'), QLatin1Char(';'));
    // A password never travels on the command line, where every user of
    // the machine can read it; libpq also reads PGPASSWORD and ~/.pgpass.
    settings.password = qEnvironmentVariable("KORVAN_SERVER_DB_PASSWORD");
    // A password inside the address is refused with a message of its own, even if the environment
    // variable is set as well.
    if (error && (!url.isValid() || !url.password().isEmpty()))
        *error = url.password().isEmpty() ? QStringLiteral("the database address is not valid")
                                          : QStringLiteral("give the database password in KORVAN_SERVER_DB_PASSWORD");
    if (error && settings.database.isEmpty())
        *error = QStringLiteral("the database address names no database");
    return settings;
}

// Returns the calling thread's connection, creating or reopening it as needed. On failure the
// result is a default object whose isOpen() is false, which is what the callers test.
QSqlDatabase SqlResultStore::connection(QString* error)
{
    const QString name = m_prefix + QString::number(quintptr(QThread::currentThreadId()));
    if (QSqlDatabase::contains(name)) {
        // The false stops Qt from opening the connection by itself, so that a failure is caught
        // and reported below.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen())
            return db;
        if (db.open())
            return db;
        if (error)
            *error = db.lastError().text();
        return QSqlDatabase();
    }
    QSqlDatabase db
        = QSqlDatabase::addDatabase(isPostgres() ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), name);
    {
        // The name is listed before the connection is opened. If opening fails, the destructor
        // still removes it, and the next call from this thread finds it by name and tries again.
        QMutexLocker lock(&m_mutex);
        m_connections << name;
    }
    db.setDatabaseName(m_settings.database);
    if (isPostgres()) {
        db.setHostName(m_settings.host);
        db.setPort(m_settings.port);
        db.setUserName(m_settings.user);
        db.setPassword(m_settings.password);
        db.setConnectOptions(m_settings.options);
    } else {
        // Writers from several threads (and an export running beside the
        // server) wait for each other instead of failing at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000"));
    }
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        return QSqlDatabase();
    }
    // With WAL, readers such as an export can go on while put() writes. FULL makes SQLite sync at
    // each commit, which put() needs to promise that returned data is on disk.
    if (!isPostgres()) {
        QSqlQuery pragma(db);
        pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        pragma.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    }
    return db;
}

// Can be run at every start: an existing table is left as it is, so a changed column list here
// does not alter it.
bool SqlResultStore::open(QString* error)
{
    QSqlDatabase db = connection(error);
    if (!db.isOpen())
        return false;
    QSqlQuery query(db);
    const QString blob = isPostgres() ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
    // The primary key on guid is what the ON CONFLICT clause in put() relies on. The PDF column
    // lacks NOT NULL because put() writes NULL there when no PDF was sent.
    const QString create = QStringLiteral("CREATE TABLE IF NOT EXISTS korvan_uploads ("
                                          "guid VARCHAR(36) PRIMARY KEY,"
                                          "receipt VARCHAR(36) NOT NULL,"
                                          "instance TEXT NOT NULL,"
                                          "received_at TEXT NOT NULL,"
                                          "package_size BIGINT NOT NULL,"
                                          "data_size BIGINT NOT NULL,"
                                          "anonymised_pdf_size BIGINT NOT NULL,"
                                          "protocol_pdf_size BIGINT NOT NULL,"
                                          "data_json TEXT NOT NULL,"
                                          "anonymised_pdf %1)")
                               .arg(blob);
    if (!query.exec(create)) {
        if (error)
            *error = query.lastError().text();
        return false;
    }
    return true;
}

// Looks for the GUID, writes the row and commits, all in one transaction. Every failure after the
// start rolls back, so an earlier upload of the same GUID stays whole.
ResultStore::PutResult SqlResultStore::put(const StoredUpload& upload, QString* error)
{
    QSqlDatabase db = connection(error);
    if (!db.isOpen())
        return PutResult::Failed;
    // The error text is read before the rollback, which could otherwise change what the connection
    // reports.
    const auto failWith = [&](const QSqlQuery& query) {
        if (error)
            *error = query.lastError().text();
        db.rollback();
        return PutResult::Failed;
    };
    QSqlQuery query(db);
    // SQLite: take the write lock at once, so two writers never deadlock
    // while upgrading a read lock.
    const bool begun = isPostgres() ? db.transaction() : query.exec(QStringLiteral("BEGIN IMMEDIATE"));
    if (!begun) {
        if (error)
            *error = isPostgres() ? db.lastError().text() : query.lastError().text();
        return PutResult::Failed;
    }
    // The lookup only decides between Created and Replaced; the write below is the same for both.
    // On SQLite the write lock is already held, so the answer stays true until the commit.
    query.prepare(QStringLiteral("SELECT 1 FROM korvan_uploads WHERE guid = ?"));
    query.addBindValue(upload.guid);
    if (!query.exec())
        return failWith(query);
    const bool existed = query.next();
    // Ends the select before the same connection writes and commits.
    query.finish();

    QSqlQuery insert(db);
    // "excluded" is the row that could not be inserted. Every column but the key is taken from it,
    // so nothing of the earlier upload remains, not even its PDF when the new one has none. The
    // values are bound by position and must follow the column order.
    insert.prepare(QStringLiteral(
        "INSERT INTO korvan_uploads (guid, receipt, instance, received_at, package_size, data_size,"
        " anonymised_pdf_size, protocol_pdf_size, data_json, anonymised_pdf) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
        " ON CONFLICT (guid) DO UPDATE SET receipt = excluded.receipt, instance = excluded.instance,"
        " received_at = excluded.received_at, package_size = excluded.package_size,"
        " data_size = excluded.data_size, anonymised_pdf_size = excluded.anonymised_pdf_size,"
        " protocol_pdf_size = excluded.protocol_pdf_size, data_json = excluded.data_json,"
        " anonymised_pdf = excluded.anonymised_pdf"));
    insert.addBindValue(upload.guid);
    insert.addBindValue(upload.receipt);
    insert.addBindValue(upload.instance);
    // UTC text with milliseconds, so that times compare correctly as text.
    insert.addBindValue(upload.receivedAt.toUTC().toString(Qt::ISODateWithMs));
    insert.addBindValue(upload.packageSize);
    insert.addBindValue(upload.dataSize);
    insert.addBindValue(upload.anonymisedPdfSize);
    insert.addBindValue(upload.protocolPdfSize);
    insert.addBindValue(QString::fromUtf8(upload.anonymisedJson));
    // Goes by the size and not by the bytes: -1 stores NULL, while 0 stores an empty value.
    insert.addBindValue(upload.anonymisedPdfSize < 0 ? QVariant(QVariant::ByteArray) : QVariant(upload.anonymisedPdf));
    if (!insert.exec())
        return failWith(insert);
    insert.finish();
    // On SQLite this also ends the transaction that was begun by a plain statement. Success is
    // reported only after it.
    if (!db.commit()) {
        if (error)
            *error = db.lastError().text();
        db.rollback();
        return PutResult::Failed;
    }
    return existed ? PutResult::Replaced : PutResult::Created;
}

bool SqlResultStore::isHealthy(QString* error)
{
    QSqlDatabase db = connection(error);
    if (!db.isOpen())
        return false;
    QSqlQuery query(db);
    // The condition is never true, so this tests the connection and the table without counting
    // stored rows.
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM korvan_uploads WHERE 1 = 0"))) {
        if (error)
            *error = query.lastError().text();
        // A connection the server dropped is opened again on the next call.
        db.close();
        return false;
    }
    return true;
}

// Returns -1 on failure, which keeps an error apart from an empty table.
int SqlResultStore::count(QString* error)
{
    QSqlDatabase db = connection(error);
    if (!db.isOpen())
        return -1;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM korvan_uploads")) || !query.next()) {
        if (error)
            *error = query.lastError().text();
        return -1;
    }
    return query.value(0).toInt();
}

// Writes a header and one line per upload, ordered by GUID, so exports of the same data have the
// same order. The PDFs are left out; only their size is given, -1 for none.
bool SqlResultStore::exportCsv(QTextStream& out, QString* error)
{
    QSqlDatabase db = connection(error);
    if (!db.isOpen())
        return false;
    QSqlQuery query(db);
    // Must be set before exec(). Rows are read once in order, so Qt need not cache those already
    // passed.
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT guid, receipt, instance, received_at, package_size, data_size,"
                                   " anonymised_pdf_size, data_json FROM korvan_uploads ORDER BY guid"))) {
        if (error)
            *error = query.lastError().text();
        return false;
    }
    out << "guid,receipt,instance,received_at,package_size,data_size,anonymised_pdf_size,data_version,"
           "date_created,date_closed,variant,trial,sex,spu,age_months,probator_guid,subtest_data\n";
    while (query.next()) {
        // Column 7 is the stored JSON. If it can't be parsed the object is empty, and the fields
        // taken from it are empty too.
        const QJsonObject data = QJsonDocument::fromJson(query.value(7).toString().toUtf8()).object();
        const QJsonObject proband = data.value(QLatin1String("proband")).toObject();
        const QJsonObject probator = data.value(QLatin1String("probator")).toObject();
        // These 17 values must keep the order of the header's 17 names; a new column has to be
        // added in both places.
        const QStringList fields = {
            query.value(0).toString(),
            query.value(1).toString(),
            query.value(2).toString(),
            query.value(3).toString(),
            query.value(4).toString(),
            query.value(5).toString(),
            query.value(6).toString(),
            jsonText(data.value(QLatin1String("dataVersion"))),
            jsonText(data.value(QLatin1String("dateCreated"))),
            jsonText(data.value(QLatin1String("dateClosed"))),
            jsonText(data.value(QLatin1String("variant"))),
            jsonText(data.value(QLatin1String("trial"))),
            jsonText(proband.value(QLatin1String("sex"))),
            jsonText(proband.value(QLatin1String("spu"))),
            jsonText(proband.value(QLatin1String("ageMonths"))),
            jsonText(probator.value(QLatin1String("guid"))),
            jsonText(data.value(QLatin1String("subtestData"))),
        };
        QStringList quoted;
        // Subtest data is JSON and so holds quotes and often commas: {"a":1} is written as
        // "{""a"":1}".
        for (const QString& field : fields)
            quoted << csvField(field);
        out << quoted.join(QLatin1Char(',')) << '\n';
    }
    // Flushing first brings out write errors that buffering would hide. In that case the result is
    // false but `error` is not set.
    out.flush();
    return out.status() == QTextStream::Ok;
}
