#pragma once
// The Operator of the command-line front end: message boxes and questions go to standard
// error, questions are answered from --answer, file dialogs from the step that opened them,
// and sub-dialogs are filled by the script of the step that opened them.
#include <deque>
#include <functional>
#include <map>
#include <ostream>
#include <string>

#include "app/ports.h"

namespace tav::cli {

class CliOperator : public Operator {
public:
    using DialogScript = std::function<void(WindowModel&)>;

    CliOperator(std::ostream& err, bool answerYes) : err_(err), answerYes_(answerYes) {}

    void ShowMessage(const std::string& text, const std::string& caption) override;
    bool AskYesNo(const std::string& text, const std::string& caption) override;
    bool AskOkCancel(const std::string& text, const std::string& caption) override;
    std::optional<std::string> ChooseFile(const FileDialogRequest& request) override;
    DialogResult RunModal(WindowModel& dialog) override;
    void SetWaitCursor(bool) override {}
    bool Launch(const std::string& program) override;

    // The next file dialog answers with this path.
    void QueueFile(std::string path) { files_.push_back(std::move(path)); }
    // Drops answers that no dialog took.
    void ClearFiles() { files_.clear(); }
    // The script that fills a dialog of this template whenever it opens (until cleared).
    // Without one, the dialog is opened and OK is pressed.
    void SetDialogScript(int templateId, DialogScript script);
    void ClearDialogScript(int templateId) { scripts_.erase(templateId); }
    // A script that runs once, for the next opening of a dialog of this template.
    void SetNextDialogScript(int templateId, DialogScript script);

    std::ostream& Err() { return err_; }
    // Message boxes shown so far.
    int MessagesShown() const { return messages_; }

private:
    std::ostream& err_;
    bool answerYes_;
    int messages_ = 0;
    std::deque<std::string> files_;
    std::map<int, DialogScript> scripts_;
    std::map<int, DialogScript> onceScripts_;
};

}  // namespace tav::cli
