#pragma once
// Dialogs that never wait on a person: messages recorded, every question,
// file and folder chooser answered by the test's functions (or, without one,
// as an empty script would: "Yes" to a yes-or-no question, "Discard" where it
// is offered, else "Cancel"; every chooser cancelled). A window's tests and
// benchmarks put these in with TForm1::setDialogs.

#include "session/Dialogs.h"

#include <functional>
#include <string>
#include <vector>

namespace qs::test {

class ScriptedDialogs : public Dialogs {
public:
    struct Message {
        std::string text;
        std::string title;
        MessageIcon icon;
    };

    void showMessage(std::string_view text, std::string_view title, MessageIcon icon) override
    {
        messages.push_back({std::string(text), std::string(title), icon});
        if (onMessage)
            onMessage(messages.back());
    }
    Choice ask(const Question& question) override
    {
        asked.push_back(question);
        if (onAsk)
            return onAsk(question);
        if (question.offers(Choice::Yes))
            return Choice::Yes;
        return question.offers(Choice::Discard) ? Choice::Discard : Choice::Cancel;
    }
    std::optional<std::string> chooseOpenFile(const FileRequest& request) override
    {
        return onOpenFile ? onOpenFile(request) : std::nullopt;
    }
    std::optional<ChosenFile> chooseSaveFile(const FileRequest& request) override
    {
        return onSaveFile ? onSaveFile(request) : std::nullopt;
    }
    std::optional<std::string> chooseFolderName(const std::string& inFolder) override
    {
        return onFolderName ? onFolderName(inFolder) : std::nullopt;
    }

    std::vector<Message> messages;
    std::vector<Question> asked;
    std::function<void(const Message&)> onMessage;
    std::function<Choice(const Question&)> onAsk;
    std::function<std::optional<std::string>(const FileRequest&)> onOpenFile;
    std::function<std::optional<ChosenFile>(const FileRequest&)> onSaveFile;
    std::function<std::optional<std::string>(const std::string& inFolder)> onFolderName;
};

} // namespace qs::test
