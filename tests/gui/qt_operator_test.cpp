/*
 * Drives the Qt operator's modal message boxes from inside their own event loop. OnTheBox queues a
 * zero-delay timer that acts on the active modal QMessageBox, and retries on a fresh timer until
 * one is up. The first test shows that Return and Escape answer no and that clicking Yes answers
 * yes. The second checks each kind's icon and that the text arrives unchanged. Each OnTheBox must
 * be queued before the blocking call, because that call returns only once the box is closed.
 */
#include "gui/qt_operator.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>

namespace tav {
namespace {

// Does `act` on the message box as soon as it is up.
void OnTheBox(std::function<void(QMessageBox*)> act) {
    // The zero timeout fires inside the nested loop of the box that the caller is about to open;
    // until a box is up, the lambda reschedules itself instead of failing.
    QTimer::singleShot(0, [act] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            act(box);
        else
            OnTheBox(act);
    });
}

TEST(QtOperator, EnterAndEscAnswerNoWhereYesTakesARisk) {
    gui::QtOperator op({});
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        OnTheBox([key](QMessageBox* box) { QTest::keyClick(box, key); });
        // The loop streams the key into any failure message, so a failure names which key answered
        // wrongly.
        EXPECT_FALSE(op.AskYesNoDefaultNo("Load it anyway?", {})) << key;
    }
    OnTheBox([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
    EXPECT_TRUE(op.AskYesNoDefaultNo("Load it anyway?", {}));
}

TEST(QtOperator, AMessageBoxShowsTheIconOfItsKindAndTheTextAsItIs) {
    gui::QtOperator op({});
    const struct {
        MessageKind kind;
        QMessageBox::Icon icon;
    } cases[] = {{MessageKind::Information, QMessageBox::Information},
                 {MessageKind::Warning, QMessageBox::Warning},
                 {MessageKind::Critical, QMessageBox::Critical}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.icon));
        QMessageBox::Icon shown = QMessageBox::NoIcon;
        QString text;
        OnTheBox([&](QMessageBox* box) {
            shown = box->icon();
            text = box->text();
            box->accept();
        });
        op.ShowMessage("Process Fail, ErrCode=0x0d, ERR_Erase  !!!", {}, c.kind);
        EXPECT_EQ(shown, c.icon);
        EXPECT_EQ(text.toStdString(), "Process Fail, ErrCode=0x0d, ERR_Erase  !!!");
    }
}

}  // namespace
}  // namespace tav
