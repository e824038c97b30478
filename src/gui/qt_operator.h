#pragma once
// The Operator of the desktop window: message boxes, questions, file dialogs and sub-dialogs
// with Qt.
#include <QWidget>
#include <filesystem>

#include "app/ports.h"

namespace tav::gui {

class QtOperator : public Operator {
public:
    QtOperator(std::filesystem::path pictureFolder) : pictureFolder_(std::move(pictureFolder)) {}
    void SetParent(QWidget* parent) { parent_ = parent; }

    void ShowMessage(const std::string& text, const std::string& caption) override;
    bool AskYesNo(const std::string& text, const std::string& caption) override;
    bool AskOkCancel(const std::string& text, const std::string& caption) override;
    bool AskYesNoDefaultNo(const std::string& text, const std::string& caption) override;
    std::optional<std::string> ChooseFile(const FileDialogRequest& request) override;
    DialogResult RunModal(WindowModel& dialog) override;
    void SetWaitCursor(bool on) override;
    bool Launch(const std::string& program) override;
    void Refresh() override;

private:
    QWidget* parent_ = nullptr;
    std::filesystem::path pictureFolder_;
    int waitDepth_ = 0;
};

// Turns a Windows filter ("H16 Files (*.h16)|*.h16|All Files (*.*)|*.*||") into Qt's form.
QString QtFilter(const std::string& windowsFilter);

}  // namespace tav::gui
