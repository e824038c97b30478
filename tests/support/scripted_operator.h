/*
 * Stands in for the person at the screen: every message box, question, file request, opened
 * dialog, wait-cursor change and launch is appended to a public vector the test reads afterwards.
 * Answers come from queues the test fills beforehand. The three question kinds all draw on one
 * answers queue, so answers must be queued in the order the code asks.
 */
#pragma once
// An Operator for tests: records every message box and question, answers from queues, and
// runs a script per dialog template.
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/ports.h"
#include "app/window_model.h"

namespace tav::test {

class ScriptedOperator : public Operator {
  public:
    using DialogScript = std::function<void(WindowModel&)>;

    void ShowMessage(const std::string& text, const std::string& caption = {},
                     MessageKind kind = MessageKind::Information) override {
        messages.push_back(text);
        captions.push_back(caption);
        kinds.push_back(kind);
    }
    bool AskYesNo(const std::string& text, const std::string& = {}) override {
        questions.push_back(text);
        return NextAnswer();
    }
    // The question goes into both vectors, so questions keeps the order of every question asked,
    // whatever its kind.
    bool AskYesNoDefaultNo(const std::string& text, const std::string& = {}) override {
        questions.push_back(text);
        defaultNoQuestions.push_back(text);
        return NextAnswer();
    }
    bool AskOkCancel(const std::string& text, const std::string& = {}) override {
        questions.push_back(text);
        return NextAnswer();
    }
    std::optional<std::string> ChooseFile(const FileDialogRequest& request) override {
        fileRequests.push_back(request);
        // An empty files queue answers as a cancelled dialog would.
        if (files.empty()) return std::nullopt;
        std::string path = files.front();
        files.pop_front();
        return path;
    }
    // Unless the dialog ended itself while opening, this runs the script registered for its
    // template, or with none clicks OK where the dialog has one. A dialog still open afterwards is
    // closed by the frame, so none is left running. Only a result equal to kIdOk gives Ok.
    DialogResult RunModal(WindowModel& dialog) override {
        opened.push_back(dialog.TemplateId());
        dialog.Reopen();
        dialog.Open();
        if (!dialog.Ended()) {
            auto it = scripts.find(dialog.TemplateId());
            if (it != scripts.end()) {
                it->second(dialog);
            } else if (dialog.Has(kIdOk)) {
                dialog.Click(kIdOk);
            }
        }
        if (!dialog.Ended()) dialog.CloseByFrame();
        return dialog.Result() == kIdOk ? DialogResult::Ok : DialogResult::Cancel;
    }
    void SetWaitCursor(bool on) override { waitCursorChanges.push_back(on); }
    void Refresh() override {
        if (onRefresh) onRefresh();
    }
    // The program is recorded even when launchSucceeds is false.
    bool Launch(const std::string& program) override {
        launched.push_back(program);
        return launchSucceeds;
    }

    // Answers to the next questions; when empty, defaultAnswer.
    std::deque<bool> answers;
    bool defaultAnswer = true;
    std::deque<std::string> files;
    std::map<int, DialogScript> scripts;
    bool launchSucceeds = true;
    // Runs whenever the window repaints during a long operation (once per block sent).
    std::function<void()> onRefresh;

    std::vector<std::string> messages;
    std::vector<std::string> captions;
    std::vector<MessageKind> kinds;  // of each message box
    std::vector<std::string> questions;
    std::vector<std::string> defaultNoQuestions;  // the questions among them whose default is No
    std::vector<FileDialogRequest> fileRequests;
    std::vector<int> opened;
    std::vector<bool> waitCursorChanges;
    std::vector<std::string> launched;

  private:
    // Queued answers are used front first, one per question; defaultAnswer covers any question
    // beyond them.
    bool NextAnswer() {
        if (answers.empty()) return defaultAnswer;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

}  // namespace tav::test
