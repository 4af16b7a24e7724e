// mq graph: the consultation as a Graphviz DOT graph. Its nodes are the
// questions, the IF decisions with their expected answers, the conclusions
// and the ends; its edges are the steps that runs of the engine took, found
// by the runs that together take every IF branch some answer can take.
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "consult.h"
#include "cover.h"
#include "mq/tools.h"

namespace mq::tools {
namespace {

enum class node_kind : std::uint8_t { question, decision, conclusion, conclusions_end, past_end };

struct node {
    node_kind kind;
    std::int32_t slot;
    auto operator<=>(const node&) const = default;
};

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
    std::set<node> nodes;
    std::set<std::tuple<node, node, std::string>> edges;
    for (const covering_run& r : cover_branches(run, paths)) {
        bool started = false;
        node previous = {};
        auto step_to = [&](const node& next, const char* label) {
            nodes.insert(next);
            if (started) edges.emplace(previous, next, label);
            previous = next;
            started = true;
        };
        for (const run_step& step : r.steps) {
            if (!step.is_if) {
                step_to({node_kind::question, step.slot}, "");
                continue;
            }
            step_to({node_kind::decision, step.slot}, "");
            step_to({node_kind::conclusion, step.conclusion_slot},
                    step.matched ? "matches" : "differs");
        }
        if (r.how == run_ending::conclusions) {
            step_to({node_kind::conclusions_end, r.end_slot}, "");
        } else {
            step_to({node_kind::past_end, 0}, "");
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
    if (std::fwrite(dot.data(), 1, dot.size(), out) != dot.size() || std::fflush(out) != 0) {
        std::fprintf(err, "mq: cannot write the graph\n");
        return 2;
    }
    return 0;
}

}  // namespace mq::tools
