#include "tools/samplebanks/WholeWordNumbers.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

namespace samplebanks {
namespace {

using Iterator = std::num_get<char>::iter_type;

// The characters at `in` that a number of the kind may hold (`characters`), taken as the
// stream's own reading takes them: a word that starts with none of them ("pcm") is left whole
// for the next reading. Empty, and nothing more taken, when the word goes on past them ("16abc").
std::string Word(Iterator& in, Iterator end, std::ios_base::iostate& err, const char* characters) {
    std::string word;
    for (; in != end && *in != '\0' && std::strchr(characters, *in); ++in) word.push_back(*in);
    if (in == end)
        err |= std::ios_base::eofbit;
    else if (!std::isspace(static_cast<unsigned char>(*in)))
        word.clear();
    return word;
}

// Decimal digits from `from` on, at least one.
bool Digits(const std::string& text, size_t from) {
    return text.size() > from && text.find_first_not_of("0123456789", from) == std::string::npos;
}

// A whole number of T's range: digits alone, a sign before them only where T has one.
template <typename T>
Iterator Whole(Iterator in, Iterator end, std::ios_base::iostate& err, T& v) {
    const std::string word = Word(in, end, err, "+-0123456789");
    errno = 0;
    if constexpr (std::is_signed_v<T>) {
        const bool sign = !word.empty() && (word[0] == '-' || word[0] == '+');
        const long long read = Digits(word, sign ? 1 : 0) ? std::strtoll(word.c_str(), nullptr, 10) : 0;
        if (Digits(word, sign ? 1 : 0) && errno == 0 && read >= std::numeric_limits<T>::min() &&
            read <= std::numeric_limits<T>::max()) {
            v = static_cast<T>(read);
            return in;
        }
    } else {
        const unsigned long long read = Digits(word, 0) ? std::strtoull(word.c_str(), nullptr, 10) : 0;
        if (Digits(word, 0) && errno == 0 && read <= std::numeric_limits<T>::max()) {
            v = static_cast<T>(read);
            return in;
        }
    }
    err |= std::ios_base::failbit;
    return in;
}

// A decimal number ("2", "-0.5", "1e3") that T holds: finite, neither beyond T nor too small to
// be told from 0 (the reading's range error).
template <typename T>
Iterator Real(Iterator in, Iterator end, std::ios_base::iostate& err, T& v) {
    const std::string word = Word(in, end, err, "+-.0123456789eE");
    char* after = nullptr;
    errno = 0;
    const bool decimal = !word.empty();
    // Read in T itself, as the stream reads it: through a double first, a float could round apart.
    T read = 0;
    if constexpr (std::is_same_v<T, float>) {
        if (decimal) read = std::strtof(word.c_str(), &after);
    } else {
        if (decimal) read = std::strtod(word.c_str(), &after);
    }
    if (decimal && *after == '\0' && errno == 0 && std::isfinite(read)) {
        v = read;
        return in;
    }
    err |= std::ios_base::failbit;
    return in;
}

}  // namespace

Iterator WholeWordNumbers::do_get(Iterator in, Iterator end, std::ios_base&, std::ios_base::iostate& err,
                                  unsigned short& v) const {
    return Whole(in, end, err, v);
}
Iterator WholeWordNumbers::do_get(Iterator in, Iterator end, std::ios_base&, std::ios_base::iostate& err,
                                  unsigned int& v) const {
    return Whole(in, end, err, v);
}
Iterator WholeWordNumbers::do_get(Iterator in, Iterator end, std::ios_base&, std::ios_base::iostate& err,
                                  unsigned long& v) const {
    return Whole(in, end, err, v);
}
Iterator WholeWordNumbers::do_get(Iterator in, Iterator end, std::ios_base&, std::ios_base::iostate& err,
                                  unsigned long long& v) const {
    return Whole(in, end, err, v);
}
Iterator WholeWordNumbers::do_get(Iterator in, Iterator end, std::ios_base&, std::ios_base::iostate& err,
                                  long& v) const {
    return Whole(in, end, err, v);
}
Iterator WholeWordNumbers::do_get(Iterator in, Iterator end, std::ios_base&, std::ios_base::iostate& err,
                                  long long& v) const {
    return Whole(in, end, err, v);
}
Iterator WholeWordNumbers::do_get(Iterator in, Iterator end, std::ios_base&, std::ios_base::iostate& err,
                                  float& v) const {
    return Real(in, end, err, v);
}
Iterator WholeWordNumbers::do_get(Iterator in, Iterator end, std::ios_base&, std::ios_base::iostate& err,
                                  double& v) const {
    return Real(in, end, err, v);
}

std::locale WithWholeWordNumbers(const std::locale& base) { return std::locale(base, new WholeWordNumbers); }

}  // namespace samplebanks
