#pragma once
#include "ops/prompter.h"

class QWidget;

namespace mirelo::ui {

// Message boxes of the window: the question icon always; information with the information
// caption and OK; confirmations with the confirmation caption, OK and Cancel; questions with
// the confirmation caption, Yes and No.
class GuiPrompter : public ops::Prompter {
public:
    explicit GuiPrompter(QWidget* parent) : m_parent(parent) {}
    void information(const QString& text) override;
    bool confirm(const QString& text, ops::DefaultButton defaultButton) override;
    bool askYesNo(const QString& text) override;

private:
    QWidget* m_parent;
};

} // namespace mirelo::ui
