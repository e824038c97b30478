#pragma once
// The operator of the benchmarks: answers yes, picks the program file, counts message boxes.
// Sub-dialogs end with OK at once, or, when inDialog is set, are opened, handed to it and
// then confirmed with OK as the operator would.
#include <functional>
#include <optional>
#include <string>

#include "app/ports.h"
#include "app/window_model.h"

namespace tav::bench {

class BenchOperator : public Operator {
  public:
    std::string program;
    int boxes = 0;
    int questions = 0;  // Yes/No questions, each answered yes
    std::function<void(WindowModel&)> inDialog;

    void ShowMessage(const std::string&, const std::string&, MessageKind) override { ++boxes; }
    bool AskYesNo(const std::string&, const std::string&) override {
        ++questions;
        return true;
    }
    bool AskOkCancel(const std::string&, const std::string&) override { return true; }
    std::optional<std::string> ChooseFile(const FileDialogRequest&) override {
        if (program.empty()) return std::nullopt;
        return program;
    }
    DialogResult RunModal(WindowModel& dialog) override {
        if (!inDialog) return DialogResult::Ok;
        dialog.Reopen();
        dialog.Open();
        if (!dialog.Ended()) inDialog(dialog);
        if (!dialog.Ended() && dialog.Has(kIdOk)) dialog.Click(kIdOk);
        if (!dialog.Ended()) dialog.CloseByFrame();
        return dialog.Result() == kIdOk ? DialogResult::Ok : DialogResult::Cancel;
    }
    void SetWaitCursor(bool) override {}
    bool Launch(const std::string&) override { return false; }
};

}  // namespace tav::bench
