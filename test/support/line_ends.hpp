#pragma once

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

// A Windows build writes "\n" as CR LF; FACTORIAL_OUTPUT_CRLF=1 says so.
inline bool crlf_output()
{
    const char* crlf = std::getenv("FACTORIAL_OUTPUT_CRLF");
    return crlf != nullptr && *crlf != '\0';
}

// `text` as the program writes it.
inline std::string written(const std::string& text)
{
    if (!crlf_output())
        return text;
    std::string crlf;
    for (const char c : text)
        crlf += c == '\n' ? "\r\n" : std::string(1, c);
    return crlf;
}

// Every line end must be CR LF where that is the rule; the comparison is made on LF.
inline testing::AssertionResult as_lf(const std::string& output, std::string& lf)
{
    lf = output;
    if (!crlf_output())
        return testing::AssertionSuccess();
    lf.clear();
    for (std::size_t i = 0; i < output.size(); ++i) {
        if (output[i] == '\n' && (i == 0 || output[i - 1] != '\r'))
            return testing::AssertionFailure() << "a line end without CR at byte " << i;
        if (output[i] != '\r' || i + 1 == output.size() || output[i + 1] != '\n')
            lf += output[i];
    }
    return testing::AssertionSuccess();
}
