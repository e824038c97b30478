/*
 * Plays the operator for the command line. Boxes, questions and launches are written as one
 * escaped line each to the error stream, after the beforeWrite hook has run. Questions take the
 * queued answers in turn, and file dialogs take queued paths in turn. RunModal opens a dialog and
 * fills it from a one-shot script, else from a standing script for its template, else by pressing
 * OK. A dialog still open after that is closed as by its frame, and only a result of kIdOk counts
 * as OK.
 */
#include "cli/cli_operator.h"

#include "app/window_model.h"
#include "cli/cli_text.h"

namespace tav::cli {

void CliOperator::ShowMessage(const std::string& text, const std::string&, MessageKind) {
    if (beforeWrite_) beforeWrite_();
    err_ << "box: " << EscapeLine(text) << "\n";
    err_.flush();
    ++messages_;
}

bool CliOperator::Ask(const std::string& text, bool fallback) {
    bool yes = fallback;
    if (!answers_.empty()) {
        // The index stops at the last answer, so answers yes,no give yes, no, no, no, and so on.
        yes = answers_[nextAnswer_];
        if (nextAnswer_ + 1 < answers_.size()) ++nextAnswer_;
    }
    if (beforeWrite_) beforeWrite_();
    err_ << "ask: " << EscapeLine(text) << " -> " << (yes ? "yes" : "no") << "\n";
    err_.flush();
    return yes;
}

bool CliOperator::AskYesNo(const std::string& text, const std::string&) {
    return Ask(text, true);
}

bool CliOperator::AskOkCancel(const std::string& text, const std::string&) {
    return Ask(text, true);
}

bool CliOperator::AskYesNoDefaultNo(const std::string& text, const std::string&) {
    return Ask(text, false);
}

// Paths are taken in the order they were queued; with none left, the dialog counts as cancelled.
std::optional<std::string> CliOperator::ChooseFile(const FileDialogRequest&) {
    if (files_.empty()) return std::nullopt;
    std::string path = std::move(files_.front());
    files_.pop_front();
    return path;
}

void CliOperator::SetDialogScript(int templateId, DialogScript script) {
    scripts_[templateId] = std::move(script);
}

void CliOperator::SetNextDialogScript(int templateId, DialogScript script) {
    onceScripts_[templateId] = std::move(script);
}

DialogResult CliOperator::RunModal(WindowModel& dialog) {
    dialog.Reopen();
    dialog.Open();
    // Open may already end the dialog, in which case no script runs.
    if (!dialog.Ended()) {
        auto once = onceScripts_.find(dialog.TemplateId());
        if (once != onceScripts_.end()) {
            DialogScript script = std::move(once->second);
            // Erased before it runs, so the same template opened again from inside the script uses
            // the standing script or plain OK instead.
            onceScripts_.erase(once);
            script(dialog);
        } else if (auto it = scripts_.find(dialog.TemplateId()); it != scripts_.end()) {
            it->second(dialog);
        } else if (dialog.Has(kIdOk)) {
            dialog.Click(kIdOk);
        }
    }
    // A dialog the script left open is closed as by its close box.
    if (!dialog.Ended()) dialog.CloseByFrame();
    // Any other result, including the kIdCancel that CloseByFrame sets, is reported as Cancel.
    return dialog.Result() == kIdOk ? DialogResult::Ok : DialogResult::Cancel;
}

bool CliOperator::Launch(const std::string& program) {
    if (beforeWrite_) beforeWrite_();
    err_ << "launch: " << EscapeLine(program) << "\n";
    // Only the request is written; the result always reports that nothing was started.
    return false;
}

}  // namespace tav::cli
