#pragma once
// A main window on a fake command channel, with scripted dialogs: its message
// boxes recorded, its questions and file dialogs answered from queues, so no
// test ever waits on a person.

#include "playback/MciChannel.h"
#include "session/OpenReload.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/WavBuilder.h"
#include "ui/StringGridView.h"
#include "ui/TForm1.h"
#include "ui/TForm3.h"
#include "ui/TForm5.h"

#include <QPushButton>

#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qs::test {

// Answers every command with success; the device plays until told otherwise.
class FakeMci : public MciChannel {
public:
    int sendCommand(const std::string& command, std::string& reply) override
    {
        commands.push_back(command);
        if (!throwText.empty())
            throw std::runtime_error(throwText);
        reply = command == "status wfile mode" ? mode : command == "status wfile position" ? position : "";
        return 0;
    }
    bool sent(const std::string& prefix) const
    {
        for (const std::string& c : commands)
            if (c.rfind(prefix, 0) == 0)
                return true;
        return false;
    }
    std::vector<std::string> commands;
    std::string mode = "playing";
    std::string position = "0";
    std::string throwText; // when set, every command throws this
};

struct Shown {
    std::string text;
    std::string title;
    MessageIcon icon;
};

// Public throughout: the tables of cases reach into it.
class WindowTest : public ::testing::Test {
public:
    void SetUp() override
    {
        window = std::make_unique<ui::TForm1>(mci);
        dialogs.onMessage = [this](const ScriptedDialogs::Message& m) { messages.push_back({m.text, m.title, m.icon}); };
        dialogs.onAsk = [this](const Question& q) { return answer(q); };
        dialogs.onOpenFile = [this](const FileRequest& r) { return openFile(r); };
        dialogs.onSaveFile = [this](const FileRequest& r) -> std::optional<ChosenFile> {
            suggestions.push_back(r.suggested);
            return next(exportAnswers);
        };
        dialogs.onFolderName = [this](const std::string& inFolder) { return folderName(inFolder); };
        window->setDialogs(&dialogs);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void TearDown() override
    {
        window->form3().hide();
        window->form5().hide();
    }

    template <class T>
    static std::optional<T> next(std::deque<T>& queue)
    {
        if (queue.empty())
            return std::nullopt;
        T a = std::move(queue.front());
        queue.pop_front();
        return a;
    }

    // Each question recorded by its kind and answered from its queue.
    Choice answer(const Question& q)
    {
        if (q.boxName == "SaveBox") {
            // Before break points not saved are left: "Discard" when none is left.
            saveQuestions.push_back(q.text);
            return next(saveAnswers).value_or(Choice::Discard);
        }
        if (q.boxName == "ImportBox") {
            importQuestions.push_back(q.text);
            return importAnswer;
        }
        if (q.boxName == "ApplyBox") {
            applyQuestions.push_back(q.text);
            return applyAnswer;
        }
        questions.push_back(q.text);
        return next(questionAnswers).value_or(true) ? Choice::Yes : Choice::No;
    }

    std::optional<std::string> openFile(const FileRequest& r)
    {
        if (openFileOverride)
            return openFileOverride(r);
        if (r.dialogName == "ImportDialog")
            return next(importAnswers);
        ++chooserCalls;
        std::optional<std::optional<std::string>> a = next(answers);
        return a ? *a : std::nullopt;
    }

    // 4 s loud, 3 s silent, 3.5 s loud: seconds 0..10 listed, seconds 5 and
    // 6 silent wherever they are probed (4 lies on the edge). A constant
    // level, so no probe meets a zero crossing.
    std::string writeRecording(const std::string& name = "side A.wav", double tailSeconds = 3.5)
    {
        const std::filesystem::path path = dir / name;
        WavBuilder()
            .constant(4 * 44100, 8000)
            .silence(3.0)
            .constant(static_cast<int64_t>(tailSeconds * 44100), 8000)
            .write(path);
        return path.string();
    }

    // Opens the usual recording and puts a break point on second 5.
    void openWithBreakAt5()
    {
        open(writeRecording());
        clickCell(1, 6);
        QTest::mouseClick(window->Button10, Qt::LeftButton);
    }

    // File > Open, and the wait for its load job's end (the window's event
    // loop runs meanwhile, as it does for the user).
    void open(const std::string& path)
    {
        answers.push_back(path);
        window->Open1->trigger();
        waitForJob();
    }

    // Runs the window's events until its load or generation job has ended
    // and that end has been shown.
    void waitForJob()
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (session().jobs.running() && std::chrono::steady_clock::now() < giveUp)
            QTest::qWait(2);
        ASSERT_FALSE(session().jobs.running()) << "the job never ended";
    }

    // A left click on a cell of the seconds grid, as the user makes it.
    void clickCell(int col, int row, Qt::MouseButton button = Qt::LeftButton)
    {
        ui::StringGridView* g = window->StringGrid1;
        g->scrollTo(g->cells().index(row, col));
        QTest::mouseClick(g->viewport(), button, {}, g->cellRect(col, row).center());
    }

    Session& session() { return window->session(); }
    Document& doc() { return window->session().doc; }
    std::string cell1(int col, int row) { return window->cell(GridId::StringGrid1, col, row); }
    std::string cell2(int col, int row) { return window->cell(GridId::StringGrid2, col, row); }
    std::string label(LabelId id) { return window->labelText(id); }

    TempDir dir;
    FakeMci mci;
    std::unique_ptr<ui::TForm1> window;
    ScriptedDialogs dialogs;
    std::vector<Shown> messages;
    std::deque<std::optional<std::string>> answers;
    // Answers for the window's questions, in order; none left answers "Yes".
    std::deque<bool> questionAnswers;
    std::vector<std::string> questions;
    std::deque<Choice> saveAnswers;
    std::vector<std::string> saveQuestions;
    int chooserCalls = 0;
    // File > "Import Break Points...": its file dialog, the question over
    // break points already set.
    std::deque<std::string> importAnswers;
    Choice importAnswer = Choice::Cancel;
    std::vector<std::string> importQuestions;
    // File > "Export Cue Sheet...": the save dialog, and the names it offered.
    std::deque<ChosenFile> exportAnswers;
    std::vector<std::string> suggestions;
    // Find Tracks' "Apply" over break points already set.
    Choice applyAnswer = Choice::Cancel;
    std::vector<std::string> applyQuestions;
    // The name of a new folder, asked in inFolder; nothing: cancelled.
    std::function<std::optional<std::string>(const std::string& inFolder)> folderName = [](const std::string&) {
        return std::optional<std::string>();
    };
    // Answers every open dialog instead of the queues when set.
    std::function<std::optional<std::string>(const FileRequest&)> openFileOverride;
};

} // namespace qs::test
