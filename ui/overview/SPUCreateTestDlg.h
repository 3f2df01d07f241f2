#pragma once

#include <QDate>
#include <QDialog>
#include <QMediaPlayer>
#include <QPointer>
#include <QString>

class QKeyEvent;
class SPUTest;

namespace Ui {
class SPUCreateTestDlg;
}

// The dialog in which the examiner enters the data of a new administration
// (create mode, no test given) or changes those of an existing test (modify
// mode). Closed tests are shown read-only. Accepting writes the form into the
// test: in create mode a new test is made and added to the store, in modify
// mode the test is saved. The dialog also plays a short sound so that the
// examiner can check the loudspeakers.
class SPUCreateTestDlg : public QDialog
{
    Q_OBJECT

public:
    explicit SPUCreateTestDlg(QWidget* parent, SPUTest* test = nullptr);
    ~SPUCreateTestDlg() override;

signals:
    void testCreated();

private slots:
    void enableBirthDate();
    void playTestSound();
    void finish(int code);
    void validateForm(const QString& string);
    void validateForm(const QDate& date);
    void handleReturnPress();
    void onMediaPlayerStateChanged(QMediaPlayer::State state);
    void focusChanged(QWidget* old, QWidget* now);
    // Takes a revealed birth date back to "not entered".
    void clearBirthDate();
    void clearStoredBirthDate(int code);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    static bool isBirthYearAllowed(const QDate& date);
    static bool isNameAllowed(const QString& name);
    bool isBirthDateShown() const;
    // Enables the accept button when the birth year is allowed and a name is
    // entered; with `markDate` the editor's text turns red or back to normal.
    void setBirthDateAllowed(bool allowed, bool markDate);
    void showReadOnly();

    Ui::SPUCreateTestDlg* ui;
    QPointer<SPUTest> m_test;
    const bool m_modifyMode;
    bool birthDateEntered = false;
    // The examiner took the birth date back to "not entered".
    bool m_birthDateCleared = false;
};
