// Splitting typed text into number tokens: runs of spaces and commas separate, nothing else does.
#pragma once

#include <string_view>

constexpr bool IsTokenSeparator(char c) { return c == ' ' || c == ','; }

// Calls visit(token) for each token in order until it returns false.
template <typename Visit>
void ForEachToken(std::string_view text, Visit visit) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        while (i < n && IsTokenSeparator(text[i])) ++i;
        if (i == n) return;
        const std::size_t start = i;
        while (i < n && !IsTokenSeparator(text[i])) ++i;
        if (!visit(text.substr(start, i - start))) return;
    }
}
