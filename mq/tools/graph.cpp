// mq graph: the consultation as a Graphviz DOT graph. Its nodes are the
// questions, the IF decisions with their expected answers, the conclusions
// and the ends; its edges join each step to the next on every path the
// explorer finds, each pass probed once through the engine, so that the
// graph takes time and memory in step with the program.
#include <cstdio>
#include <set>
#include <string>
#include <tuple>

#include "consult.h"
#include "cover.h"
#include "mq/tools.h"

namespace mq::tools {
namespace {

using node_kind = step_kind;

struct node {
    node_kind kind;
    std::int32_t slot;
    auto operator<=>(const node&) const = default;
};

node node_of(const run_step& step) {
    return {step.kind, step.kind == step_kind::past_end ? 0 : step.slot};
}

// A DOT string of a program's text: UTF-8, as a cell shows it, with what a
// quoted DOT string and a label give meaning escaped, so that no text can
// end the string or start an escape of its own: the quote, the backslash,
// and the ampersand, since Graphviz reads &amp; and its kind as characters.
std::string dot_string(std::string_view cp437) {
    std::string quoted = "\"";
    for (const char c : shown_text(without_trailing_spaces(cp437))) {
        if (c == '&') {
            quoted += "&amp;";
            continue;
        }
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string node_id(const node& n) {
    static constexpr const char* prefixes[] = {"question", "if", "conclusion", "conclusions",
                                               "end"};
    return prefixes[static_cast<int>(n.kind)] + std::to_string(n.slot);
}

std::string node_line(const quil::consultation& run, const node& n) {
    std::string line = "    " + node_id(n) + " [";
    const std::string_view text = text_of(quil::consultation_line(run, n.slot));
    switch (n.kind) {
        case node_kind::question:
            line += "shape=box, style=rounded, label=" + dot_string(text);
            break;
        case node_kind::decision:
            line +=
                "shape=diamond, label=" +
                dot_string("IF \"" +
                           std::string(text_of(quil::consultation_line(run, n.slot + 1))) + "\"");
            break;
        case node_kind::conclusion:
            line += "shape=note, label=" + dot_string(text);
            break;
        case node_kind::conclusions_end:
            line += "shape=box, peripheries=2, label=\"CONCLUSIONS\"";
            break;
        case node_kind::past_end:
            line += "shape=box, peripheries=2, label=\"end of the program\"";
            break;
    }
    if (n.kind != node_kind::past_end) {
        line += ", tooltip=\"line " + std::to_string(quil::file_line(run, n.slot)) + "\"";
    }
    line += "];\n";
    return line;
}

}  // namespace

int graph_command(const char* name, std::FILE* out, std::FILE* err) {
    std::string file;
    if (!load_named_program(name, file, err)) return 2;
    quil::consultation& run = loaded_program();
    const quil::exploration paths(run);
    program_course course(run);
    std::set<node> nodes;
    std::set<std::tuple<node, node, std::string>> edges;
    // Every pass some path of a run takes, with each outcome of its IF that
    // some answer can give; its steps are joined to each other and to the
    // first step the run meets after the pass.
    nodes.insert(node_of(course.first_step(1).first));
    for (std::int32_t line = 1; line < paths.next_line(); ++line) {
        if (!paths.line(line).examined) continue;
        const pass_steps probe = course.pass(line, false);
        for (const bool matched : {false, true}) {
            if (probe.if_slot == 0 ? matched : !paths.if_branch(probe.if_slot, matched)) continue;
            const pass_steps p = probe.if_slot == 0 ? probe : course.pass(line, matched);
            if (p.count == 0) continue;
            for (int i = 0; i < p.count; ++i) {
                nodes.insert(node_of(p.steps[i]));
                if (i == 0) continue;
                const char* label = p.steps[i].kind != step_kind::conclusion ? ""
                                    : p.steps[i].matched                     ? "matches"
                                                                             : "differs";
                edges.emplace(node_of(p.steps[i - 1]), node_of(p.steps[i]), label);
            }
            if (p.ends) continue;
            const node next = node_of(course.first_step(p.next).first);
            nodes.insert(next);
            edges.emplace(node_of(p.steps[p.count - 1]), next, "");
        }
    }

    std::string dot = "digraph consultation {\n    node [fontname=\"Helvetica\"];\n";
    for (const node& n : nodes)
        dot += node_line(run, n);
    for (const auto& [from, to, label] : edges) {
        dot += "    " + node_id(from) + " -> " + node_id(to);
        dot += label.empty() ? ";\n" : " [label=\"" + label + "\"];\n";
    }
    dot += "}\n";
    return write_output(out, dot, err, "the graph") ? 0 : 2;
}

}  // namespace mq::tools
