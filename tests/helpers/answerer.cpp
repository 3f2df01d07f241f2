// answerer: gives answers in a real subtest page the way an examiner does and
// then keeps running until it is killed.
//
//   answerer <examiner name> <password> <test GUID> <subtest> <text before> <text after>
//
// It signs in, opens the test on the administration screen at <subtest>,
// answers the page's first item, writes <text before> as the note, starts the
// page's first timer, prints "started", then writes <text after> as the note
// and prints "answered". It never leaves the subtest and never exits by
// itself; everything that reaches the disk gets there while the page is open.
#include "PageAnswers.h"
#include "SPUApplication.h"
#include "SPUEditTestWidget.h"
#include "SPUProbator.h"
#include "SPUTest.h"
#include "SPUTestManager.h"
#include "SPUTestPartsWidget.h"
#include "SPUWebView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QWebFrame>
#include <QWebPage>

#include <cstdio>

namespace {

QString literal(const QString& text)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{ text }).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

void say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    SPUApplication::setIdentity();
    SPUApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 7) {
        say("usage: answerer <name> <password> <guid> <subtest> <before> <after>");
        return 2;
    }
    spuApp->setProbator(SPUProbator::signIn(args.at(1), args.at(2)));
    if (!spuApp->probator()) {
        say("sign-in failed");
        return 1;
    }
    spuApp->testManager()->waitForUnpacking();
    spuApp->testManager()->loadTests();
    spuApp->testManager()->setCurrentTest(args.at(3));
    SPUTest* test = spuApp->testManager()->currentTest();
    if (!test) {
        say("no such test");
        return 1;
    }

    SPUEditTestWidget screen;
    screen.resize(1200, 900);
    screen.show();
    SPUTestPartsWidget* parts = screen.testPartsWidget();
    screen.showSubtest(args.at(4).toInt());
    if (!QTest::qWaitFor([parts] { return parts->isPageReady(); }, 20000)) {
        say("page did not load");
        return 1;
    }
    QWebFrame* frame = parts->testView()->page()->mainFrame();
    frame->evaluateJavaScript(answerFirstItemScript(args.at(5)));
    frame->evaluateJavaScript(QStringLiteral("document.querySelector('#timer-0 .spu-timer-start').click();"));
    say("started");
    frame->evaluateJavaScript(QStringLiteral(
        "(function (text) { var n = document.getElementById('notes'); n.value = text; n.oninput(); })(%1);")
                                  .arg(literal(args.at(6))));
    say("answered");
    return QCoreApplication::exec();
}
