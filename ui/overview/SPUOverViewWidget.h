#pragma once

#include <QWidget>

// The list of the examiner's tests.
class SPUOverViewWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SPUOverViewWidget(QWidget* parent = nullptr);

signals:
    void showTestProtocol(const QString& guid);

public slots:
    void logout();
    void testListChanged();
    void modifyTest(const QString& guid);
};
