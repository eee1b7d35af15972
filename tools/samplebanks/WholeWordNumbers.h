#pragma once
// How the numbers of a description line are read: each as a whole word, within its type. The
// stream's own reading takes what it can from the front of a word and wraps a negative count
// round ("1e99" voices would be 1, "-5" would be 65531, "16abc" would be 16); here such a word
// is no number and the line is refused.
#include <locale>

namespace samplebanks {

class WholeWordNumbers final : public std::num_get<char> {
protected:
    iter_type do_get(iter_type in, iter_type end, std::ios_base& io, std::ios_base::iostate& err,
                     unsigned short& v) const override;
    iter_type do_get(iter_type in, iter_type end, std::ios_base& io, std::ios_base::iostate& err,
                     unsigned int& v) const override;
    iter_type do_get(iter_type in, iter_type end, std::ios_base& io, std::ios_base::iostate& err,
                     unsigned long& v) const override;
    iter_type do_get(iter_type in, iter_type end, std::ios_base& io, std::ios_base::iostate& err,
                     unsigned long long& v) const override;
    iter_type do_get(iter_type in, iter_type end, std::ios_base& io, std::ios_base::iostate& err,
                     long& v) const override;
    iter_type do_get(iter_type in, iter_type end, std::ios_base& io, std::ios_base::iostate& err,
                     long long& v) const override;
    iter_type do_get(iter_type in, iter_type end, std::ios_base& io, std::ios_base::iostate& err,
                     float& v) const override;
    iter_type do_get(iter_type in, iter_type end, std::ios_base& io, std::ios_base::iostate& err,
                     double& v) const override;
};

// A locale that reads numbers so, for a description line's stream.
std::locale WithWholeWordNumbers(const std::locale& base);

}  // namespace samplebanks
