#pragma once
// The Operator of the command-line front end: message boxes and questions go to standard
// error, questions are answered from --answer in order (the last answer repeating; without
// answers, each question gets its default button), file dialogs from the step that opened them,
// and sub-dialogs are filled by the script of the step that opened them.
#include <deque>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "app/ports.h"

namespace tav::cli {

class CliOperator : public Operator {
  public:
    using DialogScript = std::function<void(WindowModel&)>;

    CliOperator(std::ostream& err, std::vector<bool> answers)
        : err_(err), answers_(std::move(answers)) {}

    // The kind changes nothing: every box is one "box:" line.
    void ShowMessage(const std::string& text, const std::string& caption = {},
                     MessageKind kind = MessageKind::Information) override;
    bool AskYesNo(const std::string& text, const std::string& caption) override;
    bool AskOkCancel(const std::string& text, const std::string& caption) override;
    bool AskYesNoDefaultNo(const std::string& text, const std::string& caption) override;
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
    // Runs before each box, question or launch is written (the progress line is wiped).
    void SetBeforeWrite(std::function<void()> hook) { beforeWrite_ = std::move(hook); }
    // Message boxes shown so far.
    int MessagesShown() const { return messages_; }

  private:
    // Writes the question with the answer it gets; fallback when no answer was given.
    bool Ask(const std::string& text, bool fallback);

    std::ostream& err_;
    std::vector<bool> answers_;
    std::size_t nextAnswer_ = 0;
    int messages_ = 0;
    std::deque<std::string> files_;
    std::map<int, DialogScript> scripts_;
    std::map<int, DialogScript> onceScripts_;
    std::function<void()> beforeWrite_;
};

}  // namespace tav::cli
