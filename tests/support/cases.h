// A table of cases for a function of one input: each case gives the input
// and the result wanted, and a note where the input alone does not say what
// the case is about. expect_results_match runs the function on every input;
// a case that fails names its input, spelt as C++ would spell it, so that
// the failing row can be found in the table.
//
//     const test_case<std::string, int> cases[] = {{"12", 12}, {"x", 0, "no digits"}};
//     expect_results_match(cases, [](const std::string& text) { return number(text); });
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace mq::test_support {

template <typename In, typename Out>
struct test_case {
    In input;
    Out expected;
    const char* note = "";
};

// Expects result to be what case c wants, naming c's input when it is not.
template <typename Result, typename In, typename Out>
void expect_result_matches(const Result& result, const test_case<In, Out>& c) {
    EXPECT_EQ(result, c.expected) << "for the input " << ::testing::PrintToString(c.input)
                                  << (*c.note != '\0' ? std::string(" (") + c.note + ")" : "");
}

// The failures are traced to the line that calls it, where the table is
// (by the compilers' builtins: not every library has std::source_location).
template <typename In, typename Out, std::size_t N, typename Function>
void expect_results_match(const test_case<In, Out> (&cases)[N], const Function& function,
                          const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    const ::testing::ScopedTrace trace(file, line, "the table of cases");
    for (const test_case<In, Out>& c : cases)
        expect_result_matches(function(c.input), c);
}

}  // namespace mq::test_support
