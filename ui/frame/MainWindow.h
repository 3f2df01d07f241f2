#pragma once

#include <QMainWindow>
#include <QNetworkReply>
#include <QPoint>
#include <QPointer>
#include <QString>

class QAudioRecorder;
class QMenu;
class QMessageBox;
class QProgressDialog;
class QStackedWidget;
class SPUAboutWidget;
class SPUEditTestWidget;
class SPULoginWidget;
class SPUOverViewWidget;
class SPUMultiProgressDialog;
class SPUProtocolWidget;
class SPUTest;
class SPUTopBarWidget;

namespace Ui {
class MainWindow;
}

// The program's only top-level window: the top bar and a stack of five pages.
// changeWidget switches pages and configures the window title and the top bar
// for each page and test status; for the protocol page it hands the PDF to
// the desktop's PDF application instead. The window also owns the application
// menu, signs the examiner out and guards closing while a test is open.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    enum Page { LoginPage = 0, OverviewPage = 1, AdministrationPage = 2, ProtocolPage = 3, AboutPage = 4 };
    Q_ENUM(Page)

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The main window that holds `widget`, else the application's active
    // window if that is the main window; none otherwise.
    static MainWindow* of(QWidget* widget);

    SPUTopBarWidget* topBar() const;
    QStackedWidget* pages() const;
    SPULoginWidget* loginWidget() const;
    SPUOverViewWidget* overviewWidget() const;
    SPUEditTestWidget* editTestWidget() const;
    QMenu* menu() const;
    QProgressDialog* protocolProgressDialog() const;
    QProgressDialog* uploadProgressDialog() const;
    SPUMultiProgressDialog* multiProgressDialog() const;

    // The longest time closing or signing out waits for a protocol run that
    // is under way, in milliseconds.
    static constexpr int protocolWaitLimit = 10000;

public slots:
    void closeWindow();
    void logout();
    void login();
    void changeWidget(int index, int previousIndex, QString path);
    void changeWidget(int index, int previousIndex);
    void changeWidget(int index);
    void showAdministration();
    void showPreviousPage();
    void showtestProtocol();
    void showTestProtocol(QString guid);
    void showAbout();
    void hideAbout();

    void showMenu(QPoint pos);
    void handleDocsMenuSelection();
    void checkUpdates();
    void openWebpage();
    void audioSourceChanged();

    bool stopAdministration();
    void interruptAdministration();
    void interruptAdministrationNoAsk();
    void closeAdministration();
    void sendTest();
    void procotolIsCreating();
    void protocolCreated(bool isOk);
    void uploadStarted();
    void uploadProgress(qlonglong bytesSent, qlonglong bytesTotal);
    void uploadStarted(int numTests);
    void multiUploadProgress(int testIndex, qlonglong bytesSent, qlonglong bytesTotal);
    void uploadFinished(QNetworkReply::NetworkError code, QString errorString);
    void multiUploadFinished(QNetworkReply::NetworkError code, QString errorString);
    void mesageBoxFinished(int retCode);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenu();
    void addDocuments(QMenu* submenu, const QString& folder);
    void openPdf(const QString& path);
    void configurePage(int index);
    void showNonBlockingBox(QMessageBox* box);
    void startProtocolRun(SPUTest* test);
    void waitForProtocolRun(SPUTest* test);
    void showUploadResult(QNetworkReply::NetworkError code, const QString& errorString, bool single);
    static void makeProgressWindow(QWidget* dialog);

    Ui::MainWindow* ui;
    SPUTopBarWidget* m_topBar = nullptr;
    QStackedWidget* m_pages = nullptr;
    SPULoginWidget* m_loginWidget = nullptr;
    SPUOverViewWidget* m_overviewWidget = nullptr;
    SPUEditTestWidget* m_editTestWidget = nullptr;
    SPUProtocolWidget* m_protocolWidget = nullptr;
    SPUAboutWidget* m_aboutWidget = nullptr;
    QPointer<QProgressDialog> m_protocolProgressDialog;
    QPointer<QProgressDialog> m_uploadProgressDialog;
    QPointer<SPUMultiProgressDialog> m_multiProgressDialog;
    QMenu* m_menu = nullptr;
    QMenu* m_privateDocsMenu = nullptr;
    QAudioRecorder* m_recorder = nullptr;
    int m_previousPage = -1;
};
