#pragma once
// The Operator of the desktop window: message boxes, questions, file dialogs and sub-dialogs
// with Qt.
#include <QMessageBox>
#include <QWidget>
#include <filesystem>

#include "app/ports.h"
#include "app/window_model.h"

namespace tav::gui {

class QtOperator : public Operator {
  public:
    QtOperator(std::filesystem::path pictureFolder) : pictureFolder_(std::move(pictureFolder)) {}
    void SetParent(QWidget* parent) { parent_ = parent; }

    void ShowMessage(const std::string& text, const std::string& caption = {},
                     MessageKind kind = MessageKind::Information) override;
    bool AskYesNo(const std::string& text, const std::string& caption) override;
    bool AskOkCancel(const std::string& text, const std::string& caption) override;
    bool AskYesNoDefaultNo(const std::string& text, const std::string& caption) override;
    std::optional<std::string> ChooseFile(const FileDialogRequest& request) override;
    DialogResult RunModal(WindowModel& dialog) override;
    void SetWaitCursor(bool on) override;
    bool Launch(const std::string& program) override;
    void Refresh() override;

  private:
    // The window a message box or dialog opens over: the dialog in front, else the main window.
    QWidget* Opener() const;
    QWidget* parent_ = nullptr;
    std::filesystem::path pictureFolder_;
    int waitDepth_ = 0;
};

// Moves a dialog to where its model asks, relative to the window that opens it, keeping it on
// that window's screen.
void PlaceDialog(QWidget& dialog, const QWidget* opener, const DialogPosition& position);

// The icon of a message box of this kind.
QMessageBox::Icon IconOf(MessageKind kind);

// Turns a Windows filter ("H16 Files (*.h16)|*.h16|All Files (*.*)|*.*||") into Qt's form.
QString QtFilter(const std::string& windowsFilter);

}  // namespace tav::gui
