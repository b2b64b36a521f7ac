#pragma once
// What the logic asks of the user and tells them: message boxes, questions
// with named answers, and the file and folder choosers. A question is a plain
// value, so an operation can hand it to any front end and take the answer
// after: the window shows a real box, the in-memory surface and the tests
// answer from a script, the CLI decides by its options.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

enum class MessageIcon { None, Information, Warning };

enum class Choice { Yes, No, Replace, Add, Save, Discard, Cancel, WriteMissing };

struct Answer {
    Choice choice;
    // The button's caption; empty for the standard button of Yes, No or Cancel.
    std::string caption;
};

struct Question {
    std::string title;
    std::string text;
    std::vector<Answer> answers; // in button order
    Choice defaultAnswer = Choice::No;    // what Enter gives
    Choice escapeAnswer = Choice::Cancel; // what Esc and the close box give
    // The name of the window's box, by which a test or a close finds it.
    std::string boxName;

    bool offers(Choice c) const
    {
        for (const Answer& a : answers)
            if (a.choice == c)
                return true;
        return false;
    }
};

// "Yes" and "No", "No" the default: a decision the user makes on purpose.
inline Question yesNoQuestion(std::string text, std::string title, Choice defaultAnswer = Choice::No)
{
    return {std::move(title), std::move(text), {{Choice::Yes, {}}, {Choice::No, {}}}, defaultAnswer, Choice::No, {}};
}

// One entry of a file dialog's type list: "caption (patterns)"; a name typed
// without an extension gets suffix while the entry is chosen.
struct FileFilter {
    std::string caption;
    std::string patterns; // "*.cue *.txt"
    std::string suffix;   // "cue"; empty: none added
};

struct FileRequest {
    std::string title;
    std::string folder;    // where the dialog starts
    std::string suggested; // a save dialog's offered name (a path); empty for an open dialog
    std::vector<FileFilter> filters;
    std::string dialogName;
};

struct ChosenFile {
    std::string path;
    size_t filter = 0; // the index of the filter chosen
};

class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual void showMessage(std::string_view text, std::string_view title, MessageIcon icon) = 0;
    // Waits for the answer; one of the question's answers (its escape answer
    // when the box is dismissed).
    virtual Choice ask(const Question& question) = 0;
    // An existing file to read; nothing when the user cancels.
    virtual std::optional<std::string> chooseOpenFile(const FileRequest& request) = 0;
    // A file to write; nothing when the user cancels.
    virtual std::optional<ChosenFile> chooseSaveFile(const FileRequest& request) = 0;
    // The name of a new folder to make in inFolder; nothing when cancelled.
    virtual std::optional<std::string> chooseFolderName(const std::string& inFolder) = 0;
};

} // namespace qs
