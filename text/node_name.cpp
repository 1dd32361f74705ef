#include "text/node_name.h"

#include "text/one_line_text.h"
#include "text/printable.h"

// A name both encodings take: VRML's identifier rules (no control character, space, quote, '#',
// ',', '.', brackets, braces or backslash; no digit, '+' or '-' first) and, for X3D's DEF='N', an
// XML name, which leaves of the ASCII characters letters, digits, '_' and '-' (not first). Other
// characters must be valid UTF-8 and not controls. Reserved words of either are refused.
std::string NameProblem(std::string_view name) {
    static constexpr std::string_view kReserved[] = {
        "DEF", "EXTERNPROTO", "FALSE", "IS", "NULL", "PROTO", "ROUTE", "TO", "TRUE", "USE",
        "eventIn", "eventOut", "exposedField", "field", "AS", "COMPONENT", "EXPORT", "IMPORT",
        "META", "PROFILE", "UNIT", "inputOnly", "outputOnly", "inputOutput", "initializeOnly"};
    const std::string quoted = "'" + Printable(name) + "'";
    for (const std::string_view word : kReserved) {
        if (name == word) return quoted + " is a reserved word, not a name";
    }
    if (const std::string problem = OneLineTextProblem(name); !problem.empty()) {
        return "name " + quoted + ": " + problem;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c >= 0x80) continue;
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        const bool later = (c >= '0' && c <= '9') || c == '-';
        if (letter || (i > 0 && later)) continue;
        return quoted + " is not a VRML/X3D name: '" + Printable(name.substr(i, 1)) + "' cannot be " +
               (i == 0 ? "its first character" : "in it") +
               " (a name is a letter or '_', then letters, digits, '_' and '-')";
    }
    return {};
}
