#pragma once
#include <QString>

namespace mirelo::ops {

enum class DefaultButton { Ok, Cancel };

// Message boxes, used on the window's thread only. The GUI shows QMessageBox with the
// information / confirmation captions; the CLI and tests answer from their own rules.
class Prompter {
public:
    virtual ~Prompter() = default;
    virtual void information(const QString& text) = 0;
    // True when the operator goes ahead (anything but Cancel).
    virtual bool confirm(const QString& text, DefaultButton defaultButton) = 0;
    // A question answered Yes or No (confirmation caption, Yes the default); true for Yes.
    virtual bool askYesNo(const QString& text) = 0;
};

} // namespace mirelo::ops
