/*
 * Drives the message box through its real widgets and checks its buttons, icon, result, position
 * and texts. Setup comes first, then open(), which returns at once, so the test can inspect or
 * close the box while it is showing. The centring arithmetic is also tested alone, without a
 * window. The icon checks rest on the application icon that initTestCase installs before the other
 * tests run.
 */
#include "QELMessageBox.h"

#include "FrameCentring.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

Q_DECLARE_METATYPE(PixRect)

namespace {

// Stands for the window icon; it is negative so that it cannot equal one of the style's message
// box icons in the same int column.
constexpr int applicationIcon = -1;

// Renders the expected icon at the size the caller asks for, because images of different sizes
// never compare equal.
QImage IconImage(int kind, const QSize& size)
{
    if (kind == applicationIcon)
        return QApplication::windowIcon().pixmap(size).toImage();
    return QApplication::style()->standardIcon(QStyle::StandardPixmap(kind)).pixmap(size).toImage();
}

// The area is given as edges, so {100, 50, 700, 650} is a display area of 600 x 600.
QList<devices> OneDisplay(const PixRect& area, bool attached = true)
{
    devices device;
    device.attached = attached;
    device.primary = true;
    device.workArea = area;
    return {device};
}

} // namespace

class tst_QELMessageBox : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void centredPosition_data();
    void centredPosition();
    void types_data();
    void types();
    void closingSetsResult_data();
    void closingSetsResult();
    void centredBoxIsTopmostInTheWorkArea_data();
    void centredBoxIsTopmostInTheWorkArea();
    void uncentredBoxIsNotTopmost();
    void textsAreShownAsGiven();
};

void tst_QELMessageBox::initTestCase()
{
    // Gives the application an icon of its own; without one the unknown types would be compared
    // with an empty image.
    QPixmap red(32, 32);
    red.fill(Qt::red);
    QApplication::setWindowIcon(QIcon(red));
    // The icon checks only mean something when every kind draws differently.
    const QList<int> kinds {QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxWarning,
        QStyle::SP_MessageBoxQuestion, QStyle::SP_MessageBoxCritical, applicationIcon};
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        for (qsizetype j = i + 1; j < kinds.size(); ++j)
            QVERIFY(IconImage(kinds[i], QSize(32, 32)) != IconImage(kinds[j], QSize(32, 32)));
    }
}

void tst_QELMessageBox::centredPosition_data()
{
    QTest::addColumn<PixRect>("area");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QPoint>("position");

    // Half the free space is added to the area's corner: x is (1280 - 300) / 2 = 490, and y is 30
    // + (994 - 120) / 2 = 467.
    QTest::newRow("below a top panel") << PixRect {0, 30, 1280, 1024} << QSize(300, 120) << QPoint(490, 467);
    QTest::newRow("second display on the right")
        << PixRect {1280, 0, 2560, 1024} << QSize(300, 120) << QPoint(1770, 452);
    QTest::newRow("display on the left") << PixRect {-1280, 0, 0, 1024} << QSize(300, 120) << QPoint(-790, 452);
    QTest::newRow("odd sizes truncate") << PixRect {0, 0, 1001, 701} << QSize(301, 121) << QPoint(350, 290);
    // Tells apart two ways of halving. Half of the free width gives -1001 + 700 / 2 = -651, while
    // a midpoint of the edges truncated towards zero would give -500 - 150 = -650.
    QTest::newRow("odd sizes, negative corner")
        << PixRect {-1001, -701, 0, 0} << QSize(301, 121) << QPoint(-651, -411);
    // The free space is negative, so the box overhangs on both sides instead of being held at the
    // corner: (200 - 301) / 2 truncates to -50.
    QTest::newRow("box larger than the area") << PixRect {0, 0, 200, 100} << QSize(301, 121) << QPoint(-50, -10);
}

void tst_QELMessageBox::centredPosition()
{
    QFETCH(PixRect, area);
    QFETCH(QSize, box);
    QFETCH(QPoint, position);
    QCOMPARE(FrameCentring::CentredPosition(area, box), position);
}

void tst_QELMessageBox::types_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("yesNo");
    QTest::addColumn<int>("icon");

    QTest::newRow("0 information") << 0 << false << int(QStyle::SP_MessageBoxInformation);
    QTest::newRow("1 warning") << 1 << false << int(QStyle::SP_MessageBoxWarning);
    QTest::newRow("2 question") << 2 << true << int(QStyle::SP_MessageBoxQuestion);
    QTest::newRow("3 error") << 3 << false << int(QStyle::SP_MessageBoxCritical);
    // A type outside 0 to 3 still gives a usable box, with the OK button and the application's
    // icon.
    QTest::newRow("4 unknown") << 4 << false << applicationIcon;
    QTest::newRow("-1 unknown") << -1 << false << applicationIcon;
}

void tst_QELMessageBox::types()
{
    QFETCH(int, type);
    QFETCH(bool, yesNo);
    QFETCH(int, icon);

    QELMessageBox box;
    box.Setup(QStringLiteral("Could not load template."), type, false, {});
    box.open();
    // Child widgets report themselves visible only while their window is shown, so the button
    // checks have to follow open().
    QVERIFY(box.isVisible());
    QCOMPARE(box.yesButton->isVisible(), yesNo);
    QCOMPARE(box.noButton->isVisible(), yesNo);
    QCOMPARE(box.okButton->isVisible(), !yesNo);
    QCOMPARE(box.iconControl->pixmap().toImage(), IconImage(icon, box.iconControl->size()));
    // Until a button is pressed the result is -1, the same value that Esc and the close box leave
    // behind.
    QCOMPARE(box.result, -1);
    box.reject();
}

void tst_QELMessageBox::closingSetsResult_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("dialogCode");

    QTest::newRow("Yes") << 2 << QStringLiteral("yes") << 6 << int(QDialog::Accepted);
    // The dialog code does not tell Yes from No, as both are Accepted; a caller has to read
    // result, 6 or 7.
    QTest::newRow("No still reports OK") << 2 << QStringLiteral("no") << 7 << int(QDialog::Accepted);
    QTest::newRow("OK") << 0 << QStringLiteral("ok") << 1 << int(QDialog::Accepted);
    QTest::newRow("OK of an unknown type") << 4 << QStringLiteral("ok") << 1 << int(QDialog::Accepted);
    QTest::newRow("Esc on a question") << 2 << QStringLiteral("esc") << -1 << int(QDialog::Rejected);
    QTest::newRow("Esc on a warning") << 1 << QStringLiteral("esc") << -1 << int(QDialog::Rejected);
    QTest::newRow("close box") << 2 << QStringLiteral("close") << -1 << int(QDialog::Rejected);
}

void tst_QELMessageBox::closingSetsResult()
{
    QFETCH(int, type);
    QFETCH(QString, action);
    QFETCH(int, result);
    QFETCH(int, dialogCode);

    QELMessageBox box;
    box.Setup(QStringLiteral("Text"), type, false, {});
    // Connected before the box opens, so that the count below covers its whole showing and would
    // reveal a second finished signal.
    QSignalSpy finished(&box, &QDialog::finished);
    box.open();
    // The simulated clicks and keys need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    if (action == QStringLiteral("yes"))
        QTest::mouseClick(box.yesButton, Qt::LeftButton);
    else if (action == QStringLiteral("no"))
        QTest::mouseClick(box.noButton, Qt::LeftButton);
    else if (action == QStringLiteral("ok"))
        QTest::mouseClick(box.okButton, Qt::LeftButton);
    else if (action == QStringLiteral("esc"))
        QTest::keyClick(&box, Qt::Key_Escape);
    else
        QVERIFY(box.close());

    // Each way of closing must end the dialog exactly once, before the recorded dialog code is
    // read.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toInt(), dialogCode);
    QCOMPARE(box.result, result);
    QVERIFY(!box.isVisible());
}

void tst_QELMessageBox::centredBoxIsTopmostInTheWorkArea_data()
{
    QTest::addColumn<QList<devices>>("displays");
    QTest::addColumn<QRect>("area");

    // The fallback rows expect the primary screen's available area, read here because it depends
    // on the platform the test runs on.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The same area in both notations: PixRect has the right and bottom edges, 700 and 650, QRect
    // the width and height, 600 each.
    QTest::newRow("first display") << OneDisplay({100, 50, 700, 650}) << QRect(100, 50, 600, 600);
    QTest::newRow("first display off the primary screen")
        << OneDisplay({1280, 0, 2560, 1024}) << QRect(1280, 0, 1280, 1024);
    // Without a first display the box would sit mostly off-screen around (0, 0).
    QTest::newRow("no display") << QList<devices> {} << screen;
    QTest::newRow("first display not attached") << OneDisplay({100, 50, 700, 650}, false) << screen;
}

void tst_QELMessageBox::centredBoxIsTopmostInTheWorkArea()
{
    QFETCH(QList<devices>, displays);
    QFETCH(QRect, area);

    QELMessageBox box;
    box.Setup(QStringLiteral("Could not load template."), 1, true, displays);
    box.open();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QVERIFY(box.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The frame including its decoration is what has to be centred, not just the client area.
    const QRect frame = box.frameGeometry();
    // Centred up to the one pixel that the truncating halves may lose.
    QVERIFY2(
        std::abs(frame.center().x() - area.center().x()) <= 1 && std::abs(frame.center().y() - area.center().y()) <= 1,
        qPrintable(
            QStringLiteral("frame %1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
    box.reject();
}

void tst_QELMessageBox::uncentredBoxIsNotTopmost()
{
    QELMessageBox box;
    // A display is passed although centring is off, to show that it then has no effect: the box's
    // centre must lie outside that display's area.
    box.Setup(QStringLiteral("Text"), 0, false, OneDisplay({1280, 0, 2560, 1024}));
    box.open();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QVERIFY(!box.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!QRect(1280, 0, 1280, 1024).contains(box.frameGeometry().center()));
    box.reject();
}

void tst_QELMessageBox::textsAreShownAsGiven()
{
    QELMessageBox::Texts texts;
    texts.caption = QStringLiteral("Titre");
    texts.yes = QStringLiteral("&Oui");
    texts.ok = QStringLiteral("D'accord");
    texts.no = QStringLiteral("&Non");
    QELMessageBox box(nullptr, texts);
    box.Setup(QStringLiteral("<b>not markup</b>"), 2, false, {});
    box.open();
    QCOMPARE(box.windowTitle(), texts.caption);
    // The ampersands stay in the button text, where Qt reads them as the mnemonic markers.
    QCOMPARE(box.yesButton->text(), texts.yes);
    // A question hides the OK button, yet its caption must be set all the same.
    QCOMPARE(box.okButton->text(), texts.ok);
    QCOMPARE(box.noButton->text(), texts.no);
    QCOMPARE(box.textControl->text(), QStringLiteral("<b>not markup</b>"));
    // The label returns its text with the tags in either format, so this check is the one that
    // proves they are displayed literally.
    QCOMPARE(box.textControl->textFormat(), Qt::PlainText);
    box.reject();
}

// Widgets, styles and pixmaps need a full QApplication, so the guiless main would not do here.
QTEST_MAIN(tst_QELMessageBox)

#include "tst_QELMessageBox.moc"
