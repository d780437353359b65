/*
 * Turns a program path, an option text and finished arguments into one argument vector, splitting
 * only the option text.
 */
#include "app/ExtProgramArgs.h"

std::vector<XpStringT> ExtProgramSplitOption(const XpStringT& option) {
    std::vector<XpStringT> words;
    std::u16string word;
    // Kept apart from `word` because a pair of quotes starts a word that may stay empty. Quotes
    // can also open inside a word: a"b c"d becomes ab cd.
    bool inWord = false;
    bool quoted = false;
    for (const char16_t c : option.GetView()) {
        if (c == u'"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == u' ' || c == u'\t')) {
            if (inWord) {
                words.emplace_back(word);
                word.clear();
                inWord = false;
            }
        } else {
            word.push_back(c);
            inWord = true;
        }
    }
    // The last word has no blank behind it. An unclosed quote also ends here, having taken in the
    // rest.
    if (inWord) {
        words.emplace_back(word);
    }
    return words;
}

std::vector<XpStringT> ExtProgramParentWindowArgs(uint64_t nativeId) {
    XpStringT number;
    number.Format(u"%p", reinterpret_cast<const void*>(static_cast<uintptr_t>(nativeId)));
    return {XpStringT(u"/parentwindow"), number};
}

std::vector<XpStringT> ExtProgramArgs(const XpStringT& program, const XpStringT& option,
                                      const std::vector<XpStringT>& tail) {
    std::vector<XpStringT> argv{program};
    const std::vector<XpStringT> words = ExtProgramSplitOption(option);
    argv.insert(argv.end(), words.begin(), words.end());
    argv.insert(argv.end(), tail.begin(), tail.end());
    return argv;
}
