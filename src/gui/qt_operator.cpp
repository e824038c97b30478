/*
 * Implements the Operator port with Qt: message boxes, questions, file dialogs, modal dialogs
 * built from window models, a nested wait cursor, launching programs and repainting during long
 * work. Most boxes and dialogs open over Opener(), which is the modal window in front if there is
 * one, else the main window set with SetParent. The wait cursor is counted in waitDepth_. RunModal
 * lifts it while its dialog is open and puts it back afterwards. RunModal also sizes the dialog
 * before PlaceDialog, because the placement keeps the dialog's measured frame on the screen.
 */
#include "gui/qt_operator.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <algorithm>

#include "app/texts.h"
#include "app/window_model.h"
#include "gui/model_dialog.h"
#include "gui/model_view.h"

namespace tav::gui {

namespace {
// An empty caption falls back to the program's own caption.
QString CaptionOr(const std::string& caption) {
    return QString::fromStdString(caption.empty() ? std::string(texts::kProgramCaption) : caption);
}
// Message texts may carry "\n\r" pairs from the Windows program; a lone CR shows as nothing.
QString Shown(const std::string& text) {
    QString shown = QString::fromStdString(text);
    shown.remove('\r');
    return shown;
}
}  // namespace

// For example, "H16 Files (*.h16)|*.h16|All Files (*.*)|*.*||" splits into six parts. The pairs at
// 0 and 2 become "H16 Files (*.h16);;All Files (*.*)", and the empty part at 4 ends the loop.
QString QtFilter(const std::string& windowsFilter) {
    const QStringList parts = QString::fromStdString(windowsFilter).split('|');
    QStringList filters;
    // Only whole description/pattern pairs are taken; an odd trailing part is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        // An empty description marks the end of the filter, as the closing "||" does.
        if (parts[i].isEmpty()) break;
        QString patterns = parts[i + 1];
        // Qt separates several patterns with spaces, so "*.a;*.b" becomes "*.a *.b".
        patterns.replace(';', ' ');
        // The description usually names the patterns already.
        filters << (parts[i].contains('(') ? parts[i] : parts[i] + " (" + patterns + ")");
    }
    return filters.join(";;");
}

QMessageBox::Icon IconOf(MessageKind kind) {
    switch (kind) {
        case MessageKind::Critical:
            return QMessageBox::Critical;
        case MessageKind::Warning:
            return QMessageBox::Warning;
        case MessageKind::Information:
            break;
    }
    // Information, and any value the switch does not name, gets the information icon.
    return QMessageBox::Information;
}

void QtOperator::ShowMessage(const std::string& text, const std::string& caption,
                             MessageKind kind) {
    QMessageBox box(IconOf(kind), CaptionOr(caption), Shown(text), QMessageBox::Ok, Opener());
    box.exec();
}

bool QtOperator::AskYesNo(const std::string& text, const std::string& caption) {
    return QMessageBox::question(Opener(), CaptionOr(caption), Shown(text),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool QtOperator::AskYesNoDefaultNo(const std::string& text, const std::string& caption) {
    QMessageBox box(QMessageBox::Question, CaptionOr(caption), Shown(text),
                    QMessageBox::Yes | QMessageBox::No, parent_);
    // No is both the default and the escape button, so Enter or Escape answers no.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool QtOperator::AskOkCancel(const std::string& text, const std::string& caption) {
    return QMessageBox::question(Opener(), CaptionOr(caption), Shown(text),
                                 QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

std::optional<std::string> QtOperator::ChooseFile(const FileDialogRequest& request) {
    QFileDialog dialog(Opener(), QString::fromStdString(request.title));
    dialog.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Only an open dialog that demands an existing file restricts the choice to existing files.
    dialog.setFileMode(request.open && request.mustExist ? QFileDialog::ExistingFile
                                                         : QFileDialog::AnyFile);
    dialog.setNameFilter(QtFilter(request.filter));
    dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
    // Qt asks before overwriting by default; that question is turned off only for saving when the
    // request does not want it.
    if (!request.open && !request.overwritePrompt)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!request.initialName.empty())
        dialog.selectFile(QString::fromStdString(request.initialName));
    // Cancelling, or accepting with nothing selected, yields no file.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
}

QWidget* QtOperator::Opener() const {
    // A dialog opened from a dialog belongs to that dialog, so that it stays in front of it.
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return parent_;
}

void PlaceDialog(QWidget& dialog, const QWidget* opener, const DialogPosition& position) {
    // Without an opener, or when the model does not ask for a corner position, the dialog is not
    // moved.
    if (!opener || !position.atOwnerCorner) return;  // the window system centres it
    QPoint corner = opener->frameGeometry().topLeft() + QPoint(position.x, position.y);
    // Never off the screen the opener is on.
    if (const QScreen* screen = opener->screen()) {
        const QRect room = screen->availableGeometry();
        const QSize size = dialog.frameGeometry().size();
        // The upper bound is at least the left edge, so std::clamp always gets lo <= hi, and a
        // dialog wider than the screen is pinned to the left. For example, on a screen spanning
        // 0..1919 a 400-pixel-wide dialog gets an x between 0 and 1520.
        corner.setX(std::clamp(corner.x(), room.left(),
                               std::max(room.left(), room.right() + 1 - size.width())));
        corner.setY(std::clamp(corner.y(), room.top(),
                               std::max(room.top(), room.bottom() + 1 - size.height())));
    }
    dialog.move(corner);
}

DialogResult QtOperator::RunModal(WindowModel& model) {
    model.Reopen();
    QWidget* opener = Opener();
    ModelDialog dialog(model, pictureFolder_, opener);
    // The dialog must have its real size before PlaceDialog measures its frame.
    dialog.adjustSize();
    PlaceDialog(dialog, opener, model.Position());
    // The wait cursor of the caller would hide the dialog's own pointer.
    const bool waiting = waitDepth_ > 0;
    if (waiting) QApplication::restoreOverrideCursor();
    model.Open();
    // Sync runs after Open, so the widgets show whatever state Open left in the model.
    dialog.View()->Sync();
    // If Open has already ended the model, no dialog is shown and its result is read directly.
    if (!model.Ended()) dialog.exec();
    if (waiting) QApplication::setOverrideCursor(Qt::WaitCursor);
    // Any result other than kIdOk counts as Cancel.
    return model.Result() == kIdOk ? DialogResult::Ok : DialogResult::Cancel;
}

void QtOperator::SetWaitCursor(bool on) {
    if (on) {
        // Calls nest. Only the first "on" sets the cursor and only the matching last "off"
        // restores it. An "off" at depth 0 is ignored.
        if (waitDepth_++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (waitDepth_ > 0) {
        if (--waitDepth_ == 0) QApplication::restoreOverrideCursor();
    }
}

bool QtOperator::Launch(const std::string& program) {
    // The program starts with no arguments and runs on its own; false means it could not be
    // started.
    return QProcess::startDetached(QString::fromStdString(program), {});
}

void QtOperator::Refresh() {
    // Pending painting and timers run, but clicks and keys wait until the work returns to the
    // event loop.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace tav::gui
