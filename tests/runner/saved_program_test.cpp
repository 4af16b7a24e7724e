// A program typed into the editor and saved, then run: the two programs meet
// only through the file.
#include <gtest/gtest.h>

#include <string>

#include "editor/editor.h"
#include "runner/runner.h"
#include "tests/runner/runner_fixture.h"
#include "toolkit/script.h"

namespace mq::runner {
namespace {

using SavedProgram = InTempDirectory;

// Types the statements at the editor's prompts, END included, then saves
// them under name and leaves the editor.
template <class Lines>
void enter_and_save(const Lines& lines, const std::string& name) {
    script_console con;
    con.line("prog").line("start");
    for (const std::string& line : lines)
        con.line(line);
    con.line("save").line(name).line("finish");
    editor::run_editor();
}

TEST_F(SavedProgram, TheExampleSavedByTheEditorRunsToItsConclusion) {
    enter_and_save(example_lines, "car");
    ASSERT_EQ(contents("car.MQP"), example_program());

    for (const auto& [answer, conclusion] : {std::pair{"no", "    Check the battery"},
                                             std::pair{"yes", "    The starter motor works"}}) {
        SCOPED_TRACE(answer);
        script_console con;
        con.line("car").line(answer).type(" ");
        run_runner();
        ASSERT_EQ(con.waits().size(), 3u);
        EXPECT_EQ(script_console::row(con.waits()[1], 7), "    Does the engine turn over?");
        EXPECT_EQ(script_console::row(con.waits()[2], 6), conclusion);
        EXPECT_EQ(script_console::row(con.waits()[2], 25), "Please press a key");
    }
}

// SAVE appends: two saves under one name run one after the other.
TEST_F(SavedProgram, TwoSavesToOneNameRunInTurn) {
    enter_and_save(std::initializer_list<std::string>{"PRINT", "first save", "END"}, "twice");
    enter_and_save(std::initializer_list<std::string>{"print", "second save", "end"}, "twice");
    script_console con;
    con.line("twice");
    run_runner();
    EXPECT_EQ(con.waits().size(), 1u);
    EXPECT_EQ(con.row(6), "    first save");
    EXPECT_EQ(con.row(7), "    second save");
}

}  // namespace
}  // namespace mq::runner
