#pragma once
#include "ops/prompter.h"

#include <QStringList>
#include <deque>
#include <functional>

namespace mirelo::testing {

// Answers confirmations and Yes/No questions from one script (OK or Yes when the script runs
// out) and records every box.
class ScriptedPrompter : public ops::Prompter {
public:
    struct Confirmation {
        QString text;
        ops::DefaultButton defaultButton;
    };

    void information(const QString& text) override { informations << text; }
    bool confirm(const QString& text, ops::DefaultButton defaultButton) override {
        confirmations.push_back({text, defaultButton});
        return nextAnswer();
    }
    bool askYesNo(const QString& text) override {
        questions << text;
        return nextAnswer();
    }

    // Runs while the box is open, as the window's timers would.
    std::function<void()> whileAsking;
    std::deque<bool> answers;
    QStringList informations;
    std::vector<Confirmation> confirmations;
    QStringList questions; // the Yes/No questions

private:
    bool nextAnswer() {
        if (whileAsking)
            whileAsking();
        if (answers.empty())
            return true;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
};

} // namespace mirelo::testing
